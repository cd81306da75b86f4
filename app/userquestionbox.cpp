#include "app/userquestionbox.h"

#include "app/settingspanelqtwidgetsclass.h"
#include "core/userquestion.h"
#include "widgets/userdialogs.h"

namespace Quorvin {

bool showUserQuestionBox(const UserQuestion &question)
{
    // Left to right: the accepting button, then the declining one; Escape and closing the box
    // decline.
    const int answer = showChoice(nullptr, QMessageBox::Warning, question.title, question.text,
                                  {{question.okText, QMessageBox::AcceptRole, QMessageBox::Ok},
                                   {question.cancelText, QMessageBox::RejectRole, QMessageBox::Cancel}});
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
