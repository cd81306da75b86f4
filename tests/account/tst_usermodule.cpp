// The account client against a local fake service: what each request carries, how replies,
// refusals, HTTP errors, malformed bodies and silence are reported, where the token is kept and
// which device identifier leaves the machine.
#include <QtTest>

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

#include "account/tokenkeyring.h"
#include "accounttestsupport.h"
#include "platform/machineid.h"
#include "testsupport.h"

using AccountTest::freshClient;

namespace {
// Endpoint paths the client is expected to hit. Tests register canned replies on them and compare
// recorded request paths against them, so any change of endpoint in the client has to be made here
// as well.
const QString kLogin = QStringLiteral("/api/v2/user/login/");
const QString kSignUp = QStringLiteral("/api/v2/user/signin/");
const QString kSignUpCode = QStringLiteral("/api/v1/user/mailcode/");
const QString kReset = QStringLiteral("/api/v1/user/password/reset/");
const QString kRefresh = QStringLiteral("/api/v2/user/token/refresh/");
const QString kUserInfo = QStringLiteral("/api/v2/user/user/");

// Builds an accepted reply by setting "code" to 0 on the given object, replacing any code it
// already had. For example, ok({{"token","t"}}) gives {"token":"t","code":0}, and ok() gives just
// {"code":0}.
QJsonObject ok(QJsonObject extra = {})
{
    extra.insert(QStringLiteral("code"), 0);
    return extra;
}
// A refused reply: a nonzero code plus a message. The tests expect the client to pass that message
// through unchanged as its failure text.
QJsonObject refused(int code, const QString &msg)
{
    return QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("msg"), msg}};
}

// Returns the raw text of the settings file so tests can search the bytes on disk, not just the
// keys QSettings exposes. Returns an empty string when the file cannot be opened.
QString settingsFileText()
{
    QSettings settings = Quorvin::openSettings();
    // Syncing first flushes any values still held in memory to the file, so the read below sees
    // what the client has written.
    settings.sync();
    QFile file(settings.fileName());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The scrambled form of older versions, written out here on its own: XOR with the SHA-256 of
// the identifier, Base64.
QString legacyScramble(const QString &token, const QString &id)
{
    // The key is the 32-byte SHA-256 digest of the UTF-8 identifier. Token byte i is XORed with
    // key[i % 32], so a token longer than 32 bytes wraps around: byte 32 uses key[0] again, byte
    // 33 uses key[1].
    const QByteArray key = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256);
    // The token is XORed as UTF-8 bytes, so a non-ASCII character such as é is scrambled as its
    // two bytes. The legacy-token test depends on this to check the round trip.
    QByteArray data = token.toUtf8();
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(data[i] ^ key[i % 32]);
    return QString::fromLatin1(data.toBase64());
}
// Makes a password-reset call and waits for its answer (the call returns at once): the result,
// and the message in `error`; -2 when no answer came.
template<typename Call>
int answerOf(UserModule *client, void (UserModule::*answered)(int, QString), Call call, QString &error)
{
    // The spy exists before the call, so an answer emitted synchronously inside the call, as the
    // input checks do, is still recorded. The isEmpty test below then skips the wait.
    QSignalSpy answer(client, answered);
    call();
    // Waits at most 30 s. The value -2 keeps "no signal at all" apart from the results the client
    // itself reports, such as 0 and -1.
    if (answer.isEmpty() && !answer.wait(30000))
        return -2;
    // The answer signal's arguments are the int result first and the message second.
    error = answer.first().at(1).toString();
    return answer.first().at(0).toInt();
}

}  // namespace

// One fake service serves every test function. It is started once, each test registers the replies
// it needs, and the request log is cleared before each test so counts and indexes refer only to
// that test's traffic.
class tst_UserModule : public QObject
{
    Q_OBJECT
    FakeAccountService service;

    // Logs in through the fake service and returns the client holding `token`.
    UserModule *loggedInClient(const QString &token = QStringLiteral("tok-123"))
    {
        // A new client instance from freshClient, logged in with a canned token. Returns nullptr
        // if loginSuccess does not arrive within 10 s, which is why every caller checks the
        // pointer with QVERIFY.
        UserModule *client = freshClient();
        service.respond(kLogin, FakeResponse::json(ok({{QStringLiteral("token"), token}})));
        QSignalSpy success(client, &UserModule::loginSuccess);
        client->login(QStringLiteral("a@b.cn"), QStringLiteral("secret-pw"));
        if (!success.wait(10000))
            return nullptr;
        // Drops the log-in request from the log, so callers can treat requests().at(0) and size()
        // as their own requests only.
        service.clearRequests();
        return client;
    }

private slots:
    // Runs once before all tests. Keyring isolation comes first so that no token the client stores
    // can reach a real credential store; the service must be listening before any client points at
    // it.
    void initTestCase()
    {
        AccountTest::isolateFromKeyring();
        QVERIFY(service.start());
    }

    // Runs before every test function and every data row. It wipes the settings so a token, legacy
    // key or service base from an earlier test cannot leak in, and points the client back at the
    // service, because some tests redirect it to a closed port or change the base setting.
    void init()
    {
        QSettings settings = Quorvin::openSettings();
        settings.clear();
        settings.sync();
        AccountTest::pointAt(service);
        service.clearRequests();
    }

    // The first client is what instance() returns. A second UserModule warns, leaves instance()
    // unchanged and sends nothing when used.
    void instanceIsOneObjectAndASecondConstructionStaysInert()
    {
        UserModule *client = freshClient();
        QCOMPARE(UserModule::instance(), client);
        // Registered before the second object is built, because the warning comes from its
        // constructor. QTest fails the test if a registered message is never seen.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("instance already exists")));
        UserModule second;
        QCOMPARE(UserModule::instance(), client);
        second.login(QStringLiteral("a@b.cn"), QStringLiteral("pw"));
        // Gives any queued request time to reach the service before the empty log is checked.
        TestSupport::waitForNothingMore();
        QVERIFY(service.requests().isEmpty());
    }

    // Checks a full successful log-in: the progress and result signals, the request's exact shape,
    // and that the new token is sent on the next authenticated call.
    void loginSendsItsRequestAndKeepsTheToken()
    {
        UserModule *client = freshClient();
        service.respond(kLogin, FakeResponse::json(ok({{QStringLiteral("token"), QStringLiteral("tok-abc")}})));
        QSignalSpy start(client, &UserModule::start_qProgressSig);
        QSignalSpy end(client, &UserModule::end_qProgressSig);
        QSignalSpy success(client, &UserModule::loginSuccess);
        QSignalSpy update(client, &UserModule::UpdataDataSig);
        client->login(QStringLiteral("a@b.cn"), QStringLiteral("secret-pw"));
        // Checked right after login() and before any waiting: the start signal is emitted
        // synchronously inside the call, while end arrives only with the reply.
        QCOMPARE(start.count(), 1);
        QVERIFY(success.wait(10000));
        QCOMPARE(success.at(0).at(0).toString(), QStringLiteral("tok-abc"));
        QCOMPARE(end.count(), 1);
        QCOMPARE(update.count(), 1);
        QVERIFY(client->isLoggedIn());

        QCOMPARE(service.requests().size(), 1);
        const FakeRequest r = service.requests().at(0);
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, kLogin);
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        // A fresh client holds no token (settings are wiped in init and the keyring is isolated),
        // and log-in must not send an empty Token header either.
        QVERIFY(!r.hasHeader("Token"));
        const QJsonObject body = r.json();
        // QJsonObject::keys() is sorted, so this pins the exact set of five fields: no extra field
        // may appear and none may be missing. The device_uuid value is checked in
        // deviceIdentifierIsNotTheMachineId.
        QCOMPARE(body.keys(), (QStringList{"client_type", "device_name", "device_uuid", "email", "password"}));
        QCOMPARE(body.value("email").toString(), QStringLiteral("a@b.cn"));
        QCOMPARE(body.value("password").toString(), QStringLiteral("secret-pw"));
        // client_type is sent as the string "1030", not as a JSON number.
        QCOMPARE(body.value("client_type").toString(), QStringLiteral("1030"));
        QCOMPARE(body.value("device_name").toString(), QSysInfo::machineHostName());
        // The body is the indented JSON form.
        QVERIFY(r.body.contains("\n    \""));

        // The new token goes with the next request that needs one.
        service.respond(kUserInfo, FakeResponse::json(ok()));
        // getUserInfo is used here only to observe the Token header. Its reply carries no data,
        // and success is enough.
        QSignalSpy info(client, &UserModule::getUserInfoSuccess);
        client->getUserInfo();
        QVERIFY(info.wait(10000));
        QCOMPARE(service.requests().last().header("Token"), QByteArray("tok-abc"));
    }

    // Each row is a reply the client must turn into a log-in failure. An empty message column
    // means any text that is not blank after trimming.
    void loginRefusals_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<QString>("message");  // empty: any non-empty text
        QTest::newRow("service refuses") << FakeResponse::json(refused(7, QStringLiteral("密码错误")))
                                         << QStringLiteral("密码错误");
        // The first three rows cover malformed bodies: not JSON, a JSON array instead of an
        // object, and an object without "code". None of them may count as accepted.
        QTest::newRow("body is not JSON") << FakeResponse::raw(200, "<html>busy</html>") << QString();
        QTest::newRow("JSON array") << FakeResponse::raw(200, "[0]") << QString();
        QTest::newRow("no code") << FakeResponse::json({{QStringLiteral("token"), QStringLiteral("t")}}) << QString();
        // The code is the string "0" rather than the number 0. The client must treat this as
        // malformed, not as accepted.
        QTest::newRow("code as text") << FakeResponse::json({{QStringLiteral("code"), QStringLiteral("0")},
                                                             {QStringLiteral("token"), QStringLiteral("t")}})
                                      << QString();
        // A code of 0 with no token still counts as failure: success requires a usable token.
        QTest::newRow("accepted without token") << FakeResponse::json(ok()) << QString();
        // A token containing CR LF could not be sent intact in a Token header, so the test
        // requires it to be refused and never stored.
        QTest::newRow("token with line break")
            << FakeResponse::json(ok({{QStringLiteral("token"), QStringLiteral("a\r\nX-Evil: 1")}})) << QString();
    }
    // Whatever the reply, the client must emit loginFailure, never loginSuccess, and exactly one
    // UpdataDataSig, and it must end neither logged in nor holding a token.
    void loginRefusals()
    {
        QFETCH(FakeResponse, response);
        QFETCH(QString, message);
        UserModule *client = freshClient();
        service.respond(kLogin, response);
        QSignalSpy success(client, &UserModule::loginSuccess);
        QSignalSpy failure(client, &UserModule::loginFailure);
        QSignalSpy update(client, &UserModule::UpdataDataSig);
        client->login(QStringLiteral("a@b.cn"), QStringLiteral("pw"));
        QVERIFY(failure.wait(10000));
        // trimmed() means a message of only spaces does not count as a reason. The " " message
        // that withoutTokenNothingIsSent expects would fail here.
        if (message.isEmpty())
            QVERIFY(!failure.at(0).at(0).toString().trimmed().isEmpty());
        else
            QCOMPARE(failure.at(0).at(0).toString(), message);
        QCOMPARE(success.count(), 0);
        QCOMPARE(update.count(), 1);
        QVERIFY(!client->isLoggedIn());
        QVERIFY(!client->hasToken());
    }

    // Log-in and sign-up report a failure of the network through their own failure signal, for
    // the window that sent them; requests of the page report it through the general signal.
    void networkErrorsReachTheSenderOrThePage_data()
    {
        // Every combination of 4 operations and 4 failure kinds is a row, 16 in all. The negative
        // statuses are markers for the test, not HTTP codes.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("status");  // -1: connection refused, -2: no answer at all
        for (const char *op : {"login", "sign-up code", "sign-up", "account information"}) {
            QTest::addRow("%s, HTTP 500", op) << QString::fromLatin1(op) << 500;
            QTest::addRow("%s, HTTP 404", op) << QString::fromLatin1(op) << 404;
            QTest::addRow("%s, connection refused", op) << QString::fromLatin1(op) << -1;
            QTest::addRow("%s, no answer", op) << QString::fromLatin1(op) << -2;
        }
    }
    void networkErrorsReachTheSenderOrThePage()
    {
        QFETCH(QString, operation);
        QFETCH(int, status);
        // Account information needs a logged-in client: without a token getUserInfo sends nothing
        // (see withoutTokenNothingIsSent), and there would be no network error to observe.
        UserModule *client = operation == QLatin1String("account information") ? loggedInClient() : freshClient();
        QVERIFY(client);
        const QHash<QString, QString> paths{{"login", kLogin}, {"sign-up code", kSignUpCode}, {"sign-up", kSignUp},
                                            {"account information", kUserInfo}};
        if (status == -1) {
            // Points the client at a port with no listener. The next init points it back at the
            // service.
            QVERIFY(AccountTest::pointAtClosedPort());
        } else if (status == -2) {
            service.respond(paths.value(operation), FakeResponse::silent());
        } else {
            // The body is an accepted reply carrying a token, so only the HTTP status can make the
            // request fail.
            service.respond(paths.value(operation), FakeResponse::raw(status, "{\"code\":0,\"token\":\"t\"}"));
        }
        QSignalSpy netError(client, &UserModule::net_errorFailure);
        QSignalSpy end(client, &UserModule::end_qProgressSig);
        QSignalSpy loginFailed(client, &UserModule::loginFailure);
        QSignalSpy codeFailed(client, &UserModule::getRegisterCodeFailure);
        QSignalSpy signUpFailed(client, &UserModule::emailRegisterFailure);
        QSignalSpy infoFailed(client, &UserModule::getUserInfoFailure);
        // own stays null for account information, whose failure goes only to net_errorFailure.
        QSignalSpy *own = nullptr;
        if (operation == QLatin1String("login")) {
            client->login(QStringLiteral("a@b.cn"), QStringLiteral("pw"));
            own = &loginFailed;
        } else if (operation == QLatin1String("sign-up code")) {
            client->getRegisterCode(QStringLiteral("nick"), QStringLiteral("a@b.cn"));
            own = &codeFailed;
        } else if (operation == QLatin1String("sign-up")) {
            client->emailRegister(QStringLiteral("nick"), QStringLiteral("a@b.cn"), QStringLiteral("1"),
                                  QStringLiteral("pw1234"), QString());
            own = &signUpFailed;
        } else {
            client->getUserInfo();
        }
        // Every failure kind must close the progress indicator exactly once within 20 s. The
        // silent row relies on the client's transfer timeout firing within that window.
        QTRY_COMPARE_WITH_TIMEOUT(end.count(), 1, 20000);
        if (own) {
            QCOMPARE(own->count(), 1);
            const QString text = own->at(0).at(0).toString();
            // The sender gets a fixed six-character prefix plus a newline (7 characters), and
            // size() > 8 demands at least two characters of detail after it. The general net error
            // signal must stay silent.
            QVERIFY2(text.startsWith(QStringLiteral("网络请求错误\n")) && text.size() > 8, qPrintable(text));
            QCOMPARE(netError.count(), 0);
        } else {
            QCOMPARE(netError.count(), 1);
            const QString text = netError.at(0).at(0).toString();
            // The general text opens with "\nstatusCode:N\n". qMax turns the markers -1 and -2
            // into 0, since no HTTP status exists then: a refused connection expects
            // "\nstatusCode:0\n", while 404 expects "\nstatusCode:404\n".
            QVERIFY2(text.startsWith(QStringLiteral("\nstatusCode:%1\n").arg(qMax(status, 0))), qPrintable(text));
            QCOMPARE(infoFailed.count(), 0);
        }
        // Only the account-information row started logged in. Every other operation must leave the
        // client logged out.
        QVERIFY(!client->isLoggedIn() || operation == QLatin1String("account information"));
    }

    // A redirect would carry the password or the token to wherever it points; none is followed,
    // and the request fails with a reason.
    void redirectsAreNotFollowed_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("status");
        // When true, the redirect points to a second fake service on another port; otherwise it
        // points to /caught/ on the same service.
        QTest::addColumn<bool>("elsewhere");  // to another port; otherwise to another path of the service
        QTest::newRow("log-in 307 to another port") << "login" << 307 << true;
        QTest::newRow("log-in 307 on the same service") << "login" << 307 << false;
        QTest::newRow("account information 302 to another port") << "account information" << 302 << true;
        QTest::newRow("token refresh 301 on the same service") << "token refresh" << 301 << false;
    }
    void redirectsAreNotFollowed()
    {
        QFETCH(QString, operation);
        QFETCH(int, status);
        QFETCH(bool, elsewhere);
        FakeAccountService other;
        QVERIFY(other.start());
        // Maps the row's operation to the path that will answer with the redirect.
        const QString path = operation == QLatin1String("login")                  ? kLogin
                             : operation == QLatin1String("account information") ? kUserInfo
                                                                                 : kRefresh;
        // An absolute URL to the other service is built from its base followed by the path without
        // its leading slash; the same-service target is the relative path /caught/.
        const QByteArray target = elsewhere ? other.base().toUtf8() + path.mid(1).toUtf8() : QByteArray("/caught/");
        // Both services answer /caught/ and the plausible follow-up path with an accepted reply.
        // If the client followed the redirect or made a follow-up call, that request would succeed
        // and show up in the counts checked below.
        for (FakeAccountService *s : {&service, &other}) {
            s->respond(QStringLiteral("/caught/"), FakeResponse::json(ok({{QStringLiteral("token"), QStringLiteral("t2")}})));
            s->respond(path == kLogin ? kUserInfo : kLogin, FakeResponse::json(ok({{QStringLiteral("token"), QStringLiteral("t2")}})));
        }
        // The other service also accepts the redirected path itself, so following a cross-port
        // redirect would look like success if the client did it.
        other.respond(path, FakeResponse::json(ok({{QStringLiteral("token"), QStringLiteral("t2")}})));

        // Log-in starts from a fresh client. The other operations need the token tok-R first, and
        // loggedInClient clears the log, so the only recorded request below is the one that was
        // redirected.
        UserModule *client = operation == QLatin1String("login") ? freshClient() : loggedInClient(QStringLiteral("tok-R"));
        QVERIFY(client);
        // The redirect with the row's status replaces whatever reply the service had for this
        // path.
        service.respond(path, FakeResponse::redirect(status, target));
        QSignalSpy end(client, &UserModule::end_qProgressSig);
        QSignalSpy netError(client, &UserModule::net_errorFailure);
        QSignalSpy loginFailed(client, &UserModule::loginFailure);
        QSignalSpy refreshFailed(client, &UserModule::tokenRefreshFailure);
        if (operation == QLatin1String("login"))
            client->login(QStringLiteral("a@b.cn"), QStringLiteral("secret-pw"));
        else if (operation == QLatin1String("account information"))
            client->getUserInfo();
        else
            client->tokenRefresh();
        // The end signal alone is not enough. The extra pause leaves time for a redirected or
        // follow-up request to arrive, so the counts below can prove that none did.
        QTRY_COMPARE_WITH_TIMEOUT(end.count(), 1, 20000);
        TestSupport::waitForNothingMore();  // room for a follow-up request, which must not come
        QCOMPARE(other.requests().size(), 0);
        // Exactly one request, on the original path. That rules out both a followed same-service
        // redirect to /caught/ and any retry.
        QCOMPARE(service.requests().size(), 1);
        QCOMPARE(service.requests().at(0).path, path);
        if (operation == QLatin1String("login")) {
            QCOMPARE(loginFailed.count(), 1);
            QVERIFY(!client->isLoggedIn());
        } else if (operation == QLatin1String("token refresh")) {
            QCOMPARE(refreshFailed.count(), 0);
            QCOMPARE(netError.count(), 1);
            QVERIFY(netError.at(0).at(0).toString().startsWith(QStringLiteral("\nstatusCode:%1\n").arg(status)));
        } else {
            QCOMPARE(netError.count(), 1);
            QVERIFY(netError.at(0).at(0).toString().startsWith(QStringLiteral("\nstatusCode:%1\n").arg(status)));
        }
    }

    // A reply that grows without end is cut off at a size far above any real answer, announced
    // or not; the request then fails.
    void oversizedRepliesAreCutOff_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<int>("padding");
        // Each padding is its limit plus 4096, so the username alone exceeds the limit by 4 KB
        // regardless of the JSON around it. The translation limit is separate from the account
        // one.
        const int account = int(UserModule::kMaxReplyBytes) + 4096;
        const int translation = int(UserModule::kMaxTranslationReplyBytes) + 4096;
        QTest::newRow("log-in, size announced") << "login" << true << account;
        QTest::newRow("log-in, size not announced") << "login" << false << account;
        QTest::newRow("account information, size not announced") << "account information" << false << account;
        QTest::newRow("translation, size not announced") << "translation" << false << translation;
    }
    void oversizedRepliesAreCutOff()
    {
        QFETCH(QString, operation);
        QFETCH(bool, announced);
        QFETCH(int, padding);
        // A well-formed, accepted answer: only its size is wrong.
        FakeResponse huge = FakeResponse::raw(200, "{\"code\":0,\"token\":\"tok-big\",\"data\":{\"username\":\""
                                                       + QByteArray(padding, 'a') + "\"}}");
        // sendLength decides whether Content-Length is sent. With it, the size is known from the
        // headers; without it, the size is only known as bytes arrive. Both cases must fail.
        huge.sendLength = announced;
        UserModule *client = operation == QLatin1String("login") ? freshClient() : loggedInClient();
        QVERIFY(client);
        QSignalSpy end(client, &UserModule::end_qProgressSig);
        QSignalSpy loginOk(client, &UserModule::loginSuccess);
        QSignalSpy loginFailed(client, &UserModule::loginFailure);
        QSignalSpy infoOk(client, &UserModule::getUserInfoSuccess);
        QSignalSpy netError(client, &UserModule::net_errorFailure);
        // Registered before the spy on translationCompleted is created, so QSignalSpy can record
        // that signal's arguments.
        qRegisterMetaType<QJsonObject>();
        QSignalSpy translated(client, &UserModule::translationCompleted);
        QString failure;
        if (operation == QLatin1String("login")) {
            service.respond(kLogin, huge);
            client->login(QStringLiteral("a@b.cn"), QStringLiteral("pw"));
            QTRY_COMPARE_WITH_TIMEOUT(end.count(), 1, 20000);
            QCOMPARE(loginOk.count(), 0);
            QCOMPARE(loginFailed.count(), 1);
            failure = loginFailed.at(0).at(0).toString();
            QVERIFY(!client->isLoggedIn());
        } else if (operation == QLatin1String("account information")) {
            service.respond(kUserInfo, huge);
            client->getUserInfo();
            QTRY_COMPARE_WITH_TIMEOUT(end.count(), 1, 20000);
            QCOMPARE(infoOk.count(), 0);
            QCOMPARE(netError.count(), 1);
            failure = netError.at(0).at(0).toString();
        } else {
            service.respond(QStringLiteral("/api/v1/shop/utils/translation/"), huge);
            // A longer limit for the translation request, so the oversize cut-off rather than the
            // timeout decides how it ends.
            client->setTranslationTimeout(30000);  // tens of MB from a service on this thread take a while
            client->requestTranslation(QStringLiteral("mysrt"), QStringLiteral("auto"), QStringLiteral("en"),
                                       QJsonObject{{"0", "你好"}});
            // The translation result carries the success flag first, an int second and the message
            // third. Here the flag must be false and the int 1.
            QTRY_COMPARE_WITH_TIMEOUT(translated.count(), 1, 30000);
            QCOMPARE(translated.at(0).at(0).toBool(), false);
            QCOMPARE(translated.at(0).at(1).toInt(), 1);
            failure = translated.at(0).at(2).toString();
        }
        // All three paths must report the same oversize reason fragment, whichever signal carries
        // it.
        QVERIFY2(failure.contains(QStringLiteral("服务器的回复过大")), qPrintable(failure));
    }

    // A peer that answers one byte at a time never lets a transfer time-out run out: each
    // request still ends by its deadline, with the busy indicator closed and a reason shown.
    void tricklingPeerEndsByTheDeadline_data()
    {
        QTest::addColumn<QString>("operation");
        for (const char *op : {"login", "sign-up", "sign-up code", "account information", "token refresh", "translation"})
            QTest::newRow(op) << QString::fromLatin1(op);
    }
    void tricklingPeerEndsByTheDeadline()
    {
        QFETCH(QString, operation);
        // These three operations need a token and so start from a logged-in client. The others
        // start fresh.
        const bool needsToken = operation == QLatin1String("account information") || operation == QLatin1String("token refresh")
                                || operation == QLatin1String("translation");
        UserModule *client = needsToken ? loggedInClient() : freshClient();
        QVERIFY(client);
        // Bytes come every 100 ms, far within the transfer time-out; the whole answer would take
        // minutes.
        client->setTransferTimeout(20000);
        client->setTranslationTimeout(20000);
        client->setRequestDeadline(1500);
        client->setTranslationDeadline(1500);
        FakeResponse trickle = FakeResponse::json(ok({{QStringLiteral("token"), QStringLiteral("tok-slow")},
                                                      {QStringLiteral("pad"), QString(2000, QLatin1Char('x'))}}));
        trickle.trickleMs = 100;
        const QHash<QString, QString> paths{{"login", kLogin}, {"sign-up", kSignUp}, {"sign-up code", kSignUpCode},
                                            {"account information", kUserInfo}, {"token refresh", kRefresh},
                                            {"translation", QStringLiteral("/api/v1/shop/utils/translation/")}};
        // Only the operation's own path trickles. The log-in done by loggedInClient used the
        // normal reply registered inside that helper.
        service.respond(paths.value(operation), trickle);

        qRegisterMetaType<QJsonObject>();
        QSignalSpy end(client, &UserModule::end_qProgressSig);
        QSignalSpy loginFailed(client, &UserModule::loginFailure);
        QSignalSpy signUpFailed(client, &UserModule::emailRegisterFailure);
        QSignalSpy codeFailed(client, &UserModule::getRegisterCodeFailure);
        QSignalSpy netError(client, &UserModule::net_errorFailure);
        QSignalSpy translated(client, &UserModule::translationCompleted);
        // Account information and token refresh report through the general net error signal, so
        // that is the default.
        QSignalSpy *failed = &netError;
        if (operation == QLatin1String("login")) {
            client->login(QStringLiteral("a@b.cn"), QStringLiteral("pw"));
            failed = &loginFailed;
        } else if (operation == QLatin1String("sign-up")) {
            client->emailRegister(QStringLiteral("nick"), QStringLiteral("a@b.cn"), QStringLiteral("1"),
                                  QStringLiteral("pw1234"), QString());
            failed = &signUpFailed;
        } else if (operation == QLatin1String("sign-up code")) {
            client->getRegisterCode(QStringLiteral("nick"), QStringLiteral("a@b.cn"));
            failed = &codeFailed;
        } else if (operation == QLatin1String("account information")) {
            client->getUserInfo();
        } else if (operation == QLatin1String("token refresh")) {
            client->tokenRefresh();
        } else {
            client->requestTranslation(QStringLiteral("mysrt"), QStringLiteral("auto"), QStringLiteral("en"),
                                       QJsonObject{{"0", "你好"}});
            failed = &translated;
        }
        // Both waits allow 30 s, far above the 1.5 s deadline, so slow test machines do not cause
        // false failures.
        QTRY_COMPARE_WITH_TIMEOUT(end.count(), 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(failed->count(), 1, 30000);
        const QList<QVariant> args = failed->at(0);
        // The translation signal carries its message as the third argument; the others carry it as
        // the first.
        const QString text = failed == &translated ? args.at(2).toString() : args.at(0).toString();
        // The text states the deadline in seconds, so 1500 ms must appear as "1.5". Changing
        // setRequestDeadline or the message format has to keep these two in step.
        QVERIFY2(text.contains(QStringLiteral("请求超时：服务器 1.5 秒内没有回复完")), qPrintable(text));
        if (failed == &translated)
            QCOMPARE(args.at(0).toBool(), false);
        QVERIFY(!client->isLoggedIn() || needsToken);
        // Fresh clients (log-in, sign-up, code) must not gain a token from a reply that never
        // finished. Logged-in ones keep theirs, including after a token refresh cut off by the
        // deadline.
        QCOMPARE(client->hasToken(), needsToken);  // a refresh that did not end keeps the old token
    }

    // Requests a sign-up code, then signs up once with a refused reply and once with an accepted
    // one. It checks the exact JSON bodies and that each request opens the progress indicator.
    void signUpAndItsCode()
    {
        UserModule *client = freshClient();
        service.respond(kSignUpCode, FakeResponse::json(ok()));
        // The refusal's message must reach emailRegisterFailure unchanged.
        service.respond(kSignUp, FakeResponse::json(refused(3, QStringLiteral("验证码错误"))));
        QSignalSpy codeOk(client, &UserModule::getRegisterCodeSuccess);
        QSignalSpy signUpFailed(client, &UserModule::emailRegisterFailure);
        QSignalSpy start(client, &UserModule::start_qProgressSig);
        client->getRegisterCode(QStringLiteral("nick"), QStringLiteral("a@b.cn"));
        QVERIFY(codeOk.wait(10000));
        client->emailRegister(QStringLiteral("nick"), QStringLiteral("a@b.cn"), QStringLiteral("1234"),
                              QStringLiteral("pw123456"), QString());
        QVERIFY(signUpFailed.wait(10000));
        QCOMPARE(signUpFailed.at(0).at(0).toString(), QStringLiteral("验证码错误"));
        // Two starts, one for the code request and one for the sign-up request.
        QCOMPARE(start.count(), 2);

        const QList<FakeRequest> r = service.requests();
        QCOMPARE(r.size(), 2);
        QCOMPARE(r[0].path, kSignUpCode);
        // QJsonObject comparison covers the full key set and every value, so an added field would
        // fail here.
        QCOMPARE(r[0].json(), (QJsonObject{{"username", "nick"}, {"email", "a@b.cn"}}));
        QCOMPARE(r[1].path, kSignUp);
        // An empty invite passed as QString() must be sent as "", not left out or sent as null.
        QCOMPARE(r[1].json(), (QJsonObject{{"username", "nick"}, {"email", "a@b.cn"}, {"mailcode", "1234"},
                                           {"password", "pw123456"}, {"invite", ""}}));

        // Replaces the refusal with an accepted reply for the second attempt.
        service.respond(kSignUp, FakeResponse::json(ok()));
        QSignalSpy signUpOk(client, &UserModule::emailRegisterCodeSuccess);
        client->emailRegister(QStringLiteral("nick"), QStringLiteral("a@b.cn"), QStringLiteral("1234"),
                              QStringLiteral("pw123456"), QStringLiteral("INV"));
        QVERIFY(signUpOk.wait(10000));
        // A non-empty invite is sent as given.
        QCOMPARE(service.requests().last().json().value("invite").toString(), QStringLiteral("INV"));
    }

    void accountInformation()
    {
        UserModule *client = loggedInClient(QStringLiteral("tok-info"));
        QVERIFY(client);
        // The user's details sit under "data". The success signal passes username and email as its
        // first two arguments.
        service.respond(kUserInfo, FakeResponse::json(ok({{QStringLiteral("data"),
                                                           QJsonObject{{"username", "小明"}, {"email", "x@y.cn"}}}})));
        QSignalSpy info(client, &UserModule::getUserInfoSuccess);
        client->getUserInfo();
        QVERIFY(info.wait(10000));
        QCOMPARE(info.at(0).at(0).toString(), QStringLiteral("小明"));
        QCOMPARE(info.at(0).at(1).toString(), QStringLiteral("x@y.cn"));
        const FakeRequest r = service.requests().last();
        // Account information is a GET that still carries the JSON Content-Type, along with the
        // Token from log-in.
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.path, kUserInfo);
        QCOMPARE(r.header("Token"), QByteArray("tok-info"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));

        // A refusal on this call ends in getUserInfoFailure with the service's message.
        service.respond(kUserInfo, FakeResponse::json(refused(9, QStringLiteral("token过期"))));
        QSignalSpy failure(client, &UserModule::getUserInfoFailure);
        client->getUserInfo();
        QVERIFY(failure.wait(10000));
        QCOMPARE(failure.at(0).at(0).toString(), QStringLiteral("token过期"));
    }

    // With no token, getUserInfo and tokenRefresh both fail at once without touching the network.
    void withoutTokenNothingIsSent()
    {
        UserModule *client = freshClient();
        QSignalSpy failure(client, &UserModule::getUserInfoFailure);
        QSignalSpy start(client, &UserModule::start_qProgressSig);
        client->getUserInfo();
        client->tokenRefresh();
        // Counted with no wait: both failures are emitted synchronously inside the calls, each
        // with a single space as its message, and neither opens the progress indicator.
        QCOMPARE(failure.count(), 2);
        QCOMPARE(failure.at(0).at(0).toString(), QStringLiteral(" "));
        QCOMPARE(failure.at(1).at(0).toString(), QStringLiteral(" "));
        QCOMPARE(start.count(), 0);
        // Gives any stray request time to arrive before the log is checked.
        TestSupport::waitForNothingMore();
        QVERIFY(service.requests().isEmpty());
    }

    // A 403 signs the client out and drops its token, reporting only through net_error403Failure.
    // Its body, here an accepted code 0, is ignored.
    void forbiddenSignsTheTokenOut()
    {
        UserModule *client = loggedInClient(QStringLiteral("tok-old"));
        QVERIFY(client);
        service.respond(kUserInfo, FakeResponse::raw(403, "{\"code\":0}"));
        QSignalSpy end(client, &UserModule::end_qProgressSig);
        QSignalSpy forbidden(client, &UserModule::net_error403Failure);
        QSignalSpy other(client, &UserModule::net_errorFailure);
        QSignalSpy infoOk(client, &UserModule::getUserInfoSuccess);
        QSignalSpy infoFailed(client, &UserModule::getUserInfoFailure);
        QSignalSpy update(client, &UserModule::UpdataDataSig);
        client->getUserInfo();
        QVERIFY(forbidden.wait(10000));
        QCOMPARE(end.count(), 1);
        QCOMPARE(other.count(), 0);
        QCOMPARE(infoOk.count(), 0);
        QCOMPARE(infoFailed.count(), 0);
        QVERIFY(!client->isLoggedIn());
        QVERIFY(!client->hasToken());
        // At least one data update must follow the sign-out. The test allows more than one.
        QVERIFY(update.count() >= 1);
    }

    // A refresh sends the current token and three device fields, then replaces the stored token. A
    // reply without a token, or a refusal, fails and leaves the old token in use.
    void tokenRefresh()
    {
        UserModule *client = loggedInClient(QStringLiteral("tok-1"));
        QVERIFY(client);
        service.respond(kRefresh, FakeResponse::json(ok({{QStringLiteral("token"), QStringLiteral("tok-2")}})));
        QSignalSpy refreshed(client, &UserModule::tokenRefreshSuccess);
        client->tokenRefresh();
        QVERIFY(refreshed.wait(10000));
        const FakeRequest r = service.requests().last();
        QCOMPARE(r.path, kRefresh);
        QCOMPARE(r.header("Token"), QByteArray("tok-1"));
        // Sorted keys: exactly these three fields, with no email or password.
        QCOMPARE(r.json().keys(), (QStringList{"client_type", "device_name", "device_uuid"}));
        QVERIFY(client->isLoggedIn());

        service.respond(kRefresh, FakeResponse::json(ok()));  // accepted, but no token
        QSignalSpy failed(client, &UserModule::tokenRefreshFailure);
        client->tokenRefresh();
        QVERIFY(failed.wait(10000));
        // The failed refresh did not clear tok-2: the next request still carries it.
        QCOMPARE(service.requests().last().header("Token"), QByteArray("tok-2"));

        service.respond(kRefresh, FakeResponse::json(refused(5, QStringLiteral("设备不符"))));
        client->tokenRefresh();
        // wait() on a spy that already holds one entry returns on the next emission, so last()
        // below is the refusal, not the earlier failure.
        QVERIFY(failed.wait(10000));
        QCOMPARE(failed.last().at(0).toString(), QStringLiteral("设备不符"));
        QCOMPARE(service.requests().last().header("Token"), QByteArray("tok-2"));
    }

    // Sign-out is local: it is reported synchronously, with one data update, and clears both the
    // login state and the token.
    void signOutForgetsTheToken()
    {
        UserModule *client = loggedInClient();
        QVERIFY(client);
        QSignalSpy signedOut(client, &UserModule::signOutSuccess);
        QSignalSpy update(client, &UserModule::UpdataDataSig);
        client->signOut();
        QCOMPARE(signedOut.count(), 1);
        QCOMPARE(update.count(), 1);
        QVERIFY(!client->isLoggedIn());
        QVERIFY(!client->hasToken());
        // Signing out again while already signed out still emits signOutSuccess.
        client->signOut();  // while signed out: reported again
        QCOMPARE(signedOut.count(), 2);
    }

    void passwordReset_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<int>("result");
        // "accepted" expects an empty message. "*" means any non-empty text, because the wording
        // for HTTP, parse and timeout errors is not fixed here.
        QTest::addColumn<QString>("message");  // "*": any non-empty text
        QTest::newRow("accepted") << FakeResponse::json(ok()) << 0 << QString();
        QTest::newRow("refused") << FakeResponse::json(refused(2, QStringLiteral("没有这个邮箱"))) << -1
                                 << QStringLiteral("没有这个邮箱");
        QTest::newRow("HTTP 500") << FakeResponse::raw(500, "oops") << -1 << QStringLiteral("*");
        QTest::newRow("not JSON") << FakeResponse::raw(200, "oops") << -1 << QStringLiteral("*");
        // No answer must still end in -1 within answerOf's 30 s. The client's own timeout has to
        // be shorter than that, or answerOf returns -2 and the row fails.
        QTest::newRow("no answer") << FakeResponse::silent() << -1 << QStringLiteral("*");
    }
    // Both reset calls get the same reply. The code request is a POST with only the email; the
    // reset is a PATCH on the same path with email, password and mail code. Neither sends a Token
    // or opens the progress indicator.
    void passwordReset()
    {
        QFETCH(FakeResponse, response);
        QFETCH(int, result);
        QFETCH(QString, message);
        UserModule *client = freshClient();
        service.respond(kReset, response);
        QSignalSpy start(client, &UserModule::start_qProgressSig);

        QString error;
        QCOMPARE(answerOf(client, &UserModule::resetPasswordCodeFinished,
                          [client] { client->getResetPasswordCode(QStringLiteral("a@b.cn")); }, error),
                 result);
        // The log is cumulative since init, so the reset request that follows is index 1.
        QCOMPARE(service.requests().size(), 1);
        QCOMPARE(service.requests()[0].method, QByteArray("POST"));
        QCOMPARE(service.requests()[0].json(), (QJsonObject{{"email", "a@b.cn"}}));

        QString error2;
        QCOMPARE(answerOf(client, &UserModule::resetPasswordFinished,
                          [client] { client->resetPassword(QStringLiteral("a@b.cn"), QStringLiteral("newpw1"), QStringLiteral("8888")); },
                          error2),
                 result);
        QCOMPARE(service.requests().size(), 2);
        QCOMPARE(service.requests()[1].method, QByteArray("PATCH"));
        QCOMPARE(service.requests()[1].path, kReset);
        QCOMPARE(service.requests()[1].json(), (QJsonObject{{"email", "a@b.cn"}, {"password", "newpw1"}, {"mailcode", "8888"}}));
        QVERIFY(!service.requests()[1].hasHeader("Token"));
        QCOMPARE(start.count(), 0);

        // Both calls' messages are checked against the same row expectation.
        for (const QString &e : {error, error2}) {
            if (message == QLatin1String("*"))
                QVERIFY(!e.isEmpty());
            else
                QCOMPARE(e, message);
        }
    }

    // Empty input is answered with -1 and a fixed English message, and no request is sent. error
    // is reused, and answerOf overwrites it on the second call.
    void passwordResetChecksItsInput()
    {
        UserModule *client = freshClient();
        QString error;
        QCOMPARE(answerOf(client, &UserModule::resetPasswordCodeFinished, [client] { client->getResetPasswordCode(QString()); }, error),
                 -1);
        QCOMPARE(error, QStringLiteral("email is Empty"));
        QCOMPARE(answerOf(client, &UserModule::resetPasswordFinished,
                          [client] { client->resetPassword(QStringLiteral("a@b.cn"), QStringLiteral("pw"), QString()); }, error),
                 -1);
        QCOMPARE(error, QStringLiteral("email or password or mailcode is Empty"));
        // Leaves time for any request that should not have been sent.
        TestSupport::waitForNothingMore();
        QVERIFY(service.requests().isEmpty());
    }

    // A service that never replies ends through the client's transfer timeout within 20 s. It is
    // reported through the general net error signal, with the progress indicator closed once.
    void silentServiceEndsWithTransferTimeout()
    {
        UserModule *client = loggedInClient();
        QVERIFY(client);
        service.respond(kUserInfo, FakeResponse::silent());
        QSignalSpy end(client, &UserModule::end_qProgressSig);
        QSignalSpy netError(client, &UserModule::net_errorFailure);
        client->getUserInfo();
        QVERIFY(netError.wait(20000));
        QCOMPARE(end.count(), 1);
    }

    // After a log-in and a refresh, neither token may be on disk in any form: not as plain text,
    // not under the key name authToken or the legacy key, and not in the encoded form from
    // encodeToken with this machine's device identifier.
    void tokenNeverReachesTheSettingsFile()
    {
        UserModule *client = loggedInClient(QStringLiteral("tok-SECRET-4711"));
        QVERIFY(client);
        // The refresh also checks that replacing the token does not write it to the settings.
        service.respond(kRefresh, FakeResponse::json(ok({{QStringLiteral("token"), QStringLiteral("tok-SECRET-4712")}})));
        QSignalSpy refreshed(client, &UserModule::tokenRefreshSuccess);
        client->tokenRefresh();
        QVERIFY(refreshed.wait(10000));
        const QString text = settingsFileText();
        QVERIFY(!text.contains(QStringLiteral("SECRET")));
        QVERIFY(!text.contains(QStringLiteral("authToken")));
        QVERIFY(!Quorvin::openSettings().contains(QString::fromLatin1(kLegacyAuthTokenKey)));
        // Nor in any scrambled form of older versions.
        QVERIFY(!text.contains(UserModule::encodeToken(QStringLiteral("tok-SECRET-4712"), client->deviceIdentifier())));
    }

    void oldStoredTokenMovesOutOfTheSettings()
    {
        // Rebuilds what an older install would have left behind: the token scrambled with the
        // machine's unique id, or with the fixed identifier this test uses when that id is empty.
        const QByteArray raw = Quorvin::machineUniqueId();
        const QString oldId = raw.isEmpty() ? QStringLiteral("quorvinocr-no-machine-id-0001") : QString::fromUtf8(raw);
        {
            QSettings settings = Quorvin::openSettings();
            settings.setValue(QString::fromLatin1(kLegacyAuthTokenKey), legacyScramble(QStringLiteral("tok-legacy-é"), oldId));
            settings.sync();
        }
        // On construction, the client must pick up the legacy token and remove its key from the
        // settings.
        UserModule *client = freshClient();
        QVERIFY(client->hasToken());
        QVERIFY(!Quorvin::openSettings().contains(QString::fromLatin1(kLegacyAuthTokenKey)));
        QVERIFY(!settingsFileText().contains(QStringLiteral("authToken")));
        service.respond(kUserInfo, FakeResponse::json(ok()));
        QSignalSpy info(client, &UserModule::getUserInfoSuccess);
        client->getUserInfo();
        QVERIFY(info.wait(10000));
        // The token the service receives must be the original, é included, which proves the XOR
        // and UTF-8 round trip.
        QCOMPARE(QString::fromUtf8(service.requests().last().header("Token")), QStringLiteral("tok-legacy-é"));
        QVERIFY(!client->isLoggedIn());  // a stored token does not sign in by itself
    }

    // A refused log-in still sends the request, which is enough to inspect the device_uuid it
    // carries.
    void deviceIdentifierIsNotTheMachineId()
    {
        UserModule *client = freshClient();
        service.respond(kLogin, FakeResponse::json(refused(1, QStringLiteral("x"))));
        QSignalSpy failure(client, &UserModule::loginFailure);
        client->login(QStringLiteral("a@b.cn"), QStringLiteral("pw"));
        QVERIFY(failure.wait(10000));
        const QString sent = service.requests().last().json().value("device_uuid").toString();
        const QByteArray raw = Quorvin::machineUniqueId();
        QVERIFY(!raw.isEmpty());  // the test machine has one
        QVERIFY(!sent.contains(QString::fromUtf8(raw), Qt::CaseInsensitive));
        // The identifier must be exactly 64 lowercase hex digits (32 bytes) and must not contain
        // the raw machine id in either letter case.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(sent).hasMatch());
        // Stable for the machine: a new client sends the same.
        QCOMPARE(freshClient()->deviceIdentifier(), sent);
    }

    // MessageLog collects diagnostic output during the test. After a 403 and a silent reset, no
    // token, new password or log-in password may appear in it.
    void secretsStayOutOfTheDiagnostics()
    {
        AccountTest::MessageLog log;
        UserModule *client = loggedInClient(QStringLiteral("tok-LEAK-1"));
        QVERIFY(client);
        service.respond(kUserInfo, FakeResponse::raw(403, "{}"));
        QSignalSpy forbidden(client, &UserModule::net_error403Failure);
        client->getUserInfo();
        QVERIFY(forbidden.wait(10000));
        service.respond(kReset, FakeResponse::silent());
        QString error;
        // The result is ignored. The call only produces the timeout path's diagnostics for the log
        // check.
        answerOf(client, &UserModule::resetPasswordFinished,
                 [client] { client->resetPassword(QStringLiteral("a@b.cn"), QStringLiteral("pw-LEAK-2"), QStringLiteral("1")); }, error);
        QVERIFY(!log.all().contains(QStringLiteral("LEAK")));
        QVERIFY(!log.all().contains(QStringLiteral("secret-pw")));
    }

    void serviceBase_data()
    {
        // Where the service base comes from. An empty base column means the client must fall back
        // to the built-in address.
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("base");  // empty: the built-in address
        // https is accepted for any host, and a base missing its trailing slash gets one, as "/v"
        // becomes "/v/".
        QTest::newRow("https") << "https://svc.example.org/v" << "https://svc.example.org/v/";
        QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:8080/" << "http://127.0.0.1:8080/";
        QTest::newRow("http to localhost") << "http://localhost:9/" << "http://localhost:9/";
        QTest::newRow("http to ::1") << "http://[::1]:9/" << "http://[::1]:9/";
        QTest::newRow("http elsewhere") << "http://svc.example.org/" << QString();
        QTest::newRow("http to a look-alike") << "http://127.0.0.1.example.org/" << QString();
        QTest::newRow("other scheme") << "ftp://svc.example.org/" << QString();
        QTest::newRow("no host") << "https:///x/" << QString();
        // A base containing user credentials, no host, another scheme or no address at all is
        // rejected.
        QTest::newRow("credentials") << "https://u:p@svc.example.org/" << QString();
        QTest::newRow("not an address") << "svc example" << QString();
        QTest::newRow("unset") << "" << QString();
    }
    // serviceBase() is static and reflects the setting at the moment of the call: each row changes
    // the settings and reads it back without building a new client.
    void serviceBase()
    {
        QFETCH(QString, setting);
        QFETCH(QString, base);
        QSettings settings = Quorvin::openSettings();
        if (setting.isEmpty())
            settings.remove(QString::fromLatin1(kAccountServiceBaseKey));
        else
            settings.setValue(QString::fromLatin1(kAccountServiceBaseKey), setting);
        settings.sync();
        if (base.isEmpty()) {
            QCOMPARE(UserModule::serviceBase().toString(), QString::fromLatin1(kDefaultAccountServiceBase));
            // The built-in address itself must use https.
            QVERIFY(UserModule::serviceBase().scheme() == QLatin1String("https"));
        } else {
            QCOMPARE(UserModule::serviceBase().toString(), base);
        }
    }

    void noKeyringWithoutASessionBus()
    {
        // The tests run without a session bus: the store says so at once and reads nothing.
        QVERIFY(!TokenKeyring::keyringAvailable());
        // Even without a keyring, a read must still emit readFinished, with an empty token, so
        // anything waiting on it can go on. The write before it must not make the read return that
        // token.
        TokenKeyring keyring;
        QSignalSpy read(&keyring, &TokenKeyring::readFinished);
        keyring.write(QStringLiteral("tok"));
        keyring.startRead();
        QVERIFY(read.wait(10000));
        QCOMPARE(read.at(0).at(0).toString(), QString());
    }
};

// QTEST_MAIN provides main(), creating the application object and running the private slots in
// order of declaration. The moc include is needed because the Q_OBJECT class is defined in this
// .cpp file.
QTEST_MAIN(tst_UserModule)
#include "tst_usermodule.moc"
