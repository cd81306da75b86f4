#pragma once
// The log-in window: e-mail and password, with a remembered e-mail. Every log-in window alive
// reacts to every log-in outcome of the account client. GUI thread only.

#include <QDialog>

namespace Ui {
class LoginWindow;
}
class UserModule;

class LoginWindow : public QDialog
{
    Q_OBJECT
public:
    explicit LoginWindow(QWidget *parent = nullptr);
    ~LoginWindow() override;

private:
    void onSaveEmailClicked(bool checked);
    void onShowPasswordClicked(bool checked);
    void onLoginClicked();
    void onLoginSuccess();
    void onLoginFailure(const QString &message);
    void onToRegisterClicked();
    void onResetPasswordClicked();

    Ui::LoginWindow *m_ui;
    UserModule *userModule = nullptr;
    QString emailKey;
    QString saveEmailKey;
};
