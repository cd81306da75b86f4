#pragma once
// The account's name and e-mail on the user page. Filled on its first show and after each
// log-in through the page, emptied on sign-out. GUI thread only.

#include <QWidget>

namespace Ui {
class UserInfoWindow;
}
class UserModule;

class UserInfoWindow : public QWidget
{
    Q_OBJECT
public:
    explicit UserInfoWindow(QWidget *parent = nullptr);
    ~UserInfoWindow() override;

    // Asks the client for the account information; the labels follow its answer.
    void refreshUserInfo();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Ui::UserInfoWindow *m_ui;
    UserModule *userModule = nullptr;
    bool firstShow = true;
};
