#pragma once
// The sign-up window: nickname, e-mail, password, a code mailed to the address and an optional
// invitation code. Every sign-up window alive reacts to every sign-up outcome of the account
// client. GUI thread only.

#include <QDialog>

namespace Ui {
class RegisterWndow;
}
class UserModule;

class RegisterWndow : public QDialog
{
    Q_OBJECT
public:
    explicit RegisterWndow(QWidget *parent = nullptr);
    ~RegisterWndow() override;

private:
    // The form's faults, first one shown; true when everything passes.
    bool checkInput();
    void showFault(const QString &message);
    void onSendCodeClicked();
    void onRegisterClicked();
    void onToLoginClicked();
    void onCodeSuccess();
    void onCodeFailure(const QString &message);
    void onRegisterSuccess();
    void onRegisterFailure(const QString &message);

    Ui::RegisterWndow *m_ui;
    UserModule *userModule = nullptr;
};
