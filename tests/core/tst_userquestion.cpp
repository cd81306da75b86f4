// The recognition core's question seam: the installed handler gets the question and its answer
// is returned; without a handler, or when declined, the question counts as cancelled. Settings
// asked for from above the core reach the installed opener, or nothing without one.
#include <QLoggingCategory>
#include <QTest>

#include <stdexcept>

#include "core/userquestion.h"

class TestUserQuestion : public QObject
{
    Q_OBJECT
private slots:
    // QTest::ignoreMessage fails a test when the expected message never arrives, so the debug line
    // must actually be emitted for the cancel rows to pass.
    void initTestCase()
    {
        // The line of a declined question ("cancel!") is expected; the core's diagnostics are off
        // by default.
        QLoggingCategory::setFilterRules(QStringLiteral("quorvin.core.debug=true"));
    }
    // Runs after every test function and data row; the handlers installed below capture locals by
    // reference, so clearing them keeps a later call from reaching a finished stack frame.
    void cleanup()
    {
        Quorvin::setUserQuestionHandler({});
        Quorvin::setSettingsOpener({});
    }

    void withoutHandlerTheQuestionIsCancelled()
    {
        QTest::ignoreMessage(QtDebugMsg, "cancel!");
        // Title and text are set, the ok and cancel texts are empty; with no handler installed the
        // answer is false and "cancel!" is logged.
        QVERIFY(!Quorvin::askUserQuestion({QStringLiteral("t"), QStringLiteral("x"), {}, {}, 2}));
    }

    void handlerAnswers_data()
    {
        QTest::addColumn<int>("answer");  // 1 accept, 0 decline, -1 throw
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accepted") << 1 << true;
        QTest::newRow("declined") << 0 << false;
        // The exception does not escape askUserQuestion; it becomes a logged warning and a false
        // answer.
        QTest::newRow("failing handler counts as declined") << -1 << false;
    }
    void handlerAnswers()
    {
        QFETCH(int, answer);
        QFETCH(bool, accepted);
        UserQuestion seen;
        int calls = 0;
        Quorvin::setUserQuestionHandler([&](const UserQuestion &q) {
            seen = q;
            ++calls;
            if (answer < 0)
                throw std::runtime_error("no window");
            return answer == 1;
        });
        // Every answer that is not an acceptance, including the thrown one, logs "cancel!".
        if (!accepted)
            QTest::ignoreMessage(QtDebugMsg, "cancel!");
        const UserQuestion asked{QStringLiteral("title"), QStringLiteral("text"), QStringLiteral("ok"),
                                 QStringLiteral("cancel"), UserQuestion::SpeechModelSettings};
        // The warning carries the exception's own message after a fixed prefix.
        if (answer < 0)
            QTest::ignoreMessage(QtWarningMsg, "question handler failed: no window");
        QCOMPARE(Quorvin::askUserQuestion(asked), accepted);
        // The handler runs once per question, and the fields below show that it gets the question
        // as asked.
        QCOMPARE(calls, 1);
        QCOMPARE(seen.title, asked.title);
        QCOMPARE(seen.text, asked.text);
        QCOMPARE(seen.okText, asked.okText);
        QCOMPARE(seen.cancelText, asked.cancelText);
        QCOMPARE(seen.settingsKind, int(UserQuestion::SpeechModelSettings));
    }

    void settingsReachTheInstalledOpener_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("opened");
        QTest::newRow("speech models") << true << int(UserQuestion::SpeechModelSettings)
                                       << QList<int>{UserQuestion::SpeechModelSettings};
        // The kind reaches the opener unchanged, even when it names no settings.
        QTest::newRow("as they are") << true << int(UserQuestion::NoSettings) << QList<int>{UserQuestion::NoSettings};
        // With no opener installed, showSettingsTab does nothing.
        QTest::newRow("no opener: nothing opens") << false << int(UserQuestion::OcrModelSettings) << QList<int>{};
    }
    void settingsReachTheInstalledOpener()
    {
        QFETCH(bool, installed);
        QFETCH(int, kind);
        QFETCH(QList<int>, opened);
        QList<int> seen;
        if (installed)
            Quorvin::setSettingsOpener([&seen](int k) { seen.append(k); });
        Quorvin::showSettingsTab(kind);
        QCOMPARE(seen, opened);
    }

    void anOpenerThatReplacesItselfRunsToTheEnd()
    {
        QStringList seen;
        QList<int> seenByNext;
        const QString name = QStringLiteral("first");
        // The first opener installs its successor while it is still running, and only then reads
        // its captured name, so the test shows the running call keeps its captures.
        Quorvin::setSettingsOpener([name, &seen, &seenByNext](int k) {
            Quorvin::setSettingsOpener([&seenByNext](int k2) { seenByNext.append(k2); });
            seen.append(name + QString::number(k));  // its own captures are still there
        });
        Quorvin::showSettingsTab(UserQuestion::OcrModelSettings);
        Quorvin::showSettingsTab(UserQuestion::SpeechModelSettings);
        // OcrModelSettings gives 2, so the first call yields "first2"; the second call reached
        // only the new opener.
        QCOMPARE(seen, QStringList{QStringLiteral("first2")});
        QCOMPARE(seenByNext, QList<int>{UserQuestion::SpeechModelSettings});
    }
};

// A QCoreApplication is enough, since nothing here draws.
QTEST_GUILESS_MAIN(TestUserQuestion)
#include "tst_userquestion.moc"
