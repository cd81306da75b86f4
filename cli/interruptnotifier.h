#pragma once
// SIGINT and SIGTERM as a Qt signal. The handler only writes the signal's number into a pipe
// (nothing else is safe in a signal handler); a socket notifier on the pipe's other end emits
// `interrupted` from the event loop, nested loops included. One per process, GUI thread.

#include <QObject>

class QSocketNotifier;

class InterruptNotifier : public QObject
{
    Q_OBJECT
public:
    // Installs the handlers: first thing in main, so that a signal that comes while the program
    // starts is kept for the notifier instead of ending the process. Idempotent.
    static void installHandlers();
    // Reads what the handlers received, from now on and since installHandlers.
    explicit InterruptNotifier(QObject *parent = nullptr);
    // Restores the default handlers.
    ~InterruptNotifier() override;
    bool isValid() const { return m_notifier != nullptr; }

signals:
    void interrupted(int signalNumber);

private:
    void onReadable();
    QSocketNotifier *m_notifier = nullptr;
};
