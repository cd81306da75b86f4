// The player-driven frame path end to end: short subtitles (0.5 to 1 s) over a moving
// background, neighbours differing in one character. With PaddleOCR (the file taken away after
// opening, so that the decoder refuses it) and with the second OCR engine each one is read with
// its text in several frames and the runs give the same subtitles, on an idle machine and with
// every core kept busy. Also reports how many frames reach the recogniser at playback rates 1 to
// 4, idle and loaded.
#include <QDir>
#include <QFile>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "core/subtitlemerger.h"
#include "runtestsupport.h"

using namespace RunTest;

namespace {
// Busy threads on every core (`perCore` on each) while it lives: the load under which the
// platform's player skips positions.
class CpuLoad
{
public:
    explicit CpuLoad(unsigned perCore = 1)
    {
        const unsigned n = std::max(1u, std::thread::hardware_concurrency()) * perCore;
        for (unsigned i = 0; i < n; ++i)
            m_threads.emplace_back([this] {
                volatile unsigned long x = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    x = x * 1664525ul + 1013904223ul;
            });
    }
    ~CpuLoad()
    {
        m_stop = true;
        for (std::thread &t : m_threads)
            t.join();
    }

private:
    std::atomic_bool m_stop{false};
    std::vector<std::thread> m_threads;
};

QStringList texts(const QList<My_sub_ok> &lines)
{
    QStringList out;
    for (const My_sub_ok &l : lines)
        out << l.text;
    return out;
}
}  // namespace

class TestPlayerPathAccuracy : public QObject
{
    Q_OBJECT
    TestSupport::FixtureVideo m_video;

    std::unique_ptr<My_video_subORC> openTask(const QString &path, int engineType, int rate)
    {
        auto task = std::make_unique<My_video_subORC>(QUrl::fromLocalFile(path));
        if (!TaskTest::waitOpened(*task) || task->state != My_video_subORC::Ready)
            return nullptr;
        if (engineType == 2) {
            task->setEngineType(2);
            task->setLanguage(QStringLiteral("en-US"));
        }
        task->setCropRect(kBand854);
        task->setFrameNumber_orc(rate);
        return task;
    }

    // Whether runs with every core kept busy are compared here: not in a sanitized build, where
    // the program itself already runs several times slower than the player plays.
    static constexpr bool kLoadedRuns = !TestSupport::kSanitizedBuild;

    // One whole run of the second engine; its lines and its samples.
    bool runSecondEngine(int rate, QList<My_sub_ok> *lines, QList<My_sub> *samples)
    {
        auto task = openTask(m_video.path, 2, rate);
        if (!task) {
            std::fprintf(stderr, "the task did not open\n");
            return false;
        }
        if (!runToEnd(*task) || task->state != My_video_subORC::Finished) {
            std::fprintf(stderr, "the run ended in state %d: %s\n", int(task->state), qPrintable(task->info));
            return false;
        }
        *lines = task->results;
        *samples = task->samples;
        return true;
    }

    // One whole PaddleOCR run through the player: the file is taken away once the task has
    // opened it, so that the decoder refuses it.
    bool runPaddleThroughPlayer(QList<My_sub_ok> *lines, QList<My_sub> *samples)
    {
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("video.mp4"));
        if (!QFile::copy(m_video.path, copy))
            return false;
        auto task = openTask(copy, 4, 1);
        if (!task)
            return false;
        // A seek gives the task a player with the file loaded; once the file is gone the decoder
        // refuses it and the run goes through that player.
        task->setVideoPosition(0);
        if (!QTest::qWaitFor([&] { return task->player && (task->player->mediaStatus() == QMediaPlayer::LoadedMedia || task->player->mediaStatus() == QMediaPlayer::BufferedMedia); }, 30000))
            return false;
        if (!QFile::remove(copy))
            return false;
        if (!runToEnd(*task) || task->state != My_video_subORC::Finished) {
            std::fprintf(stderr, "the run ended in state %d: %s\n", int(task->state), qPrintable(task->info));
            return false;
        }
        *lines = task->results;
        *samples = task->samples;
        return true;
    }

private slots:
    void initTestCase()
    {
        useBuiltInOcrModels();
        m_video = TestSupport::fixtureVideo(QStringLiteral("short_moving_854x480"));
        QVERIFY(QFile::exists(m_video.path));
        QCOMPARE(m_video.subtitles.size(), 8);
    }

    // At the task's normal playback rate every subtitle reaches the recogniser and is read
    // exactly, blanks included, in at least three frames inside its time (what the merge needs to
    // keep a subtitle), idle and under load; the runs give the same subtitles. (The merge joins
    // neighbours that differ in one character into one line: it groups texts by similarity.)
    void everySubtitleIdleAndLoaded()
    {
        QList<My_sub_ok> idle, idleAgain, loaded;
        QList<My_sub> idleSamples, againSamples, loadedSamples;
        QVERIFY(runPaddleThroughPlayer(&idle, &idleSamples));
        QVERIFY(runPaddleThroughPlayer(&idleAgain, &againSamples));
        QList<const QList<My_sub> *> sampleSets{&idleSamples, &againSamples};
        if (kLoadedRuns) {
            CpuLoad load;
            QVERIFY(runPaddleThroughPlayer(&loaded, &loadedSamples));
            sampleSets << &loadedSamples;
        } else {
            std::printf("sanitized build: the run under extra load is left out\n");
        }
        std::printf("PaddleOCR, rate 1: %lld, %lld and loaded %lld samples; lines [%s], loaded [%s]\n",
                    qlonglong(idleSamples.size()), qlonglong(againSamples.size()), qlonglong(loadedSamples.size()),
                    qPrintable(texts(idle).join(QLatin1String(" | "))), qPrintable(texts(loaded).join(QLatin1String(" | "))));
        for (const QList<My_sub> *samples : std::as_const(sampleSets)) {
            for (const TestSupport::ExpectedSubtitle &s : m_video.subtitles) {
                int read = 0;
                for (const My_sub &sample : *samples)
                    read += sample.time >= s.start && sample.time < s.end && sample.texts.join(QLatin1Char('\n')) == s.text;
                QVERIFY2(read >= 3, qPrintable(QStringLiteral("%1: read in %2 frames").arg(s.text).arg(read)));
            }
        }
        QVERIFY(!idle.isEmpty());
        QCOMPARE(texts(idleAgain), texts(idle));
        if (kLoadedRuns)
            QCOMPARE(texts(loaded), texts(idle));
        for (const My_sub_ok &l : std::as_const(idle))
            std::printf("  %lld to %lld ms: %s\n", l.intime, l.outtime, qPrintable(l.text));
    }

    // With the second engine at the task's normal playback rate, idle, idle again and under load:
    // every subtitle is read exactly, blanks included, in at least three frames inside its time
    // (what the merge needs to keep it), and the runs give the same subtitles. Each subtitle is a
    // line of the result, except that the merge groups texts by similarity and so makes one line
    // of back-to-back neighbours that differ in one character ("Look out" and "Look out!").
    void secondEngineReadsEverySubtitle()
    {
        QList<My_sub_ok> idle, idleAgain, loaded;
        QList<My_sub> idleSamples, againSamples, loadedSamples;
        QVERIFY(runSecondEngine(1, &idle, &idleSamples));
        QVERIFY(runSecondEngine(1, &idleAgain, &againSamples));
        QList<const QList<My_sub> *> sampleSets{&idleSamples, &againSamples};
        if (kLoadedRuns) {
            CpuLoad load;
            QVERIFY(runSecondEngine(1, &loaded, &loadedSamples));
            sampleSets << &loadedSamples;
        } else {
            std::printf("sanitized build: the run under extra load is left out\n");
        }
        std::printf("second engine, rate 1: idle %lld and %lld samples [%s], loaded %lld samples [%s]\n",
                    qlonglong(idleSamples.size()), qlonglong(againSamples.size()),
                    qPrintable(texts(idle).join(QLatin1String(" | "))), qlonglong(loadedSamples.size()),
                    qPrintable(texts(loaded).join(QLatin1String(" | "))));
        for (const QList<My_sub> *samples : std::as_const(sampleSets)) {
            for (const TestSupport::ExpectedSubtitle &s : m_video.subtitles) {
                int read = 0;
                for (const My_sub &sample : *samples)
                    read += sample.time >= s.start && sample.time < s.end && sample.texts.join(QLatin1Char('\n')) == s.text;
                QVERIFY2(read >= 3, qPrintable(QStringLiteral("%1: read in %2 frames").arg(s.text).arg(read)));
            }
        }
        QCOMPARE(texts(idleAgain), texts(idle));
        if (kLoadedRuns)
            QCOMPARE(texts(loaded), texts(idle));
        for (const My_sub_ok &l : std::as_const(idle))
            std::printf("  %lld to %lld ms: %s\n", l.intime, l.outtime, qPrintable(l.text));

        const QList<TestSupport::ExpectedSubtitle> &subs = m_video.subtitles;
        for (int i = 0; i < subs.size(); ++i) {
            // A neighbour that starts where this one ends (or ends where it starts) and reads alike.
            const auto joinsWith = [&](int j) {
                return j >= 0 && j < subs.size() && (subs[j].start == subs[i].end || subs[j].end == subs[i].start)
                       && SubtitleMerger::similarity(subs[i].text, subs[j].text) >= SubtitleMerger::kGroupThreshold;
            };
            const bool joined = joinsWith(i - 1) || joinsWith(i + 1);
            const auto covering = std::find_if(idle.cbegin(), idle.cend(), [&](const My_sub_ok &l) {
                return (joined || l.text == subs[i].text) && l.intime < subs[i].end && l.outtime > subs[i].start;
            });
            QVERIFY2(covering != idle.cend(), qPrintable(subs[i].text));
            if (!joined) {
                QVERIFY2(std::abs(covering->intime - subs[i].start) <= kToleranceMs
                             && std::abs(covering->outtime - subs[i].end) <= kToleranceMs,
                         qPrintable(QStringLiteral("%1: %2 to %3").arg(subs[i].text).arg(covering->intime).arg(covering->outtime)));
            }
        }
        for (const My_sub_ok &l : std::as_const(idle)) {
            QVERIFY2(std::any_of(subs.cbegin(), subs.cend(), [&](const TestSupport::ExpectedSubtitle &s) { return s.text == l.text; }),
                     qPrintable(l.text));
        }
    }

    // At playback rates 3 and 4 the player shows a frame every 300 to 400 ms: a subtitle of a
    // second is seen in two or three of them. The times between two frames that show the same
    // subtitle get its reading too, so that the merge, which needs three, keeps it. ("Go home"
    // and "Stop it" last a second each and have no look-alike neighbour.)
    void fastRatesKeepSubtitlesOfASecond_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("readings");  // what the merge needs to keep a subtitle
        QTest::newRow("rate 3") << 3 << 3;
        QTest::newRow("rate 4") << 4 << 3;
    }
    void fastRatesKeepSubtitlesOfASecond()
    {
        QFETCH(int, rate);
        QFETCH(int, readings);
        QList<My_sub_ok> lines;
        QList<My_sub> samples;
        QVERIFY(runSecondEngine(rate, &lines, &samples));
        std::printf("rate %d: %lld samples, subtitles %s\n", rate, qlonglong(samples.size()),
                    qPrintable(texts(lines).join(QLatin1String(" | "))));
        for (const TestSupport::ExpectedSubtitle &s : m_video.subtitles) {
            if (s.text != QLatin1String("Go home") && s.text != QLatin1String("Stop it"))
                continue;
            int read = 0;
            for (const My_sub &sample : std::as_const(samples))
                read += sample.time >= s.start && sample.time < s.end && sample.texts.join(QLatin1Char('\n')) == s.text;
            QVERIFY2(read >= readings, qPrintable(QStringLiteral("%1: read in %2 samples").arg(s.text).arg(read)));
            QVERIFY2(texts(lines).contains(s.text), qPrintable(s.text));
        }
    }

    // The same clip run again gives the same lines, at every playback rate, and every short
    // subtitle (0.5 to 1 s) is kept. (With every core kept busy as well, the player itself stalls
    // now and then, jumping a second or two ahead or ending early, and what it skipped is lost;
    // framesReachingTheSinkByRate measures that.) The player's position reports
    // come every 100 ms or so of the clock, every 300 to 400 ms of the video at rates 3 and 4:
    // the frames they met changed from run to run, a subtitle of half a second was seen in one
    // frame or none and dropped by the merge, and the vote between "Which boat" and "Which coat"
    // (one line to the merge, which groups look-alike neighbours) went by how many frames of each
    // the player happened to show.
    void runsOfOneClipGiveTheSameLines_data()
    {
        QTest::addColumn<int>("rate");
        for (int rate : {1, 2, 3, 4})
            QTest::addRow("rate %d", rate) << rate;
    }
    void runsOfOneClipGiveTheSameLines()
    {
        QFETCH(int, rate);
        if (TestSupport::kSanitizedBuild && rate > 2)
            QSKIP("a sanitized build does not keep up with playback at this rate, so which frames it takes varies");
        constexpr int kRuns = 3;
        const QList<TestSupport::ExpectedSubtitle> &subs = m_video.subtitles;
        QStringList first;
        for (int run = 0; run < kRuns; ++run) {
            QList<My_sub_ok> lines;
            QList<My_sub> samples;
            QVERIFY(runSecondEngine(rate, &lines, &samples));
            std::printf("rate %d, run %d: %lld samples, %s\n", rate, run + 1, qlonglong(samples.size()),
                        qPrintable(texts(lines).join(QLatin1String(" | "))));
            // Every subtitle lies under a line of its own text or, where the merge groups it with a
            // look-alike neighbour right before or after it, of that neighbour's.
            for (int i = 0; i < subs.size(); ++i) {
                const auto alike = [&](const QString &text) {
                    for (int j = qMax(0, i - 1); j <= qMin(int(subs.size()) - 1, i + 1); ++j) {
                        const bool touching = j == i || subs[j].start == subs[i].end || subs[j].end == subs[i].start;
                        if (touching && subs[j].text == text
                            && (j == i || SubtitleMerger::similarity(subs[i].text, subs[j].text) >= SubtitleMerger::kGroupThreshold))
                            return true;
                    }
                    return false;
                };
                const bool covered = std::any_of(lines.cbegin(), lines.cend(), [&](const My_sub_ok &l) {
                    return alike(l.text) && l.intime < subs[i].end && l.outtime > subs[i].start;
                });
                QVERIFY2(covered, qPrintable(QStringLiteral("run %1: %2 is lost").arg(run + 1).arg(subs[i].text)));
            }
            if (run == 0)
                first = texts(lines);
            else
                QCOMPARE(texts(lines), first);
        }
    }

    // Measurement, not a target: the samples that reach the recogniser at rates 1 to 4, idle and
    // loaded, and which subtitles survive the merge.
    void framesReachingTheSinkByRate_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("threadsPerCore");
        for (int rate = 1; rate <= 4; ++rate) {
            QTest::addRow("rate %d idle", rate) << rate << 0;
            QTest::addRow("rate %d loaded", rate) << rate << 1;
            QTest::addRow("rate %d loaded twice", rate) << rate << 2;
        }
    }
    void framesReachingTheSinkByRate()
    {
        QFETCH(int, rate);
        QFETCH(int, threadsPerCore);
        if (threadsPerCore > 0 && !kLoadedRuns)
            QSKIP("runs under extra load are left out in a sanitized build");
        QList<My_sub_ok> lines;
        QList<My_sub> samples;
        {
            std::unique_ptr<CpuLoad> load(threadsPerCore > 0 ? new CpuLoad(unsigned(threadsPerCore)) : nullptr);
            QVERIFY(runSecondEngine(rate, &lines, &samples));
        }
        std::printf("rate %d, %d busy threads per core: %lld samples, %lld subtitles: %s\n", rate, threadsPerCore,
                    qlonglong(samples.size()), qlonglong(lines.size()), qPrintable(texts(lines).join(QLatin1String(" | "))));
        QVERIFY(!samples.isEmpty());
    }
};

QTEST_MAIN(TestPlayerPathAccuracy)
#include "tst_playerpathaccuracy.moc"
