#pragma once
// Resets a forgotten password with a code mailed to the account's address. While a request waits
// for its answer (at most UserModule::waitTimeout()) the dialog's buttons are disabled; the answer
// comes through the client's signal. GUI thread only.

#include <QDialog>

namespace Ui {
class ResetpasswordDialog;
}
class UserModule;

class ResetpasswordDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ResetpasswordDialog(QWidget *parent = nullptr);
    ~ResetpasswordDialog() override;

private:
    bool checkInput();
    void showFault(const QString &message);
    void setWaiting(bool waiting);
    void onSendCodeClicked();
    void onResetClicked();

    Ui::ResetpasswordDialog *m_ui;
    UserModule *userModule = nullptr;
};
