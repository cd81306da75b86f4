#include "app/userquestionbox.h"

#include <QMessageBox>
#include <QPushButton>

#include "app/settingspanelqtwidgetsclass.h"
#include "core/userquestion.h"

namespace Quorvin {

bool showUserQuestionBox(const UserQuestion &question)
{
    QMessageBox box(QMessageBox::Warning, question.title, question.text, QMessageBox::Ok | QMessageBox::Cancel);
    box.button(QMessageBox::Ok)->setText(question.okText);
    box.button(QMessageBox::Cancel)->setText(question.cancelText);
    if (box.exec() != QMessageBox::Ok)
        return false;
    SettingSpanelQtWidgetsClass::openSettingsTab(question.settingsKind);
    return true;
}

void installUserQuestionBox()
{
    setUserQuestionHandler(&showUserQuestionBox);
}

}  // namespace Quorvin
