/*
 * The user page builds its busy indicator and buttons in the constructor but connects to
 * UserModule only on its first show; until then userModule is null, and the login-state and button
 * slots do nothing. After that, client signals drive the indicator, the button texts, and message
 * boxes for sign-out, network errors, a 403 refusal and a failed user-info fetch. Log-in and
 * sign-up run the page's member dialogs application-modally, and a successful log-in refreshes the
 * account view.
 */
#include "account/usermainwindow.h"

#include "account/accountlogging.h"
#include "account/userinfowindow.h"
#include "account/usermodule.h"
#include "widgets/qprogressindicator.h"
#include "widgets/userdialogs.h"
#include "ui_usermainwindow.h"

UserMainWindow::UserMainWindow(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::UserMainWindow)
{
    m_ui->setupUi(this);
    busyIndicator = new QProgressIndicator(this);
    busyIndicator->setColor(Qt::gray);
    // The animation runs all the time; the client's progress signals only show and hide the
    // widget.
    busyIndicator->startAnimation();
    busyIndicator->hide();
    m_ui->qProg_horizontalLayout->addWidget(busyIndicator);
    connect(m_ui->loan_pushButton, &QPushButton::clicked, this, &UserMainWindow::onLoginButtonClicked);
    connect(m_ui->re_pushButton, &QPushButton::clicked, this, &UserMainWindow::showRegisterWindow);
}

UserMainWindow::~UserMainWindow() { delete m_ui; }

void UserMainWindow::setCurrentTab(int index) { m_ui->tabWidget->setCurrentIndex(index); }

void UserMainWindow::showEvent(QShowEvent *event)
{
    if (firstShow) {
        firstShow = false;
        connectUserModule();
    }
    QWidget::showEvent(event);
    // Runs on every show, so the buttons match the client's state even if it changed while the
    // page was hidden.
    updateLoginState();
}

void UserMainWindow::connectUserModule()
{
    userModule = UserModule::instance();
    // start_qProgressSig comes when a log-in, sign-up, code, refresh or info request is sent, and
    // end_qProgressSig when the client's router sees any reply finish.
    connect(userModule, &UserModule::start_qProgressSig, busyIndicator, &QWidget::show);
    connect(userModule, &UserModule::end_qProgressSig, busyIndicator, &QWidget::hide);
    connect(userModule, &UserModule::UpdataDataSig, this, &UserMainWindow::updateLoginState);
    connect(userModule, &UserModule::signOutSuccess, this, [] {
        Quorvin::showMessage(nullptr, QMessageBox::NoIcon, QString(), tr("退出登录成功"));
    });
    connect(userModule, &UserModule::net_errorFailure, this, [this](const QString &message) {
        Quorvin::showMessage(this, QMessageBox::Warning, tr("网络请求错误"),
                             tr("网络请求错误") + QStringLiteral("\n") + message);
    });
    connect(userModule, &UserModule::net_error403Failure, this, &UserMainWindow::askToLogInAfterForbidden);
    connect(userModule, &UserModule::getUserInfoFailure, this, &UserMainWindow::askToLogInAfterInfoFailure);
    updateLoginState();
}

void UserMainWindow::askToLogInAfterForbidden(const QString &message)
{
    const int choice = Quorvin::showChoice(nullptr, QMessageBox::Warning, QString(),
                                           tr("服务器拒绝请求!请重新登录") + QStringLiteral("\n")
                                               + tr("服务器拒绝请求!请重新登录") + QStringLiteral("\n") + message,
                                           {{tr("去登录"), QMessageBox::AcceptRole}, {tr("取消"), QMessageBox::RejectRole}}, 0);
    // The code treats 0 as the first listed button, the log-in; any other value counts as a
    // refusal.
    if (choice == 0) {
        showLoginWindow();
        qCDebug(lcAccount) << "request refused (403): the user chose to log in again";
    } else {
        qCDebug(lcAccount) << "request refused (403): the user declined to log in again";
    }
}

void UserMainWindow::askToLogInAfterInfoFailure()
{
    // Without a token nobody is logged in (never, or signed out): the page invites a log-in. With
    // one, the service did not answer for it, and the user logs in again.
    const bool neverLoggedIn = userModule && !userModule->hasToken();
    const int choice =
        neverLoggedIn
            ? Quorvin::showChoice(this, QMessageBox::Information, tr("尚未登录"), tr("登录后即可查看账户信息"),
                                  {{tr("登录"), QMessageBox::AcceptRole}, {tr("取消"), QMessageBox::RejectRole}}, 0)
            : Quorvin::showChoice(this, QMessageBox::Warning, tr("获取信息失败"), tr("需要重新登录才能继续"),
                                  {{tr("去登录"), QMessageBox::AcceptRole}, {tr("取消"), QMessageBox::RejectRole}}, 0);
    if (choice == 0)
        showLoginWindow();
}

void UserMainWindow::updateLoginState()
{
    if (!userModule)
        return;
    // isLoggedIn becomes true only after a successful log-in reply, so a token read back from the
    // keyring alone still shows the log-in button.
    if (userModule->isLoggedIn()) {
        m_ui->loan_pushButton->setText(tr("退出登录"));
        m_ui->re_pushButton->hide();
    } else {
        m_ui->loan_pushButton->setText(tr("登录"));
        m_ui->re_pushButton->show();
    }
}

void UserMainWindow::onLoginButtonClicked()
{
    if (!userModule)
        return;
    // Signing out happens at once, without confirmation; the client then emits signOutSuccess and
    // UpdataDataSig.
    if (userModule->isLoggedIn())
        userModule->signOut();
    else
        showLoginWindow();
}

void UserMainWindow::showLoginWindow()
{
    // The same member dialog is reused for every call, so it keeps its fields between openings.
    loginWindow.setWindowModality(Qt::ApplicationModal);
    // Application-modal: QDialog::exec runs the window's own event loop until it is closed.
    loginWindow.exec();
    // Checked after exec returns; a successful log-in refreshes the account view, because the info
    // window fetches on its own only on its first show.
    if (userModule && userModule->isLoggedIn())
        m_ui->userInfoWidget->refreshUserInfo();
}

void UserMainWindow::showRegisterWindow()
{
    registerWindow.setWindowModality(Qt::ApplicationModal);
    // Application-modal: QDialog::exec runs the window's own event loop until it is closed.
    registerWindow.exec();
}
