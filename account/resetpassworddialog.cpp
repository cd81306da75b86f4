/*
 * The reset dialog checks the e-mail and the two passwords with accountInputFault, then asks
 * UserModule either for a mailed code or for the reset itself. Each request connects a one-shot
 * handler before calling the client, disables both buttons while it waits, and shows the result; a
 * successful reset accepts the dialog.
 */
#include "account/resetpassworddialog.h"

#include "account/accountinput.h"
#include "account/usermodule.h"
#include "widgets/userdialogs.h"
#include "ui_resetpassworddialog.h"

ResetpasswordDialog::ResetpasswordDialog(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::ResetpasswordDialog)
{
    m_ui->setupUi(this);
    m_ui->password_lineEdit->setEchoMode(QLineEdit::Password);
    m_ui->password_2_lineEdit->setEchoMode(QLineEdit::Password);
    // No client signals are connected here; each press connects its own handler.
    userModule = UserModule::instance();
    connect(m_ui->send_email_pushButton, &QPushButton::clicked, this, &ResetpasswordDialog::onSendCodeClicked);
    connect(m_ui->register_pushButton, &QPushButton::clicked, this, &ResetpasswordDialog::onResetClicked);
}

ResetpasswordDialog::~ResetpasswordDialog() { delete m_ui; }

void ResetpasswordDialog::showFault(const QString &message)
{
    Quorvin::showMessage(this, QMessageBox::Critical, tr("错误!"), tr("错误!") + QStringLiteral("\n\n") + message);
}

bool ResetpasswordDialog::checkInput()
{
    const QString email = m_ui->email_lineEdit->text();
    const QString password = m_ui->password_lineEdit->text();
    const QString confirmation = m_ui->password_2_lineEdit->text();
    // There is no name field here, so three fields are required, unlike sign-up.
    const QString fault = Quorvin::accountInputFault({email, password, confirmation}, email, password, confirmation);
    if (!fault.isEmpty()) {
        showFault(fault);
        return false;
    }
    return true;
}

void ResetpasswordDialog::setWaiting(bool waiting)
{
    // One request at a time: a second press meanwhile would have two answers arrive for one.
    m_ui->send_email_pushButton->setEnabled(!waiting);
    m_ui->register_pushButton->setEnabled(!waiting);
}

void ResetpasswordDialog::onSendCodeClicked()
{
    if (!checkInput())
        return;
    setWaiting(true);
    // The dialog is the receiver: an answer that comes after it went reaches nobody.
    connect(userModule, &UserModule::resetPasswordCodeFinished, this, [this](int result, const QString &message) {
        setWaiting(false);
        // 0 means accepted; otherwise the client sends -1 with the reason.
        if (result != 0)
            Quorvin::showMessage(this, QMessageBox::Warning, tr("验证码发送失败"),
                                 tr("验证码发送失败") + QStringLiteral("\n\n") + message);
        else
            Quorvin::showMessage(nullptr, QMessageBox::NoIcon, QString(), tr("验证码发送成功"));
    }, Qt::SingleShotConnection);
    userModule->getResetPasswordCode(m_ui->email_lineEdit->text());
}

void ResetpasswordDialog::onResetClicked()
{
    if (!checkInput())
        return;
    // The mailed code is required only for the reset itself.
    if (m_ui->emailCode_lineEdit->text().isEmpty()) {
        showFault(tr("邮箱验证码不能为空"));
        return;
    }
    setWaiting(true);
    connect(userModule, &UserModule::resetPasswordFinished, this, [this](int result, const QString &message) {
        setWaiting(false);
        if (result != 0) {
            Quorvin::showMessage(this, QMessageBox::Critical, tr("重置失败"), tr("重置失败") + QStringLiteral("\n\n") + message);
            return;
        }
        Quorvin::showMessage(nullptr, QMessageBox::NoIcon, QString(), tr("重置成功"));
        // Only success closes the dialog; after a failure the form stays filled for another try.
        accept();
    }, Qt::SingleShotConnection);
    userModule->resetPassword(m_ui->email_lineEdit->text(), m_ui->password_lineEdit->text(),
                              m_ui->emailCode_lineEdit->text());
}
