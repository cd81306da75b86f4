// The frame worker of the player-driven path over a real frame cache: frames of a fixture video
// recognised in order by either OCR engine, the end marker, the stop flag, a cache closed under a
// waiting worker, an unreadable frame file, and the PaddleOCR engine held by another user.
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <memory>

#include "constants/constants.h"
#include "core/decodedframesource.h"
#include "core/framecache.h"
#include "core/framedatarandthread.h"
#include "core/subtitlemerger.h"
#include "core/subtitlesegment.h"
#include "engines/ocrtestimages.h"
#include "engines/ppocr_onnx_strategy.h"
#include "engines/winocrengine.h"
#include "testsupport.h"

namespace {
// The subtitle band of the 854 x 480 fixture, below its logo.
const QRect kBand(0, 330, 854, 150);

// Collects the worker's signals on the test's thread, queued as the task receives them.
struct Collector : QObject
{
    QList<My_sub> samples;
    QList<float> progress;
    int completed = 0;
    QList<qlonglong> cancels;

    void watch(FrameDataRandThread *worker)
    {
        connect(worker, &FrameDataRandThread::addTextSig, this, [this](My_sub s) { samples << s; });
        connect(worker, &FrameDataRandThread::progress_updataSig, this, [this](float f) { progress << f; });
        connect(worker, &FrameDataRandThread::completedSig, this, [this] { ++completed; });
        connect(worker, &FrameDataRandThread::cancelSig, this, [this](qlonglong p) { cancels << p; });
    }
};

QStringList trimmed(QStringList lines)
{
    for (QString &line : lines)
        line = line.trimmed();
    return lines;
}

// A worker is never destroyed while its thread runs, also when a check failed half-way.
struct WorkerEnd
{
    FrameCache *cache = nullptr;  // the worker's
    void operator()(FrameDataRandThread *worker) const
    {
        worker->requestEnd();
        if (cache)
            cache->close();
        worker->wait();
        delete worker;
    }
};
using Worker = std::unique_ptr<FrameDataRandThread, WorkerEnd>;

// The second engine's recogniser is slow on a busy machine.
constexpr int kWorkerTimeoutMs = 240000;

// A whole second-engine run over `video`: its frames decoded in order, through the cache, read
// by the worker. The samples (sorted by time), and the frames read with the engine.
struct SecondEngineRun
{
    QList<My_sub> samples;
    int read = 0;
    bool completed = false;
};

QString describe(const QList<My_sub_ok> &lines)
{
    QStringList out;
    for (const My_sub_ok &l : lines)
        out.append(QStringLiteral("%1-%2 %3").arg(l.intime).arg(l.outtime).arg(l.text));
    return out.join(QStringLiteral(" | "));
}

QImage bandAt(qint64 ms)
{
    return OcrTestImages::fixtureFrame(QStringLiteral("latin_854x480"), ms).copy(kBand);
}
}  // namespace

class TestFrameDataRandThread : public QObject
{
    Q_OBJECT
    std::unique_ptr<PPOCR_onnx_strategy> m_ppocr;
    std::unique_ptr<WinOcrEngine> m_winOcr;
    QMutex m_ppocrMutex;
    QMap<qint64, QImage> m_frames;

    // A worker over `cache` for the range `in`..`out` ms.
    Worker makeWorker(FrameCache &cache, std::atomic_bool &stop, int engineType, qint64 in = 0, qint64 out = 10000)
    {
        RunParams params;
        params.cache = &cache;
        params.winOcr = m_winOcr.get();
        params.ppocr = m_ppocr.get();
        params.ppocrMutex = &m_ppocrMutex;
        params.engineType = engineType;
        params.in = in;
        params.from = in;
        params.out = out;
        params.stop = &stop;
        return Worker(new FrameDataRandThread(params), WorkerEnd{&cache});
    }

    static void finish(FrameDataRandThread &worker, FrameCache &cache)
    {
        worker.requestEnd();
        cache.close();
        QVERIFY(worker.wait(kWorkerTimeoutMs));
    }

private slots:
    void initTestCase()
    {
        QSettings settings = Quorvin::openSettings();
        settings.setValue(QLatin1String(PPOCRSetting_modelFolder_name), QLatin1String(kPPOCRSystemModel));
        settings.setValue(QLatin1String(PPOCRSetting_model_selection_IsRunGPU), false);
        m_ppocr = std::make_unique<PPOCR_onnx_strategy>();
        QVERIFY2(m_ppocr->loadModel(), qPrintable(m_ppocr->status));
        m_winOcr = std::make_unique<WinOcrEngine>();
        QCOMPARE(m_winOcr->setLanguage(QStringLiteral("en-US")), QStringLiteral("ok"));
        for (qint64 ms : {1000, 4000, 6500}) {
            m_frames[ms] = bandAt(ms);
            QVERIFY(!m_frames[ms].isNull());
        }
    }

    void recognisesFramesInOrderUpToTheMarker_data()
    {
        QTest::addColumn<int>("engineType");
        QTest::addColumn<QList<QStringList>>("texts");
        QTest::newRow("PaddleOCR") << 4
                                   << QList<QStringList>{{"Hello World"}, {"The quick brown fox"}, {"Welcome to the show", "Second line here"}};
        QTest::newRow("second OCR engine") << 2
                                           << QList<QStringList>{{"Hello World"}, {"The quick brown fox"}, {"Welcome to the show", "Second line here"}};
        QTest::newRow("unknown engine reads nothing") << 9 << QList<QStringList>{{}, {}, {}};
    }
    void recognisesFramesInOrderUpToTheMarker()
    {
        QFETCH(int, engineType);
        QFETCH(QList<QStringList>, texts);
        FrameCache cache;
        std::atomic_bool stop{false};
        auto worker = makeWorker(cache, stop, engineType);
        Collector got;
        got.watch(worker.get());
        connect(&cache, &FrameCache::runSignal, worker.get(), [&] { worker->start(); });

        for (auto it = m_frames.cbegin(); it != m_frames.cend(); ++it)
            cache.push(it.value(), it.key());
        cache.pushEnd(10050);

        QVERIFY(worker->wait(kWorkerTimeoutMs));
        QTRY_COMPARE(got.completed, 1);
        QVERIFY(got.cancels.isEmpty());
        QVERIFY(worker->isDone());

        const QList<qint64> times{1000, 4000, 6500};
        QCOMPARE(got.samples.size(), times.size());
        for (int i = 0; i < times.size(); ++i) {
            QCOMPARE(got.samples[i].time, times[i]);
            QCOMPARE(got.samples[i].flag, qint16(1));
            QVERIFY(got.samples[i].boxes.isEmpty());
            QCOMPARE(trimmed(got.samples[i].texts), texts[i]);
        }
        QCOMPARE(got.progress, (QList<float>{0.1f, 0.4f, 0.65f}));
        // Recognised frames are deleted; the marker has no file.
        QCOMPARE(QDir(cache.folderPath()).entryList(QDir::Files), QStringList{});
    }

    // The end marker ends the worker by itself, even at a time before the out point (a media
    // that ends before the task's out point).
    void markerBeforeTheOutPointEndsTheWorker()
    {
        FrameCache cache;
        std::atomic_bool stop{false};
        auto worker = makeWorker(cache, stop, 4);
        Collector got;
        got.watch(worker.get());
        connect(&cache, &FrameCache::runSignal, worker.get(), [&] { worker->start(); });
        QVERIFY(cache.push(m_frames[1000], 1000));
        QVERIFY(cache.pushEnd(5000));
        QVERIFY(worker->wait(kWorkerTimeoutMs));
        QTRY_COMPARE(got.completed, 1);
        QCOMPARE(got.samples.size(), 1);
    }

    // A frame showing the same subtitle as the one before it is not recognised again: its sample
    // carries that frame's lines, at its own time, and a changed frame is read afresh.
    void repeatedFramesTakeOverTheLastLines()
    {
        FrameCache cache;
        std::atomic_bool stop{false};
        auto worker = makeWorker(cache, stop, 4);
        Collector got;
        got.watch(worker.get());
        connect(&cache, &FrameCache::runSignal, worker.get(), [&] { worker->start(); });
        QVERIFY(cache.push(m_frames[1000], 1000));
        QVERIFY(cache.push(m_frames[1000], 1100));
        QVERIFY(cache.push(m_frames[1000], 1200));
        QVERIFY(cache.push(m_frames[4000], 4000));
        QVERIFY(cache.push(m_frames[4000], 4100));
        QVERIFY(cache.pushEnd(10050));
        QVERIFY(worker->wait(kWorkerTimeoutMs));
        QTRY_COMPARE(got.completed, 1);
        QCOMPARE(got.samples.size(), 5);
        const QList<qint64> times{1000, 1100, 1200, 4000, 4100};
        const QList<QStringList> texts{{"Hello World"}, {"Hello World"}, {"Hello World"}, {"The quick brown fox"},
                                       {"The quick brown fox"}};
        for (int i = 0; i < times.size(); ++i) {
            QCOMPARE(got.samples[i].time, times[i]);
            QCOMPARE(got.samples[i].texts, texts[i]);
        }
        QCOMPARE(QDir(cache.folderPath()).entryList(QDir::Files), QStringList{});
    }

    void stopFlagEndsTheRunAsCancelled()
    {
        FrameCache cache;
        std::atomic_bool stop{true};
        auto worker = makeWorker(cache, stop, 4);
        Collector got;
        got.watch(worker.get());
        cache.push(m_frames[1000], 1000);
        worker->start();
        QVERIFY(worker->wait(kWorkerTimeoutMs));
        QTRY_COMPARE(got.cancels, QList<qlonglong>{0});
        QCOMPARE(got.completed, 0);
        QVERIFY(got.samples.isEmpty());
        QVERIFY(worker->isDone());
        QVERIFY(QFile::exists(cache.pathFor(1000)));  // left for the cache's deletion
    }

    void closingTheCacheEndsAWaitingWorker()
    {
        FrameCache cache;
        std::atomic_bool stop{false};
        auto worker = makeWorker(cache, stop, 4);
        Collector got;
        got.watch(worker.get());
        worker->start();
        QTest::qWait(200);
        QVERIFY(worker->isRunning());  // waiting for a frame
        finish(*worker, cache);
        QCoreApplication::sendPostedEvents();  // every report of the finished worker is in
        QCOMPARE(got.completed, 0);
        QVERIFY(got.cancels.isEmpty());
        QVERIFY(got.samples.isEmpty());
    }

    void unreadableFrameGivesAnEmptySample()
    {
        FrameCache cache;
        std::atomic_bool stop{false};
        auto worker = makeWorker(cache, stop, 4);
        Collector got;
        got.watch(worker.get());
        cache.push(m_frames[4000], 4000);
        QVERIFY(QFile::remove(cache.pathFor(4000)));
        cache.pushEnd(10050);  // the frame's segment is complete
        worker->start();
        QTRY_COMPARE(got.samples.size(), 1);
        QCOMPARE(got.samples[0].time, 4000);
        QVERIFY(got.samples[0].texts.isEmpty());
        finish(*worker, cache);
        QVERIFY(m_ppocr->loaded);
    }

    // The preview and the subtitle-area analysis hold the same lock while they use the task's
    // PaddleOCR engine: the worker waits for them.
    void paddleEngineWaitsForItsOtherUser()
    {
        FrameCache cache;
        std::atomic_bool stop{false};
        auto worker = makeWorker(cache, stop, 4);
        Collector got;
        got.watch(worker.get());
        m_ppocrMutex.lock();
        cache.push(m_frames[1000], 1000);
        cache.pushEnd(10050);  // the frame's segment is complete
        worker->start();
        QTest::qWait(600);
        const bool recognisedWhileHeld = !got.samples.isEmpty();
        m_ppocrMutex.unlock();
        QVERIFY(!recognisedWhileHeld);
        QTRY_COMPARE_WITH_TIMEOUT(got.samples.size(), 1, 30000);
        QCOMPARE(trimmed(got.samples[0].texts), QStringList{"Hello World"});
        finish(*worker, cache);
    }

    // Over `inMs` to `outMs` of the video.
    SecondEngineRun runSecondEngine(const TestSupport::FixtureVideo &video, const QRect &region, qint64 inMs,
                                    qint64 outMs)
    {
        SecondEngineRun result;
        FrameCache cache;
        std::atomic_bool stop{false};
        auto worker = makeWorker(cache, stop, 2, inMs, outMs);
        Collector got;
        got.watch(worker.get());
        worker->start();  // waits for the first frame
        RunParams params;
        params.path = video.path;
        params.region = region;
        params.in = inMs;
        params.from = inMs;
        params.out = outMs;
        params.cache = &cache;
        params.stop = &stop;
        DecodedFrameSource source(params);
        source.start();
        if (!source.wait(kWorkerTimeoutMs) || !worker->wait(kWorkerTimeoutMs))
            return result;
        result.completed = QTest::qWaitFor([&] { return got.completed == 1; }, 10000);
        result.samples = got.samples;
        std::sort(result.samples.begin(), result.samples.end(),
                  [](const My_sub &a, const My_sub &b) { return a.time < b.time; });
        result.read = worker->framesRecognised();
        return result;
    }

    // Subtitles over a cellular pattern that scrolls under them (the first two of the clip, the
    // second till its last frames; the recogniser is slow over the bare texture),
    // read by the second engine: every frame of a subtitle gets one voted text, the merge makes
    // one line of each subtitle, a few frames of each subtitle and of each gap between are read,
    // and a second run gives the same lines and times.
    void secondEngineVotesOncePerSubtitleOverATexture()
    {
        const TestSupport::FixtureVideo video = TestSupport::fixtureVideo(QStringLiteral("scrolling_1280x720"));
        QVERIFY2(!video.path.isEmpty(), "fixture missing");
        constexpr qint64 kInMs = 400;
        constexpr qint64 kOutMs = 3200;
        QList<TestSupport::ExpectedSubtitle> subtitles;
        for (TestSupport::ExpectedSubtitle s : video.subtitles) {
            s.end = qMin(s.end, kOutMs);
            if (s.start < kOutMs)
                subtitles.append(s);
        }
        QCOMPARE(subtitles.size(), 2);
        const QRect region(0, video.height * 2 / 3, video.width, video.height / 3);
        const SecondEngineRun first = runSecondEngine(video, region, kInMs, kOutMs);
        QVERIFY(first.completed);
        // The first frame of every 100 ms: each one gives a sample.
        QCOMPARE(first.samples.size(), int((kOutMs - kInMs) / FrameCache::kRepeatSpacingMs));

        const QList<My_sub_ok> lines = SubtitleMerger::mergeSamples(first.samples);
        qInfo().noquote() << first.read << "of" << first.samples.size() << "frames read:" << describe(lines);
        QCOMPARE(lines.size(), subtitles.size());
        for (int i = 0; i < lines.size(); ++i) {
            const TestSupport::ExpectedSubtitle &s = subtitles.at(i);
            QStringList texts;
            for (const My_sub &sample : first.samples) {
                if (sample.time >= s.start + 100 && sample.time < s.end - 100)
                    texts.append(sample.texts.join(QLatin1Char('\n')));
            }
            texts.removeDuplicates();
            QVERIFY2(texts.size() == 1, qPrintable(s.text + QStringLiteral(": ") + texts.join(QLatin1Char('|'))));
            QCOMPARE(lines.at(i).text, texts.first());
            QVERIFY2(SubtitleMerger::similarity(texts.first(), s.text) >= SubtitleMerger::kGroupThreshold,
                     qPrintable(texts.first() + QStringLiteral(" / ") + s.text));
            QVERIFY2(lines.at(i).intime < s.end && lines.at(i).outtime > s.start, qPrintable(describe(lines)));
        }
        // Three readings at most for each subtitle and each stretch without one (of at most a
        // segment's frames), where reading every frame would be 28.
        QVERIFY2(first.read <= 2 * int(subtitles.size() + 1) * SubtitleSegment::kMaxReadings,
                 qPrintable(QString::number(first.read)));

        const SecondEngineRun second = runSecondEngine(video, region, kInMs, kOutMs);
        QVERIFY(second.completed);
        QCOMPARE(describe(SubtitleMerger::mergeSamples(second.samples)), describe(lines));
        QCOMPARE(second.read, first.read);
    }

    // Four seconds of a cellular texture scrolling under no subtitle: the recogniser makes
    // something else of the bare picture in every frame. Once two readings of a segment of the
    // bare picture differ, no more of its frames are read (those read keep their own reading,
    // the others read nothing); reading on would read nearly all 40. (A few single frames that
    // the change test takes for strokes are each read.)
    void bareTextureIsReadAFewFramesASegment()
    {
        QTemporaryDir dir;
        TestSupport::FixtureVideo video;
        video.path = dir.filePath(QStringLiteral("bare_texture.mp4"));
        video.width = 1280;
        video.height = 720;
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                      "cellauto=s=320x180:rule=110:r=25:scroll=1:random_fill_ratio=0.5:seed=3,scale=1280x720:"
                      "flags=neighbor,format=yuv420p,eq=contrast=0.4:brightness=0.02,trim=duration=4",
                      "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", video.path});
        QVERIFY(ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0);
        const SecondEngineRun run = runSecondEngine(video, QRect(0, 600, 1280, 120), 0, 4000);
        QVERIFY(run.completed);
        QCOMPARE(run.samples.size(), 40);
        int withText = 0;
        for (const My_sub &sample : run.samples)
            withText += !sample.texts.isEmpty();
        // The texture is read as text: this is what the test is about.
        QVERIFY2(withText > 0, "the recogniser read nothing into the texture");
        QVERIFY2(run.read * 2 <= run.samples.size(), qPrintable(QString::number(run.read)));
        qInfo().noquote() << run.read << "of" << run.samples.size() << "frames read," << withText << "with text";
    }
};

QTEST_GUILESS_MAIN(TestFrameDataRandThread)
#include "tst_framedatarandthread.moc"
