// The subtitle-area analysis on the fixture videos with the real detector: the region it finds
// holds every subtitle line and neither the channel logo nor the test pattern's clock or moving
// checkerboard, over plain, moving and fractal pictures; a clip without subtitles is said to have
// none; its progress; a cancel; an engine that did not load; a file that cannot be read; and
// ending it midway.
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "core/runtestsupport.h"
#include "engines/ocrtestimages.h"
#include "engines/ppocr_onnx_strategy.h"
#include "videowindow/subtitleareaanalysis.h"

Q_DECLARE_METATYPE(SubtitleAreaAnalysis::Outcome)

namespace {
// 40 detections on a loaded machine.
constexpr int kAnalysisTimeoutMs = 300000;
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

    // The text lines the task's engine finds in the fixture's frame at `ms`, and their boxes in
    // the frame. Only the rows from `fromY` down are read: the subtitles stand in the lower third,
    // and reading half a 1080p frame instead of all of it keeps the test short on a busy machine.
    static QList<QRect> lineBoxes(My_video_subORC &task, const QString &name, qint64 ms, QStringList *lines, int fromY = 0)
    {
        const QImage frame = OcrTestImages::fixtureFrame(name, ms);
        QList<QRect> boxes;
        PPOCR_onnx_strategy *engine = task.waitForOcrEngine();
        QMutexLocker lock(&task.ppocrMutex());
        engine->ocrImage(fromY > 0 ? frame.copy(0, fromY, frame.width(), frame.height() - fromY) : frame, *lines, boxes);
        for (QRect &box : boxes)
            box.translate(0, fromY);
        return boxes;
    }

    // Runs one analysis of `task` to its end; the arguments of `finished`, and the progress.
    static QList<QVariant> analyse(My_video_subORC *task, QList<int> *reported = nullptr)
    {
        SubtitleAreaAnalysis analysis(task);
        QSignalSpy progress(&analysis, &SubtitleAreaAnalysis::progressChanged);
        QSignalSpy finished(&analysis, &SubtitleAreaAnalysis::finished);
        if (!analysis.start())
            return {};
        if (analysis.start())  // one at a time
            return {};
        if (!finished.wait(kAnalysisTimeoutMs) || analysis.isRunning())
            return {};
        if (reported) {
            for (const QList<QVariant> &args : progress)
                *reported << args.at(0).toInt();
        }
        return finished.first();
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
        QTest::newRow("1280x720") << "latin_1280x720";
        QTest::newRow("1920x1080") << "latin_1920x1080";
        QTest::newRow("Chinese 1280x720") << "chinese_1280x720";
        // Eight lines over colour bars, a moving checkerboard and a running clock.
        QTest::newRow("test pattern with a clock") << "pattern_1280x720";
        QTest::newRow("Latin over a fractal") << "busy_1280x720";
        QTest::newRow("Chinese over a fractal") << "chinese_busy_1280x720";
    }
    void findsTheSubtitleBand()
    {
        QFETCH(QString, name);
        const TestSupport::FixtureVideo video = TestSupport::fixtureVideo(name);
        auto task = openTask(video.path);
        QVERIFY(task);
        QVERIFY(!task->ppocr());  // the analysis is the first to need the engine
        const QRect userRegion(0, 0, video.width, video.height);
        task->setCropRect(userRegion);

        QList<int> reported;
        const QList<QVariant> finished = analyse(task.get(), &reported);
        QCOMPARE(finished.size(), 3);
        QCOMPARE(finished.at(0).value<SubtitleAreaAnalysis::Outcome>(), SubtitleAreaAnalysis::Outcome::Found);
        const QRect region = finished.at(1).toRect();
        qInfo() << name << "region" << region;
        QVERIFY(QRect(0, 0, video.width, video.height).contains(region));
        // The analysis hands the region back; it writes nothing into the task itself.
        QCOMPARE(task->record().cropRect, userRegion);

        // 0, 3, 5, 8 ... 95: one report before each sample but the first, none at the end.
        QList<int> expected;
        for (int i = 1; i < SubtitleAreaAnalysis::kSampleCount; ++i)
            expected << int(i / 40.0 * 100.0 - 2.0);
        QCOMPARE(reported, expected);

        // The logo alone is on screen before the first subtitle; it is not in the region.
        QStringList lines;
        const QList<QRect> logo = lineBoxes(*task, name, 250, &lines);
        QVERIFY(lines.contains(video.logo));
        const QRect logoBox = logo.at(lines.indexOf(video.logo));
        QVERIFY2(!logoBox.intersects(region), "the logo lies in the region");
        // Nor is the test pattern's clock (top left) or its checkerboard (above the subtitles,
        // at the right): the region reaches no higher than a line above the subtitles.
        QVERIFY(!region.intersects(QRect(0, 0, video.width / 10, video.height / 18)));
        // Every line of every subtitle lies wholly inside it.
        int top = video.height;
        int lineHeight = 0;
        for (const TestSupport::ExpectedSubtitle &s : video.subtitles) {
            lines.clear();
            const QList<QRect> boxes = lineBoxes(*task, name, (s.start + s.end) / 2, &lines, video.height / 2);
            int subtitleLines = 0;
            for (int i = 0; i < boxes.size(); ++i) {
                // The fixtures' subtitles stand in the lower third; above them are the logo, the
                // clock and, for the test pattern, pieces of the checkerboard read as text.
                if (boxes[i].intersects(logoBox) || boxes[i].center().y() < video.height * 2 / 3)
                    continue;
                ++subtitleLines;
                top = std::min(top, boxes[i].top());
                lineHeight = std::max(lineHeight, boxes[i].height());
                QVERIFY2(region.contains(boxes[i]), qPrintable(QStringLiteral("%1 at %2 ms: box %3,%4 %5x%6 outside")
                                                                  .arg(s.text).arg(s.start).arg(boxes[i].x())
                                                                  .arg(boxes[i].y()).arg(boxes[i].width())
                                                                  .arg(boxes[i].height())));
            }
            QVERIFY(subtitleLines >= int(s.text.count(QLatin1Char('\n'))) + 1);
        }
        QVERIFY2(region.top() >= top - 2 * lineHeight, "the region reaches far above the subtitles");
    }

    // No subtitles: only a logo and the pattern's clock hold text, and the moving checkerboard
    // looks like some. The analysis says so and finds no region.
    void saysSoWithoutSubtitles()
    {
        const TestSupport::FixtureVideo video = TestSupport::fixtureVideo(QStringLiteral("pattern_nosubs_1280x720"));
        QVERIFY(video.subtitles.isEmpty());
        auto task = openTask(video.path);
        QVERIFY(task);
        const QList<QVariant> finished = analyse(task.get());
        QCOMPARE(finished.size(), 3);
        const auto outcome = finished.at(0).value<SubtitleAreaAnalysis::Outcome>();
        QVERIFY2(outcome == SubtitleAreaAnalysis::Outcome::NotFound || outcome == SubtitleAreaAnalysis::Outcome::Unclear,
                 qPrintable(QStringLiteral("outcome %1").arg(int(outcome))));
        QVERIFY(finished.at(1).toRect().isNull());
        QVERIFY(!SubtitleAreaAnalysis::outcomeText(outcome, QString()).isEmpty());
    }

    void cancelStopsBeforeTheNextSample()
    {
        const TestSupport::FixtureVideo video = TestSupport::fixtureVideo(QStringLiteral("latin_854x480"));
        auto task = openTask(video.path);
        QVERIFY(task);
        SubtitleAreaAnalysis analysis(task.get());
        QSignalSpy progress(&analysis, &SubtitleAreaAnalysis::progressChanged);
        QSignalSpy finished(&analysis, &SubtitleAreaAnalysis::finished);
        QVERIFY(analysis.start());
        QTRY_VERIFY_WITH_TIMEOUT(progress.size() >= 3, kAnalysisTimeoutMs);
        analysis.cancel();
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.first().at(0).value<SubtitleAreaAnalysis::Outcome>(), SubtitleAreaAnalysis::Outcome::Cancelled);
        QVERIFY(finished.first().at(1).toRect().isNull());
        QVERIFY(progress.size() < 39);
        QVERIFY(!analysis.isRunning());
    }

    void engineNotLoadedFails()
    {
        QTemporaryDir emptyFolder;
        RunTest::useBuiltInOcrModels(emptyFolder.path());
        const TestSupport::FixtureVideo video = TestSupport::fixtureVideo(QStringLiteral("latin_854x480"));
        auto task = openTask(video.path);
        QVERIFY(task);
        QVERIFY(!task->ppocr());  // the analysis loads it, and finds it not loaded
        const QList<QVariant> finished = analyse(task.get());
        QCOMPARE(finished.size(), 3);
        QCOMPARE(finished.at(0).value<SubtitleAreaAnalysis::Outcome>(), SubtitleAreaAnalysis::Outcome::Failed);
        QVERIFY(finished.at(1).toRect().isNull());
        QVERIFY(!task->waitForOcrEngine()->loaded);
        QCOMPARE(finished.at(2).toString(), task->ppocr()->status);
    }

    // The file went after the task opened it: the analysis fails and names it.
    void unreadableFileFails()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("gone.mp4"));
        QVERIFY(QFile::copy(TestSupport::fixture(QStringLiteral("latin_854x480.mp4")), path));
        auto task = openTask(path);
        QVERIFY(task);
        QVERIFY(QFile::remove(path));
        const QList<QVariant> finished = analyse(task.get());
        QCOMPARE(finished.size(), 3);
        QCOMPARE(finished.at(0).value<SubtitleAreaAnalysis::Outcome>(), SubtitleAreaAnalysis::Outcome::Failed);
        QVERIFY(finished.at(1).toRect().isNull());
        QVERIFY(finished.at(2).toString().contains(path));
    }

    void endedMidway()
    {
        const TestSupport::FixtureVideo video = TestSupport::fixtureVideo(QStringLiteral("latin_854x480"));
        auto task = openTask(video.path);
        QVERIFY(task);
        auto analysis = std::make_unique<SubtitleAreaAnalysis>(task.get());
        QSignalSpy progress(analysis.get(), &SubtitleAreaAnalysis::progressChanged);
        QSignalSpy finished(analysis.get(), &SubtitleAreaAnalysis::finished);
        QVERIFY(analysis->start());
        QTRY_VERIFY_WITH_TIMEOUT(progress.size() >= 1, kAnalysisTimeoutMs);
        analysis->cancelAndWait();
        QVERIFY(!analysis->isRunning());
        QTest::qWait(200);  // a progress report queued before the end arrives harmlessly
        QCOMPARE(finished.size(), 0);
        analysis.reset();
        QTest::qWait(200);
    }
};

QTEST_MAIN(TestSubtitleAreaAnalysis)
#include "tst_subtitleareaanalysis.moc"
