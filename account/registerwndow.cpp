/*
 * The sign-up dialog checks its form with accountInputFault, then drives two requests on the
 * shared UserModule: getRegisterCode mails a code, and emailRegister sends the whole form with
 * that code. Each request disables its own button, and the client's success or failure signal
 * enables it again and, if the window is visible, reports the result to the user. Switching to
 * log-in, by button or after a successful sign-up, accepts this dialog and then runs a LoginWindow
 * modally from inside the slot.
 */
#include "account/registerwndow.h"

#include "account/accountinput.h"
#include "account/linkhandler.h"
#include "account/loginwindow.h"
#include "account/usermodule.h"
#include "constants/constants.h"
#include "widgets/userdialogs.h"
#include "ui_registerwndow.h"

RegisterWndow::RegisterWndow(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::RegisterWndow)
{
    m_ui->setupUi(this);
    setWindowTitle(tr("注册"));
    m_ui->password_lineEdit->setEchoMode(QLineEdit::Password);
    m_ui->password_2_lineEdit->setEchoMode(QLineEdit::Password);

    connect(m_ui->send_email_pushButton, &QPushButton::clicked, this, &RegisterWndow::onSendCodeClicked);
    connect(m_ui->register_pushButton, &QPushButton::clicked, this, &RegisterWndow::onRegisterClicked);
    connect(m_ui->to_longWinpushButton, &QPushButton::clicked, this, &RegisterWndow::onToLoginClicked);

    // The agreement label's own text becomes the link text, wrapped around the site page address.
    const QString agreement = sitePage(kPageUserAgreement);
    m_ui->link_tk_label->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(agreement, m_ui->link_tk_label->text()));
    m_ui->link_tk_label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                                 | Qt::LinksAccessibleByKeyboard);
    m_ui->link_tk_label->setOpenExternalLinks(true);
    // The handler is parented to the label and goes with it; it consumes the left press, so the
    // link opens through Quorvin::openUrl.
    m_ui->link_tk_label->installEventFilter(new LinkHandler(m_ui->link_tk_label));

    // UserModule::instance() returns the one shared client and creates it on first use.
    userModule = UserModule::instance();
    connect(userModule, &UserModule::getRegisterCodeSuccess, this, &RegisterWndow::onCodeSuccess);
    connect(userModule, &UserModule::getRegisterCodeFailure, this, &RegisterWndow::onCodeFailure);
    connect(userModule, &UserModule::emailRegisterCodeSuccess, this, &RegisterWndow::onRegisterSuccess);
    connect(userModule, &UserModule::emailRegisterFailure, this, &RegisterWndow::onRegisterFailure);
}

RegisterWndow::~RegisterWndow() { delete m_ui; }

void RegisterWndow::showFault(const QString &message)
{
    Quorvin::showMessage(this, QMessageBox::Critical, tr("错误!"), tr("错误!") + QStringLiteral("\n\n") + message);
}

bool RegisterWndow::checkInput()
{
    const QString name = m_ui->name_lineEdit->text();
    const QString email = m_ui->email_lineEdit->text();
    const QString password = m_ui->password_lineEdit->text();
    const QString confirmation = m_ui->password_2_lineEdit->text();
    // All four fields must be non-empty; the e-mail is also checked for its form, and the two
    // passwords must match.
    const QString fault =
        Quorvin::accountInputFault({name, email, password, confirmation}, email, password, confirmation);
    if (!fault.isEmpty()) {
        showFault(fault);
        return false;
    }
    return true;
}

void RegisterWndow::onSendCodeClicked()
{
    if (!checkInput())
        return;
    // Each request once at a time; every outcome, a network failure included, enables it again.
    m_ui->send_email_pushButton->setEnabled(false);
    // Only the name and e-mail go with the code request; the password is checked here but sent
    // later with the sign-up.
    userModule->getRegisterCode(m_ui->name_lineEdit->text(), m_ui->email_lineEdit->text());
}

void RegisterWndow::onRegisterClicked()
{
    if (!checkInput())
        return;
    // The mailed code and the agreement box are checked only for sign-up, not for sending the
    // code.
    if (m_ui->emailCode_lineEdit->text().isEmpty()) {
        showFault(tr("邮箱验证码不能为空"));
        return;
    }
    if (!m_ui->checkBox->isChecked()) {
        showFault(tr("需要勾选注册协议和条款"));
        return;
    }
    // Enabled again by emailRegisterCodeSuccess or emailRegisterFailure.
    m_ui->register_pushButton->setEnabled(false);
    userModule->emailRegister(m_ui->name_lineEdit->text(), m_ui->email_lineEdit->text(),
                              m_ui->emailCode_lineEdit->text(), m_ui->password_lineEdit->text(),
                              m_ui->Invitation_code_lineEdit->text());
}

void RegisterWndow::onToLoginClicked()
{
    // accept() hides this dialog first; exec below then blocks inside this slot until the log-in
    // window closes.
    accept();
    LoginWindow window;
    // Modal: QDialog::exec runs the log-in window's own event loop until it is closed.
    window.exec();
}

// Only a window on screen answers the client's sign-up reports: the user page keeps a hidden
// one for its lifetime.
void RegisterWndow::onCodeSuccess()
{
    m_ui->send_email_pushButton->setEnabled(true);
    if (isVisible())
        Quorvin::showMessage(nullptr, QMessageBox::NoIcon, QString(), tr("验证码发送成功"));
}

void RegisterWndow::onCodeFailure(const QString &message)
{
    m_ui->send_email_pushButton->setEnabled(true);
    if (!isVisible())
        return;
    Quorvin::showMessage(this, QMessageBox::Warning, tr("验证码发送失败"),
                         tr("验证码发送失败") + QStringLiteral("\n\n") + message);
}

void RegisterWndow::onRegisterSuccess()
{
    m_ui->register_pushButton->setEnabled(true);
    if (!isVisible())
        return;
    Quorvin::showMessage(nullptr, QMessageBox::NoIcon, QString(), tr("注册成功"));
    accept();
    LoginWindow window;
    // Modal, as above: the log-in window's own event loop until it is closed.
    window.exec();
}

void RegisterWndow::onRegisterFailure(const QString &message)
{
    m_ui->register_pushButton->setEnabled(true);
    if (!isVisible())
        return;
    Quorvin::showMessage(this, QMessageBox::Warning, tr("注册失败"), tr("注册失败") + QStringLiteral("\n\n") + message);
}
