#pragma once
// Keeps the account token in the system keyring (Secret Service or KWallet, through
// qtkeychain), never in the settings file. Where no keyring answers on the session bus (a
// machine without a desktop session, the tests), nothing is stored and the token lives in the
// account client's memory only: the user logs in again after a restart.
//
// GUI thread only. Reads and writes are asynchronous; each is bounded by a guard timer so that a
// keyring that hangs never holds the caller up for more than `kGuardMs`.

#include <QObject>
#include <QString>

class TokenKeyring : public QObject
{
    Q_OBJECT
public:
    static constexpr int kGuardMs = 3000;

    explicit TokenKeyring(QObject *parent = nullptr);

    // Whether a keyring service is on the session bus. Decided once per process, without
    // waiting on D-Bus when there is no session bus at all.
    static bool keyringAvailable();

    // Starts reading the stored token; `readFinished` follows (with an empty text when there is
    // none, no keyring, or an error). Does nothing while a read is pending.
    void startRead();
    bool isReading() const { return m_reading; }

    // Stores the token; an empty token deletes the stored one. Without a keyring: nothing.
    void write(const QString &token);

signals:
    void readFinished(QString token);

private:
    void finishRead(quint64 generation, const QString &token);

    bool m_reading = false;
    quint64 m_readGeneration = 0;
};
