#include "app/userquestionbox.h"

#include "app/settingspanelqtwidgetsclass.h"
#include "core/userquestion.h"
#include "widgets/userdialogs.h"

namespace Quorvin {

bool showUserQuestionBox(const UserQuestion &question)
{
    // Left to right: the accepting button, then the declining one; closing the box declines.
    const int answer = showChoice(nullptr, QMessageBox::Warning, question.title, question.text,
                                  {question.okText, question.cancelText});
    if (answer != 0)
        return false;
    SettingSpanelQtWidgetsClass::openSettingsTab(question.settingsKind);
    return true;
}

void installUserQuestionBox()
{
    setUserQuestionHandler(&showUserQuestionBox);
    setSettingsOpener(&SettingSpanelQtWidgetsClass::openSettingsTab);
}

}  // namespace Quorvin
