// What a run writes to the terminal that started the program: nothing by default, on each of the
// three paths (the decoder, the player-driven path, speech), whether as debug messages or straight
// to standard output; its diagnostics are all still there, with their texts, once the logging
// rules turn the categories on.
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>

#include <unistd.h>

#include "engines/whisper_bin_gpu_strategy.h"
#include "runtestsupport.h"
#include "whispermodel.h"

using namespace RunTest;

namespace {
// While it lives: standard output goes into a file, and the debug and info messages that reach
// the message handler are kept instead of printed. Warnings are kept too and printed once it
// ends, so that the test's own log shows them but they never count as output of the run.
class OutputCapture
{
public:
    explicit OutputCapture(const QString &file) : m_file(file)
    {
        std::fflush(stdout);
        std::cout.flush();
        m_savedStdout = ::dup(STDOUT_FILENO);
        m_ok = m_savedStdout >= 0 && std::freopen(QFile::encodeName(file).constData(), "w", stdout) != nullptr;
        s_current = this;
        m_previousHandler = qInstallMessageHandler(&OutputCapture::handle);
    }
    ~OutputCapture() { end(); }

    bool ok() const { return m_ok; }

    // Ends the capture; returns what went to standard output meanwhile.
    QByteArray end()
    {
        if (m_ended)
            return m_stdout;
        m_ended = true;
        qInstallMessageHandler(m_previousHandler);
        s_current = nullptr;
        std::fflush(stdout);
        std::cout.flush();
        if (m_savedStdout >= 0) {
            ::dup2(m_savedStdout, STDOUT_FILENO);
            ::close(m_savedStdout);
        }
        QFile f(m_file);
        if (f.open(QIODevice::ReadOnly))
            m_stdout = f.readAll();
        for (const auto &w : std::as_const(m_warnings))
            m_previousHandler(w.first, QMessageLogContext(), w.second);
        return m_stdout;
    }
    QStringList messages() const
    {
        QMutexLocker lock(&m_mutex);
        return m_messages;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        OutputCapture *self = s_current;
        if (!self)
            return;
        QMutexLocker lock(&self->m_mutex);
        if (type == QtDebugMsg || type == QtInfoMsg)
            self->m_messages << QString::fromLatin1(context.category ? context.category : "") + QStringLiteral(": ")
                                    + text;
        else
            self->m_warnings.append({type, text});
    }

    static inline OutputCapture *s_current = nullptr;
    QString m_file;
    int m_savedStdout = -1;
    bool m_ok = false;
    bool m_ended = false;
    QByteArray m_stdout;
    QtMessageHandler m_previousHandler = nullptr;
    mutable QMutex m_mutex;
    QStringList m_messages;
    QList<QPair<QtMsgType, QString>> m_warnings;
};
}  // namespace

class TestQuietRuns : public QObject
{
    Q_OBJECT
    TestSupport::FixtureVideo m_video;
    QTemporaryDir m_dir;

private slots:
    void init() { RunTest::failOnIllegalPhaseStep(); }

    void initTestCase()
    {
        useBuiltInOcrModels();
        m_video = TestSupport::fixtureVideo(QStringLiteral("latin_854x480"));
        QVERIFY(QFile::exists(m_video.path));
        QVERIFY(m_dir.isValid());
        const QString speechModel = m_dir.filePath(QStringLiteral("tiny.bin"));
        QVERIFY(TestWhisperModel::write(speechModel));
        freeWhisperContext();
        QSettings settings = Quorvin::openSettings();
        settings.setValue(QLatin1String(WhisperSetting_model_selection_name), speechModel);
        settings.sync();
    }
    void cleanup() { QLoggingCategory::setFilterRules(QString()); }
    void cleanupTestCase() { freeWhisperContext(); }

    void runWritesNothingUnlessAskedTo_data()
    {
        QTest::addColumn<int>("engineType");
        QTest::addColumn<QString>("rules");
        QTest::addColumn<QStringList>("expectedLines");  // starts of diagnostics of that path, when asked for
        QTest::newRow("decoder") << int(PPOCR_engine) << QString() << QStringList();
        QTest::newRow("player-driven path") << int(WinOCR_engine) << QString() << QStringList();
        QTest::newRow("speech") << int(Whisper_engine) << QString() << QStringList();
        const QString on = QStringLiteral("quorvin.*.debug=true");
        QTest::newRow("decoder, diagnostics on")
            << int(PPOCR_engine) << on << QStringList{"quorvin.decoder: Image format: MFVideoFormat_NV12", "quorvin.engines: 输入名称:"};
        QTest::newRow("player-driven path, diagnostics on") << int(WinOCR_engine) << on << QStringList{"quorvin.core: 判断"};
        // The speech library's own lines too: the test model reads one line from 0 to 1000 ms.
        QTest::newRow("speech, diagnostics on")
            << int(Whisper_engine) << on
            << QStringList{"quorvin.engines: {start:", "quorvin.engines: [00:00:00.000 --> 00:00:01.000]",
                           "quorvin.engines: whisper_print_timings:"};
    }
    void runWritesNothingUnlessAskedTo()
    {
        QFETCH(int, engineType);
        QFETCH(QString, rules);
        QFETCH(QStringList, expectedLines);
        auto task = std::make_unique<My_video_subORC>(QUrl::fromLocalFile(m_video.path));
        QVERIFY(TaskTest::waitOpened(*task));
        QCOMPARE(task->state(), int(My_video_subORC::Ready));
        task->setEngineType(engineType);
        task->setLanguage(engineType == WinOCR_engine ? QStringLiteral("en-US") : QStringLiteral("en"));
        task->setCropRect(kBand854);
        task->setFrameNumber_orc(engineType == WinOCR_engine ? 1 : 5);
        if (!rules.isEmpty())
            QLoggingCategory::setFilterRules(rules);

        OutputCapture capture(m_dir.filePath(QStringLiteral("stdout.txt")));
        QVERIFY(capture.ok());
        const bool ended = runToEnd(*task);
        const QByteArray written = capture.end();
        QVERIFY(ended);
        QCOMPARE(task->state(), int(My_video_subORC::Finished));

        // Nothing goes around the message handler, whatever the rules say.
        QVERIFY2(written.isEmpty(), written.left(400).constData());
        const QStringList messages = capture.messages();
        if (expectedLines.isEmpty())
            QVERIFY2(messages.isEmpty(), qPrintable(messages.mid(0, 5).join(QLatin1Char('\n'))));
        for (const QString &expected : std::as_const(expectedLines))
            QVERIFY2(std::any_of(messages.cbegin(), messages.cend(),
                                 [&](const QString &m) { return m.startsWith(expected); }),
                     qPrintable(expected));
    }
};

QTEST_MAIN(TestQuietRuns)
#include "tst_quietruns.moc"
