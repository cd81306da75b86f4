// The subtitle-area analysis on the fixture videos with the real detector: the region it finds
// holds every subtitle line and not the channel logo; its progress; a cancel; an engine that did
// not load; and ending it while it waits for a frame, without touching the player afterwards.
#include <QMediaPlayer>
#include <QSignalSpy>
#include <QTest>
#include <QVideoSink>

#include <memory>

#include "core/runtestsupport.h"
#include "engines/ocrtestimages.h"
#include "engines/ppocr_onnx_strategy.h"
#include "videowindow/subtitleareaanalysis.h"

Q_DECLARE_METATYPE(SubtitleAreaAnalysis::Outcome)

namespace {
// 40 detections on a loaded machine.
constexpr int kAnalysisTimeoutMs = 300000;

// A player with its own video sink, showing the first frames and then paused, as the video
// window's player stands when the user presses the button.
struct Player
{
    QMediaPlayer player;
    QVideoSink sink;

    bool open(const QString &path)
    {
        player.setVideoSink(&sink);
        QSignalSpy frames(&sink, &QVideoSink::videoFrameChanged);
        player.setSource(QUrl::fromLocalFile(path));
        player.play();
        if (!frames.wait(30000))
            return false;
        player.pause();
        return QTest::qWaitFor([this] { return player.duration() > 0; }, 30000);
    }
};

}  // namespace

class TestSubtitleAreaAnalysis : public QObject
{
    Q_OBJECT

    std::unique_ptr<My_video_subORC> openTask(const QString &path)
    {
        auto task = std::make_unique<My_video_subORC>(QUrl::fromLocalFile(path));
        if (!TaskTest::waitOpened(*task) || task->state() != My_video_subORC::Ready)
            return nullptr;
        return task;
    }

    // The text lines the task's engine finds in the fixture's frame at `ms`, and their boxes.
    static QList<QRect> lineBoxes(My_video_subORC &task, const QString &name, qint64 ms, QStringList *lines)
    {
        const QImage frame = OcrTestImages::fixtureFrame(name, ms);
        QList<QRect> boxes;
        PPOCR_onnx_strategy *engine = task.waitForOcrEngine();
        QMutexLocker lock(&task.ppocrMutex);
        engine->ocrImage(frame, *lines, boxes);
        return boxes;
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<SubtitleAreaAnalysis::Outcome>();
        RunTest::useBuiltInOcrModels();
    }
    void init() { RunTest::useBuiltInOcrModels(); }

    void findsTheSubtitleBand_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("1280x720") << "latin_1280x720" << false;
        QTest::newRow("1920x1080") << "latin_1920x1080" << false;
        QTest::newRow("Chinese 1280x720") << "chinese_1280x720" << false;
        QTest::newRow("player stopped at the end") << "latin_1280x720" << true;
    }
    void findsTheSubtitleBand()
    {
        QFETCH(QString, name);
        QFETCH(bool, stopped);
        const TestSupport::FixtureVideo video = TestSupport::fixtureVideo(name);
        auto task = openTask(video.path);
        QVERIFY(task);
        QVERIFY(!task->ppocr);  // the analysis is the first to need the engine
        const QRect userRegion(0, 0, video.width, video.height);
        task->setCropRect(userRegion);
        Player p;
        QVERIFY(p.open(video.path));
        if (stopped) {
            p.player.setPosition(video.durationMs - 200);
            p.player.play();
            QTRY_COMPARE_WITH_TIMEOUT(p.player.playbackState(), QMediaPlayer::StoppedState, 30000);
        }

        SubtitleAreaAnalysis analysis(task.get(), &p.player, &p.sink);
        QSignalSpy progress(&analysis, &SubtitleAreaAnalysis::progressChanged);
        QSignalSpy finished(&analysis, &SubtitleAreaAnalysis::finished);
        QVERIFY(analysis.start());
        QVERIFY(analysis.isRunning());
        QVERIFY(!analysis.start());  // one at a time
        QVERIFY(finished.wait(kAnalysisTimeoutMs));
        QVERIFY(!analysis.isRunning());

        QCOMPARE(finished.first().at(0).value<SubtitleAreaAnalysis::Outcome>(), SubtitleAreaAnalysis::Outcome::Found);
        const QRect region = finished.first().at(1).toRect();
        qInfo() << name << "region" << region;
        QVERIFY(QRect(0, 0, video.width, video.height).contains(region));
        // The analysis hands the region back; it writes nothing into the task itself.
        QCOMPARE(task->cropRect, userRegion);

        // 0, 3, 5, 8 ... 95: one report before each sample but the first, none at the end.
        QList<int> expected;
        for (int i = 1; i < SubtitleAreaAnalysis::kSampleCount; ++i)
            expected << int(i / 40.0 * 100.0 - 2.0);
        QList<int> reported;
        for (const QList<QVariant> &args : progress)
            reported << args.at(0).toInt();
        QCOMPARE(reported, expected);

        // The logo alone is on screen before the first subtitle; it is not in the region.
        QStringList lines;
        const QList<QRect> logo = lineBoxes(*task, name, 250, &lines);
        QCOMPARE(lines, QStringList{video.logo});
        QCOMPARE(logo.size(), 1);
        QVERIFY2(!logo.first().intersects(region), "the logo lies in the region");
        // Every line of every subtitle lies wholly inside it.
        for (const TestSupport::ExpectedSubtitle &s : video.subtitles) {
            lines.clear();
            const QList<QRect> boxes = lineBoxes(*task, name, (s.start + s.end) / 2, &lines);
            int subtitleLines = 0;
            for (int i = 0; i < boxes.size(); ++i) {
                if (boxes[i].intersects(logo.first()))
                    continue;
                ++subtitleLines;
                QVERIFY2(region.contains(boxes[i]), qPrintable(QStringLiteral("%1 at %2 ms: box %3,%4 %5x%6 outside")
                                                                  .arg(s.text).arg(s.start).arg(boxes[i].x())
                                                                  .arg(boxes[i].y()).arg(boxes[i].width())
                                                                  .arg(boxes[i].height())));
            }
            QVERIFY(subtitleLines >= int(s.text.count(QLatin1Char('\n'))) + 1);
        }
    }

    void cancelStopsBeforeTheNextSample()
    {
        const TestSupport::FixtureVideo video = TestSupport::fixtureVideo(QStringLiteral("latin_854x480"));
        auto task = openTask(video.path);
        QVERIFY(task);
        Player p;
        QVERIFY(p.open(video.path));
        SubtitleAreaAnalysis analysis(task.get(), &p.player, &p.sink);
        QSignalSpy progress(&analysis, &SubtitleAreaAnalysis::progressChanged);
        QSignalSpy finished(&analysis, &SubtitleAreaAnalysis::finished);
        QVERIFY(analysis.start());
        QTRY_VERIFY_WITH_TIMEOUT(progress.size() >= 3, kAnalysisTimeoutMs);
        analysis.cancel();
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.first().at(0).value<SubtitleAreaAnalysis::Outcome>(), SubtitleAreaAnalysis::Outcome::Cancelled);
        QVERIFY(progress.size() < 39);
        // Nothing moves the player any more.
        const qint64 position = p.player.position();
        QTest::qWait(1500);
        QCOMPARE(p.player.position(), position);
        QVERIFY(!analysis.isRunning());
    }

    void engineNotLoadedFails()
    {
        QTemporaryDir emptyFolder;
        RunTest::useBuiltInOcrModels(emptyFolder.path());
        const TestSupport::FixtureVideo video = TestSupport::fixtureVideo(QStringLiteral("latin_854x480"));
        auto task = openTask(video.path);
        QVERIFY(task);
        QVERIFY(!task->ppocr);  // the analysis loads it, and finds it not loaded
        Player p;
        QVERIFY(p.open(video.path));
        SubtitleAreaAnalysis analysis(task.get(), &p.player, &p.sink);
        QSignalSpy finished(&analysis, &SubtitleAreaAnalysis::finished);
        QSignalSpy seeks(&p.player, &QMediaPlayer::positionChanged);
        QVERIFY(analysis.start());
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.first().at(0).value<SubtitleAreaAnalysis::Outcome>(), SubtitleAreaAnalysis::Outcome::Failed);
        QVERIFY(finished.first().at(1).toRect().isNull());
        QVERIFY(!task->waitForOcrEngine()->loaded);
        QCOMPARE(finished.first().at(2).toString(), task->ppocr->status);
        QCOMPARE(seeks.size(), 0);
    }

    void endedWhileWaitingForAFrame()
    {
        const TestSupport::FixtureVideo video = TestSupport::fixtureVideo(QStringLiteral("latin_854x480"));
        auto task = openTask(video.path);
        QVERIFY(task);
        Player p;
        QVERIFY(p.open(video.path));
        auto analysis = std::make_unique<SubtitleAreaAnalysis>(task.get(), &p.player, &p.sink);
        QSignalSpy finished(analysis.get(), &SubtitleAreaAnalysis::finished);
        QVERIFY(analysis->start());
        // The worker's first capture request waits for this thread, which does not run its loop.
        QTest::qSleep(200);
        // A cancel that did not wake the waiting worker would not return: the test's own time
        // limit reports that, however slow the machine (a clock here failed under sanitizers).
        analysis->cancelAndWait();
        QVERIFY(!analysis->isRunning());
        // The queued capture request, delivered now, no longer seeks the player.
        const qint64 position = p.player.position();
        QTest::qWait(1000);
        QCOMPARE(p.player.position(), position);
        QCOMPARE(finished.size(), 0);
        // Destroying it afterwards, or the player first, is safe.
        analysis.reset();
    }
};

QTEST_MAIN(TestSubtitleAreaAnalysis)
#include "tst_subtitleareaanalysis.moc"
