// The hardware decoder's run with real engines and real videos: which frames are recognised, the
// order of its signals, stopping midway, regions and odd frame widths, and runs whose engines
// cannot recognise.

#include "constants/constants.h"
#include "core/mmfvideodcode.h"
#include "engines/ppocr_onnx_strategy.h"
#include "testsupport.h"

#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <new>
#include <atomic>

namespace {

constexpr int kPaddleOcr = 4;
constexpr int kWindowsOcr = 2;
constexpr int kRunTimeoutMs = 180000;

bool runFfmpeg(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-loglevel", "error", "-y"} + arguments);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// What one run reported, in the order the GUI thread received it.
struct RunRecord
{
    QStringList events;  // "progress", "text", "cancel", "not loaded", "failed", "completed"
    QStringList notLoaded;  // the statuses of enginesNotLoaded
    QList<float> progress;
    QList<My_sub> samples;
    QList<qlonglong> cancelPositions;
    QStringList failures;
};

// A decoder whose frame loop throws when it asks for an engine the third time, as an allocation
// that fails on the decoder thread would.
class ThrowingDecoder : public MMFVideoDcode
{
public:
    using MMFVideoDcode::MMFVideoDcode;
    PPOCR_onnx_strategy *takeIdleEngine() override
    {
        if (++m_calls == 3)
            throw std::bad_alloc();
        return MMFVideoDcode::takeIdleEngine();
    }

private:
    int m_calls = 0;
};

// A decoder whose stop comes while it waits for an engine with a full read-ahead: the user
// stops the run while every engine is busy.
class StopWhileWaitingDecoder : public MMFVideoDcode
{
public:
    StopWhileWaitingDecoder(const RunParams &params, ReadingMode reading)
        : MMFVideoDcode(params, reading), m_stop(params.stop)
    {
    }
    PPOCR_onnx_strategy *takeIdleEngine() override
    {
        if (++calls == 2 && m_stop)
            m_stop->store(true);
        return MMFVideoDcode::takeIdleEngine();
    }
    int calls = 0;

private:
    std::atomic_bool *m_stop;
};

}  // namespace

class TestMMFVideoDcode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void checkVideo_data();
    void checkVideo();
    void stepRounding_data();
    void stepRounding();
    void samplesEveryNthFrameOfTheRange_data();
    void samplesEveryNthFrameOfTheRange();
    void outAtOrBeforeIn_data();
    void outAtOrBeforeIn();
    void stopMidRun();
    void stopBeforeTheEnginesLoad_data();
    void stopBeforeTheEnginesLoad();
    void stopDropsTheFramesWaitingForAnEngine();
    void regionBoxesAreInFramePixels();
    void readsTheSameTextAtEveryWidth_data();
    void readsTheSameTextAtEveryWidth();
    void enginesThatCannotRecogniseDoNotStallTheRun_data();
    void enginesThatCannotRecogniseDoNotStallTheRun();
    void damagedVideoFailsTheRun_data();
    void damagedVideoFailsTheRun();
    void regionOutsideThePicture_data();
    void regionOutsideThePicture();
    void exceptionOnTheDecoderThreadEndsTheRun();

private:
    // Runs `decoder` (already checked) to its end, connected queued as the task connects it;
    // `stopAfterProgress` > 0 sets the stop flag when that many progress values have arrived.
    RunRecord runToEnd(MMFVideoDcode &decoder, int stopAfterProgress = 0);
    // A run over `path` and `region` at `step` from `in` to `out` with `engineType`, stopped
    // through m_stop.
    RunParams runParams(const QString &path, const QRect &region, double step, int engineType = kPaddleOcr,
                        qint64 in = 0, qint64 out = 0)
    {
        RunParams params;
        params.path = path;
        params.region = region;
        params.frameStep = step;
        params.engineType = engineType;
        params.in = in;
        params.from = in;
        params.out = out;
        params.stop = &m_stop;
        return params;
    }
    void setPoolSize(int n) { Quorvin::openSettings().setValue(PPOCRSetting_PPselection_MaxThreadCount, n); }

    QTemporaryDir m_dir;
    QString m_longVideo;  // 22 s, 320x240, 25 fps, no text
    QString m_busyVideo;  // 30 s, 640x360, a moving test picture (a few MB), index at the front
    std::atomic<bool> m_stop{false};
};

void TestMMFVideoDcode::initTestCase()
{
    // The decoder writes a line per frame; keep the test log readable.
    QLoggingCategory::setFilterRules(QStringLiteral("quorvin.decoder.debug=false"));
    QVERIFY(m_dir.isValid());
    m_longVideo = m_dir.filePath("plain_22s.mp4");
    QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "color=c=0x305070:s=320x240:r=25:d=22", "-c:v", "libx264", "-preset",
                       "ultrafast", "-pix_fmt", "yuv420p", "-g", "50", m_longVideo}));
    QVERIFY2(QFile::exists(TestSupport::fixture("latin_1920x1080.mp4")), "fixtures missing");
    m_busyVideo = m_dir.filePath("busy_30s.mp4");
    QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=640x360:r=25:d=30", "-c:v", "libx264", "-preset", "ultrafast",
                       "-pix_fmt", "yuv420p", "-g", "25", "-movflags", "+faststart", m_busyVideo}));
    QVERIFY(QFileInfo(m_busyVideo).size() > 1000000);
}

void TestMMFVideoDcode::init()
{
    QSettings settings = Quorvin::openSettings();
    settings.clear();
    settings.setValue(PPOCRSetting_modelFolder_name, kPPOCRSystemModel);
    settings.setValue(PPOCRSetting_model_selection_IsRunGPU, false);
    settings.setValue(PPOCRSetting_PPselection_MaxThreadCount, 2);
    m_stop = false;
}

RunRecord TestMMFVideoDcode::runToEnd(MMFVideoDcode &decoder, int stopAfterProgress)
{
    RunRecord record;
    QSignalSpy completed(&decoder, &MMFVideoDcode::completedSig);
    connect(&decoder, &MMFVideoDcode::progress_updataSig, this, [&](float p) {
        record.events.append("progress");
        record.progress.append(p);
        if (stopAfterProgress > 0 && record.progress.size() == stopAfterProgress)
            m_stop = true;
    });
    connect(&decoder, &MMFVideoDcode::addTextSig, this, [&](const My_sub &s) {
        record.events.append("text");
        record.samples.append(s);
    });
    connect(&decoder, &MMFVideoDcode::cancelSig, this, [&](qlonglong position) {
        record.events.append("cancel");
        record.cancelPositions.append(position);
    });
    connect(&decoder, &MMFVideoDcode::enginesNotLoaded, this, [&](const QString &status) {
        record.events.append("not loaded");
        record.notLoaded.append(status);
    });
    connect(&decoder, &MMFVideoDcode::runFailed, this, [&](const QString &reason) {
        record.events.append("failed");
        record.failures.append(reason);
    });
    connect(&decoder, &MMFVideoDcode::completedSig, this, [&] { record.events.append("completed"); });

    decoder.start();
    completed.wait(kRunTimeoutMs);
    decoder.wait(kRunTimeoutMs);
    QCoreApplication::processEvents();  // anything queued behind completedSig (there must be nothing)
    disconnect(&decoder, nullptr, this, nullptr);
    // Between runs the decoder holds no engine.
    if (decoder.enginesHeld() > 0)
        record.events.append("engines left");
    return record;
}

void TestMMFVideoDcode::checkVideo_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("expected");
    QTest::newRow("video") << TestSupport::fixture("latin_854x480.mp4") << true;
    QTest::newRow("missing") << TestSupport::fixture("missing.mp4") << false;
    QTest::newRow("sound only") << TestSupport::fixture("speech_only.m4a") << false;
    QTest::newRow("text file named .mp4") << TestSupport::fixture("not_a_video.mp4") << false;
}

void TestMMFVideoDcode::checkVideo()
{
    QFETCH(QString, path);
    QFETCH(bool, expected);
    const MMFVideoDcode unset;
    QCOMPARE(unset.frameStep(), 3);
    QCOMPARE(unset.poolSize(), 10);
    const QRect region(0, 10, 100, 50);
    MMFVideoDcode decoder(runParams(path, region, 4.0));
    QCOMPARE(decoder.checkVideo(), expected);
    QCOMPARE(decoder.path(), path);
    QCOMPARE(decoder.region(), region);
    QCOMPARE(decoder.frameStep(), 4);
}

void TestMMFVideoDcode::stepRounding_data()
{
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("frameStep");
    QTest::newRow("2.5 rounds up") << 2.5 << 3;
    QTest::newRow("2.4 rounds down") << 2.4 << 2;
    QTest::newRow("1") << 1.0 << 1;
    QTest::newRow("0.4 is at least 1") << 0.4 << 1;
    QTest::newRow("0 is at least 1") << 0.0 << 1;
}

void TestMMFVideoDcode::stepRounding()
{
    QFETCH(double, step);
    QFETCH(int, frameStep);
    // Without recognition (another engine type) the sampled frames still report progress: the
    // frames 0, 40, ... 960 ms are counted, every frameStep-th of them sampled.
    MMFVideoDcode decoder(runParams(m_longVideo, QRect(0, 0, 320, 240), step, kWindowsOcr, 0, 1000));
    QVERIFY(decoder.checkVideo());
    QCOMPARE(decoder.frameStep(), frameStep);

    setPoolSize(1);
    const RunRecord run = runToEnd(decoder);
    QCOMPARE(run.events.last(), QString("completed"));
    QVERIFY(run.samples.isEmpty());
    QCOMPARE(run.progress.size(), (25 + frameStep - 1) / frameStep);
    for (int i = 0; i < run.progress.size(); ++i)
        QCOMPARE(run.progress.at(i), float(i * frameStep * 40) / 1000.0f);
}

void TestMMFVideoDcode::samplesEveryNthFrameOfTheRange_data()
{
    QTest::addColumn<int>("engineType");
    QTest::addColumn<qint64>("outTime");
    // Step 4 from 10000 to 20000 ms at 25 frames a second: frames 10000, 10040, ... are counted
    // from 0 and every 4th is sampled. Without recognition (another engine type) the whole range
    // is cheap; with it, the first half second shows that exactly the sampled frames are
    // recognised, each giving a sample even without text.
    QTest::newRow("sampling, 10000 to 20000") << kWindowsOcr << qint64(20000);
    QTest::newRow("recognition, 10000 to 10500") << kPaddleOcr << qint64(10500);
}

void TestMMFVideoDcode::samplesEveryNthFrameOfTheRange()
{
    QFETCH(int, engineType);
    QFETCH(qint64, outTime);
    MMFVideoDcode decoder(runParams(m_longVideo, QRect(0, 0, 320, 240), 4.0, engineType, 10000, outTime));
    QVERIFY(decoder.checkVideo());
    const RunRecord run = runToEnd(decoder);

    QList<qint64> expected;
    for (qint64 t = 10000; t < outTime; t += 160)
        expected.append(t);
    const float range = float(outTime - 10000);
    QCOMPARE(run.progress.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(run.progress.at(i), float(expected.at(i) - 10000) / range);
    if (outTime == 20000) {
        QVERIFY(qFuzzyCompare(run.progress.at(1), 0.016f));
        QVERIFY(qFuzzyCompare(run.progress.last(), 0.992f));  // none at the end of the run
    }

    if (engineType == kPaddleOcr) {
        QList<qint64> times;
        for (const My_sub &s : run.samples) {
            times.append(s.time);
            QCOMPARE(s.flag, qint16(1));
            QVERIFY(s.texts.isEmpty());
            QVERIFY(s.boxes.isEmpty());
        }
        std::sort(times.begin(), times.end());  // samples come in the order their recognitions end
        QCOMPARE(times, expected);
    } else {
        QVERIFY(run.samples.isEmpty());
    }
    QVERIFY(run.cancelPositions.isEmpty());
    QCOMPARE(run.events.count("completed"), 1);
    QCOMPARE(run.events.last(), QString("completed"));
}

void TestMMFVideoDcode::outAtOrBeforeIn_data()
{
    QTest::addColumn<qint64>("inTime");
    QTest::addColumn<qint64>("outTime");
    QTest::newRow("out = in") << qint64(2000) << qint64(2000);
    QTest::newRow("out before in") << qint64(2000) << qint64(1000);
    QTest::newRow("both 0") << qint64(0) << qint64(0);
}

void TestMMFVideoDcode::outAtOrBeforeIn()
{
    QFETCH(qint64, inTime);
    QFETCH(qint64, outTime);
    setPoolSize(1);
    MMFVideoDcode decoder(runParams(m_longVideo, QRect(0, 0, 320, 240), 1.0, kPaddleOcr, inTime, outTime));
    QVERIFY(decoder.checkVideo());
    const RunRecord run = runToEnd(decoder);
    QCOMPARE(run.events, QStringList{"completed"});
}

void TestMMFVideoDcode::stopMidRun()
{
    setPoolSize(1);
    MMFVideoDcode decoder(runParams(m_longVideo, QRect(0, 0, 320, 240), 1.0, kPaddleOcr, 0, 20000));
    QVERIFY(decoder.checkVideo());
    const RunRecord run = runToEnd(decoder, 2);

    QCOMPARE(run.cancelPositions, QList<qlonglong>{0});
    QCOMPARE(run.events.count("completed"), 1);
    QCOMPARE(run.events.last(), QString("completed"));
    const int cancelAt = int(run.events.indexOf("cancel"));
    // Nothing is sampled after the stop, and every frame handed to the pool is still recognised
    // before the end.
    QVERIFY(!run.events.mid(cancelAt).contains("progress"));
    QVERIFY(run.progress.size() < 100);
    // Frames that still waited for an engine are dropped: at most every sampled frame has a sample.
    QVERIFY(run.samples.size() <= run.progress.size());
    qint64 lastHanded = qint64(run.progress.last() * 20000.0f + 0.5f);
    for (const My_sub &s : run.samples)
        QVERIFY(s.time <= lastHanded);
}

// A run stopped before its pool has loaded (a quick start and stop): it loads no engine, says
// it was cancelled and ends, holding nothing.
void TestMMFVideoDcode::stopBeforeTheEnginesLoad_data()
{
    QTest::addColumn<int>("poolSize");
    QTest::newRow("one engine") << 1;
    QTest::newRow("four engines") << 4;
}

void TestMMFVideoDcode::stopBeforeTheEnginesLoad()
{
    QFETCH(int, poolSize);
    setPoolSize(poolSize);
    MMFVideoDcode decoder(runParams(m_longVideo, QRect(0, 0, 320, 240), 1.0, kPaddleOcr, 0, 2000));
    QVERIFY(decoder.checkVideo());
    m_stop = true;
    const RunRecord run = runToEnd(decoder);
    QCOMPARE(run.events, (QStringList{"cancel", "completed"}));
    QCOMPARE(run.cancelPositions, QList<qlonglong>{0});
    QCOMPARE(decoder.engineLoads(), 0);

    // The same decoder's next run loads its whole pool again.
    m_stop = false;
    const RunRecord again = runToEnd(decoder);
    QCOMPARE(again.events.count("completed"), 1);
    QVERIFY2(!again.events.contains("failed"), qPrintable(again.failures.join(' ')));
    QCOMPARE(decoder.engineLoads(), poolSize);
}

// A stop drops the regions read ahead at once: only the frames the engine already had are
// recognised (the first, and the one handed over while the stop came), so that a task deleted
// after a stop does not wait for the rest.
void TestMMFVideoDcode::stopDropsTheFramesWaitingForAnEngine()
{
    setPoolSize(1);
    // The whole busy picture: each recognition takes far longer than decoding the next frames.
    StopWhileWaitingDecoder decoder(runParams(m_busyVideo, QRect(0, 0, 640, 360), 1.0, kPaddleOcr, 0, 20000), {true});
    QVERIFY(decoder.checkVideo());
    const RunRecord run = runToEnd(decoder);

    QCOMPARE(run.cancelPositions, QList<qlonglong>{0});
    QCOMPARE(run.events.count("completed"), 1);
    QVERIFY2(run.progress.size() > 2, qPrintable(QString::number(run.progress.size())));
    QCOMPARE(decoder.framesRecognised(), 2);
    QCOMPARE(run.samples.size(), 2);
    QVERIFY(!run.events.contains("engines left"));
}

void TestMMFVideoDcode::regionBoxesAreInFramePixels()
{
    // "Hello World" stands from 0.5 s to 2.5 s in the band starting at y 900.
    const TestSupport::FixtureVideo video = TestSupport::fixtureVideo("latin_1920x1080");
    const QRect region(0, 900, 1920, 180);
    MMFVideoDcode decoder(runParams(video.path, region, 4.0, kPaddleOcr, 1000, 1200));
    QVERIFY(decoder.checkVideo());
    const RunRecord run = runToEnd(decoder);

    QCOMPARE(run.samples.size(), 2);
    for (const My_sub &s : run.samples) {
        QCOMPARE(s.texts, QStringList{"Hello World"});
        QVERIFY(!s.boxes.isEmpty());
        for (const QRect &box : s.boxes) {
            QVERIFY2(box.top() >= 900 && box.bottom() < 1080, qPrintable(QStringLiteral("box at y %1").arg(box.y())));
            // Centred text, a tenth to a half of the width.
            QVERIFY(box.left() > 400 && box.right() < 1520);
        }
    }
}

void TestMMFVideoDcode::readsTheSameTextAtEveryWidth_data()
{
    QTest::addColumn<qint64>("time");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("one line") << qint64(3520) << QStringList{"The quick brown fox"};
    QTest::newRow("two lines") << qint64(6000) << QStringList{"Welcome to the show", "Second line here"};
    QTest::newRow("no text") << qint64(2720) << QStringList{};
}

void TestMMFVideoDcode::readsTheSameTextAtEveryWidth()
{
    QFETCH(qint64, time);
    QFETCH(QStringList, expected);
    // 854 is not a multiple of 4: its rows must be read with their real length, or the picture
    // shears and the text is lost.
    for (const QString &name : {QStringLiteral("latin_854x480"), QStringLiteral("latin_1280x720")}) {
        const TestSupport::FixtureVideo video = TestSupport::fixtureVideo(name);
        const QRect band(0, video.height * 2 / 3, video.width, video.height / 3);
        MMFVideoDcode decoder(runParams(video.path, band, 1.0, kPaddleOcr, time, time + 1));
        QVERIFY(decoder.checkVideo());
        const RunRecord run = runToEnd(decoder);
        QCOMPARE(run.samples.size(), 1);
        QCOMPARE(run.samples.first().time, time);
        QCOMPARE(run.samples.first().texts, expected);
        QCOMPARE(run.samples.first().boxes.size(), expected.size());
        for (const QRect &box : run.samples.first().boxes)
            QVERIFY(band.contains(box.center()));
    }
}

void TestMMFVideoDcode::enginesThatCannotRecogniseDoNotStallTheRun_data()
{
    QTest::addColumn<QString>("detectorModel");  // file copied as det.onnx; empty: none
    // No model at all: the engines do not load.
    QTest::newRow("not loaded") << QString();
    // The recogniser's model in the detector's place: refused when the engines load.
    QTest::newRow("wrong model in the detector's place") << QStringLiteral("rec.onnx");
}

void TestMMFVideoDcode::enginesThatCannotRecogniseDoNotStallTheRun()
{
    QFETCH(QString, detectorModel);
    const QString folder = m_dir.filePath("broken_" + QString::number(QTest::currentDataTag()[0]));
    QVERIFY(QDir().mkpath(folder));
    const QString models = QCoreApplication::applicationDirPath() + "/ppOCRModel/";
    if (!detectorModel.isEmpty()) {
        for (const char *file : {"rec.onnx", "cls.onnx", "keys.txt"})
            QVERIFY(QFile::copy(models + file, folder + "/" + file));
        QVERIFY(QFile::copy(models + detectorModel, folder + "/det.onnx"));
    }
    QSettings settings = Quorvin::openSettings();
    settings.setValue(PPOCRSetting_modelFolder_name, folder);
    settings.setValue(PPOCRSetting_PPselection_MaxThreadCount, 2);
    settings.sync();

    MMFVideoDcode decoder(runParams(m_longVideo, QRect(0, 0, 320, 240), 1.0, kPaddleOcr, 0, 400));
    QVERIFY(decoder.checkVideo());
    const RunRecord run = runToEnd(decoder);
    // No frame is reported as a frame without text.
    QVERIFY(run.samples.isEmpty());
    QCOMPARE(run.events.count("completed"), 1);
    QCOMPARE(run.events.last(), QString("completed"));
    QVERIFY(!run.events.contains("engines left"));
    // Either way the run failed, with a reason, rather than ending as a run without text.
    QCOMPARE(run.failures.size(), 1);
    QCOMPARE(run.events.at(run.events.size() - 2), QString("failed"));
    // Not one engine loaded: the run fails at once, without decoding a frame.
    QVERIFY2(run.failures.first().startsWith("No OCR engine could be loaded"), qPrintable(run.failures.first()));
    QVERIFY(run.progress.isEmpty());
    // The load's failure comes first, with the text an engine gives for the folder: the task
    // reports the model as not ready with it.
    QCOMPARE(run.events.mid(run.events.size() - 3), QStringList({"not loaded", "failed", "completed"}));
    PPOCR_onnx_strategy engine;
    QVERIFY(!engine.loadModel());
    QCOMPARE(run.notLoaded, QStringList{engine.status});
}

void TestMMFVideoDcode::damagedVideoFailsTheRun_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("cut short before the run") << "cut before";
    QTest::newRow("cut short during the run") << "cut during";
    QTest::newRow("overwritten during the run") << "overwritten during";
    QTest::newRow("whole file") << "none";
}

// A video cut short or overwritten while (or before) it is decoded ends its run as a failure,
// not as a run that found the subtitles of only a part of the range.
void TestMMFVideoDcode::damagedVideoFailsTheRun()
{
    QFETCH(QString, damage);
    setPoolSize(1);
    const QString copy = m_dir.filePath("damaged.mp4");
    QFile::remove(copy);
    QVERIFY(QFile::copy(m_busyVideo, copy));
    const qint64 size = QFileInfo(copy).size();
    if (damage == "cut before")
        QVERIFY(QFile::resize(copy, size * 4 / 10));

    // The damage during the run comes at the first progress report. With recognition, frames
    // are decoded while the engines load and their reports wait for the first engine: by then
    // the decoder may have read far ahead, so those rows decode without recognising.
    // One frame a second.
    MMFVideoDcode decoder(
        runParams(copy, QRect(0, 0, 640, 360), 25.0, damage == "cut before" ? kPaddleOcr : kWindowsOcr, 0, 30000));
    QVERIFY(decoder.checkVideo());
    bool damaged = false;
    connect(&decoder, &MMFVideoDcode::progress_updataSig, this, [&] {
        if (damaged || !damage.endsWith("during"))
            return;
        damaged = true;
        if (damage == "cut during") {
            QVERIFY(QFile::resize(copy, size / 10));
        } else {
            // Another, smaller video saved under the same name.
            QFile other(m_longVideo);
            QVERIFY(other.open(QIODevice::ReadOnly));
            const QByteArray bytes = other.readAll();
            QVERIFY(bytes.size() < size / 4);
            QFile file(copy);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(bytes), bytes.size());
        }
    });
    const RunRecord run = runToEnd(decoder);
    disconnect(&decoder, nullptr, this, nullptr);
    QCOMPARE(run.events.count("completed"), 1);
    QCOMPARE(run.events.last(), QString("completed"));
    if (damage == "none") {
        QVERIFY2(run.failures.isEmpty(), qPrintable(run.failures.join('\n')));
        QCOMPARE(run.progress.size(), 30);
        return;
    }
    QCOMPARE(run.failures.size(), 1);
    QVERIFY2(run.failures.first().contains(QStringLiteral("文件不完整")) || run.failures.first().startsWith(QStringLiteral("读取视频在")),
             qPrintable(run.failures.first()));
    QVERIFY(run.progress.size() < 25);
}

void TestMMFVideoDcode::regionOutsideThePicture_data()
{
    QTest::addColumn<QRect>("region");
    QTest::addColumn<QRect>("used");  // empty: the run fails
    QTest::newRow("empty region") << QRect() << QRect();
    QTest::newRow("below the picture") << QRect(0, 300, 320, 60) << QRect();
    QTest::newRow("negative size") << QRect(10, 10, -5, -5) << QRect();
    QTest::newRow("partly outside") << QRect(200, 200, 300, 100) << QRect(200, 200, 120, 40);
}

// Recognising the whole picture instead of an empty region would give lines the user never asked
// for: only the part of the region inside the picture is read, and there must be one.
void TestMMFVideoDcode::regionOutsideThePicture()
{
    QFETCH(QRect, region);
    QFETCH(QRect, used);
    setPoolSize(1);
    // A 320 x 240 video whose bottom right shows text.
    const QString path = m_dir.filePath("corner.mp4");
    if (!QFile::exists(path)) {
        QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "color=c=black:s=320x240:r=25:d=2", "-vf",
                           "drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf:text='ABC':fontsize=28:"
                           "fontcolor=white:x=240:y=200",
                           "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", path}));
    }
    MMFVideoDcode decoder(runParams(path, region, 1.0, kPaddleOcr, 0, 100));
    QVERIFY(decoder.checkVideo());
    const RunRecord run = runToEnd(decoder);
    QCOMPARE(run.events.count("completed"), 1);
    if (used.isEmpty()) {
        QCOMPARE(run.failures.size(), 1);
        QVERIFY2(run.failures.first().contains(QStringLiteral("超出了")), qPrintable(run.failures.first()));
        QVERIFY(run.samples.isEmpty());
        return;
    }
    QVERIFY2(run.failures.isEmpty(), qPrintable(run.failures.join('\n')));
    QCOMPARE(run.samples.size(), 3);
    for (const My_sub &s : run.samples) {
        QCOMPARE(s.texts, QStringList{"ABC"});
        for (const QRect &box : s.boxes)
            QVERIFY2(used.contains(box.center()), qPrintable(QStringLiteral("%1,%2").arg(box.x()).arg(box.y())));
    }
}

void TestMMFVideoDcode::exceptionOnTheDecoderThreadEndsTheRun()
{
    setPoolSize(1);
    // The plain video shows one unchanging picture: only with every frame recognised does the
    // run ask for an engine three times.
    ThrowingDecoder decoder(runParams(m_longVideo, QRect(0, 0, 320, 240), 1.0, kPaddleOcr, 0, 2000), {true});
    QVERIFY(decoder.checkVideo());
    const RunRecord run = runToEnd(decoder);
    QVERIFY(decoder.isFinished());
    QCOMPARE(run.events.count("completed"), 1);
    QCOMPARE(run.events.last(), QString("completed"));
    QCOMPARE(run.failures.size(), 1);
    QVERIFY2(run.failures.first().startsWith(QStringLiteral("视频识别失败")), qPrintable(run.failures.first()));
    // The two frames handed to the pool before were still recognised, and the engines are gone.
    QCOMPARE(run.samples.size(), 2);
    QVERIFY(!run.events.contains("engines left"));
}

QTEST_GUILESS_MAIN(TestMMFVideoDcode)
#include "tst_mmfvideodcode.moc"
