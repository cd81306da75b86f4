/*
 * Shows the account's name and e-mail: the labels start empty, fill from the client's
 * getUserInfoSuccess and clear on signOutSuccess, and the first show schedules one request.
 */
#include "account/userinfowindow.h"

#include <QTimer>

#include "account/usermodule.h"
#include "ui_userinfowindow.h"

UserInfoWindow::UserInfoWindow(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::UserInfoWindow)
{
    m_ui->setupUi(this);
    m_ui->name_label->clear();
    m_ui->email_label->clear();
    userModule = UserModule::instance();
    // The window is the context object, so the lambdas are disconnected when it is destroyed.
    connect(userModule, &UserModule::getUserInfoSuccess, this, [this](const QString &name, const QString &email) {
        m_ui->name_label->setText(name);
        m_ui->email_label->setText(email);
    });
    connect(userModule, &UserModule::signOutSuccess, this, [this] {
        m_ui->name_label->clear();
        m_ui->email_label->clear();
    });
}

UserInfoWindow::~UserInfoWindow() { delete m_ui; }

void UserInfoWindow::refreshUserInfo() { userModule->getUserInfo(); }

void UserInfoWindow::showEvent(QShowEvent *event)
{
    if (firstShow) {
        // Cleared before scheduling so that later shows don't ask again.
        firstShow = false;
        // After the page's own first show, which connects the client's failure reports.
        QTimer::singleShot(1, this, &UserInfoWindow::refreshUserInfo);
    }
    QWidget::showEvent(event);
}
