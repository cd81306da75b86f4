// The log-in, sign-up and password-reset windows against a local fake service: what they check
// before sending, what they send, the messages they show, the remembered e-mail, the agreement
// link, and the reset dialog's buttons while it waits.
#include <QtTest>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

#include "account/loginwindow.h"
#include "account/registerwndow.h"
#include "account/resetpassworddialog.h"
#include "accounttestsupport.h"
#include "windowtestsupport.h"
#include "testsupport.h"

namespace {
// The service paths the windows call; respond() matches the exact path, so a request to any other
// path gets the fake's default 404 answer.
const QString kLogin = QStringLiteral("/api/v2/user/login/");
const QString kSignUp = QStringLiteral("/api/v2/user/signin/");
const QString kSignUpCode = QStringLiteral("/api/v1/user/mailcode/");
const QString kReset = QStringLiteral("/api/v1/user/password/reset/");

// Finds a named descendant of the given type; a missing one stops the whole test run through
// qFatal, so a renamed widget fails loudly instead of crashing on null.
template<typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}
// Sets the text directly, without key events, so only what a window reads from its fields when a
// button is pressed matters here.
void type(QWidget *w, const char *name, const QString &text) { child<QLineEdit>(w, name)->setText(text); }
// click() emits clicked before it returns, so a window's checks that need no network have already
// shown their message when press() returns.
void press(QWidget *w, const char *name) { child<QPushButton>(w, name)->click(); }

// Fills only the four fields every sign-up step checks; the e-mail code, invitation code and
// agreement box are left to each test.
void fillRegister(QWidget *w, const QString &name, const QString &email, const QString &pw, const QString &pw2)
{
    type(w, "name_lineEdit", name);
    type(w, "email_lineEdit", email);
    type(w, "password_lineEdit", pw);
    type(w, "password_2_lineEdit", pw2);
}
}  // namespace

// The fake service is a member, so one listening port serves every test function; init() only
// forgets its recorded requests.
class tst_AccountWindows : public QObject
{
    Q_OBJECT
    FakeAccountService service;

private slots:
    void initTestCase()
    {
        // Before any client exists, so no client of this run can reach a keyring.
        AccountTest::isolateFromKeyring();
        QVERIFY(service.start());
    }

    // Runs before each test function, and the order matters: clear() would also erase the service
    // address, and the fresh client reads that address from the settings when it is made.
    void init()
    {
        QSettings settings = Quorvin::openSettings();
        settings.clear();
        AccountTest::pointAt(service);
        service.clearRequests();
        AccountTest::freshClient();
    }

    // --- log-in window

    void loginChecksAndRemembersTheEmail()
    {
        // Collects the messages the windows ask to show; the tests read them back through
        // messages() and texts().
        WindowTest::Dialogs dialogs;
        {
            LoginWindow window;
            // Ticking the show-password box switches the echo mode to Normal, and ticking it again
            // switches it back.
            QCOMPARE(window.windowTitle(), QStringLiteral("登录"));
            QCOMPARE(child<QLineEdit>(&window, "passwordLineEdit")->echoMode(), QLineEdit::Password);
            child<QCheckBox>(&window, "showpassword_checkBox")->click();
            QCOMPARE(child<QLineEdit>(&window, "passwordLineEdit")->echoMode(), QLineEdit::Normal);
            child<QCheckBox>(&window, "showpassword_checkBox")->click();
            QCOMPARE(child<QLineEdit>(&window, "passwordLineEdit")->echoMode(), QLineEdit::Password);

            // Both fields are still empty, so the warning comes at once and no request is sent.
            press(&window, "loginButton");
            QCOMPARE(dialogs.messages().size(), 1);
            QCOMPARE(dialogs.messages()[0].title, QStringLiteral("登录失败"));
            QCOMPARE(dialogs.messages()[0].text, QStringLiteral("邮箱或密码不能为空"));
            QCOMPARE(dialogs.messages()[0].icon, QMessageBox::Warning);

            // Ticking "记住邮箱" is stored at once.
            child<QCheckBox>(&window, "isSaveEmail_checkBox")->click();
            QCOMPARE(Quorvin::openSettings().value(QString::fromLatin1(kIsSaveEmailKey)).toBool(), true);

            // A non-zero code with a msg: the window shows that msg under the "登录失败" title.
            service.respond(kLogin, FakeResponse::json({{"code", 7}, {"msg", "密码错误"}}));
            type(&window, "emailLineEdit", QStringLiteral("me@site.cn"));
            type(&window, "passwordLineEdit", QStringLiteral("pw123456"));
            // Shown before the press; everyOpenLoginWindowAnswersAHiddenOneStaysSilent checks that
            // a hidden log-in window shows no answer.
            window.show();
            press(&window, "loginButton");
            QTRY_COMPARE_WITH_TIMEOUT(dialogs.messages().size(), 2, 10000);
            QCOMPARE(dialogs.messages()[1].text, QStringLiteral("密码错误"));
            QCOMPARE(dialogs.messages()[1].title, QStringLiteral("登录失败"));
            QVERIFY(window.isVisible());  // stays open with its fields
            // One request only: the earlier press with empty fields sent nothing.
            QCOMPARE(service.requests().size(), 1);
        }
        {
            // init() ran only once for this test function, so this window reads the address and
            // the ticked box that the first block stored.
            LoginWindow window;  // the remembered address comes back
            QCOMPARE(child<QLineEdit>(&window, "emailLineEdit")->text(), QStringLiteral("me@site.cn"));
            QVERIFY(child<QCheckBox>(&window, "isSaveEmail_checkBox")->isChecked());
            child<QCheckBox>(&window, "isSaveEmail_checkBox")->click();  // forget it
            type(&window, "passwordLineEdit", QStringLiteral("pw123456"));
            window.show();
            // The service still answers with code 7, so this press ends in the third message.
            press(&window, "loginButton");
            QTRY_COMPARE_WITH_TIMEOUT(dialogs.messages().size(), 3, 10000);
        }
        // After the unticked log-in, a new window starts with an empty address.
        LoginWindow window;
        QCOMPARE(child<QLineEdit>(&window, "emailLineEdit")->text(), QString());
    }

    void loginSuccessClosesTheWindow()
    {
        WindowTest::Dialogs dialogs;
        // Code 0 with a token counts as a successful log-in.
        service.respond(kLogin, FakeResponse::json({{"code", 0}, {"token", "tok-w"}}));
        LoginWindow window;
        type(&window, "emailLineEdit", QStringLiteral("me@site.cn"));
        type(&window, "passwordLineEdit", QStringLiteral("pw123456"));
        window.show();
        TestScreenshot::save(&window, QStringLiteral("loginwindow"));
        press(&window, "loginButton");
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 10000);
        QCOMPARE(dialogs.texts(), QStringList{"登录成功"});
        QVERIFY(UserModule::instance()->isLoggedIn());
        // The last request carries the address and password exactly as typed.
        const QJsonObject body = service.requests().last().json();
        QCOMPARE(body.value("email").toString(), QStringLiteral("me@site.cn"));
        QCOMPARE(body.value("password").toString(), QStringLiteral("pw123456"));
    }

    // With the second window shown, both windows report the success (two messages); with it
    // hidden, only the first does.
    void everyOpenLoginWindowAnswersAHiddenOneStaysSilent_data()
    {
        QTest::addColumn<bool>("secondShown");
        QTest::addColumn<int>("messages");
        QTest::newRow("second window open") << true << 2;
        QTest::newRow("second window hidden") << false << 1;
    }
    void everyOpenLoginWindowAnswersAHiddenOneStaysSilent()
    {
        QFETCH(bool, secondShown);
        QFETCH(int, messages);
        WindowTest::Dialogs dialogs;
        service.respond(kLogin, FakeResponse::json({{"code", 0}, {"token", "tok-two"}}));
        LoginWindow first;
        // This window is never pressed; it only sees the shared client's answer.
        LoginWindow second;  // like the user page's own window, kept for the program's lifetime
        first.show();
        second.setVisible(secondShown);
        type(&first, "emailLineEdit", QStringLiteral("me@site.cn"));
        type(&first, "passwordLineEdit", QStringLiteral("pw123456"));
        press(&first, "loginButton");
        QTRY_VERIFY_WITH_TIMEOUT(!first.isVisible(), 10000);
        // Gives a late extra message time to appear before the exact count below.
        TestSupport::waitForNothingMore();
        // QStringList(n, text) holds n copies of text, one per window that answers.
        QCOMPARE(dialogs.texts(), QStringList(messages, QStringLiteral("登录成功")));
        QVERIFY(!second.isVisible());
    }

    // --- sign-up window

    void signUpInputCheck_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        // An empty fault means the input passes and the code request goes out.
        QTest::addColumn<QString>("fault");  // empty: passes, the code is requested
        QTest::newRow("empty nickname") << "" << "a@b.cn" << "pw1234" << "pw1234" << "输入不能为空";
        QTest::newRow("empty confirmation") << "nick" << "a@b.cn" << "pw1234" << "" << "输入不能为空";
        QTest::newRow("one-letter domain end") << "nick" << "a@b.c" << "pw1234" << "pw1234" << "邮箱格式不对,请重新输入";
        QTest::newRow("no at sign") << "nick" << "ab.cn" << "pw1234" << "pw1234" << "邮箱格式不对,请重新输入";
        // Both too short and different, yet the mismatch is reported: a single message shows, so
        // the match check comes before the length check.
        QTest::newRow("short and different") << "nick" << "a@b.cn" << "pw1" << "pw2" << "2次输入密码不一致!";
        QTest::newRow("five characters") << "nick" << "a@b.cn" << "pw123" << "pw123" << "请输入6-20个非空白字符密码";
        QTest::newRow("six characters") << "nick" << "a@b.cn" << "pw1234" << "pw1234" << "";
        // A one-letter nickname and a dotted local part pass; set against the "one-letter domain
        // end" row, a two-letter domain end is the shortest one accepted.
        QTest::newRow("two-letter domain end") << "n" << "x.y@mail.co" << "longer password" << "longer password" << "";
    }
    void signUpInputCheck()
    {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, fault);
        // Set for every row, but only the rows that pass the checks reach it.
        service.respond(kSignUpCode, FakeResponse::json({{"code", 0}}));
        WindowTest::Dialogs dialogs;
        RegisterWndow window;
        window.show();
        fillRegister(&window, name, email, password, confirmation);
        press(&window, "send_email_pushButton");
        if (fault.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(dialogs.texts(), QStringList{"验证码发送成功"}, 10000);
            QCOMPARE(service.requests().size(), 1);
            // The code request carries only the nickname and address.
            QCOMPARE(service.requests()[0].json(), (QJsonObject{{"username", name}, {"email", email}}));
        } else {
            QCOMPARE(dialogs.messages().size(), 1);
            QCOMPARE(dialogs.messages()[0].title, QStringLiteral("错误!"));
            // The window repeats its title, then a blank line, then the fault.
            QCOMPARE(dialogs.messages()[0].text, QStringLiteral("错误!\n\n") + fault);
            QCOMPARE(dialogs.messages()[0].icon, QMessageBox::Critical);
            // Waiting first also catches a request that a refused input might still send late.
            TestSupport::waitForNothingMore();
            QVERIFY(service.requests().isEmpty());
        }
    }

    void signUpNeedsCodeAndAgreement()
    {
        WindowTest::Dialogs dialogs;
        RegisterWndow window;
        QCOMPARE(window.windowTitle(), QStringLiteral("注册"));
        fillRegister(&window, QStringLiteral("nick"), QStringLiteral("a@b.cn"), QStringLiteral("pw1234"),
                     QStringLiteral("pw1234"));
        // First press: no e-mail code. Second: code given, agreement unticked. Each press stops at
        // its own fault, and the code is checked before the agreement.
        press(&window, "register_pushButton");
        type(&window, "emailCode_lineEdit", QStringLiteral("5678"));
        press(&window, "register_pushButton");
        QCOMPARE(dialogs.texts(), (QStringList{"错误!\n\n邮箱验证码不能为空", "错误!\n\n需要勾选注册协议和条款"}));
        TestSupport::waitForNothingMore();
        QVERIFY(service.requests().isEmpty());

        service.respond(kSignUp, FakeResponse::json({{"code", 3}, {"msg", "邮箱已注册"}}));
        child<QCheckBox>(&window, "checkBox")->setChecked(true);
        type(&window, "Invitation_code_lineEdit", QStringLiteral("INV9"));
        window.show();
        TestScreenshot::save(&window, QStringLiteral("registerwndow"));
        press(&window, "register_pushButton");
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.messages().size(), 3, 10000);
        QCOMPARE(dialogs.messages()[2].title, QStringLiteral("注册失败"));
        QCOMPARE(dialogs.messages()[2].text, QStringLiteral("注册失败\n\n邮箱已注册"));
        // Request 0 is the sign-up itself, since the presses above sent nothing; the invitation
        // code goes out as "invite".
        QCOMPARE(service.requests()[0].json(), (QJsonObject{{"username", "nick"}, {"email", "a@b.cn"}, {"mailcode", "5678"},
                                                            {"password", "pw1234"}, {"invite", "INV9"}}));
        // A refused sign-up keeps the window open with its fields.
        QVERIFY(window.isVisible());
    }

    void signUpSuccessLeadsToTheLogIn()
    {
        WindowTest::Dialogs dialogs;
        service.respond(kSignUp, FakeResponse::json({{"code", 0}}));
        RegisterWndow window;
        fillRegister(&window, QStringLiteral("nick"), QStringLiteral("a@b.cn"), QStringLiteral("pw1234"),
                     QStringLiteral("pw1234"));
        type(&window, "emailCode_lineEdit", QStringLiteral("5678"));
        child<QCheckBox>(&window, "checkBox")->setChecked(true);
        window.show();
        bool loginShown = false;
        // A successful sign-up opens a log-in window modally; the handler notes it and rejects it
        // so the modal loop ends and the test can go on.
        WindowTest::onNextModal<LoginWindow>(this, [&](LoginWindow *login) {
            loginShown = true;
            login->reject();
        });
        press(&window, "register_pushButton");
        QTRY_VERIFY_WITH_TIMEOUT(loginShown, 20000);
        QCOMPARE(dialogs.texts(), QStringList{"注册成功"});
        // The sign-up window closes after the success message.
        QVERIFY(!window.isVisible());
    }

    void refusedSignUpCode()
    {
        WindowTest::Dialogs dialogs;
        service.respond(kSignUpCode, FakeResponse::json({{"code", 2}, {"msg", "发送太频繁"}}));
        RegisterWndow window;
        window.show();
        fillRegister(&window, QStringLiteral("nick"), QStringLiteral("a@b.cn"), QStringLiteral("pw1234"),
                     QStringLiteral("pw1234"));
        press(&window, "send_email_pushButton");
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.messages().size(), 1, 10000);
        QCOMPARE(dialogs.messages()[0].title, QStringLiteral("验证码发送失败"));
        QCOMPARE(dialogs.messages()[0].text, QStringLiteral("验证码发送失败\n\n发送太频繁"));
    }

    void agreementLinkOpensThePage()
    {
        WindowTest::Dialogs dialogs;
        RegisterWndow window;
        window.show();
        auto *link = child<QLabel>(&window, "link_tk_label");
        // The click goes through the dialog hook as an OpenUrl request, so no browser opens.
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(dialogs.seen.size(), 1);
        QCOMPARE(dialogs.seen[0].kind, Quorvin::DialogRequest::OpenUrl);
        // The agreement page is a path on the same host as kSiteBase.
        QCOMPARE(dialogs.seen[0].url.path(), QStringLiteral("/用户协议"));
        QCOMPARE(dialogs.seen[0].url.host(), QUrl(QString::fromLatin1(kSiteBase)).host());
    }

    // --- password reset

    void resetInputCheck()
    {
        WindowTest::Dialogs dialogs;
        ResetpasswordDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("找回密码"));
        // First press: a five-character password. Second: six characters but no e-mail code. Each
        // gives its own message and neither sends a request.
        type(&dialog, "email_lineEdit", QStringLiteral("a@b.cn"));
        type(&dialog, "password_lineEdit", QStringLiteral("pw123"));
        type(&dialog, "password_2_lineEdit", QStringLiteral("pw123"));
        press(&dialog, "register_pushButton");
        type(&dialog, "password_lineEdit", QStringLiteral("pw1234"));
        type(&dialog, "password_2_lineEdit", QStringLiteral("pw1234"));
        press(&dialog, "register_pushButton");
        QCOMPARE(dialogs.texts(), (QStringList{"错误!\n\n请输入6-20个非空白字符密码", "错误!\n\n邮箱验证码不能为空"}));
        TestSupport::waitForNothingMore();
        QVERIFY(service.requests().isEmpty());
    }

    void resetCodeAndItsWait_data()
    {
        QTest::addColumn<FakeResponse>("response");
        // The expected text is a prefix, because a silent service produces a network error text of
        // unknown wording.
        QTest::addColumn<QString>("text");  // a prefix
        QTest::addColumn<QString>("title");
        // A successful send shows its message with an empty title.
        QTest::newRow("sent") << FakeResponse::json({{"code", 0}}) << QStringLiteral("验证码发送成功") << QString();
        QTest::newRow("refused") << FakeResponse::json({{"code", 2}, {"msg", "没有这个邮箱"}})
                                 << QStringLiteral("验证码发送失败\n\n没有这个邮箱") << QStringLiteral("验证码发送失败");
        QTest::newRow("no answer") << FakeResponse::silent() << QStringLiteral("验证码发送失败\n\n")
                                   << QStringLiteral("验证码发送失败");
    }
    void resetCodeAndItsWait()
    {
        QFETCH(FakeResponse, response);
        QFETCH(QString, text);
        QFETCH(QString, title);
        // Answered rows come 150 ms late so the 60 ms probe falls inside the wait, and they get
        // the long wait so a slowed machine does not time out first. The silent row keeps
        // freshClient's 400 ms wait and ends in a failure.
        response.delayMs = response.never ? 0 : 150;
        if (!response.never)
            UserModule::instance()->setWaitTimeout(AccountTest::kAnswerWaitMs);
        service.respond(kReset, response);
        WindowTest::Dialogs dialogs;
        ResetpasswordDialog dialog;
        type(&dialog, "email_lineEdit", QStringLiteral("a@b.cn"));
        type(&dialog, "password_lineEdit", QStringLiteral("pw1234"));
        type(&dialog, "password_2_lineEdit", QStringLiteral("pw1234"));
        dialog.show();
        // While the call waits, neither button can start a second wait.
        bool sendEnabled = true, resetEnabled = true, probed = false;
        // At 60 ms: before the 150 ms answer and before the 400 ms time-out, so both buttons are
        // seen while the call waits.
        QTimer::singleShot(60, &dialog, [&] {
            probed = true;
            sendEnabled = child<QPushButton>(&dialog, "send_email_pushButton")->isEnabled();
            resetEnabled = child<QPushButton>(&dialog, "register_pushButton")->isEnabled();
            if (title.isEmpty() || response.never)
                TestScreenshot::save(&dialog, QStringLiteral("resetpassworddialog_waiting"));
        });
        press(&dialog, "send_email_pushButton");  // returns at once; the answer comes later
        // Needs both the probe and a message; otherwise a fast answer could be checked before the
        // probe has run.
        QTRY_VERIFY_WITH_TIMEOUT(probed && !dialogs.messages().isEmpty(), 20000);
        QVERIFY(probed);
        QVERIFY(!sendEnabled);
        QVERIFY(!resetEnabled);
        // Both buttons come back once the answer (or the time-out) has arrived.
        QVERIFY(child<QPushButton>(&dialog, "send_email_pushButton")->isEnabled());
        QVERIFY(child<QPushButton>(&dialog, "register_pushButton")->isEnabled());
        const QString shown = dialogs.messages().last().text;
        QVERIFY2(shown.startsWith(text), qPrintable(shown));
        QCOMPARE(dialogs.messages().last().title, title);
        // For the silent row, text holds just the heading, so something must follow it.
        if (response.never)
            QVERIFY(shown.size() > text.size());  // the aborted request's error text
        // Even a successful code send leaves the dialog open for the code.
        QVERIFY(dialog.isVisible());
    }

    void resetPassword()
    {
        WindowTest::Dialogs dialogs;
        ResetpasswordDialog dialog;
        type(&dialog, "email_lineEdit", QStringLiteral("a@b.cn"));
        type(&dialog, "password_lineEdit", QStringLiteral("pw1234"));
        type(&dialog, "password_2_lineEdit", QStringLiteral("pw1234"));
        type(&dialog, "emailCode_lineEdit", QStringLiteral("2468"));
        dialog.show();
        // Code 5: the dialog shows "重置失败" with the service's msg and stays open.
        service.respond(kReset, FakeResponse::json({{"code", 5}, {"msg", "验证码错误"}}));
        press(&dialog, "register_pushButton");
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.messages().size(), 1, 20000);
        QCOMPARE(dialogs.messages().last().title, QStringLiteral("重置失败"));
        QCOMPARE(dialogs.messages().last().text, QStringLiteral("重置失败\n\n验证码错误"));
        QVERIFY(dialog.isVisible());

        // Same dialog, now answered with code 0: it accepts and closes, and the reset goes out as
        // PATCH with the address, new password and code.
        service.respond(kReset, FakeResponse::json({{"code", 0}}));
        press(&dialog, "register_pushButton");
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.messages().size(), 2, 20000);
        QCOMPARE(dialogs.messages().last().text, QStringLiteral("重置成功"));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(service.requests().last().method, QByteArray("PATCH"));
        QCOMPARE(service.requests().last().json(), (QJsonObject{{"email", "a@b.cn"}, {"password", "pw1234"}, {"mailcode", "2468"}}));
    }

    // Without a network every window says so within the request's time-out, and its buttons
    // can be pressed again: a port that refuses connections, and one that never answers.
    void networkFailureIsShownAndTheButtonsComeBack_data()
    {
        // Five calls times two ways of failing make ten rows.
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("refused");  // otherwise: accepted, never answered
        QTest::addColumn<QString>("title");
        for (bool refused : {true, false}) {
            const char *how = refused ? "connection refused" : "no answer";
            QTest::addRow("log-in, %s", how) << "login" << refused << "登录失败";
            QTest::addRow("sign-up code, %s", how) << "sign-up code" << refused << "验证码发送失败";
            QTest::addRow("sign-up, %s", how) << "sign-up" << refused << "注册失败";
            QTest::addRow("reset code, %s", how) << "reset code" << refused << "验证码发送失败";
            QTest::addRow("new password, %s", how) << "new password" << refused << "重置失败";
        }
    }
    void networkFailureIsShownAndTheButtonsComeBack()
    {
        QFETCH(QString, window);
        QFETCH(bool, refused);
        QFETCH(QString, title);
        // Refused: the closed port turns the request down at once. Otherwise every path is
        // accepted and never answered, and the request ends on freshClient's 400 ms wait.
        if (refused) {
            QVERIFY(AccountTest::pointAtClosedPort());
        } else {
            for (const QString &path : {kLogin, kSignUp, kSignUpCode, kReset})
                service.respond(path, FakeResponse::silent());
        }
        WindowTest::Dialogs dialogs;
        // Any of the three windows fits here as a QDialog, so the steps after this are the same
        // for every row.
        std::unique_ptr<QDialog> dialog;
        QString buttonName;
        if (window == QLatin1String("login")) {
            dialog = std::make_unique<LoginWindow>();
            type(dialog.get(), "emailLineEdit", QStringLiteral("me@site.cn"));
            type(dialog.get(), "passwordLineEdit", QStringLiteral("pw123456"));
            buttonName = QStringLiteral("loginButton");
        } else if (window.startsWith(QLatin1String("sign-up"))) {
            dialog = std::make_unique<RegisterWndow>();
            fillRegister(dialog.get(), QStringLiteral("nick"), QStringLiteral("a@b.cn"), QStringLiteral("pw1234"),
                         QStringLiteral("pw1234"));
            type(dialog.get(), "emailCode_lineEdit", QStringLiteral("5678"));
            child<QCheckBox>(dialog.get(), "checkBox")->setChecked(true);
            // The sign-up window has two buttons; the row name picks which one to press.
            buttonName = QLatin1String(window == QLatin1String("sign-up") ? "register_pushButton" : "send_email_pushButton");
        } else {
            dialog = std::make_unique<ResetpasswordDialog>();
            type(dialog.get(), "email_lineEdit", QStringLiteral("a@b.cn"));
            type(dialog.get(), "password_lineEdit", QStringLiteral("pw1234"));
            type(dialog.get(), "password_2_lineEdit", QStringLiteral("pw1234"));
            type(dialog.get(), "emailCode_lineEdit", QStringLiteral("2468"));
            // The reset dialog likewise sends either the code request or the new password.
            buttonName = QLatin1String(window == QLatin1String("new password") ? "register_pushButton" : "send_email_pushButton");
        }
        dialog->show();
        // Every window's call answers later.
        auto *button = child<QPushButton>(dialog.get(), qPrintable(buttonName));
        button->click();
        // click() returns before the answer comes, so the button is already disabled here.
        QVERIFY(!button->isEnabled());  // one request at a time
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.messages().size(), 1, 20000);
        const Quorvin::DialogRequest shown = dialogs.messages().at(0);
        QCOMPARE(shown.title, title);
        // Either icon is accepted.
        QCOMPARE(shown.icon == QMessageBox::Warning || shown.icon == QMessageBox::Critical, true);
        // The failure names itself (the network's own text after the window's heading).
        QVERIFY2(shown.text.size() > title.size() + 4, qPrintable(shown.text));
        // Only the log-in and sign-up windows are held to the "网络请求错误" line.
        if (window == QLatin1String("login") || window.startsWith(QLatin1String("sign-up")))
            QVERIFY2(shown.text.contains(QStringLiteral("网络请求错误\n")), qPrintable(shown.text));
        // The button comes back within 5 s of the message.
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 5000);
        QVERIFY(dialog->isVisible());
    }

    // The picture of a network failure as the log-in window shows it, through a real box.
    void networkFailureInTheLoginWindowPicture()
    {
        // No Dialogs object here, so the window shows a real QMessageBox, which the handler
        // catches.
        QVERIFY(AccountTest::pointAtClosedPort());
        LoginWindow window;
        type(&window, "emailLineEdit", QStringLiteral("me@site.cn"));
        type(&window, "passwordLineEdit", QStringLiteral("pw123456"));
        window.show();
        QString boxText;
        WindowTest::onNextModal<QMessageBox>(this, [&](QMessageBox *box) {
            boxText = box->text();
            TestScreenshot::save(box, QStringLiteral("loginwindow_network_error"));
            // Accepting the box ends its modal loop, so the log-in handler can re-enable the
            // button.
            box->accept();
        });
        press(&window, "loginButton");
        QTRY_VERIFY_WITH_TIMEOUT(!boxText.isEmpty(), 20000);
        QVERIFY(boxText.startsWith(QStringLiteral("网络请求错误")));
        QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>(&window, "loginButton")->isEnabled(), 5000);
    }

    void loginWindowOpensTheResetDialog()
    {
        LoginWindow window;
        bool shown = false;
        WindowTest::onNextModal<ResetpasswordDialog>(this, [&](ResetpasswordDialog *reset) {
            shown = true;
            reset->reject();
        });
        // The reset dialog opens modally inside the click, so `shown` is already set when press()
        // returns and no wait is needed.
        press(&window, "resetpassword_pushButton");
        QVERIFY(shown);
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test; the moc include is
// needed because Q_OBJECT is declared in this .cpp.
QTEST_MAIN(tst_AccountWindows)
#include "tst_accountwindows.moc"
