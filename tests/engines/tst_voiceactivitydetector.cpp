// The voice-activity detector: the segment rules on given probabilities (exact thresholds and
// durations), the real model on espeak-ng speech with pauses, and models that cannot be used.

#include "engines/voiceactivitydetector.h"
#include "platform/audiodecoder.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <limits>
#include <memory>
#include <vector>

// Registering these types lets the rule table carry whole probability vectors and expected segment
// lists as data columns.
Q_DECLARE_METATYPE(std::vector<float>)
Q_DECLARE_METATYPE(std::vector<SpeechSegment>)

namespace {

// The expected boundaries in the rule table are whole multiples of W, for example 33 * W = 16896.
// The one exception is a segment that runs to the end of the sound, which ends at the given
// length.
constexpr int W = 512;  // samples per window at 16 kHz, 32 ms
// Passed as the maximum speech length in every case that sets no cap on segment length.
const float kInf = std::numeric_limits<float>::infinity();

// The model is looked up next to the test executable; initTestCase stops the run early if it is
// absent.
QString modelPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/models/silerovad/silero_vad.onnx"); }

// Probabilities: runs of (count, value).
std::vector<float> runs(std::initializer_list<std::pair<int, float>> parts)
{
    // Appends each run in order, so {{2, 0.9f}, {1, 0.1f}} gives 0.9, 0.9, 0.1; an empty list
    // gives an empty vector.
    std::vector<float> p;
    for (const auto &part : parts)
        p.insert(p.end(), size_t(part.first), part.second);
    return p;
}

// Collects every block the decoder hands over, and the callback returns true each time. The
// realSpeech and nothingToFind callers check the sample count, so a short or empty result fails
// the test there.
std::vector<float> decode(const QString &path)
{
    std::vector<float> samples;
    Quorvin::AudioDecoder decoder;
    decoder.decode(path, 0, [&](qint64, const float *s, int n) {
        samples.insert(samples.end(), s, s + n);
        return true;
    });
    return samples;
}

// True only when the program exits with code 0, so a missing espeak-ng or sox, or a crash, fails
// the QVERIFY that wraps it.
bool run(const QString &program, const QStringList &args) { return QProcess::execute(program, args) == 0; }

}  // namespace

namespace QTest {
// Lets QCOMPARE print both segment lists on a mismatch. The text is copied with qstrdup because
// QTest frees it with delete[], and an empty list prints as (none).
template <>
char *toString(const std::vector<SpeechSegment> &segments)
{
    QByteArray text;
    for (const auto &s : segments)
        text += "{" + QByteArray::number(s.start) + ", " + QByteArray::number(s.end) + "} ";
    return qstrdup(text.isEmpty() ? "(none)" : text.constData());
}
}  // namespace QTest

class TestVoiceActivityDetector : public QObject
{
    Q_OBJECT

private slots:
    // Fails the whole run at once when the model is missing, instead of in each test.
    void initTestCase() { QVERIFY2(QFile::exists(modelPath()), qPrintable(modelPath())); }

    void segmentRules_data()
    {
        QTest::addColumn<std::vector<float>>("probabilities");
        QTest::addColumn<int>("length");
        QTest::addColumn<float>("maxSpeechSeconds");
        QTest::addColumn<std::vector<SpeechSegment>>("expected");

        // Sample count of all given windows plus any trailing samples that do not fill a whole
        // window.
        auto length = [](const std::vector<float> &p, int extra = 0) { return int(p.size()) * W + extra; };
        std::vector<float> p;

        // Ten speech windows plus 100 extra samples: the segment ends at 5220, the full length,
        // not at 10 * W.
        p = runs({{10, 0.9f}});
        QTest::newRow("speech to the end, not rounded to windows") << p << length(p, 100) << kInf
                                                                   << std::vector<SpeechSegment>{{0, length(p, 100)}};
        // Speech fills windows 0 to 31, and the end lands at 33 * W, the start of the second
        // window after the last speech window. Windows 32 to 94 are silence, and the next segment
        // starts exactly at window 95.
        p = runs({{32, 0.9f}, {63, 0.1f}, {20, 0.8f}});
        QTest::newRow("1 s speech, 2 s silence, speech")
            << p << length(p) << kInf << std::vector<SpeechSegment>{{0, 33 * W}, {95 * W, length(p)}};
        // The silence spans windows 32 to 62, too short to close the segment. The single segment
        // ends two windows past the last speech window, index 94, at 96 * W.
        p = runs({{32, 0.9f}, {31, 0.1f}, {32, 0.9f}, {60, 0.0f}});
        QTest::newRow("1 s gap stays one segment") << p << length(p) << kInf << std::vector<SpeechSegment>{{0, 96 * W}};
        p = runs({{5, 0.0f}, {10, 0.7f}, {50, 0.0f}});
        // Speech occupies windows 5 to 14, so the segment runs from 5 * W to 14 + 2 = 16 windows.
        QTest::newRow("starts at the first window at or above the threshold")
            << p << length(p) << kInf << std::vector<SpeechSegment>{{5 * W, 16 * W}};
        // 0.49 never reaches the 0.5 threshold, so no segment opens.
        p = runs({{30, 0.49f}});
        QTest::newRow("band below the threshold never starts") << p << length(p) << kInf << std::vector<SpeechSegment>{};
        // The lower threshold is 0.5 - 0.15 in double precision: the float nearest to 0.35 lies
        // just below it and counts as silence, the next float up is in the band.
        p = runs({{20, 0.5f}, {60, 0.35000002f}});
        // The 0.35000002f windows stay in the band, so the segment never closes and runs to the
        // full length.
        QTest::newRow("exactly 0.5 starts, just above 0.35 does not end")
            << p << length(p) << kInf << std::vector<SpeechSegment>{{0, length(p)}};
        p = runs({{20, 0.5f}, {60, 0.35f}});
        // 0.35f counts as silence: the last speech window is 19, so the end is 21 * W.
        QTest::newRow("0.35f ends") << p << length(p) << kInf << std::vector<SpeechSegment>{{0, 21 * W}};
        // The pending end starts at window 32. The 50 band windows neither cancel it nor push it
        // back, so the end stays at 33 * W, as if they were silence.
        p = runs({{32, 0.9f}, {2, 0.1f}, {50, 0.4f}, {1, 0.1f}, {20, 0.0f}});
        QTest::newRow("band keeps a pending end without cancelling it")
            << p << length(p) << kInf << std::vector<SpeechSegment>{{0, 33 * W}};
        // Windows 32 to 51 are silence; window 52 at exactly 0.5 cancels the pending end, which is
        // then counted from 52, giving 54 * W.
        p = runs({{32, 0.9f}, {20, 0.1f}, {1, 0.5f}, {60, 0.1f}});
        QTest::newRow("one window back at 0.5 cancels the pending end")
            << p << length(p) << kInf << std::vector<SpeechSegment>{{0, 54 * W}};
        // Six speech windows followed by 100 silent ones still yield one segment covering all 106
        // windows.
        p = runs({{6, 0.9f}, {100, 0.0f}});
        QTest::newRow("200 ms burst is kept open to the end") << p << length(p) << kInf << std::vector<SpeechSegment>{{0, length(p)}};
        // The burst (0 to 5) and the speech at windows 66 to 85 join into one segment ending at 85
        // + 2 = 87 windows.
        p = runs({{6, 0.9f}, {60, 0.0f}, {20, 0.9f}, {60, 0.0f}});
        QTest::newRow("burst grows into the next speech")
            << p << length(p) << kInf << std::vector<SpeechSegment>{{0, 87 * W}};
        // 511 samples hold no whole window, so the probability given is never used.
        QTest::newRow("fewer samples than a window") << runs({{1, 0.9f}}) << 511 << kInf << std::vector<SpeechSegment>{};
        // 1000 samples hold one window; the second probability is ignored, yet the segment ends at
        // sample 1000.
        QTest::newRow("1000 samples: one window, the rest ignored but counted")
            << runs({{1, 0.9f}, {1, 0.9f}}) << 1000 << kInf << std::vector<SpeechSegment>{{0, 1000}};
        // Maximum speech of 1 s: 16000 - 512 - 2 * 6400 = 2688 samples.
        p = runs({{4, 0.9f}, {10, 0.0f}});
        QTest::newRow("max speech without a silence cut point") << p << length(p) << 1.0f << std::vector<SpeechSegment>{{0, 6 * W}};
        // Maximum speech of 2 s: 32000 - 512 - 12800 = 18688 samples.
        p = runs({{10, 0.9f}, {5, 0.0f}, {30, 0.9f}, {60, 0.0f}});
        QTest::newRow("max speech cuts at the last silence and goes on")
            << p << length(p) << 2.0f << std::vector<SpeechSegment>{{0, 11 * W}, {15 * W, 47 * W}};
    }
    void segmentRules()
    {
        QFETCH(std::vector<float>, probabilities);
        QFETCH(int, length);
        QFETCH(float, maxSpeechSeconds);
        QFETCH(std::vector<SpeechSegment>, expected);
        // The rules run on the given probabilities rather than on model output, with length as the
        // sound's sample count.
        VoiceActivityDetector vad(modelPath(), 16000, 32, 0.5f, 1500, 400, 250, maxSpeechSeconds);
        vad.detectSpeechFromProbabilities(probabilities, length);
        QCOMPARE(vad.speechSegments(), expected);
        QCOMPARE(vad.speechSegments(), expected);  // reading twice gives the same
    }

    void realSpeech_data()
    {
        QTest::addColumn<QString>("gap");  // seconds of silence between the phrases; empty = the speech fixture
        QTest::addColumn<int>("segments");
        QTest::newRow("fixture: 2 s pause") << QString() << 2;
        QTest::newRow("1 s pause") << QStringLiteral("1.0") << 1;
        QTest::newRow("3 s pause") << QStringLiteral("3.0") << 2;
    }
    void realSpeech()
    {
        QFETCH(QString, gap);
        QFETCH(int, segments);
        QString path = TestSupport::fixture(QStringLiteral("speech.wav"));
        QTemporaryDir dir;
        // Builds gap, phrase, gap, phrase, gap as one 16 kHz mono file, which needs espeak-ng and
        // sox on the path.
        if (!gap.isEmpty()) {
            const QString a = dir.filePath("a.wav"), b = dir.filePath("b.wav"), g = dir.filePath("g.wav");
            path = dir.filePath("joined.wav");
            QVERIFY(run("espeak-ng", {"-s", "150", "-w", dir.filePath("a0.wav"), "Hello world, this is a test."}));
            QVERIFY(run("espeak-ng", {"-s", "150", "-w", dir.filePath("b0.wav"), "Good night and thank you."}));
            QVERIFY(run("sox", {"-q", dir.filePath("a0.wav"), "-r", "16000", "-c", "1", a}));
            QVERIFY(run("sox", {"-q", dir.filePath("b0.wav"), "-r", "16000", "-c", "1", b}));
            // sox -n with trim 0 gap writes a file of silence lasting gap seconds.
            QVERIFY(run("sox", {"-q", "-n", "-r", "16000", "-c", "1", g, "trim", "0", gap}));
            QVERIFY(run("sox", {"-q", g, a, g, b, g, path}));
        }
        const std::vector<float> samples = decode(path);
        // Requires more than one second of audio at 16 kHz.
        QVERIFY(samples.size() > 16000);

        VoiceActivityDetector vad(modelPath(), 16000, 32, 0.5f, 1500, 400, 250, kInf);
        QVERIFY2(vad.isLoaded(), qPrintable(vad.status()));
        QVERIFY2(vad.detectSpeech(samples), qPrintable(vad.status()));
        const auto found = vad.speechSegments();
        QCOMPARE(int(found.size()), segments);
        // Each segment starts on a window boundary, is non-empty, lies inside the sound and begins
        // no earlier than the previous one ends.
        for (size_t i = 0; i < found.size(); ++i) {
            QVERIFY(found[i].start % W == 0);
            QVERIFY(found[i].start < found[i].end);
            QVERIFY(found[i].end <= int(samples.size()));
            if (i > 0)
                QVERIFY(found[i].start >= found[i - 1].end);
        }
        if (gap.isEmpty()) {
            // 0.5 s of lead-in silence, and 2 s of pause between the phrases.
            QVERIFY2(found[0].start >= 6000 && found[0].start <= 10000, qPrintable(QString::number(found[0].start)));
            QVERIFY(found[1].start - found[0].end >= 16000);
        }
        // A second analysis replaces the first and finds the same.
        QVERIFY(vad.detectSpeech(samples));
        QCOMPARE(vad.speechSegments(), found);
    }

    void nothingToFind_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("speech");
        QTest::newRow("3 s of silence") << 48000 << false;
        // 511 samples are less than one window, so even real speech yields nothing.
        QTest::newRow("511 samples of speech") << 511 << true;
        QTest::newRow("no samples") << 0 << false;
    }
    void nothingToFind()
    {
        QFETCH(int, count);
        QFETCH(bool, speech);
        std::vector<float> samples(size_t(count), 0.0f);
        // The copy starts at sample 12000, 0.75 s in, past the fixture's lead-in silence.
        if (speech) {
            const std::vector<float> all = decode(TestSupport::fixture(QStringLiteral("speech.wav")));
            QVERIFY(all.size() > 12000 + size_t(count));
            std::copy(all.begin() + 12000, all.begin() + 12000 + count, samples.begin());
        }
        VoiceActivityDetector vad(modelPath(), 16000, 32, 0.5f, 1500, 400, 250, kInf);
        // An analysis that finds nothing still succeeds; false is kept for failures.
        QVERIFY(vad.detectSpeech(samples));
        QVERIFY(vad.speechSegments().empty());
    }

    void unusableModel_data()
    {
        QTest::addColumn<QByteArray>("content");  // empty: no file at all
        QTest::newRow("missing file") << QByteArray();
        QTest::newRow("not a model") << QByteArray("this is not an onnx model\n");
    }
    void unusableModel()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("silero_vad.onnx"));
        // An empty column means no file is written, which is the missing-file case.
        if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        VoiceActivityDetector vad(path, 16000, 32, 0.5f, 1500, 400, 250, kInf);
        QVERIFY(!vad.isLoaded());
        QVERIFY(!vad.status().isEmpty());
        // Analysis on an unloaded detector fails and leaves no segments behind.
        QVERIFY(!vad.detectSpeech(std::vector<float>(16000, 0.1f)));
        QVERIFY(vad.speechSegments().empty());
    }

    // Speech runs of several tasks share one detector: analyses from two threads at once each
    // get the segments of their own sound.
    void analysesFromTwoThreadsAtOnce()
    {
        const std::vector<float> speech = decode(TestSupport::fixture(QStringLiteral("speech.wav")));
        std::vector<float> shifted(16000 * 3, 0.0f);  // the same speech 3 s later, and a 1 s tail
        shifted.insert(shifted.end(), speech.begin(), speech.end());
        shifted.insert(shifted.end(), 16000, 0.0f);
        VoiceActivityDetector vad(modelPath(), 16000, 32, 0.5f, 1500, 400, 250, kInf);
        QVERIFY(vad.isLoaded());
        std::vector<SpeechSegment> expectedA, expectedB;
        QString error;
        // The reference results are computed one after another before the threads start.
        QVERIFY(vad.detectSpeech(speech, &expectedA, &error));
        QVERIFY(vad.detectSpeech(shifted, &expectedB, &error));
        QCOMPARE(int(expectedA.size()), 2);
        // Because the expected lists differ, a result handed to the wrong thread shows up as a
        // miscount.
        QVERIFY(expectedB != expectedA);

        constexpr int kRounds = 6;
        // The counters are atomic because worker threads increment them and the main thread reads
        // them after wait().
        std::atomic_int wrongA{0}, wrongB{0};
        auto analyse = [&](const std::vector<float> &samples, const std::vector<SpeechSegment> &expected, std::atomic_int &wrong) {
            for (int i = 0; i < kRounds; ++i) {
                std::vector<SpeechSegment> found;
                QString why;
                // A failed run or a mismatch counts as a wrong round.
                if (!vad.detectSpeech(samples, &found, &why) || found != expected)
                    ++wrong;
            }
        };
        // QThread::create runs the lambda on start(); the unique_ptr deletes each thread after
        // wait() returns.
        std::unique_ptr<QThread> a(QThread::create([&] { analyse(speech, expectedA, wrongA); }));
        std::unique_ptr<QThread> b(QThread::create([&] { analyse(shifted, expectedB, wrongB); }));
        a->start();
        b->start();
        // Waits up to 120 s; a thread still running at the timeout fails the test.
        QVERIFY(a->wait(120000));
        QVERIFY(b->wait(120000));
        QCOMPARE(wrongA.load(), 0);
        QCOMPARE(wrongB.load(), 0);
        // The plain form still reports the last analysis.
        QVERIFY(vad.detectSpeech(speech));
        QCOMPARE(vad.speechSegments(), expectedA);
    }

    void failedModelRunIsReported()
    {
        // The model refuses 100 ms windows at 16 kHz in the middle of its graph; the error comes
        // back as a result with a text, never as an exception.
        VoiceActivityDetector vad(modelPath(), 16000, 100, 0.5f, 1500, 400, 250, kInf);
        QVERIFY(vad.isLoaded());
        QVERIFY(!vad.detectSpeech(std::vector<float>(16000, 0.1f)));
        // The status must carry the model-run failure text, and the segments stay empty.
        QVERIFY2(vad.status().contains(QStringLiteral("语音端点检测模型运行失败")), qPrintable(vad.status()));
        QVERIFY(vad.speechSegments().empty());
    }
};

// QTEST_GUILESS_MAIN uses a QCoreApplication, since none of these tests need a GUI.
QTEST_GUILESS_MAIN(TestVoiceActivityDetector)
#include "tst_voiceactivitydetector.moc"
