// Short subtitles (0.5 to 1 s) over a moving background, neighbours differing in one character,
// read end to end. The second OCR engine reads frames decoded from the file: every subtitle is
// read with its text in several frames, and its runs give the same samples and the same
// subtitles, times included, whatever the task's playback rate and however busy the machine is
// (the test loads every core itself). PaddleOCR on a file the decoder cannot open (taken away
// after the task's player loaded it) goes through the player, which plays in real time: there
// only what holds at any load is checked.
#include <QDir>
#include <QFile>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include <algorithm>
#include <memory>

#include "core/subtitlemerger.h"
#include "cpuload.h"
#include "runtestsupport.h"

using namespace RunTest;

namespace {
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
        if (!TaskTest::waitOpened(*task) || task->state() != My_video_subORC::Ready)
            return nullptr;
        if (engineType == WinOCR_engine) {
            task->setEngineType(2);
            task->setLanguage(QStringLiteral("en-US"));
        }
        task->setCropRect(kBand854);
        task->setFrameNumber_orc(rate);
        return task;
    }

    // One whole run of the second engine; its lines and its samples.
    bool runSecondEngine(int rate, QList<My_sub_ok> *lines, QList<My_sub> *samples)
    {
        auto task = openTask(m_video.path, 2, rate);
        if (!task) {
            std::fprintf(stderr, "the task did not open\n");
            return false;
        }
        if (!runToEnd(*task) || task->state() != My_video_subORC::Finished) {
            std::fprintf(stderr, "the run ended in state %d: %s\n", int(task->state()), qPrintable(task->record().info));
            return false;
        }
        *lines = task->results();
        *samples = task->record().samples;
        return true;
    }

    // One whole PaddleOCR run through the player: the file is taken away once the task has
    // opened it, so that the decoder refuses it. The run may end interrupted.
    bool runPaddleThroughPlayer(QList<My_sub_ok> *lines, QList<My_sub> *samples, int *state, QString *info)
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
        if (!QTest::qWaitFor([&] { return task->player() && (task->player()->mediaStatus() == QMediaPlayer::LoadedMedia || task->player()->mediaStatus() == QMediaPlayer::BufferedMedia); }, 30000))
            return false;
        if (!QFile::remove(copy))
            return false;
        if (!runToEnd(*task))
            return false;
        *state = task->state();
        *info = task->record().info;
        *lines = task->results();
        *samples = task->record().samples;
        return true;
    }

    // The second engine's first whole run, idle: what every other run must give.
    bool m_haveReference = false;
    QList<My_sub_ok> m_referenceLines;
    QList<My_sub> m_referenceSamples;

    static QString sampleText(const QList<My_sub> &samples)
    {
        QStringList out;
        for (const My_sub &s : samples)
            out << QStringLiteral("%1:%2").arg(s.time).arg(s.texts.join(QLatin1Char('/')));
        return out.join(QLatin1Char(' '));
    }
    static QString lineText(const QList<My_sub_ok> &lines)
    {
        QStringList out;
        for (const My_sub_ok &l : lines)
            out << QStringLiteral("%1-%2 %3").arg(l.intime).arg(l.outtime).arg(l.text);
        return out.join(QLatin1String(" | "));
    }

    // Every subtitle of the clip read exactly, blanks included, in at least three samples inside
    // its time (what the merge needs to keep it).
    bool everySubtitleRead(const QList<My_sub> &samples)
    {
        for (const TestSupport::ExpectedSubtitle &s : m_video.subtitles) {
            int read = 0;
            for (const My_sub &sample : samples)
                read += sample.time >= s.start && sample.time < s.end && sample.texts.join(QLatin1Char('\n')) == s.text;
            if (read < 3) {
                std::fprintf(stderr, "%s: read in %d samples\n", qPrintable(s.text), read);
                return false;
            }
        }
        return true;
    }

    // Whether `text` is the text of subtitle i or, where the merge groups it with a look-alike
    // neighbour right before or after it, of that neighbour.
    bool alike(int i, const QString &text) const
    {
        const QList<TestSupport::ExpectedSubtitle> &subs = m_video.subtitles;
        for (int j = qMax(0, i - 1); j <= qMin(int(subs.size()) - 1, i + 1); ++j) {
            const bool touching = j == i || subs[j].start == subs[i].end || subs[j].end == subs[i].start;
            if (touching && subs[j].text == text
                && (j == i || SubtitleMerger::similarity(subs[i].text, subs[j].text) >= SubtitleMerger::kGroupThreshold))
                return true;
        }
        return false;
    }

    // Where the lines of a whole run differ from the fixture's own list of its subtitles (empty
    // when they agree): every subtitle is a line with its times, except that the merge groups
    // texts by similarity and so makes one line of back-to-back neighbours that differ in one
    // character ("Look out" and "Look out!"); one line per such group, and no line made up.
    QString differenceFromTheFixture(const QList<My_sub_ok> &lines) const
    {
        const QList<TestSupport::ExpectedSubtitle> &subs = m_video.subtitles;
        // A neighbour that starts where subtitle i ends (or ends where it starts) and reads alike.
        const auto joins = [&](int i, int j) {
            return j >= 0 && j < subs.size() && (subs[j].start == subs[i].end || subs[j].end == subs[i].start)
                   && SubtitleMerger::similarity(subs[i].text, subs[j].text) >= SubtitleMerger::kGroupThreshold;
        };
        int groups = 0;
        for (int i = 0; i < subs.size(); ++i) {
            groups += !joins(i, i - 1);
            const bool joined = joins(i, i - 1) || joins(i, i + 1);
            const auto covering = std::find_if(lines.cbegin(), lines.cend(), [&](const My_sub_ok &l) {
                return (joined ? alike(i, l.text) : l.text == subs[i].text) && l.intime < subs[i].end && l.outtime > subs[i].start;
            });
            if (covering == lines.cend())
                return QStringLiteral("no line for %1").arg(subs[i].text);
            if (!joined
                && (std::abs(covering->intime - subs[i].start) > kToleranceMs || std::abs(covering->outtime - subs[i].end) > kToleranceMs))
                return QStringLiteral("%1: %2 to %3").arg(subs[i].text).arg(covering->intime).arg(covering->outtime);
        }
        for (const My_sub_ok &l : lines) {
            if (std::none_of(subs.cbegin(), subs.cend(), [&](const TestSupport::ExpectedSubtitle &s) { return s.text == l.text; }))
                return QStringLiteral("made-up line %1").arg(l.text);
        }
        if (lines.size() != groups)
            return QStringLiteral("%1 lines for %2 subtitles in %3 groups").arg(lines.size()).arg(subs.size()).arg(groups);
        return {};
    }

private slots:
    void init() { RunTest::failOnIllegalPhaseStep(); }

    void initTestCase()
    {
        useBuiltInOcrModels();
        m_video = TestSupport::fixtureVideo(QStringLiteral("short_moving_854x480"));
        QVERIFY(QFile::exists(m_video.path));
        QCOMPARE(m_video.subtitles.size(), 8);
    }

    // The second engine idle: every subtitle is read in several frames, and the lines are the
    // fixture's subtitles (differenceFromTheFixture).
    void secondEngineReadsEverySubtitle()
    {
        QList<My_sub_ok> idle;
        QList<My_sub> idleSamples;
        QVERIFY(runSecondEngine(1, &idle, &idleSamples));
        m_referenceLines = idle;
        m_referenceSamples = idleSamples;
        m_haveReference = true;
        std::printf("second engine, idle: %lld samples: %s\n", qlonglong(idleSamples.size()), qPrintable(lineText(idle)));
        QVERIFY(everySubtitleRead(idleSamples));
        const QString difference = differenceFromTheFixture(idle);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // The same clip at the task's playback rates 1 and 4 (which pace only the player), idle and
    // with one or two busy threads per core: the fixture's subtitles, and the same samples as the
    // idle run, so the same subtitles with the same times.
    void sameSubtitlesAtAnyRateAndLoad_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("threadsPerCore");
        for (int rate : {1, 4}) {
            QTest::addRow("rate %d, idle", rate) << rate << 0;
            QTest::addRow("rate %d, one busy thread per core", rate) << rate << 1;
            QTest::addRow("rate %d, two busy threads per core", rate) << rate << 2;
        }
    }
    void sameSubtitlesAtAnyRateAndLoad()
    {
        QFETCH(int, rate);
        QFETCH(int, threadsPerCore);
        if (!m_haveReference) {
            QVERIFY(runSecondEngine(1, &m_referenceLines, &m_referenceSamples));
            m_haveReference = true;
        }
        QList<My_sub_ok> lines;
        QList<My_sub> samples;
        {
            std::unique_ptr<CpuLoad> load(threadsPerCore > 0 ? new CpuLoad(unsigned(threadsPerCore)) : nullptr);
            QVERIFY(runSecondEngine(rate, &lines, &samples));
        }
        std::printf("rate %d, %d busy threads per core: %lld samples, %lld subtitles: %s\n", rate, threadsPerCore,
                    qlonglong(samples.size()), qlonglong(lines.size()), qPrintable(texts(lines).join(QLatin1String(" | "))));
        QVERIFY(everySubtitleRead(samples));
        // Against the fixture's own list, not only against another run of the same code.
        const QString difference = differenceFromTheFixture(lines);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QCOMPARE(sampleText(samples), sampleText(m_referenceSamples));
        QCOMPARE(lineText(lines), lineText(m_referenceLines));
    }

    // PaddleOCR through the player, which plays the range in real time, idle and with every core
    // kept busy: a busy machine makes the player skip or stall, so only what holds at any load is
    // checked. The run ends once, finished or interrupted (saying so, not that the file is
    // damaged); what it read are subtitles of the clip at their times, never made-up text, and
    // without a load of its own it read some of them.
    void paddleThroughThePlayer_data()
    {
        QTest::addColumn<int>("threadsPerCore");
        // Subtitles of the clip that the run must have read. With every core kept busy beside a
        // busy machine the player may stall from its first second on (seen: one sample, then
        // "播放被中断"), so nothing can be asked there but that what it read is right.
        QTest::addColumn<int>("leastRead");
        QTest::newRow("idle") << 0 << 2;
        QTest::newRow("one busy thread per core") << 1 << 0;
    }
    void paddleThroughThePlayer()
    {
        QFETCH(int, threadsPerCore);
        QFETCH(int, leastRead);
        QList<My_sub_ok> lines;
        QList<My_sub> samples;
        int state = 0;
        QString info;
        {
            std::unique_ptr<CpuLoad> load(threadsPerCore > 0 ? new CpuLoad(unsigned(threadsPerCore)) : nullptr);
            QVERIFY(runPaddleThroughPlayer(&lines, &samples, &state, &info));
        }
        std::printf("PaddleOCR through the player, %d busy threads per core: state %d, %lld samples, lines [%s]\n",
                    threadsPerCore, state, qlonglong(samples.size()), qPrintable(texts(lines).join(QLatin1String(" | "))));
        QVERIFY2(state == My_video_subORC::Finished || (state == My_video_subORC::Error && info.contains(QStringLiteral("播放被中断"))),
                 qPrintable(info));
        QVERIFY2(!info.contains(QLatin1String("damaged")), qPrintable(info));
        const QList<TestSupport::ExpectedSubtitle> &subs = m_video.subtitles;
        for (const My_sub &sample : std::as_const(samples))
            QVERIFY2(sample.time >= 0 && sample.time < m_video.durationMs, qPrintable(QString::number(sample.time)));
        for (const My_sub_ok &l : std::as_const(lines)) {
            bool known = false;
            for (int i = 0; i < subs.size() && !known; ++i)
                known = alike(i, linesTrimmed(l.text)) && l.intime < subs[i].end + kToleranceMs && l.outtime > subs[i].start - kToleranceMs;
            QVERIFY2(known, qPrintable(QStringLiteral("%1 to %2: %3").arg(l.intime).arg(l.outtime).arg(l.text)));
        }
        // Without a load of its own the player stalls or skips a second or two at a time, never
        // the whole clip: a run that read next to nothing has lost its frames.
        int read = 0;
        for (int i = 0; i < subs.size(); ++i) {
            read += std::any_of(lines.cbegin(), lines.cend(), [&](const My_sub_ok &l) {
                return alike(i, linesTrimmed(l.text)) && l.intime < subs[i].end + kToleranceMs && l.outtime > subs[i].start - kToleranceMs;
            });
        }
        QVERIFY2(read >= leastRead, qPrintable(QStringLiteral("%1 of %2 subtitles read").arg(read).arg(subs.size())));
    }
};

QTEST_MAIN(TestPlayerPathAccuracy)
#include "tst_playerpathaccuracy.moc"
