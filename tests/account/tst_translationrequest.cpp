// The translation request of the account client against a local fake service: the checks made
// before sending, the request it sends, and every outcome reported once through
// translationCompleted, a malformed or missing answer included.
#include <QtTest>

#include "accounttestsupport.h"
#include "testsupport.h"

namespace {
// The two paths the fake service answers here: kLogin is primed in clientWithToken so that each
// test starts with a token, and kTranslate is primed per test with the reply under check.
const QString kLogin = QStringLiteral("/api/v2/user/login/");
const QString kTranslate = QStringLiteral("/api/v1/shop/utils/translation/");

// Two texts keyed "0" and "1". The successful test expects them sent unchanged as source_text, and
// its reply keys translated_text the same way.
const QJsonObject kTexts{{"0", "你好"}, {"1", "世界"}};

struct Outcome
{
    bool success = false;
    int status = -1;
    QString message;
    QJsonObject data;
};
// Reads the i-th emission of a translationCompleted spy. Argument positions 0 to 3 must match the
// signal's parameter order, and emission i must already exist.
Outcome outcomeOf(const QSignalSpy &spy, int i = 0)
{
    const QList<QVariant> args = spy.at(i);
    return {args.at(0).toBool(), args.at(1).toInt(), args.at(2).toString(), args.at(3).toJsonObject()};
}
}  // namespace

class tst_TranslationRequest : public QObject
{
    Q_OBJECT
    FakeAccountService service;

    // Logs a fresh client in against the fake service so that it holds "tok-tr". It then clears
    // the recorded requests, so later checks count only the translation traffic. It returns
    // nullptr when loginSuccess does not arrive within 10 s, and each caller turns that into a
    // failed QVERIFY.
    UserModule *clientWithToken()
    {
        UserModule *client = AccountTest::freshClient();
        service.respond(kLogin, FakeResponse::json({{"code", 0}, {"token", "tok-tr"}}));
        QSignalSpy success(client, &UserModule::loginSuccess);
        client->login(QStringLiteral("a@b.cn"), QStringLiteral("pw"));
        if (!success.wait(10000))
            return nullptr;
        service.clearRequests();
        return client;
    }

private slots:
    void initTestCase()
    {
        AccountTest::isolateFromKeyring();
        QVERIFY(service.start());
        // QSignalSpy can only store the fourth argument of translationCompleted, and the data
        // column can only hold a QJsonObject, once this type is registered.
        qRegisterMetaType<QJsonObject>();
    }

    // Runs before every test function and every data row. Clearing the settings keeps a token from
    // an earlier row from carrying over; the client is then pointed at the fake service, whose
    // request log is emptied.
    void init()
    {
        QSettings settings = Quorvin::openSettings();
        settings.clear();
        AccountTest::pointAt(service);
        service.clearRequests();
    }

    // Without a token the result is emitted synchronously inside requestTranslation: the count is
    // already 1 right after the call, with status 4 and empty data. waitForNothingMore then shows
    // there is no second emission and that no request reached the service.
    void withoutTokenStatus4BeforeReturning()
    {
        UserModule *client = AccountTest::freshClient();
        QSignalSpy done(client, &UserModule::translationCompleted);
        client->requestTranslation(QStringLiteral("mysrt"), QStringLiteral("auto"), QStringLiteral("en"), kTexts);
        QCOMPARE(done.count(), 1);
        const Outcome o = outcomeOf(done);
        QCOMPARE(o.success, false);
        QCOMPARE(o.status, 4);
        QCOMPARE(o.message, QStringLiteral("没有token"));
        QVERIFY(o.data.isEmpty());
        TestSupport::waitForNothingMore();
        QVERIFY(service.requests().isEmpty());
    }

    // Each row breaks one precondition while the client holds a token. Any empty argument gives
    // the same message, and equal source and target strings give a second one. Source "auto" with
    // target "en" passes elsewhere, so only literally equal strings are refused here.
    void refusedBeforeSending_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QJsonObject>("texts");
        QTest::addColumn<QString>("message");
        const QString empty = QStringLiteral("内容为空!不能翻译");
        QTest::newRow("no texts") << "mysrt" << "auto" << "en" << QJsonObject() << empty;
        QTest::newRow("no target") << "mysrt" << "auto" << "" << kTexts << empty;
        QTest::newRow("no source") << "mysrt" << "" << "en" << kTexts << empty;
        QTest::newRow("no format") << "" << "auto" << "en" << kTexts << empty;
        QTest::newRow("same languages") << "mysrt" << "en" << "en" << kTexts << QStringLiteral("译文语言和原文不能相同");
    }
    // Refusals also come back synchronously, with status 1. The empty request log after the quiet
    // wait shows that nothing was sent.
    void refusedBeforeSending()
    {
        QFETCH(QString, format);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QJsonObject, texts);
        QFETCH(QString, message);
        UserModule *client = clientWithToken();
        QVERIFY(client);
        QSignalSpy done(client, &UserModule::translationCompleted);
        client->requestTranslation(format, source, target, texts);
        QCOMPARE(done.count(), 1);
        QCOMPARE(outcomeOf(done).status, 1);
        QCOMPARE(outcomeOf(done).message, message);
        TestSupport::waitForNothingMore();
        QVERIFY(service.requests().isEmpty());
    }

    void translatedReplyAndItsRequest()
    {
        UserModule *client = clientWithToken();
        QVERIFY(client);
        // The whole reply object, its "msg" included, is passed back as data. The message is the
        // client's own fixed text, so the reply's msg does not become the message on success.
        const QJsonObject reply{{"code", 0},
                                {"msg", "ignored"},
                                {"data", QJsonObject{{"target_language", "en"},
                                                     {"translated_text", QJsonObject{{"0", "Hello"}, {"1", "World"}}}}}};
        service.respond(kTranslate, FakeResponse::json(reply));
        QSignalSpy done(client, &UserModule::translationCompleted);
        // Expected to stay at zero: a translation request does not emit this progress-start
        // signal.
        QSignalSpy start(client, &UserModule::start_qProgressSig);
        client->requestTranslation(QStringLiteral("mysrt"), QStringLiteral("auto"), QStringLiteral("en"), kTexts);
        QVERIFY(done.wait(10000));
        QCOMPARE(done.count(), 1);
        const Outcome o = outcomeOf(done);
        QCOMPARE(o.success, true);
        QCOMPARE(o.status, 0);
        QCOMPARE(o.message, QStringLiteral("请求完成"));
        QCOMPARE(o.data, reply);
        QCOMPARE(start.count(), 0);

        // The request carries the login token in a Token header and a JSON body. In that body the
        // four arguments map to format_type, source_language, target_language and source_text.
        const FakeRequest r = service.requests().last();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, kTranslate);
        QCOMPARE(r.header("Token"), QByteArray("tok-tr"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(r.json(), (QJsonObject{{"format_type", "mysrt"}, {"source_language", "auto"},
                                        {"target_language", "en"}, {"source_text", kTexts}}));
    }

    // Only a reply whose code is not 0 keeps its own status and msg and passes its data along.
    // HTTP errors, unparsable bodies, a missing code and no answer at all each become status 1,
    // with a message starting "Error: " and empty data. The HTTP 500 row carries code 0 in its
    // body, which shows that the HTTP status wins over the body.
    void failedReplies_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");  // a prefix
        QTest::addColumn<bool>("hasData");
        QTest::newRow("service refuses") << FakeResponse::json({{"code", 7}, {"msg", "余额不足"}}) << 7
                                         << QStringLiteral("余额不足") << true;
        QTest::newRow("HTTP 500") << FakeResponse::raw(500, "{\"code\":0}") << 1 << QStringLiteral("Error: ") << false;
        QTest::newRow("HTTP 403") << FakeResponse::raw(403, "{}") << 1 << QStringLiteral("Error: ") << false;
        QTest::newRow("not JSON") << FakeResponse::raw(200, "<html/>") << 1 << QStringLiteral("Error: ") << false;
        QTest::newRow("no code") << FakeResponse::json({{"data", QJsonObject()}}) << 1 << QStringLiteral("Error: ")
                                 << false;
        // The client must give up on a silent service by itself within the 20 s wait below, or
        // this row fails.
        QTest::newRow("never answered") << FakeResponse::silent() << 1 << QStringLiteral("Error: ") << false;
    }
    void failedReplies()
    {
        QFETCH(FakeResponse, response);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, hasData);
        UserModule *client = clientWithToken();
        QVERIFY(client);
        service.respond(kTranslate, response);
        QSignalSpy done(client, &UserModule::translationCompleted);
        client->requestTranslation(QStringLiteral("mysrt"), QStringLiteral("zh"), QStringLiteral("en"), kTexts);
        QVERIFY(done.wait(20000));
        // After the first report, this quiet wait proves a failure is not also reported a second
        // time.
        TestSupport::waitForNothingMore();
        QCOMPARE(done.count(), 1);
        const Outcome o = outcomeOf(done);
        QCOMPARE(o.success, false);
        QCOMPARE(o.status, status);
        QVERIFY2(o.message.startsWith(message), qPrintable(o.message));
        QCOMPARE(!o.data.isEmpty(), hasData);
    }

    void connectionRefused()
    {
        UserModule *client = clientWithToken();
        QVERIFY(client);
        // The client is redirected only after login, so login succeeds while the translation meets
        // a closed port. The failure then arrives both through translationCompleted and once
        // through net_errorFailure.
        QVERIFY(AccountTest::pointAtClosedPort());
        QSignalSpy done(client, &UserModule::translationCompleted);
        QSignalSpy netError(client, &UserModule::net_errorFailure);
        client->requestTranslation(QStringLiteral("mysrt"), QStringLiteral("zh"), QStringLiteral("en"), kTexts);
        QVERIFY(done.wait(10000));
        QCOMPARE(outcomeOf(done).status, 1);
        QVERIFY(outcomeOf(done).message.startsWith(QStringLiteral("Error: ")));
        QVERIFY(outcomeOf(done).data.isEmpty());
        QCOMPARE(netError.count(), 1);
    }

    // Two calls back to back without waiting: each gets its own request and its own completion,
    // and the second neither cancels nor merges with the first. The count is checked again after
    // the quiet wait to rule out a third.
    void twoRequestsTwoAnswers()
    {
        UserModule *client = clientWithToken();
        QVERIFY(client);
        service.respond(kTranslate, FakeResponse::json({{"code", 0}, {"data", QJsonObject()}}));
        QSignalSpy done(client, &UserModule::translationCompleted);
        client->requestTranslation(QStringLiteral("mysrt"), QStringLiteral("zh"), QStringLiteral("en"), kTexts);
        client->requestTranslation(QStringLiteral("mysrt"), QStringLiteral("zh"), QStringLiteral("ja"), kTexts);
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 2, 10000);
        TestSupport::waitForNothingMore();
        QCOMPARE(done.count(), 2);
        QCOMPARE(service.requests().size(), 2);
    }
};

QTEST_MAIN(tst_TranslationRequest)
#include "tst_translationrequest.moc"
