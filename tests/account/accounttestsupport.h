#pragma once
// Shared by the account tests: a client that talks to the local fake service, keeps its token in
// memory only (no keyring on the test's session), and waits briefly so the tests stay fast.

#include <QSettings>
#include <QTcpServer>
#include <QStringList>
#include <QtGlobal>

#include "account/usermodule.h"
#include "constants/constants.h"
#include "fakeaccountservice.h"

namespace AccountTest {

// Short waits: the fake service's silence must end well within a test's patience.
inline constexpr int kWaitMs = 400;
inline constexpr int kTransferTimeoutMs = 600;
// For a call whose answer does come, only later: a wait that a machine slowed down (by load or a
// sanitizer) does not run out of before the answer.
inline constexpr int kAnswerWaitMs = 20000;

// No session bus, so no keyring: the tests never write to a developer's own keyring.
inline void isolateFromKeyring()
{
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("XDG_RUNTIME_DIR");
}

inline void pointAt(const FakeAccountService &service)
{
    QSettings settings = Quorvin::openSettings();
    settings.setValue(QString::fromLatin1(kAccountServiceBaseKey), service.base());
    settings.sync();
}

// Points the client at a port of this machine where nobody listens (one just closed), so every
// request is refused at once.
inline bool pointAtClosedPort()
{
    QTcpServer closed;
    if (!closed.listen(QHostAddress::LocalHost, 0))
        return false;
    const quint16 port = closed.serverPort();
    closed.close();
    QSettings settings = Quorvin::openSettings();
    settings.setValue(QString::fromLatin1(kAccountServiceBaseKey), QStringLiteral("http://127.0.0.1:%1/").arg(port));
    return true;
}

// Replaces the process's client by a new one, which reads the settings store afresh.
inline UserModule *freshClient()
{
    delete UserModule::instance();
    UserModule *client = UserModule::instance();
    client->setWaitTimeout(kWaitMs);
    client->setTransferTimeout(kTransferTimeoutMs);
    client->setTranslationTimeout(kTransferTimeoutMs);
    return client;
}

// Every diagnostic line written while it is alive.
class MessageLog
{
public:
    MessageLog()
    {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            if (s_lines)
                s_lines->append(text);
        });
    }
    ~MessageLog()
    {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    QString all() const { return m_lines.join(QLatin1Char('\n')); }

private:
    static inline QStringList *s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

}  // namespace AccountTest
