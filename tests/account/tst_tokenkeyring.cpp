// The keyring store on a session bus of the test's own that offers no keyring service: the store
// says so (asking the bus, not waiting on a keyring), reads nothing, and the account client keeps
// its token in memory only, out of the settings file.
#include <QtTest>

#include <QProcess>

#include "account/tokenkeyring.h"
#include "accounttestsupport.h"

class tst_TokenKeyring : public QObject
{
    Q_OBJECT
    QProcess bus;
    FakeAccountService service;

private slots:
    void initTestCase()
    {
        qunsetenv("XDG_RUNTIME_DIR");
        bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address=1")});
        QVERIFY(bus.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(bus.canReadLine(), 10000);
        const QByteArray address = bus.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QVERIFY(service.start());
    }

    void cleanupTestCase()
    {
        delete UserModule::instance();
        bus.terminate();
        bus.waitForFinished(5000);
    }

    void busWithoutKeyringMeansMemoryOnly()
    {
        QVERIFY(!TokenKeyring::keyringAvailable());
        TokenKeyring keyring;
        QSignalSpy read(&keyring, &TokenKeyring::readFinished);
        keyring.startRead();
        QVERIFY(keyring.isReading());
        QVERIFY(read.wait(10000));
        QCOMPARE(read.at(0).at(0).toString(), QString());
        QVERIFY(!keyring.isReading());
    }

    void clientKeepsTheTokenInMemory()
    {
        {
            QSettings settings = Quorvin::openSettings();
            settings.clear();
        }
        AccountTest::pointAt(service);
        UserModule *client = AccountTest::freshClient();
        service.respond(QStringLiteral("/api/v2/user/login/"), FakeResponse::json({{"code", 0}, {"token", "tok-mem-77"}}));
        service.respond(QStringLiteral("/api/v2/user/user/"), FakeResponse::json({{"code", 0}}));
        QSignalSpy success(client, &UserModule::loginSuccess);
        client->login(QStringLiteral("a@b.cn"), QStringLiteral("pw"));
        QVERIFY(success.wait(10000));
        QSignalSpy info(client, &UserModule::getUserInfoSuccess);
        client->getUserInfo();
        QVERIFY(info.wait(10000));
        QCOMPARE(service.requests().last().header("Token"), QByteArray("tok-mem-77"));

        QSettings settings = Quorvin::openSettings();
        settings.sync();
        QFile file(settings.fileName());
        if (file.open(QIODevice::ReadOnly))
            QVERIFY(!file.readAll().contains("tok-mem-77"));

        // A new client (a restart) has no token to read back.
        client = AccountTest::freshClient();
        QSignalSpy failure(client, &UserModule::getUserInfoFailure);
        client->getUserInfo();
        QCOMPARE(failure.count(), 1);
    }
};

QTEST_MAIN(tst_TokenKeyring)
#include "tst_tokenkeyring.moc"
