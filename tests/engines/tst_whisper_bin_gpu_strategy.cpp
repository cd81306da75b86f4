// The speech worker with a tiny generated speech model (tests/whispermodel.h: one line from 0 to
// 1000 ms per transcription call): line times over a range of a fixture, stopping midway, the
// shared model context and its deferred free, the missing-model message, and runs that cannot
// produce lines (undecodable or absent sound, unusable voice-activity model).

#include "engines/whisper_bin_gpu_strategy.h"
#include "engines/voiceactivitydetector.h"
#include "constants/constants.h"
#include "platform/audiodecoder.h"
#include "testsupport.h"
#include "whispermodel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>
#include <limits>

#include <sys/stat.h>

namespace {

const QString kMissingModelMessage = QStringLiteral("音频识别核心文件丢失 error: failed to initialize whisper context");

struct RunResult
{
    bool modelLoaded = false;
    QList<My_sub_ok> lines;
    QStringList failures;
    QList<float> progress;
    QStringList order;  // "failed", "finished", "updateUI" in emission order
    int finishedCount = 0;
};

void setModelSetting(const QString &path)
{
    QSettings settings = Quorvin::openSettings();
    if (path.isNull())
        settings.remove(QLatin1String(WhisperSetting_model_selection_name));
    else
        settings.setValue(QLatin1String(WhisperSetting_model_selection_name), path);
    settings.sync();
}

// init + start on the calling (GUI) thread, then waits for the thread while this thread's events
// run, as the task does.
RunResult runWorker(Whisper_bin_GPU_strategy &worker, const QString &path, qint64 in, qint64 out, bool vad,
                    std::atomic_bool *stop, const QString &language = QStringLiteral("en"),
                    const std::function<void(float)> &onProgress = {})
{
    RunResult r;
    QMutex mutex;
    QList<QMetaObject::Connection> connections;
    connections << QObject::connect(&worker, &Whisper_bin_GPU_strategy::failed, &worker, [&](const QString &t) {
        QMutexLocker lock(&mutex);
        r.failures << t;
        r.order << QStringLiteral("failed");
    }, Qt::DirectConnection);
    connections << QObject::connect(&worker, &Whisper_bin_GPU_strategy::finished, &worker, [&](const QList<My_sub_ok> &lines) {
        QMutexLocker lock(&mutex);
        r.lines = lines;
        ++r.finishedCount;
        r.order << QStringLiteral("finished");
    }, Qt::DirectConnection);
    connections << QObject::connect(&worker, &Whisper_bin_GPU_strategy::updateUI, &worker, [&] {
        QMutexLocker lock(&mutex);
        r.order << QStringLiteral("updateUI");
    }, Qt::DirectConnection);
    connections << QObject::connect(&worker, &Whisper_bin_GPU_strategy::progress_updataSig, &worker, [&](float p) {
        {
            QMutexLocker lock(&mutex);
            r.progress << p;
        }
        if (onProgress)
            onProgress(p);
    }, Qt::DirectConnection);

    worker.init(path, in, out, stop, language);
    r.modelLoaded = worker.isModelLoaded();
    if (r.modelLoaded) {
        worker.setVoiceActivityDetection(vad);
        worker.start();
        const QDeadlineTimer deadline(60000);
        while (!worker.wait(5) && !deadline.hasExpired())
            QCoreApplication::processEvents();
        worker.wait();
    }
    for (const auto &c : connections)
        QObject::disconnect(c);
    return r;
}

std::vector<SpeechSegment> segmentsOf(const QString &path)
{
    std::vector<float> samples;
    Quorvin::AudioDecoder decoder;
    decoder.decode(path, 0, [&](qint64, const float *s, int n) {
        samples.insert(samples.end(), s, s + n);
        return true;
    });
    VoiceActivityDetector vad(QCoreApplication::applicationDirPath() + QStringLiteral("/models/silerovad/silero_vad.onnx"), 16000, 32,
                              0.5f, 1500, 400, 250, std::numeric_limits<float>::infinity());
    vad.detectSpeech(samples);
    return vad.speechSegments();
}

bool exec(const QString &program, const QStringList &args) { return QProcess::execute(program, args) == 0; }

}  // namespace

class TestWhisperBinGpuStrategy : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_modelA, m_modelB, m_fourPhrases;

    bool isChild() const { return qEnvironmentVariableIsSet("QUORVIN_CHILD_VAD_CASE"); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_modelA = m_dir.filePath(QStringLiteral("ggml-a.bin"));
        m_modelB = m_dir.filePath(QStringLiteral("ggml-b.bin"));
        QVERIFY(TestWhisperModel::write(m_modelA, {1, " la", 0}));
        QVERIFY(TestWhisperModel::write(m_modelB, {2, " lo", 0}));
        if (isChild())
            return;

        // Four short phrases, 2 s of silence around each: four voiced segments.
        QStringList parts;
        const QStringList phrases{"One two three.", "Four five six.", "Seven eight nine.", "Ten eleven twelve."};
        const QString gap = m_dir.filePath(QStringLiteral("gap.wav"));
        QVERIFY(exec("sox", {"-q", "-n", "-r", "16000", "-c", "1", gap, "trim", "0", "2.0"}));
        parts << gap;
        for (int i = 0; i < phrases.size(); ++i) {
            const QString raw = m_dir.filePath(QStringLiteral("p%1.wav").arg(i)), p = m_dir.filePath(QStringLiteral("q%1.wav").arg(i));
            QVERIFY(exec("espeak-ng", {"-s", "150", "-w", raw, phrases[i]}));
            QVERIFY(exec("sox", {"-q", raw, "-r", "16000", "-c", "1", p}));
            parts << p << gap;
        }
        m_fourPhrases = m_dir.filePath(QStringLiteral("four.wav"));
        QVERIFY(exec("sox", QStringList{"-q"} + parts + QStringList{m_fourPhrases}));
        QCOMPARE(int(segmentsOf(m_fourPhrases).size()), 4);
    }

    void init()
    {
        freeWhisperContext();  // every test starts without a loaded model
        setModelSetting(m_modelA);
    }

    void missingModel_data()
    {
        QTest::addColumn<QByteArray>("content");  // "-" = no setting, "" = no file
        QTest::newRow("no setting") << QByteArray("-");
        QTest::newRow("file missing") << QByteArray();
        QTest::newRow("not a model") << QByteArray("definitely not a speech model\n");
    }
    void missingModel()
    {
        QFETCH(QByteArray, content);
        const QString path = m_dir.filePath(QStringLiteral("broken.bin"));
        QFile::remove(path);
        if (content == "-") {
            setModelSetting(QString());
        } else {
            setModelSetting(path);
            if (!content.isEmpty()) {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(content);
            }
        }
        Whisper_bin_GPU_strategy worker;
        std::atomic_bool stop{false};
        const RunResult r = runWorker(worker, TestSupport::fixture("speech.wav"), 0, 10000, false, &stop);
        QVERIFY(!r.modelLoaded);
        QCOMPARE(r.failures, QStringList{kMissingModelMessage});
        QCOMPARE(r.finishedCount, 0);
    }

    void linesOverARange_data()
    {
        QTest::addColumn<bool>("vad");
        QTest::addColumn<QString>("language");
        QTest::newRow("voiced segments") << true << QStringLiteral("en");
        QTest::newRow("whole range, automatic language") << false << QStringLiteral("auto");
        QTest::newRow("unknown language code") << true << QStringLiteral("xx");
    }
    void linesOverARange()
    {
        QFETCH(bool, vad);
        QFETCH(QString, language);
        // The second phrase of the fixture's sound track ("Good night ...") lies inside [4000, 9500].
        const qint64 in = 4000, out = 9500;
        const QString video = TestSupport::fixture(QStringLiteral("latin_1280x720.mp4"));
        const auto whole = segmentsOf(TestSupport::fixture(QStringLiteral("speech.wav")));
        QCOMPARE(int(whole.size()), 2);
        const qint64 speechStartMs = whole[1].start / 16;
        QVERIFY(speechStartMs > in + 500);

        Whisper_bin_GPU_strategy worker;
        std::atomic_bool stop{false};
        const RunResult r = runWorker(worker, video, in, out, vad, &stop, language);
        QVERIFY(r.modelLoaded);
        QVERIFY2(r.failures.isEmpty(), qPrintable(r.failures.join('\n')));
        QCOMPARE(r.order, (QStringList{"finished", "updateUI"}));
        QCOMPARE(r.lines.size(), 1);
        const My_sub_ok &line = r.lines.first();
        QCOMPARE(line.text, QStringLiteral("la"));
        QCOMPARE(line.formatTag, QStringLiteral("2"));
        QVERIFY(!line.uuid.isEmpty());
        QVERIFY(line.list.isEmpty());
        // Times count from the first decoded sample; on the task's timeline they add the in point.
        const qint64 start = in + line.intime, end = in + line.outtime;
        QVERIFY2(start >= in && end <= out, qPrintable(QStringLiteral("%1..%2").arg(start).arg(end)));
        if (vad) {
            // The line starts where the voiced segment starts (20 ms margin, one sound buffer).
            QVERIFY2(std::abs(start - speechStartMs) <= 120, qPrintable(QStringLiteral("%1 vs %2").arg(start).arg(speechStartMs)));
            QCOMPARE(line.outtime - line.intime, qint64(1000));
        } else {
            QCOMPARE(line.intime, qint64(0));
            QCOMPARE(line.outtime, qint64(1000));
        }
        // Progress stays within 0..1, never goes back, and ends complete.
        QVERIFY(!r.progress.isEmpty());
        for (int i = 0; i < r.progress.size(); ++i) {
            QVERIFY(r.progress[i] >= 0.0f && r.progress[i] <= 1.0f);
            if (i > 0)
                QVERIFY(r.progress[i] >= r.progress[i - 1]);
        }
        QCOMPARE(r.progress.last(), 1.0f);
    }

    void oneLinePerVoicedSegment()
    {
        Whisper_bin_GPU_strategy worker;
        std::atomic_bool stop{false};
        const RunResult r = runWorker(worker, m_fourPhrases, 0, 60000, true, &stop);
        QVERIFY(r.failures.isEmpty());
        QCOMPARE(r.lines.size(), 4);
        const auto segments = segmentsOf(m_fourPhrases);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(r.lines[i].intime, qint64(segments[size_t(i)].start * 0.0625));  // the segment's start, not the margin's
    }

    void silenceWithVadGivesNoLines()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("silence.wav"));
        QVERIFY(exec("sox", {"-q", "-n", "-r", "16000", "-c", "1", path, "trim", "0", "3.0"}));
        Whisper_bin_GPU_strategy worker;
        std::atomic_bool stop{false};
        const RunResult r = runWorker(worker, path, 0, 10000, true, &stop);
        QVERIFY(r.failures.isEmpty());
        QCOMPARE(r.order, (QStringList{"finished", "updateUI"}));
        QVERIFY(r.lines.isEmpty());
        QVERIFY(r.progress.isEmpty());  // no transcription call at all
    }

    void stopMidway()
    {
        Whisper_bin_GPU_strategy worker;
        std::atomic_bool stop{false};
        // Stop as soon as the second of the four segments begins.
        const RunResult r = runWorker(worker, m_fourPhrases, 0, 60000, true, &stop, QStringLiteral("en"), [&](float p) {
            if (p >= 0.25f)
                stop = true;
        });
        QVERIFY(r.failures.isEmpty());
        QCOMPARE(r.order, (QStringList{"finished", "updateUI"}));
        QCOMPARE(r.lines.size(), 1);  // the first segment's line; the stopped call adds none
        for (float p : r.progress)
            QVERIFY(p <= 0.5f);
    }

    void stopBeforeDecoding()
    {
        Whisper_bin_GPU_strategy worker;
        std::atomic_bool stop{true};
        const RunResult r = runWorker(worker, TestSupport::fixture(QStringLiteral("latin_1280x720.mp4")), 0, 10000, false, &stop);
        QVERIFY(r.failures.isEmpty());
        QCOMPARE(r.order, (QStringList{"finished", "updateUI"}));
        QVERIFY(r.lines.isEmpty());
    }

    void freeDuringARunWaitsForIt()
    {
        const QString speech = TestSupport::fixture(QStringLiteral("speech.wav"));
        std::atomic_bool stop{false};
        {
            Whisper_bin_GPU_strategy worker;
            bool asked = false;
            // The settings page frees the context (on the GUI thread) while the first of the two
            // segments is transcribed, after the user chose another model.
            const RunResult r = runWorker(worker, speech, 0, 10000, true, &stop, QStringLiteral("en"), [&](float) {
                if (asked)
                    return;
                asked = true;
                QMetaObject::invokeMethod(QCoreApplication::instance(), [this] {
                    setModelSetting(m_modelB);
                    QVERIFY(freeWhisperContext());
                }, Qt::BlockingQueuedConnection);
            });
            QVERIFY(asked);
            QVERIFY(r.failures.isEmpty());
            QCOMPARE(r.lines.size(), 2);
            for (const auto &line : r.lines)
                QCOMPARE(line.text, QStringLiteral("la"));  // the whole run kept the model it started with

            // The next run of the same worker loads the model now named by the setting.
            const RunResult next = runWorker(worker, speech, 0, 10000, false, &stop);
            QCOMPARE(next.lines.size(), 1);
            QCOMPARE(next.lines.first().text, QStringLiteral("lo"));

            // Without a free, a loaded context is reused as it is, whatever the setting says.
            setModelSetting(m_modelA);
            const RunResult reused = runWorker(worker, speech, 0, 10000, false, &stop);
            QCOMPARE(reused.lines.first().text, QStringLiteral("lo"));

            // A free between runs takes effect at once.
            QVERIFY(freeWhisperContext());
            const RunResult after = runWorker(worker, speech, 0, 10000, false, &stop);
            QCOMPARE(after.lines.first().text, QStringLiteral("la"));
            setModelSetting(m_modelB);
        }
        // Destroying a worker frees the context too.
        Whisper_bin_GPU_strategy other;
        const RunResult r = runWorker(other, speech, 0, 10000, false, &stop);
        QCOMPARE(r.lines.first().text, QStringLiteral("lo"));
    }

    // Runs of two tasks at once (a stopped run still ending while the next task starts, or two
    // batches): they share the one model context and the one voice-activity detector, and each
    // gets the lines of its own sound.
    void twoTranscriptionsAtOnce_data()
    {
        QTest::addColumn<bool>("vadA");
        QTest::addColumn<bool>("vadB");
        QTest::newRow("both in voiced segments") << true << true;
        QTest::newRow("voiced segments and the whole range") << true << false;
    }
    void twoTranscriptionsAtOnce()
    {
        QFETCH(bool, vadA);
        QFETCH(bool, vadB);
        const QString speech = TestSupport::fixture(QStringLiteral("speech.wav"));
        const auto segmentsA = segmentsOf(m_fourPhrases);
        const auto segmentsB = segmentsOf(speech);
        QCOMPARE(int(segmentsA.size()), 4);
        QCOMPARE(int(segmentsB.size()), 2);

        for (int round = 0; round < 3; ++round) {
            Whisper_bin_GPU_strategy a, b;
            std::atomic_bool stop{false};
            QList<My_sub_ok> linesA, linesB;
            QStringList failures;
            QMutex mutex;
            for (auto *w : {&a, &b}) {
                connect(w, &Whisper_bin_GPU_strategy::finished, w, [&, w](const QList<My_sub_ok> &lines) {
                    QMutexLocker lock(&mutex);
                    (w == &a ? linesA : linesB) = lines;
                }, Qt::DirectConnection);
                connect(w, &Whisper_bin_GPU_strategy::failed, w, [&](const QString &t) {
                    QMutexLocker lock(&mutex);
                    failures << t;
                }, Qt::DirectConnection);
            }
            a.init(m_fourPhrases, 0, 60000, &stop, QStringLiteral("en"));
            b.init(speech, 0, 10000, &stop, QStringLiteral("auto"));
            QVERIFY(a.isModelLoaded() && b.isModelLoaded());
            a.setVoiceActivityDetection(vadA);
            b.setVoiceActivityDetection(vadB);
            a.start();
            b.start();
            QVERIFY(a.wait(120000));
            QVERIFY(b.wait(120000));
            QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
            QCOMPARE(linesA.size(), vadA ? 4 : 1);
            QCOMPARE(linesB.size(), vadB ? 2 : 1);
            for (int i = 0; i < linesA.size(); ++i)
                QCOMPARE(linesA[i].intime, vadA ? qint64(segmentsA[size_t(i)].start * 0.0625) : qint64(0));
            for (int i = 0; i < linesB.size(); ++i)
                QCOMPARE(linesB[i].intime, vadB ? qint64(segmentsB[size_t(i)].start * 0.0625) : qint64(0));
        }
    }

    // A run that waits for its turn at the shared context while another transcribes ends as soon
    // as it is stopped, without a line.
    void stopWhileWaitingForTheContext()
    {
        Whisper_bin_GPU_strategy busy, waiting;
        std::atomic_bool keepGoing{false}, stopWaiting{false};
        std::atomic_bool waitingFinished{false};
        QList<My_sub_ok> waitingLines{My_sub_ok()};
        connect(&waiting, &Whisper_bin_GPU_strategy::finished, &waiting, [&](const QList<My_sub_ok> &lines) {
            waitingLines = lines;
            waitingFinished = true;
        }, Qt::DirectConnection);
        // The busy run holds the context inside its first call until the waiting one has ended.
        std::atomic_bool inCall{false};
        connect(&busy, &Whisper_bin_GPU_strategy::progress_updataSig, &busy, [&](float) {
            inCall = true;
            const QDeadlineTimer deadline(60000);
            while (!waitingFinished && !deadline.hasExpired())
                QThread::msleep(5);
        }, Qt::DirectConnection);
        busy.init(m_fourPhrases, 0, 60000, &keepGoing, QStringLiteral("en"));
        waiting.init(TestSupport::fixture(QStringLiteral("speech.wav")), 0, 10000, &stopWaiting, QStringLiteral("en"));
        busy.setVoiceActivityDetection(true);
        busy.start();
        QTRY_VERIFY_WITH_TIMEOUT(inCall, 60000);
        waiting.start();
        QTest::qWait(300);
        QVERIFY(!waitingFinished);  // it waits for its turn
        stopWaiting = true;
        QVERIFY(waiting.wait(30000));
        QVERIFY(waitingFinished);
        QVERIFY(waitingLines.isEmpty());
        QVERIFY(busy.wait(120000));
    }

    void initWithoutRunKeepsNoHold()
    {
        // A worker whose run never starts gives its hold back when destroyed, so a later free works.
        {
            Whisper_bin_GPU_strategy worker;
            std::atomic_bool stop{false};
            worker.init(m_fourPhrases, 0, 1000, &stop, QStringLiteral("en"));
            QVERIFY(worker.isModelLoaded());
            worker.init(m_fourPhrases, 0, 1000, &stop, QStringLiteral("en"));  // a second init takes no second hold
        }
        setModelSetting(m_modelB);
        Whisper_bin_GPU_strategy worker;
        std::atomic_bool stop{false};
        const RunResult r = runWorker(worker, TestSupport::fixture(QStringLiteral("speech.wav")), 0, 10000, false, &stop);
        QCOMPARE(r.lines.first().text, QStringLiteral("lo"));
    }

    void soundThatCannotBeRecognised_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("in");
        QTest::addColumn<qint64>("out");
        QTest::addColumn<bool>("vad");
        QTest::addColumn<QString>("says");  // a part of the failure's text
        QTest::newRow("text file named .mp4") << TestSupport::fixture(QStringLiteral("not_a_video.mp4")) << qint64(0) << qint64(10000) << false
                                              << QString();
        QTest::newRow("missing file") << QStringLiteral("/nonexistent/gone.mp4") << qint64(0) << qint64(10000) << true
                                      << QStringLiteral("找不到文件");
        // A FIFO where the file was: no writer ever comes, and the run must not wait for one.
        QTest::newRow("file became a FIFO") << QStringLiteral("fifo.mp4") << qint64(0) << qint64(10000) << false
                                            << QStringLiteral("不支持这个文件");
        QTest::newRow("video without sound") << QStringLiteral("silent.mp4") << qint64(0) << qint64(10000) << false << QString();
        QTest::newRow("range after the end") << TestSupport::fixture(QStringLiteral("speech_only.m4a")) << qint64(20000) << qint64(30000) << false
                                             << QString();
    }
    void soundThatCannotBeRecognised()
    {
        QFETCH(QString, file);
        QFETCH(qint64, in);
        QFETCH(qint64, out);
        QFETCH(bool, vad);
        QFETCH(QString, says);
        QTemporaryDir dir;
        if (file == QLatin1String("fifo.mp4")) {
            file = dir.filePath(file);
            QCOMPARE(mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        }
        if (file == QLatin1String("silent.mp4")) {
            file = dir.filePath(file);
            QVERIFY(exec("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=c=black:s=160x90:r=10:d=2",
                                    "-c:v", "libx264", "-preset", "ultrafast", file}));
        }
        Whisper_bin_GPU_strategy worker;
        std::atomic_bool stop{false};
        const RunResult r = runWorker(worker, file, in, out, vad, &stop);
        QVERIFY(r.modelLoaded);
        // A failure with a text first, then the end of the run with no lines (the model would
        // otherwise "hear" something in a second of silence).
        QCOMPARE(r.order, (QStringList{"failed", "finished", "updateUI"}));
        QCOMPARE(r.failures.size(), 1);
        QVERIFY(!r.failures.first().isEmpty());
        QVERIFY2(r.failures.first().contains(says), qPrintable(r.failures.first()));
        QVERIFY(r.lines.isEmpty());
        QVERIFY(r.progress.isEmpty());
    }

    // The voice-activity model beside the program is missing, or is a model of another kind: a
    // run that asks for voiced segments fails with a text; a run without them still works. Runs
    // in a copy of this test program placed in a folder of its own.
    void unusableVadModel_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("another model") << QStringLiteral("another");
    }
    void unusableVadModel()
    {
        QFETCH(QString, kind);
        if (isChild()) {
            Whisper_bin_GPU_strategy worker;
            std::atomic_bool stop{false};
            const RunResult r = runWorker(worker, TestSupport::fixture(QStringLiteral("speech.wav")), 0, 10000, true, &stop);
            QVERIFY(r.modelLoaded);
            QCOMPARE(r.order, (QStringList{"failed", "finished", "updateUI"}));
            const QString expected = kind == QLatin1String("missing") ? QStringLiteral("语音端点检测模型无法加载")
                                                                      : QStringLiteral("语音端点检测失败");
            QVERIFY2(r.failures.first().startsWith(expected), qPrintable(r.failures.first()));
            QVERIFY(r.lines.isEmpty());
            const RunResult plain = runWorker(worker, TestSupport::fixture(QStringLiteral("speech.wav")), 0, 10000, false, &stop);
            QVERIFY(plain.failures.isEmpty());
            QCOMPARE(plain.lines.size(), 1);
            return;
        }
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("speechtest"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner));
        if (kind == QLatin1String("another")) {
            QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("models/silerovad")));
            // A valid ONNX model whose inputs are not those of a voice-activity model.
            QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/ppOCRModel/cls.onnx"),
                                dir.filePath(QStringLiteral("models/silerovad/silero_vad.onnx"))));
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUORVIN_CHILD_VAD_CASE"), kind);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(program, {QStringLiteral("unusableVadModel:%1").arg(QString::fromLatin1(QTest::currentDataTag()))});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.right(3000).constData());
    }
};

QTEST_GUILESS_MAIN(TestWhisperBinGpuStrategy)
#include "tst_whisper_bin_gpu_strategy.moc"
