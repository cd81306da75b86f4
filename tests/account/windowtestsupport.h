#pragma once
// Shared by the tests that build account and translation windows: the answers given to message
// boxes instead of a person.

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QList>
#include <QWidget>

#include "screenshot.h"
#include "widgets/userdialogs.h"

namespace WindowTest {

// Records every message box and answers custom-button boxes with `choice` (standard-button
// boxes with Ok), and opened addresses as accepted.
class Dialogs
{
public:
    explicit Dialogs(int choice = -1)
        : m_choice(choice)
    {
        Quorvin::setDialogHandler([this](const Quorvin::DialogRequest &r) {
            seen.append(r);
            Quorvin::DialogAnswer a;
            a.button = QMessageBox::Ok;
            a.choice = m_choice;
            return a;
        });
    }
    ~Dialogs() { Quorvin::setDialogHandler({}); }
    void setChoice(int choice) { m_choice = choice; }
    QList<Quorvin::DialogRequest> messages() const
    {
        QList<Quorvin::DialogRequest> out;
        for (const auto &r : seen)
            if (r.kind == Quorvin::DialogRequest::Message)
                out.append(r);
        return out;
    }
    QStringList texts() const
    {
        QStringList out;
        for (const auto &r : messages())
            out.append(r.text);
        return out;
    }

    QList<Quorvin::DialogRequest> seen;

private:
    int m_choice;
};

}  // namespace WindowTest

#include <QDialog>
#include <QTimer>
#include <functional>

namespace WindowTest {

// Calls `act` once on the next modal dialog of type T that shows (a window run with exec()),
// from inside its event loop. Gives up after `timeoutMs`.
template<typename T>
void onNextModal(QObject *context, std::function<void(T *)> act, int timeoutMs = 20000)
{
    auto *poll = new QTimer(context);
    auto *waited = new int(0);
    QObject::connect(poll, &QTimer::destroyed, [waited] { delete waited; });
    QObject::connect(poll, &QTimer::timeout, context, [poll, act, waited, timeoutMs] {
        *waited += 20;
        T *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            poll->stop();
            poll->deleteLater();
            act(dialog);
        } else if (*waited > timeoutMs) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(20);
}

}  // namespace WindowTest
