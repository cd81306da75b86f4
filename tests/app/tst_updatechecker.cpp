// The update check against a local update service: which replies offer an update, the dialog and
// its three answers, replies of every wrong shape, and a service that accepts and never answers
// while the window keeps handling events.
#include <QApplication>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QSettings>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "constants/constants.h"
#include "app/updatechecker.h"
#include "httptestserver.h"
#include "messageboxcloser.h"
#include "widgets/userdialogs.h"

namespace {
// The path and query the check requests; routes are set and recorded requests counted under this
// key.
const QByteArray kQuery = QByteArray("/wp-json/wp/v2/pages?slug=") + kUpdatePageName;

// Builds a reply shaped like the service's list of pages; version and notes are spliced in as raw
// JSON, so "2.9" becomes a number and "\"2.9\"" a string.
QByteArray reply(const QByteArray &version, const QByteArray &notes = "\"修复了错误\"")
{
    return "[{\"id\":7,\"acf\":{\"win_version\":" + version + ",\"win_new_content\":" + notes + "}}]";
}
}  // namespace

// One local server serves the whole test case; its port goes into the environment before any check
// runs.
class TestUpdateChecker : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHttp::Server> server;
    QList<Quorvin::DialogRequest> dialogs;
    // Index the handler returns as the button pressed: 0 to 2 follow the custom button order
    // checked in newerVersionShowsTheDialog, -1 a closed box; init resets it to 2.
    int answerChoice = 2;

    // Replaces the route for kQuery, so each test sets its own reply and status.
    void serve(const QByteArray &body, int status = 200)
    {
        TestHttp::Route route;
        route.status = status;
        route.body = body;
        route.contentType = "application/json";
        server->setRoute(kQuery, route);
    }
    // Runs the check as the program does and waits for it to end (dialog answered included).
    void runCheck()
    {
        // QTRY keeps processing events while it waits, so anything the check hands to this thread
        // can run before the future ends.
        QFuture<void> future = checkForUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 60000);
    }

private slots:
    void initTestCase()
    {
        // With 2.8 as the local version, 2.9 and 3 count as newer while 2.8 and 2.7 do not.
        QApplication::setApplicationVersion(QStringLiteral("2.8"));
        server = std::make_unique<TestHttp::Server>();
        qputenv("QUORVIN_UPDATE_HOST", "127.0.0.1");
        qputenv("QUORVIN_UPDATE_PORT", QByteArray::number(server->port()));
        Quorvin::setDialogHandler([this](const Quorvin::DialogRequest &request) {
            dialogs.append(request);
            Quorvin::DialogAnswer answer;
            answer.choice = answerChoice;
            return answer;
        });
    }
    void init()
    {
        // Clearing the store drops any version skipped by an earlier test.
        Quorvin::openSettings().clear();
        dialogs.clear();
        answerChoice = 2;
    }
    void cleanupTestCase()
    {
        Quorvin::setDialogHandler({});
        server.reset();
    }

    void newerVersionShowsTheDialog()
    {
        // Notes with a JSON-escaped newline and a bold tag, so the dialog text shows whether
        // markup is escaped.
        serve(reply("2.9", "\"更快的识别\\n<b>新</b>界面\""));
        runCheck();
        QCOMPARE(dialogs.size(), 1);
        const Quorvin::DialogRequest &box = dialogs.first();
        // No parent: the box is not tied to any window.
        QCOMPARE(box.parent, nullptr);
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.title, QStringLiteral("检测到新版本"));
        QCOMPARE(box.customButtons, QStringList({QStringLiteral("去更新"), QStringLiteral("跳过本版本更新"), QStringLiteral("下次再说")}));
        // The notes are shown as plain text: their markup appears as written, not as bold text.
        // (The blank line before the notes becomes a paragraph break of the box's text.)
        QTextDocument shown;
        shown.setHtml(box.text);
        QCOMPARE(shown.toPlainText(),
                 QStringLiteral("本地版本 : 2.800\n最新版本 : 2.900\n更新内容: 更快的识别\n<b>新</b>界面"));
        QVERIFY(box.text.contains(QStringLiteral("&lt;b&gt;")));
        // Exactly one GET request for the query.
        QCOMPARE(server->requestsFor(kQuery).size(), 1);
        QCOMPARE(server->requestsFor(kQuery).first().method, QByteArray("GET"));
    }

    void answers_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("opensPage");
        QTest::addColumn<double>("skipped");
        QTest::newRow("去更新 opens the product page") << 0 << true << 0.0;
        // Choice 1 stores 2.9 under info/skipVersion; only choice 0 adds the second, OpenUrl,
        // request.
        QTest::newRow("跳过本版本更新 stores the version") << 1 << false << 2.9;
        QTest::newRow("下次再说 does nothing") << 2 << false << 0.0;
        QTest::newRow("closed does nothing") << -1 << false << 0.0;
    }
    void answers()
    {
        QFETCH(int, choice);
        QFETCH(bool, opensPage);
        QFETCH(double, skipped);
        answerChoice = choice;
        serve(reply("2.9"));
        runCheck();
        QCOMPARE(dialogs.size(), opensPage ? 2 : 1);
        if (opensPage) {
            QCOMPARE(dialogs.last().kind, Quorvin::DialogRequest::OpenUrl);
            QCOMPARE(dialogs.last().url, QUrl(sitePage(kPageProduct)));
        }
        // Read with 0.0 as the default, so rows that store nothing expect 0.0.
        QCOMPARE(Quorvin::openSettings().value(QStringLiteral("info/skipVersion"), 0.0).toDouble(), skipped);
    }

    // The real box: Escape and the close button act as "下次再说".
    void escapeAndCloseAreNextTime_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("escape") << int(TestSupport::MessageBoxCloser::Escape);
        QTest::newRow("close button") << int(TestSupport::MessageBoxCloser::CloseButton);
    }
    void escapeAndCloseAreNextTime()
    {
        QFETCH(int, how);
        serve(reply("2.9"));
        // Removing the handler lets the real message box appear; the old handler is kept and put
        // back after the check.
        const Quorvin::DialogHandler answering = Quorvin::setDialogHandler({});
        TestSupport::MessageBoxCloser closer{TestSupport::MessageBoxCloser::How(how), QStringLiteral("update_dialog")};
        runCheck();
        Quorvin::setDialogHandler(answering);
        QCOMPARE(closer.boxes, 1);
        QCOMPARE(closer.title, QStringLiteral("检测到新版本"));
        QVERIFY(!closer.stayedOpen);
        // Nothing was skipped, so the next check asks again, through the restored handler,
        // recording one dialog.
        QCOMPARE(Quorvin::openSettings().value(QStringLiteral("info/skipVersion"), 0.0).toDouble(), 0.0);
        // Asked again at the next start.
        runCheck();
        QCOMPARE(dialogs.size(), 1);
    }

    void skippedVersionIsNotOfferedAgainButALaterOneIs()
    {
        answerChoice = 1;
        serve(reply("2.9"));
        runCheck();
        QCOMPARE(dialogs.size(), 1);
        answerChoice = 2;
        runCheck();
        // The service still offers 2.9, which equals the skipped version, so no box appears.
        QCOMPARE(dialogs.size(), 1);  // 2.9 was skipped
        serve(reply("3"));
        runCheck();
        // 3 is newer than the skipped 2.9, so it is offered and shown as 3.000.
        QCOMPARE(dialogs.size(), 2);
        QTextDocument shown;
        shown.setHtml(dialogs.last().text);
        QVERIFY(shown.toPlainText().contains(QStringLiteral("最新版本 : 3.000")));
    }

    void noDialog_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // No dialog for versions not newer than 2.8, for any reply whose version or notes lack the
        // expected JSON type or place, for bodies that are not JSON, and for error statuses.
        QTest::newRow("equal version") << reply("2.8") << 200;
        QTest::newRow("older version") << reply("2.7") << 200;
        QTest::newRow("empty array") << QByteArray("[]") << 200;
        QTest::newRow("first element null") << QByteArray("[null]") << 200;
        QTest::newRow("first element empty object") << QByteArray("[{}]") << 200;
        QTest::newRow("acf false") << QByteArray("[{\"acf\":false}]") << 200;
        QTest::newRow("acf without version") << QByteArray("[{\"acf\":{\"win_new_content\":\"x\"}}]") << 200;
        QTest::newRow("version as string") << reply("\"2.9\"") << 200;
        QTest::newRow("version null") << reply("null") << 200;
        QTest::newRow("notes missing") << QByteArray("[{\"acf\":{\"win_version\":3.1}}]") << 200;
        QTest::newRow("notes a number") << reply("3.1", "42") << 200;
        QTest::newRow("object instead of array") << QByteArray("{\"acf\":{\"win_version\":3.1,\"win_new_content\":\"x\"}}") << 200;
        QTest::newRow("array of numbers") << QByteArray("[3.1]") << 200;
        QTest::newRow("not JSON") << QByteArray("<html>maintenance</html>") << 200;
        // The first 20 bytes of a valid reply, which leaves invalid JSON.
        QTest::newRow("cut short") << reply("2.9").left(20) << 200;
        QTest::newRow("empty body") << QByteArray() << 200;
        QTest::newRow("server error") << reply("2.9") << 500;
        QTest::newRow("not found") << reply("2.9") << 404;
    }
    void noDialog()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        serve(body, status);
        runCheck();
        QCOMPARE(dialogs.size(), 0);
    }

    void unreachableServiceEndsQuietly()
    {
        // A port nobody listens on any more: the one of a server that has just closed.
        quint16 port = 0;
        {
            TestHttp::Server gone;
            port = gone.port();
        }
        // Built with local version 2.8 and pointed at the closed port: fetchLatest returns false
        // and hasUpdate stays false.
        UpdateChecker checker(2.8);
        checker.host = "127.0.0.1";
        checker.port = port;
        QVERIFY(!checker.fetchLatest());
        QVERIFY(!checker.hasUpdate);
    }

    void silentServiceKeepsTheWindowResponsive()
    {
        TestHttp::Route silent;
        // The route accepts the connection but never sends a reply.
        silent.neverAnswer = true;
        server->setRoute(kQuery, silent);
        QElapsedTimer clock;
        clock.start();
        QFuture<void> future = checkForUpdate();
        // While the check waits for its reply, the GUI thread keeps running its event loop.
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
        tick.start(20);
        // About 20 ticks of 20 ms each show roughly 400 ms of event handling on this thread while
        // the check waits.
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 20, 10000);
        // The check is still running after those ticks, so the event loop was not blocked by a
        // finished query.
        QVERIFY(!future.isFinished());
        // The read time-out ends it: no dialog, well before a minute.
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 60000);
        QCOMPARE(dialogs.size(), 0);
        // The run ends within 30 seconds, well under the one-minute wait.
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    }

    // A reply far larger than any answer of the update service, announced or not, is no answer.
    void oversizedReplyOffersNothing_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::newRow("size announced") << true;
        QTest::newRow("size not announced") << false;
    }
    void oversizedReplyOffersNothing()
    {
        QFETCH(bool, announced);
        TestHttp::Route huge;
        // Notes of 5 << 20 bytes of x, sent in 256 KiB chunks, with or without a stated length.
        huge.body = reply("2.9", "\"" + QByteArray(5 << 20, 'x') + "\"");
        huge.sendLength = announced;
        huge.chunkBytes = 256 * 1024;
        server->setRoute(kQuery, huge);
        const int before = server->requestsFor(kQuery).size();
        runCheck();
        QCOMPARE(dialogs.size(), 0);
        // Exactly one more request, so the check does not retry after refusing the reply.
        QCOMPARE(server->requestsFor(kQuery).size(), before + 1);
    }

    // A server that keeps sending a little at a time never lets the read time-out pass.
    void slowServiceEndsAtTheOverallLimit()
    {
        TestHttp::Route drip;
        drip.body = reply("2.9", "\"" + QByteArray(2000, 'x') + "\"");
        drip.chunkBytes = 1;
        drip.chunkIntervalMs = 100;  // over three minutes for the whole reply
        server->setRoute(kQuery, drip);
        auto checker = std::make_shared<UpdateChecker>(2.8);
        // A two-second overall limit, against a reply that would take minutes; fetchLatest runs on
        // a pool thread, and the shared pointer keeps the checker alive for the lambda.
        checker->overallTimeoutSeconds = 2;
        QFuture<bool> future = QtConcurrent::run([checker] { return checker->fetchLatest(); });
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 60000);
        // false: the drip was cut off by the overall limit and produced no result.
        QCOMPARE(future.result(), false);
    }

    // The end of the event loop ends a query under way, so the program can end.
    void queryUnderWayEndsWithTheEventLoop()
    {
        TestHttp::Route drip;
        drip.body = reply("2.9", "\"" + QByteArray(2000, 'x') + "\"");
        drip.chunkBytes = 1;
        drip.chunkIntervalMs = 100;
        server->setRoute(kQuery, drip);
        const int before = server->requestsFor(kQuery).size();
        QFuture<void> future = checkForUpdate();
        // Waits until the request has reached the server, so the loop ends while the query is
        // still under way.
        QTRY_VERIFY_WITH_TIMEOUT(server->requestsFor(kQuery).size() > before, 30000);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();  // ends at once, emitting aboutToQuit as the program's own loop does
        // Well within the check's own overall limit.
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);
        QCOMPARE(dialogs.size(), 0);
    }

    // Long release notes are cut for the box: laying out megabytes freezes the window.
    void longReleaseNotesAreCutForTheBox_data()
    {
        QTest::addColumn<QByteArray>("notes");
        QTest::addColumn<bool>("cut");
        QByteArray manyLines;
        // Each line ends with a JSON-escaped \n, so the decoded notes hold 300 line breaks.
        for (int i = 0; i < 300; ++i)
            manyLines += "line " + QByteArray::number(i) + "\\n";
        QTest::newRow("one megabyte on one line") << QByteArray(1 << 20, 'n') << true;
        QTest::newRow("300 short lines") << manyLines << true;
        QTest::newRow("a short note") << QByteArray("fixed a crash") << false;
    }
    void longReleaseNotesAreCutForTheBox()
    {
        QFETCH(QByteArray, notes);
        QFETCH(bool, cut);
        serve(reply("2.9", "\"" + notes + "\""));
        runCheck();
        QCOMPARE(dialogs.size(), 1);
        QTextDocument shown;
        shown.setHtml(dialogs.first().text);
        const QString text = shown.toPlainText();
        // The header text 更新内容 plus colon and blank is 6 characters, so the notes start right
        // after it.
        const int header = text.indexOf(QStringLiteral("更新内容: ")) + 6;
        const QString shownNotes = text.mid(header);
        // Room for kMaxShownNoteChars characters plus the 2 of the " …" marker.
        QVERIFY2(shownNotes.size() <= UpdateChecker::kMaxShownNoteChars + 2, qPrintable(QString::number(shownNotes.size())));
        QVERIFY(shownNotes.count(QLatin1Char('\n')) < UpdateChecker::kMaxShownNoteLines);
        // The marker appears only when the notes were cut; short notes come through unchanged.
        QCOMPARE(shownNotes.endsWith(QStringLiteral(" …")), cut);
        if (!cut)
            QCOMPARE(shownNotes, QString::fromUtf8(notes));
        else
            QVERIFY(shownNotes.startsWith(QString::fromUtf8(notes.left(4))));
    }

    void formatVersionHasThreeDecimals_data()
    {
        QTest::addColumn<double>("version");
        QTest::addColumn<QString>("text");
        QTest::newRow("2.8") << 2.8 << "2.800";
        QTest::newRow("3") << 3.0 << "3.000";
        // 2.9999 rounded to three decimals carries over to 3.000.
        QTest::newRow("2.9999") << 2.9999 << "3.000";
    }
    void formatVersionHasThreeDecimals()
    {
        QFETCH(double, version);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(UpdateChecker::formatVersion(version)), text);
    }
};

QTEST_MAIN(TestUpdateChecker)
#include "tst_updatechecker.moc"
