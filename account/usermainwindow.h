#pragma once
// The user page of the main window: logs in and out, signs up, shows the account, and is where
// the account client's general reports (network errors, refusals, sign-out) reach the user. It
// connects to the client on its first show. GUI thread only.

#include <QWidget>

#include "account/loginwindow.h"
#include "account/registerwndow.h"

namespace Ui {
class UserMainWindow;
}
class QProgressIndicator;
class UserModule;

class UserMainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit UserMainWindow(QWidget *parent = nullptr);
    ~UserMainWindow() override;

    // Makes the page's tab with that index current.
    void setCurrentTab(int index);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void connectUserModule();
    void updateLoginState();
    void showLoginWindow();
    void showRegisterWindow();
    void onLoginButtonClicked();
    void askToLogInAfterForbidden(const QString &message);
    void askToLogInAfterInfoFailure();

    // The page's own log-in and sign-up windows come first: building them creates the client.
    LoginWindow loginWindow;
    RegisterWndow registerWindow;
    Ui::UserMainWindow *m_ui;
    UserModule *userModule = nullptr;
    QProgressIndicator *busyIndicator = nullptr;
    bool firstShow = true;
};
