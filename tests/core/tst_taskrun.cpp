// A task's run on its own: it takes the task's settings as one value and hands back one result
// as it ends, once, writing nothing of the task meanwhile; a stop ends it at once as cancelled;
// a run that cannot start ends once, in error, with its reason. The run here is a second one on
// a real task (its own run is not used), so whatever the task holds after is what it held before.
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "core/taskrun.h"
#include "engines/enumidentification_engine.h"
#include "runtestsupport.h"

using namespace RunTest;

Q_DECLARE_METATYPE(TaskRunResult)

namespace {
TaskRunResult resultOf(const QSignalSpy &ended)
{
    return ended.isEmpty() ? TaskRunResult() : ended.first().first().value<TaskRunResult>();
}
}  // namespace

class TestTaskRun : public QObject
{
    Q_OBJECT
    TestSupport::FixtureVideo m_video;

    // The second engine's task over the fixture's subtitle band, holding the lines of a run before.
    std::unique_ptr<My_video_subORC> openTask()
    {
        auto task = std::make_unique<My_video_subORC>(QUrl::fromLocalFile(m_video.path));
        if (!TaskTest::waitOpened(*task) || task->state() != My_video_subORC::Ready)
            return nullptr;
        task->setEngineType(WinOCR_engine);
        task->setLanguage(QStringLiteral("en-US"));
        task->setCropRect(kBand854);
        task->setFrameNumber_orc(1);
        task->subtitles().replace({previousLine()});
        return task;
    }

    // The settings as the task hands them to its run.
    static TaskRunInput inputOf(My_video_subORC &task)
    {
        TaskRunInput input;
        input.params.path = task.record().raw_path;
        input.params.region = task.record().cropRect;
        input.params.in = task.record().timeRange_in;
        input.params.out = task.record().timeRange_out;
        input.params.frameStep = task.record().frameNumber_orc;
        input.params.engineType = task.runEngineType();
        input.params.language = task.record().languages.value(0);
        input.params.winOcr = task.winOcr();
        input.params.ppocrMutex = &task.ppocrMutex();
        input.storedEngineType = task.record().engineType;
        input.state = task.state();
        input.resumeAt = task.record().lastPosition;
        input.samples = task.record().samples;
        input.lines = &task.subtitles();
        input.picture = task.pictureSize();
        input.filterWidth = task.pictureSize().width();
        input.duration = task.record().duration;
        return input;
    }

    static bool settled(const TaskRun &run)
    {
        if (!QTest::qWaitFor([&run] { return !run.workersWindingDown(); }, kRunTimeoutMs))
            return false;
        QCoreApplication::sendPostedEvents();
        return true;
    }

    static void checkTaskUntouched(const My_video_subORC &task)
    {
        QCOMPARE(task.state(), int(My_video_subORC::Ready));
        QCOMPARE(task.results().size(), 1);
        QCOMPARE(task.results().first().text, previousLine().text);
        QVERIFY(task.record().samples.isEmpty());
        QCOMPARE(task.record().lastPosition, 0);
        QVERIFY(task.record().info.isEmpty());
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<TaskRunResult>();
        m_video = TestSupport::fixtureVideo(QStringLiteral("latin_854x480"));
        QVERIFY(QFile::exists(m_video.path));
    }
    void init() { failOnIllegalPhaseStep(); }

    void aRunHandsBackOneResult()
    {
        auto task = openTask();
        QVERIFY(task);
        TaskRun run(*task);
        QSignalSpy states(&run, &TaskRun::stateSet);
        QSignalSpy ended(&run, &TaskRun::ended);
        QSignalSpy reached(&run, &TaskRun::positionReached);
        run.start(inputOf(*task));
        QVERIFY(run.isActive());
        QCOMPARE(states.size(), 1);
        QCOMPARE(states.first().first().toInt(), int(My_video_subORC::Running));
        QVERIFY(ended.wait(kRunTimeoutMs));
        QVERIFY(settled(run));
        QCOMPARE(ended.size(), 1);
        QVERIFY(!run.isActive());
        QCOMPARE(states.last().first().toInt(), int(My_video_subORC::Finished));

        const TaskRunResult result = resultOf(ended);
        QCOMPARE(result.state, int(My_video_subORC::Finished));
        QVERIFY(result.linesReplaced);
        QString why;
        QVERIFY2(sameLines(result.lines, expectedIn(m_video, 0, m_video.durationMs), &why), qPrintable(why));
        QVERIFY(result.samplesTaken);
        QVERIFY(!result.samples.isEmpty());
        QCOMPARE(result.resumeAt, 0);  // the whole range was read
        QVERIFY(result.failureOver);
        QVERIFY(!reached.isEmpty());
        QCOMPARE(reached.last().first().toLongLong(), 0);
        // The run wrote nothing of the task: the task takes the result, or not.
        checkTaskUntouched(*task);
        QVERIFY(run.frameFolder().isEmpty());
    }

    void aStopEndsTheRunAtOnce()
    {
        auto task = openTask();
        QVERIFY(task);
        TaskRun run(*task);
        QSignalSpy ended(&run, &TaskRun::ended);
        run.start(inputOf(*task));
        QTRY_VERIFY_WITH_TIMEOUT(!run.collectedSamples().isEmpty() || !ended.isEmpty(), kRunTimeoutMs);
        QVERIFY(ended.isEmpty());
        const QString folder = run.frameFolder();
        QVERIFY(!folder.isEmpty());

        run.stop();
        // At once, whatever the workers are doing; they wind down on their own.
        QCOMPARE(ended.size(), 1);
        QVERIFY(!run.isActive());
        QVERIFY(run.frameFolder().isEmpty());
        const TaskRunResult result = resultOf(ended);
        QCOMPARE(result.state, int(My_video_subORC::Cancelled));
        QCOMPARE(result.resumeAt, 0);  // a stopped run starts from the in point next time
        QVERIFY(result.samplesTaken);
        QVERIFY(!result.linesReplaced);  // the lines of the run before stay
        QVERIFY(!result.failureOver);
        QVERIFY(settled(run));
        QCOMPARE(ended.size(), 1);  // nothing the workers still said ends it again
        QTRY_VERIFY(!QDir(folder).exists());
        checkTaskUntouched(*task);

        run.stop();  // no run goes on: nothing happens
        QCOMPARE(ended.size(), 1);
    }

    void runsThatCannotStartEndOnce_data()
    {
        QTest::addColumn<QRect>("region");
        QTest::addColumn<int>("engineType");
        QTest::addColumn<QString>("reason");
        QTest::newRow("region outside the picture") << QRect(2000, 2000, 10, 10) << int(WinOCR_engine)
                                                    << QStringLiteral("超出了854 x 480的画面");
        QTest::newRow("unknown engine") << kBand854 << 9 << QStringLiteral("9");
    }
    void runsThatCannotStartEndOnce()
    {
        QFETCH(QRect, region);
        QFETCH(int, engineType);
        QFETCH(QString, reason);
        auto task = openTask();
        QVERIFY(task);
        TaskRun run(*task);
        QSignalSpy states(&run, &TaskRun::stateSet);
        QSignalSpy texts(&run, &TaskRun::failureText);
        QSignalSpy ended(&run, &TaskRun::ended);
        TaskRunInput input = inputOf(*task);
        input.params.region = region;
        input.params.engineType = engineType;
        input.storedEngineType = engineType;
        run.start(input);
        QCOMPARE(states.size(), 1);
        QCOMPARE(states.first().first().toInt(), int(My_video_subORC::Error));
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.first().first().toString().contains(reason), qPrintable(texts.first().first().toString()));
        // Never from inside start: whoever started the run waits for its end after start returns.
        QVERIFY(ended.isEmpty());
        QVERIFY(ended.wait(kRunTimeoutMs));
        QVERIFY(settled(run));
        QCOMPARE(ended.size(), 1);
        const TaskRunResult result = resultOf(ended);
        QCOMPARE(result.state, int(My_video_subORC::Error));
        QVERIFY(!result.linesReplaced);
        QVERIFY(!result.samplesTaken);
        checkTaskUntouched(*task);
    }
};

QTEST_MAIN(TestTaskRun)
#include "tst_taskrun.moc"
