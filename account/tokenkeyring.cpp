/*
 * Reads and writes the account token through qtkeychain jobs under one service and key. startRead
 * tags each read with a generation number. The job's answer, a zero-delay timer when no keyring
 * exists, and a guard timer all lead into finishRead, which lets only the first of them for the
 * current read emit readFinished. Keyring presence is probed once over the session bus and cached.
 */
#include "account/tokenkeyring.h"

#include "account/accountlogging.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QFileInfo>
#include <QTimer>

#include <qt6keychain/keychain.h>


namespace {

// The keyring entry: one per user account of the machine.
const QString kService = QStringLiteral("quorvinocr");
const QString kEntry = QStringLiteral("account-token");

bool sessionBusConfigured()
{
    // libdbus looks for the session bus in the environment and then in the user's runtime folder;
    // without either there is none, and asking D-Bus would only try (and wait for) an autolaunch.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

bool detectKeyring()
{
    if (!sessionBusConfigured())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // The Secret Service name comes first, then the KWallet daemon names; any one that is
    // registered or activatable counts.
    static const QStringList services{QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd6"),
                                      QStringLiteral("org.kde.kwalletd5"), QStringLiteral("org.kde.kwalletd")};
    QDBusConnectionInterface *iface = bus.interface();
    const QDBusReply<QStringList> activatable = iface->activatableServiceNames();
    for (const QString &name : services) {
        if (iface->isServiceRegistered(name).value())
            return true;
        if (activatable.isValid() && activatable.value().contains(name))
            return true;
    }
    return false;
}

}  // namespace

TokenKeyring::TokenKeyring(QObject *parent)
    : QObject(parent)
{
}

bool TokenKeyring::keyringAvailable()
{
    // A function-local static: the keyring is probed on the first call only, so one that appears
    // later is not seen.
    static const bool available = detectKeyring();
    return available;
}

void TokenKeyring::startRead()
{
    if (m_reading)
        return;
    // Each read gets a fresh number; callbacks carry it, so one from an older read is recognised
    // and dropped.
    const quint64 generation = ++m_readGeneration;
    if (!keyringAvailable()) {
        // Reported from the event loop, like a real read.
        m_reading = true;
        // The zero delay makes readFinished come after startRead returns, so a caller may connect
        // after calling.
        QTimer::singleShot(0, this, [this, generation] { finishRead(generation, QString()); });
        return;
    }
    m_reading = true;
    auto *job = new QKeychain::ReadPasswordJob(kService);
    job->setAutoDelete(true);
    job->setKey(kEntry);
    connect(job, &QKeychain::Job::finished, this, [this, generation](QKeychain::Job *finished) {
        auto *read = static_cast<QKeychain::ReadPasswordJob *>(finished);
        // EntryNotFound is the normal case of no stored token and is not logged; both cases give
        // an empty token.
        if (read->error() != QKeychain::NoError && read->error() != QKeychain::EntryNotFound)
            qCWarning(lcAccount) << "keyring: reading the account token failed:" << read->errorString();
        finishRead(generation, read->error() == QKeychain::NoError ? read->textData() : QString());
    });
    // If the job hangs, the read ends with an empty token after kGuardMs; the job's later answer
    // then reaches finishRead with m_reading false and is ignored.
    QTimer::singleShot(kGuardMs, this, [this, generation] {
        if (m_reading && generation == m_readGeneration) {
            qCWarning(lcAccount) << "keyring: no answer from the keyring; the account token was not read";
            finishRead(generation, QString());
        }
    });
    job->start();
}

void TokenKeyring::finishRead(quint64 generation, const QString &token)
{
    // Example: read 1 times out and read 2 starts with generation 2; read 1's late answer carries
    // 1 and returns here.
    if (!m_reading || generation != m_readGeneration)
        return;  // a late answer after the guard ran out
    m_reading = false;
    emit readFinished(token);
}

void TokenKeyring::write(const QString &token)
{
    if (!keyringAvailable())
        return;
    QKeychain::Job *job = nullptr;
    if (token.isEmpty()) {
        // An empty token deletes the stored entry instead of writing an empty one.
        job = new QKeychain::DeletePasswordJob(kService);
    } else {
        auto *writeJob = new QKeychain::WritePasswordJob(kService);
        writeJob->setTextData(token);
        job = writeJob;
    }
    job->setAutoDelete(true);
    job->setKey(kEntry);
    // Never in the clear elsewhere: without a keyring the token stays in memory.
    job->setInsecureFallback(false);
    connect(job, &QKeychain::Job::finished, this, [](QKeychain::Job *finished) {
        if (finished->error() != QKeychain::NoError && finished->error() != QKeychain::EntryNotFound)
            qCWarning(lcAccount) << "keyring: storing the account token failed:" << finished->errorString();
    });
    job->start();
}
