// The user page against a local fake service: it connects to the client on its first show only,
// follows the sign-in state, logs in through its own log-in window and fills the account
// information, signs out, and turns the client's general reports into messages.
#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "account/loginwindow.h"
#include "account/usermainwindow.h"
#include "messageboxcloser.h"
#include "accounttestsupport.h"
#include "widgets/qprogressindicator.h"
#include "windowtestsupport.h"

namespace {
const QString kLogin = QStringLiteral("/api/v2/user/login/");
const QString kUserInfo = QStringLiteral("/api/v2/user/user/");

// Finds a child by object name and aborts the whole run with qFatal when it is missing. A renamed
// widget then stops the tests at once instead of leaving a null pointer.
template<typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}
}  // namespace

class tst_UserMainWindow : public QObject
{
    Q_OBJECT
    FakeAccountService service;

    // Logs in through the page's "登录" button and its log-in window.
    void logInThroughThePage(UserMainWindow &page)
    {
        // The handler is armed before the click because the log-in window is modal and the click
        // blocks until it closes. The handler fills both fields and presses the window's own
        // log-in button; the test object is the watch's context.
        WindowTest::onNextModal<LoginWindow>(this, [](LoginWindow *login) {
            login->findChild<QLineEdit *>(QStringLiteral("emailLineEdit"))->setText(QStringLiteral("me@site.cn"));
            login->findChild<QLineEdit *>(QStringLiteral("passwordLineEdit"))->setText(QStringLiteral("pw123456"));
            login->findChild<QPushButton *>(QStringLiteral("loginButton"))->click();
        });
        child<QPushButton>(&page, "loan_pushButton")->click();  // returns when the window has closed
    }

private slots:
    void initTestCase()
    {
        AccountTest::isolateFromKeyring();
        QVERIFY(service.start());
    }

    // Each test starts from empty settings and a fresh client pointed at the fake service. The
    // default replies are set up so that login yields "tok-page" and user info yields the username
    // and email expected in the page's labels.
    void init()
    {
        QSettings settings = Quorvin::openSettings();
        settings.clear();
        AccountTest::pointAt(service);
        service.clearRequests();
        AccountTest::freshClient();
        service.respond(kLogin, FakeResponse::json({{"code", 0}, {"token", "tok-page"}}));
        service.respond(kUserInfo, FakeResponse::json(
                                       {{"code", 0}, {"data", QJsonObject{{"username", "小明"}, {"email", "me@site.cn"}}}}));
    }

    // The first show asks for the account information: without a token (never logged in) the page
    // invites a log-in; with a token the service refuses, it asks to log in again.
    void firstShowAsksToLogIn_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("requests");
        QTest::newRow("never logged in") << QString() << "尚未登录" << "登录后即可查看账户信息"
                                         << QStringList{"登录", "取消"} << 0;
        QTest::newRow("token refused") << "tok-expired" << "获取信息失败" << "需要重新登录才能继续"
                                       << QStringList{"去登录", "取消"} << 1;
    }
    void firstShowAsksToLogIn()
    {
        QFETCH(QString, token);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QStringList, buttons);
        QFETCH(int, requests);
        if (!token.isEmpty())
            UserModule::instance()->setToken(token);
        // Code 1 makes the service refuse the token. With no token the page sends nothing (0
        // requests); with one it sends exactly one user-info request before asking.
        service.respond(kUserInfo, FakeResponse::json({{"code", 1}, {"msg", "token expired"}}));
        WindowTest::Dialogs dialogs(1);  // "取消"
        UserMainWindow page;
        // Tab 0 must be the information tab; this is checked before the first show.
        page.setCurrentTab(0);
        QCOMPARE(child<QTabWidget>(&page, "tabWidget")->currentWidget()->objectName(), QStringLiteral("infotab"));
        page.show();
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.messages().size(), 1, 10000);
        QCOMPARE(dialogs.messages()[0].title, title);
        QCOMPARE(dialogs.messages()[0].text, text);
        QCOMPARE(dialogs.messages()[0].customButtons, buttons);
        // After the cancel the page stays signed out: its button still offers log-in, and
        // re_pushButton stays visible.
        QCOMPARE(child<QPushButton>(&page, "loan_pushButton")->text(), QStringLiteral("登录"));
        QVERIFY(child<QPushButton>(&page, "re_pushButton")->isVisible());
        QCOMPARE(service.requests().size(), requests);
    }

    // Both questions that offer the log-in: Escape and the close button count as "取消".
    void questionsCloseAsCancel_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("escape") << int(TestSupport::MessageBoxCloser::Escape);
        QTest::newRow("close button") << int(TestSupport::MessageBoxCloser::CloseButton);
    }
    // The closer counts boxes and records whether any stayed open. countLogIn arms a watch that
    // counts log-in windows, so a final count of 0 proves that Escape and the close button never
    // open one.
    void questionsCloseAsCancel()
    {
        QFETCH(int, how);
        int logInWindows = 0;
        QObject watching;  // ends the watch for a log-in window with this test
        const auto countLogIn = [&] {
            // Any log-in window that does open is rejected at once, so an unexpected opening is
            // counted without blocking the test.
            WindowTest::onNextModal<LoginWindow>(&watching, [&](LoginWindow *login) {
                ++logInWindows;
                login->reject();
            });
        };
        UserMainWindow page;
        {
            TestSupport::MessageBoxCloser closer{TestSupport::MessageBoxCloser::How(how)};
            countLogIn();
            page.show();  // without a token the first show asks
            QTRY_COMPARE_WITH_TIMEOUT(closer.boxes, 1, 10000);
            // Waiting until no modal widget is active ensures the first box is gone before the
            // second block installs its own closer.
            QTRY_VERIFY(!QApplication::activeModalWidget());
            QCOMPARE(closer.title, QStringLiteral("尚未登录"));
            QVERIFY(!closer.stayedOpen);
        }
        {
            TestSupport::MessageBoxCloser closer{TestSupport::MessageBoxCloser::How(how)};
            countLogIn();
            // Emitting the report directly shows its question synchronously: the box count is
            // already 1 without any waiting.
            emit UserModule::instance()->net_error403Failure(QStringLiteral("forbidden"));
            QCOMPARE(closer.boxes, 1);
            QVERIFY(!closer.stayedOpen);
        }
        QCOMPARE(logInWindows, 0);
        QCOMPARE(child<QPushButton>(&page, "loan_pushButton")->text(), QStringLiteral("登录"));
    }

    void logInFillsTheInformationAndSignOutEmptiesIt()
    {
        // On the first show the stored token fetches the information and fills the labels, but
        // does not count as signed in.
        UserModule::instance()->setToken(QStringLiteral("tok-stored"));  // a token kept from before
        WindowTest::Dialogs dialogs(1);
        UserMainWindow page;
        page.resize(632, 431);
        page.show();
        auto *name = child<QLabel>(&page, "name_label");
        auto *email = child<QLabel>(&page, "email_label");
        QTRY_COMPARE_WITH_TIMEOUT(name->text(), QStringLiteral("小明"), 10000);
        // A stored token does not sign in: the page still offers "登录".
        QCOMPARE(child<QPushButton>(&page, "loan_pushButton")->text(), QStringLiteral("登录"));
        // The labels are emptied and the request log cleared, so the refill after log-in must come
        // from a new user-info request carrying the new token "tok-page".
        name->clear();
        email->clear();
        service.clearRequests();

        logInThroughThePage(page);
        QVERIFY(UserModule::instance()->isLoggedIn());
        QTRY_COMPARE_WITH_TIMEOUT(email->text(), QStringLiteral("me@site.cn"), 10000);
        QCOMPARE(name->text(), QStringLiteral("小明"));
        QCOMPARE(service.requests().last().path, kUserInfo);
        QCOMPARE(service.requests().last().header("Token"), QByteArray("tok-page"));
        // Once signed in, the button turns into sign-out, re_pushButton is hidden and a success
        // message has been shown.
        QCOMPARE(child<QPushButton>(&page, "loan_pushButton")->text(), QStringLiteral("退出登录"));
        QVERIFY(child<QPushButton>(&page, "re_pushButton")->isHidden());
        QVERIFY(dialogs.texts().contains(QStringLiteral("登录成功")));
        TestScreenshot::save(&page, QStringLiteral("usermainwindow_signed_in"));

        // A second click signs out synchronously: the message is shown, both labels are emptied
        // and the button offers log-in again.
        child<QPushButton>(&page, "loan_pushButton")->click();
        QCOMPARE(dialogs.texts().last(), QStringLiteral("退出登录成功"));
        QCOMPARE(name->text(), QString());
        QCOMPARE(email->text(), QString());
        QCOMPARE(child<QPushButton>(&page, "loan_pushButton")->text(), QStringLiteral("登录"));
        QVERIFY(child<QPushButton>(&page, "re_pushButton")->isVisible());
        TestScreenshot::save(&page, QStringLiteral("usermainwindow_signed_out"));
    }

    // Showing, hiding and showing again must not connect the page twice. One report gives exactly
    // one box, whose text is the title, a newline and the report as given: the report starts with
    // "\n", so "\n\n" follows the title.
    void reportsAreAnsweredOnceAfterShowingAgain()
    {
        UserModule::instance()->setToken(QStringLiteral("tok-stored"));
        WindowTest::Dialogs dialogs(1);
        UserMainWindow page;
        page.show();
        QTRY_VERIFY_WITH_TIMEOUT(!child<QLabel>(&page, "name_label")->text().isEmpty(), 10000);
        page.hide();
        page.show();
        // Drops any messages from the first show, so only the emitted report is counted.
        dialogs.seen.clear();

        emit UserModule::instance()->net_errorFailure(QStringLiteral("\nstatusCode:500\nboom"));
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.messages()[0].title, QStringLiteral("网络请求错误"));
        QCOMPARE(dialogs.messages()[0].text, QStringLiteral("网络请求错误\n\nstatusCode:500\nboom"));
        QCOMPARE(dialogs.messages()[0].icon, QMessageBox::Warning);
    }

    // A 403 on user info gives the refusal question with go-to-log-in and cancel buttons. It also
    // drops the client's stored token, leaving the page signed out.
    void forbiddenAsksToLogInAgain()
    {
        UserModule::instance()->setToken(QStringLiteral("tok-stale"));
        service.respond(kUserInfo, FakeResponse::raw(403, "{}"));
        WindowTest::Dialogs dialogs(1);  // "取消"
        UserMainWindow page;
        page.show();
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.messages().size(), 1, 10000);
        QVERIFY(dialogs.messages()[0].text.startsWith(QStringLiteral("服务器拒绝请求!请重新登录")));
        QCOMPARE(dialogs.messages()[0].customButtons, (QStringList{"去登录", "取消"}));
        QVERIFY(!UserModule::instance()->hasToken());
        QCOMPARE(child<QPushButton>(&page, "loan_pushButton")->text(), QStringLiteral("登录"));
    }

    void busyIndicatorFollowsTheRequest()
    {
        UserModule::instance()->setToken(QStringLiteral("tok-stored"));
        FakeResponse slow = FakeResponse::json({{"code", 0}, {"data", QJsonObject()}});
        // The 400 ms delay keeps the request open long enough for the indicator to be seen visible
        // before the reply hides it.
        slow.delayMs = 400;
        service.respond(kUserInfo, slow);
        WindowTest::Dialogs dialogs(1);
        UserMainWindow page;
        page.show();
        // Takes the page's only unnamed lookup target: any QProgressIndicator among its children.
        auto *busy = page.findChild<QProgressIndicator *>();
        QVERIFY(busy);
        QTRY_VERIFY_WITH_TIMEOUT(busy->isVisible(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(busy->isHidden(), 10000);
        // One request in all, so the indicator's show and hide came from a single fetch.
        QCOMPARE(service.requests().size(), 1);
    }
};

QTEST_MAIN(tst_UserMainWindow)
#include "tst_usermainwindow.moc"
