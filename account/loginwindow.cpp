#include "account/loginwindow.h"

#include <QPointer>
#include <QSettings>

#include "account/registerwndow.h"
#include "account/resetpassworddialog.h"
#include "account/usermodule.h"
#include "constants/constants.h"
#include "widgets/userdialogs.h"
#include "ui_loginwindow.h"

LoginWindow::LoginWindow(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::LoginWindow)
    , emailKey(QString::fromLatin1(kUserEmailKey))
    , saveEmailKey(QString::fromLatin1(kIsSaveEmailKey))
{
    m_ui->setupUi(this);
    setWindowTitle(tr("登录"));
    const QSettings settings = Quorvin::openSettings();
    m_ui->emailLineEdit->setText(settings.value(emailKey).toString());
    m_ui->isSaveEmail_checkBox->setChecked(settings.value(saveEmailKey, false).toBool());
    m_ui->passwordLineEdit->setEchoMode(QLineEdit::Password);

    connect(m_ui->isSaveEmail_checkBox, &QCheckBox::clicked, this, &LoginWindow::onSaveEmailClicked);
    connect(m_ui->showpassword_checkBox, &QCheckBox::clicked, this, &LoginWindow::onShowPasswordClicked);
    connect(m_ui->loginButton, &QPushButton::clicked, this, &LoginWindow::onLoginClicked);
    connect(m_ui->toRegisterW_pushButton, &QPushButton::clicked, this, &LoginWindow::onToRegisterClicked);
    connect(m_ui->resetpassword_pushButton, &QPushButton::clicked, this, &LoginWindow::onResetPasswordClicked);

    userModule = UserModule::instance();
    connect(userModule, &UserModule::loginSuccess, this, &LoginWindow::onLoginSuccess);
    connect(userModule, &UserModule::loginFailure, this, &LoginWindow::onLoginFailure);
}

LoginWindow::~LoginWindow() { delete m_ui; }

void LoginWindow::onSaveEmailClicked(bool checked)
{
    QSettings settings = Quorvin::openSettings();
    settings.setValue(saveEmailKey, checked);
}

void LoginWindow::onShowPasswordClicked(bool checked)
{
    m_ui->passwordLineEdit->setEchoMode(checked ? QLineEdit::Normal : QLineEdit::Password);
}

void LoginWindow::onLoginClicked()
{
    const QString email = m_ui->emailLineEdit->text();
    const QString password = m_ui->passwordLineEdit->text();
    if (email.isEmpty() || password.isEmpty()) {
        Quorvin::showMessage(this, QMessageBox::Warning, tr("登录失败"), tr("邮箱或密码不能为空"));
        return;
    }
    QSettings settings = Quorvin::openSettings();
    settings.setValue(emailKey, m_ui->isSaveEmail_checkBox->isChecked() ? email : QString());
    // One log-in at a time; every outcome, a network failure included, enables it again.
    m_ui->loginButton->setEnabled(false);
    userModule->login(email, password);
}

void LoginWindow::onLoginSuccess()
{
    m_ui->loginButton->setEnabled(true);
    // Only a window on screen answers: the user page keeps a hidden one for its lifetime, which
    // would otherwise repeat the message of a log-in made in another window.
    if (!isVisible())
        return;
    close();
    Quorvin::showMessage(nullptr, QMessageBox::NoIcon, QString(), tr("登录成功"));
}

void LoginWindow::onLoginFailure(const QString &message)
{
    m_ui->loginButton->setEnabled(true);
    if (!isVisible())
        return;
    Quorvin::showMessage(this, QMessageBox::Warning, tr("登录失败"), message);
}

void LoginWindow::onToRegisterClicked()
{
    accept();
    RegisterWndow window;
    // Modal: QDialog::exec runs the sign-up window's own event loop until it is closed.
    window.exec();
}

void LoginWindow::onResetPasswordClicked()
{
    ResetpasswordDialog dialog;
    // Modal: QDialog::exec runs the reset window's own event loop until it is closed.
    dialog.exec();
}
