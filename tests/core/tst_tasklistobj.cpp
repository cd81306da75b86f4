// Task list and batch runner: probing files, running the ready tasks of three engines in order,
// stopping a batch, progress relays, and a list that changes while a batch runs. (The row menu's
// state entries on a batch's running task are tested with the list view, in tests/tasks.)
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

#include <sys/stat.h>

#include "constants/constants.h"
#include "core/my_video_suborc.h"
#include "core/tasklistobj.h"
#include "core/runtestsupport.h"
#include "cpuload.h"
#include "batchtestsupport.h"
#include "testsupport.h"
#include "whispermodel.h"

using TestSupport::fixture;
using TestSupport::addReady;
using TestSupport::ints;
using TestSupport::kReadyTimeoutMs;
using TestSupport::kRunTimeoutMs;
using TestSupport::runBatch;

namespace {
bool hasLine(const QList<My_sub_ok> &lines, const QString &text)
{
    return std::any_of(lines.begin(), lines.end(), [&](const My_sub_ok &l) { return l.text.split(QLatin1Char('\n')).contains(text); });
}
}  // namespace

class TestTaskListOBJ : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString model = m_dir.filePath("ggml-tiny-test.bin");
        QVERIFY(TestWhisperModel::write(model));
        QSettings s = Quorvin::openSettings();
        s.setValue(WhisperSetting_model_selection_name, model);
        s.setValue(PPOCRSetting_PPselection_MaxThreadCount, 2);  // a small pool: CI has two cores
        s.setValue(PPOCRSetting_modelFolder_name, kPPOCRSystemModel);
    }

    void probe_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("video") << fixture("latin_854x480.mp4") << true;
        QTest::newRow("sound only") << fixture("speech_only.m4a") << true;
        QTest::newRow("text file named .mp4") << fixture("not_a_video.mp4") << false;
        QTest::newRow("folder") << TestSupport::fixturesDir() << false;
        QTest::newRow("missing") << fixture("no_such_file.mp4") << false;
        // Neither is opened: a FIFO blocks its opener until a writer comes, a device never ends.
        const QString fifo = m_dir.filePath(QStringLiteral("pipe.mp4"));
        if (!QFileInfo::exists(fifo))
            QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QTest::newRow("FIFO") << fifo << false;
        QTest::newRow("device") << QStringLiteral("/dev/zero") << false;
    }
    void probe()
    {
        QFETCH(QString, path);
        QFETCH(bool, accepted);
        const QFuture<bool> answer = TaskListOBJ::probeMedia(QUrl::fromLocalFile(path));
        QTRY_VERIFY_WITH_TIMEOUT(answer.isFinished(), TaskListOBJ::kProbeTimeoutMs);
        QCOMPARE(answer.result(), accepted);
    }

    void batchWithNothingToRun()
    {
        TaskListOBJ list;
        QCOMPARE(list.projectVersion, qint16(1));
        QCOMPARE(list.platform, QStringLiteral("win"));
        QSignalSpy completed(&list, &TaskListOBJ::completedSig);
        QSignalSpy one(&list, &TaskListOBJ::completeOneSig);
        QSignalSpy progress(&list, &TaskListOBJ::progress_updataSig);
        QVERIFY(runBatch(list));
        for (int state : {My_video_subORC::New, My_video_subORC::Finished, My_video_subORC::Error,
                          My_video_subORC::Cancelled}) {
            auto *task = new My_video_subORC;
            task->setStoredState(state);
            list.appendTask(task);
        }
        QVERIFY(runBatch(list));
        QCOMPARE(completed.count(), 2);
        QCOMPARE(one.count(), 0);
        QCOMPARE(progress.count(), 0);
        for (My_video_subORC *task : list.tasks)
            QVERIFY(task->state() != My_video_subORC::Running);
    }

    // A PaddleOCR video, a sound-only speech file and a second-OCR-engine video, one after another,
    // idle and with two busy threads on every core.
    void threeEnginesRunInOrder_data()
    {
        QTest::addColumn<int>("threadsPerCore");
        QTest::newRow("idle") << 0;
        QTest::newRow("two busy threads per core") << 2;
    }
    void threeEnginesRunInOrder()
    {
        QFETCH(int, threadsPerCore);
        TaskListOBJ list;
        My_video_subORC *paddle = addReady(list, "latin_854x480.mp4");
        My_video_subORC *speech = addReady(list, "speech_only.m4a");
        My_video_subORC *second = addReady(list, "latin_1280x720.mp4");
        QVERIFY(paddle && speech && second);
        QCOMPARE(paddle->record().engineType, int(PPOCR_engine));
        QCOMPARE(speech->record().engineType, int(Whisper_engine));
        second->record().engineType = WinOCR_engine;
        second->record().languages = QStringList{QStringLiteral("en-US")};
        second->record().frameNumber_orc = 1;

        std::unique_ptr<CpuLoad> load(threadsPerCore > 0 ? new CpuLoad(unsigned(threadsPerCore)) : nullptr);
        QList<int> finishedOrder;
        for (My_video_subORC *task : list.tasks)
            connect(task, &My_video_subORC::completedSig, this, [&, task] { finishedOrder << list.tasks.indexOf(task); });
        QSignalSpy completed(&list, &TaskListOBJ::completedSig);
        QSignalSpy one(&list, &TaskListOBJ::completeOneSig);
        QSignalSpy progress(&list, &TaskListOBJ::progress_updataSig);
        QVERIFY(runBatch(list));
        load.reset();

        QCOMPARE(completed.count(), 1);
        QCOMPARE(ints(one), (QList<int>{0, 1, 2}));
        QCOMPARE(finishedOrder.mid(0, 3), (QList<int>{0, 1, 2}));
        QList<int> tags = ints(progress);
        tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
        QCOMPARE(tags, (QList<int>{0, 1, 2}));
        for (My_video_subORC *task : list.tasks) {
            QCOMPARE(task->state(), int(My_video_subORC::Finished));
            QVERIFY2(!task->results().isEmpty(), qPrintable(task->record().raw_path));
        }
        // The region is the whole frame, so a line may hold the logo beside the first subtitle.
        QVERIFY(hasLine(paddle->results(), QStringLiteral("Hello World")));
        QVERIFY(hasLine(second->results(), QStringLiteral("Hello World")));
    }

    // A project saved while a task runs holds it as running; opened again, the task is ready to
    // go on from where it was, with what it had read, and the next batch runs it to the end.
    void projectSavedDuringARunReopensReady()
    {
        QByteArray project;
        qint64 savedAt = 0;
        qsizetype savedSamples = 0;
        {
            TaskListOBJ list;
            My_video_subORC *task = addReady(list, "latin_854x480.mp4", 10000);
            QVERIFY(task);
            task->record().engineType = WinOCR_engine;
            task->record().languages = QStringList{QStringLiteral("en-US")};
            task->setCropRect(QRect(0, 330, 854, 150));
            task->run_mian();
            QCOMPARE(task->state(), int(My_video_subORC::Running));
            QTRY_VERIFY_WITH_TIMEOUT(task->currentSamples().size() >= 10, kRunTimeoutMs);
            QDataStream out(&project, QIODevice::WriteOnly);
            out << list;
            savedAt = task->record().lastPosition;
            savedSamples = task->currentSamples().size();
            QVERIFY(savedAt > 0);
            task->stop_slots();
        }

        TaskListOBJ list;
        QDataStream in(project);
        in >> list;
        QCOMPARE(in.status(), QDataStream::Ok);
        QCOMPARE(list.tasks.size(), 1);
        My_video_subORC *task = list.tasks.first();
        QCOMPARE(task->state(), int(My_video_subORC::Ready));
        QCOMPARE(task->record().lastPosition, savedAt);
        QCOMPARE(task->record().samples.size(), savedSamples);
        QSignalSpy loaded(task, &My_video_subORC::loadThumbnail_ok);
        QVERIFY(loaded.count() > 0 || loaded.wait(kReadyTimeoutMs));

        QSignalSpy one(&list, &TaskListOBJ::completeOneSig);
        QVERIFY(runBatch(list));
        QCOMPARE(ints(one), QList<int>{0});
        QCOMPARE(task->state(), int(My_video_subORC::Finished));
        QVERIFY(task->record().samples.size() > savedSamples);
        QVERIFY(hasLine(task->results(), QStringLiteral("Hello World")));
        // The run went on from where the saved one was: no sample before that was read twice.
        QList<qint64> times;
        for (const My_sub &s : std::as_const(task->record().samples))
            times << s.time;
        const QSet<qint64> distinct(times.cbegin(), times.cend());
        QCOMPARE(qsizetype(distinct.size()), times.size());
    }

    // A PaddleOCR run: the decoder's engines read side by side, so samples arrive out of order.
    // A project saved at any sample, reopened and run by the batch, reads every sampled frame
    // and every subtitle: it goes on from the time before which every frame had its sample, not
    // from the latest sample. The snapshots taken while a later frame's sample had come before
    // an earlier one's are the ones run again.
    void projectSavedAtAnySampleOfAPaddleRun()
    {
        const TestSupport::FixtureVideo video = TestSupport::fixtureVideo(QStringLiteral("latin_854x480"));
        QSettings settings = Quorvin::openSettings();
        settings.setValue(PPOCRSetting_PPselection_MaxThreadCount, 4);  // engines enough to read side by side
        const auto restorePool = qScopeGuard([] { Quorvin::openSettings().setValue(PPOCRSetting_PPselection_MaxThreadCount, 2); });
        struct Snapshot
        {
            QByteArray project;
            QSet<qint64> received;
            int skippedBefore = 0;  // frames before the latest sample whose sample had not come
        };
        QList<Snapshot> snapshots;
        QList<qint64> everyFrame;
        {
            TaskListOBJ list;
            My_video_subORC *task = addReady(list, "latin_854x480.mp4", video.durationMs);
            QVERIFY(task);
            QCOMPARE(task->record().engineType, int(PPOCR_engine));
            task->setCropRect(RunTest::kBand854);
            task->setFrameNumber_orc(1);  // every frame: a resumed run samples the frames a whole run does
            QSignalSpy completed(task, &My_video_subORC::completedSig);
            task->run_mian();
            QCOMPARE(task->state(), int(My_video_subORC::Running));
            qsizetype seen = 0;
            QElapsedTimer clock;
            clock.start();
            while (completed.count() == 0 && clock.elapsed() < kRunTimeoutMs) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                if (task->currentSamples().size() == seen || task->state() != My_video_subORC::Running)
                    continue;
                seen = task->currentSamples().size();
                Snapshot snapshot;
                QDataStream out(&snapshot.project, QIODevice::WriteOnly);
                out << list;
                for (const My_sub &sample : task->currentSamples())
                    snapshot.received.insert(sample.time);
                snapshots.append(snapshot);
            }
            QCOMPARE(completed.count(), 1);
            QCOMPARE(task->state(), int(My_video_subORC::Finished));
            for (const My_sub &sample : std::as_const(task->record().samples))
                everyFrame.append(sample.time);
        }
        std::sort(everyFrame.begin(), everyFrame.end());
        for (Snapshot &snapshot : snapshots) {
            const qint64 latest = *std::max_element(snapshot.received.cbegin(), snapshot.received.cend());
            snapshot.skippedBefore = int(std::count_if(everyFrame.cbegin(), everyFrame.cend(), [&](qint64 t) {
                return t < latest && !snapshot.received.contains(t);
            }));
        }
        std::stable_sort(snapshots.begin(), snapshots.end(),
                         [](const Snapshot &a, const Snapshot &b) { return a.skippedBefore > b.skippedBefore; });
        QVERIFY2(!snapshots.isEmpty() && snapshots.first().skippedBefore > 0, "no sample came before an earlier frame's");

        for (int i = 0; i < 3 && i < snapshots.size() && snapshots.at(i).skippedBefore > 0; ++i) {
            TaskListOBJ list;
            QDataStream in(snapshots.at(i).project);
            in >> list;
            QCOMPARE(in.status(), QDataStream::Ok);
            QCOMPARE(list.tasks.size(), 1);
            My_video_subORC *task = list.tasks.first();
            QCOMPARE(task->state(), int(My_video_subORC::Ready));
            QSignalSpy loaded(task, &My_video_subORC::loadThumbnail_ok);
            QVERIFY(loaded.count() > 0 || loaded.wait(kReadyTimeoutMs));
            QSignalSpy one(&list, &TaskListOBJ::completeOneSig);
            QVERIFY(runBatch(list));
            QCOMPARE(ints(one), QList<int>{0});
            QCOMPARE(task->state(), int(My_video_subORC::Finished));
            QSet<qint64> read;
            for (const My_sub &sample : std::as_const(task->record().samples))
                read.insert(sample.time);
            for (qint64 t : std::as_const(everyFrame))
                QVERIFY2(read.contains(t), qPrintable(QStringLiteral("snapshot %1: the frame at %2 ms was never read").arg(i).arg(t)));
            QString why;
            QVERIFY2(RunTest::sameLines(task->results(), RunTest::expectedIn(video, 0, video.durationMs), &why), qPrintable(why));
        }
    }

    // A stop that comes while the end of a task is being reported (the automatic save's question
    // is open then, and the user presses Stop): the next task does not start.
    void stopWhileATaskEndIsReported()
    {
        TaskListOBJ list;
        My_video_subORC *first = addReady(list, "latin_854x480.mp4", 1000);
        My_video_subORC *second = addReady(list, "latin_854x480.mp4", 1000);
        QVERIFY(first && second);
        QSignalSpy one(&list, &TaskListOBJ::completeOneSig);
        QSignalSpy ended(&list, &TaskListOBJ::completedSig);
        connect(&list, &TaskListOBJ::completeOneSig, &list, &TaskListOBJ::stopTasks);
        list.runTasks();
        QVERIFY(list.batchRunning());  // returns at once
        QVERIFY(ended.wait(kRunTimeoutMs));
        QVERIFY(!list.batchRunning());
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ints(one), QList<int>{0});
        QCOMPARE(first->state(), int(My_video_subORC::Finished));
        QCOMPARE(second->state(), int(My_video_subORC::Ready));
    }

    void stopDuringTheSecondTask()
    {
        TaskListOBJ list;
        QVERIFY(addReady(list, "latin_854x480.mp4"));
        QVERIFY(addReady(list, "latin_1280x720.mp4", 10000));
        QVERIFY(addReady(list, "latin_854x480.mp4"));
        list.tasks[0]->subtitles().replace({});
        My_sub_ok previous;
        previous.text = QStringLiteral("from an earlier run");
        list.tasks[1]->subtitles().replace({previous});

        QSignalSpy completed(&list, &TaskListOBJ::completedSig);
        QSignalSpy one(&list, &TaskListOBJ::completeOneSig);
        connect(&list, &TaskListOBJ::progress_updataSig, this, [&](int tag) {
            if (tag == 1 && !list.stopRequested)
                QTimer::singleShot(0, &list, &TaskListOBJ::stopTasks);
        });
        QVERIFY(runBatch(list));

        QCOMPARE(completed.count(), 1);
        QCOMPARE(ints(one), QList<int>{0});
        QCOMPARE(list.tasks[0]->state(), int(My_video_subORC::Finished));
        QCOMPARE(list.tasks[1]->state(), int(My_video_subORC::Cancelled));
        QCOMPARE(list.tasks[1]->results().size(), 1);
        QCOMPARE(list.tasks[1]->results().first().text, previous.text);
        QCOMPARE(list.tasks[2]->state(), int(My_video_subORC::Ready));
    }

    // The relay is removed after each run: a second batch does not report every step twice.
    void progressRelayedOncePerStep()
    {
        TaskListOBJ list;
        My_video_subORC *task = addReady(list, "latin_854x480.mp4");
        QVERIFY(task);
        for (int batch = 0; batch < 2; ++batch) {
            QSignalSpy fromTask(task, &My_video_subORC::progress_updata);
            QSignalSpy relayed(&list, &TaskListOBJ::progress_updataSig);
            QVERIFY(runBatch(list));
            QCOMPARE(task->state(), int(My_video_subORC::Finished));
            QVERIFY(fromTask.count() > 1);
            QCOMPARE(relayed.count(), fromTask.count());
            QCOMPARE(ints(relayed), QList<int>(fromTask.count(), 0));
            task->resetTask();
            task->setInTimeRange(0);
            task->setoutTimeRange(3000);
            QCOMPARE(task->state(), int(My_video_subORC::Ready));
        }
    }

    // Removing the running task ends the runner's wait; the task after it still runs.
    void runningTaskRemoved()
    {
        TaskListOBJ list;
        QVERIFY(addReady(list, "latin_1280x720.mp4", 10000));
        My_video_subORC *next = addReady(list, "latin_854x480.mp4");
        QVERIFY(next);
        QSignalSpy completed(&list, &TaskListOBJ::completedSig);
        QSignalSpy one(&list, &TaskListOBJ::completeOneSig);
        bool removed = false;
        connect(&list, &TaskListOBJ::progress_updataSig, this, [&](int tag) {
            if (tag == 0 && !removed) {
                removed = true;
                QTimer::singleShot(0, &list, [&] { list.removeTask(0); });
            }
        });
        QVERIFY(runBatch(list));
        QVERIFY(removed);
        QCOMPARE(completed.count(), 1);
        QCOMPARE(list.tasks.size(), 1);
        QCOMPARE(list.tasks.first(), next);
        QCOMPARE(next->state(), int(My_video_subORC::Finished));
        QCOMPARE(ints(one), QList<int>{0});  // the task that moved up to position 0
    }

    // A damaged engine type fails that task; the batch goes on.
    void unknownEngineTypeFailsAndTheBatchGoesOn()
    {
        TaskListOBJ list;
        My_video_subORC *broken = addReady(list, "latin_854x480.mp4");
        My_video_subORC *good = addReady(list, "latin_854x480.mp4");
        QVERIFY(broken && good);
        broken->record().engineType = 7;
        QSignalSpy one(&list, &TaskListOBJ::completeOneSig);
        QVERIFY(runBatch(list));
        QCOMPARE(broken->state(), int(My_video_subORC::Error));
        QVERIFY(!broken->record().info.isEmpty());
        QCOMPARE(good->state(), int(My_video_subORC::Finished));
        QCOMPARE(ints(one), (QList<int>{0, 1}));
    }

    // The list owns its tasks: removing one, replacing the list and destroying it delete them.
    void listDeletesItsTasks()
    {
        auto *list = new TaskListOBJ;
        QPointer<My_video_subORC> a = new My_video_subORC;
        QPointer<My_video_subORC> b = new My_video_subORC;
        QPointer<My_video_subORC> c = new My_video_subORC;
        list->appendTask(a);
        list->appendTask(b);
        list->appendTask(c);
        list->removeTask(1);
        QVERIFY(!b);
        QCOMPARE(list->tasks, (QList<My_video_subORC *>{a, c}));

        QPointer<My_video_subORC> d = new My_video_subORC;
        list->replaceTasks({d});
        QVERIFY(!a);
        QVERIFY(!c);
        QCOMPARE(list->tasks, QList<My_video_subORC *>{d});
        delete list;
        QVERIFY(!d);
    }

    // A player-driven run keeps its frames in a temporary folder; nothing of it is left once the
    // list (and with it the task) is gone.
    void noTemporaryFolderLeftBehind()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QByteArray oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp.path().toLocal8Bit());
        auto restore = qScopeGuard([&] {
            if (oldTmp.isEmpty())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", oldTmp);
        });
        auto *list = new TaskListOBJ;
        My_video_subORC *task = addReady(*list, "latin_1280x720.mp4", 2000);
        QVERIFY(task);
        task->record().engineType = WinOCR_engine;
        task->record().languages = QStringList{QStringLiteral("en-US")};
        task->record().frameNumber_orc = 1;
        QSignalSpy progress(list, &TaskListOBJ::progress_updataSig);
        bool folderSeen = false;  // the run's frames did go into the temporary folder
        connect(list, &TaskListOBJ::progress_updataSig, this, [&](int) {
            folderSeen = folderSeen || !QDir(tmp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
        });
        QVERIFY(runBatch(*list));
        QCOMPARE(task->state(), int(My_video_subORC::Finished));
        QVERIFY(progress.count() > 0);
        QVERIFY(folderSeen);
        delete list;
        // Deleting the list does not wait for the run's workers: they wind down on their own and
        // the folder goes with the last of them (a busy machine may take a while).
        QTRY_COMPARE_WITH_TIMEOUT(QDir(tmp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList(), 60000);
    }

    // Another project opened during a batch replaces the list: the batch ends and runs none of
    // the new tasks.
    void replacedListEndsTheBatch()
    {
        TaskListOBJ list;
        QPointer<My_video_subORC> running = addReady(list, "latin_1280x720.mp4", 10000);
        QVERIFY(running);
        QPointer<My_video_subORC> fresh1 = new My_video_subORC;
        QPointer<My_video_subORC> fresh2 = new My_video_subORC;
        fresh1->setStoredState(My_video_subORC::Ready);
        fresh2->setStoredState(My_video_subORC::Ready);
        QSignalSpy completed(&list, &TaskListOBJ::completedSig);
        QSignalSpy one(&list, &TaskListOBJ::completeOneSig);
        bool replaced = false;
        connect(&list, &TaskListOBJ::progress_updataSig, this, [&](int) {
            if (!replaced) {
                replaced = true;
                QTimer::singleShot(0, &list, [&] { list.replaceTasks({fresh1, fresh2}); });
            }
        });
        QVERIFY(runBatch(list));
        QVERIFY(replaced);
        QVERIFY(!running);
        QCOMPARE(completed.count(), 1);
        QCOMPARE(one.count(), 0);
        QVERIFY(fresh1 && fresh2);
        QCOMPARE(fresh1->state(), int(My_video_subORC::Ready));
        QCOMPARE(fresh2->state(), int(My_video_subORC::Ready));
    }

    // The running task and the one in front of it are removed while it runs: the runner goes on
    // with the task that now stands first, skipping nothing.
    void runningAndFrontTasksRemoved()
    {
        TaskListOBJ list;
        My_video_subORC *first = addReady(list, "latin_854x480.mp4", 1000);
        QPointer<My_video_subORC> second = addReady(list, "latin_1280x720.mp4", 10000);
        My_video_subORC *third = addReady(list, "latin_854x480.mp4", 1000);
        My_video_subORC *fourth = addReady(list, "latin_854x480.mp4", 1000);
        QVERIFY(first && second && third && fourth);
        QSignalSpy completed(&list, &TaskListOBJ::completedSig);
        QSignalSpy one(&list, &TaskListOBJ::completeOneSig);
        bool removed = false;
        connect(&list, &TaskListOBJ::progress_updataSig, this, [&](int tag) {
            if (tag == 1 && !removed) {
                removed = true;
                QTimer::singleShot(0, &list, [&] {
                    list.removeTask(1);
                    list.removeTask(0);
                });
            }
        });
        QVERIFY(runBatch(list));
        QVERIFY(removed);
        QVERIFY(!second);
        QCOMPARE(completed.count(), 1);
        QCOMPARE(list.tasks, (QList<My_video_subORC *>{third, fourth}));
        QCOMPARE(third->state(), int(My_video_subORC::Finished));
        QCOMPARE(fourth->state(), int(My_video_subORC::Finished));
        QCOMPARE(ints(one), (QList<int>{0, 0, 1}));
    }

    // The list itself deleted while its batch waits: the runner returns without touching it.
    void listDeletedDuringItsBatch()
    {
        QPointer<TaskListOBJ> list = new TaskListOBJ;
        QPointer<My_video_subORC> task = addReady(*list, "latin_1280x720.mp4", 10000);
        QVERIFY(task);
        bool deleted = false;
        connect(list, &TaskListOBJ::progress_updataSig, this, [&](int) {
            if (!deleted) {
                deleted = true;
                QTimer::singleShot(0, this, [&] { delete list.data(); });
            }
        });
        QSignalSpy completed(list.data(), &TaskListOBJ::completedSig);
        list->runTasks();  // returns at once
        QTRY_VERIFY_WITH_TIMEOUT(deleted && !list, kRunTimeoutMs);
        QVERIFY(deleted);
        QVERIFY(!list);
        QVERIFY(!task);
        QCOMPARE(completed.count(), 0);
    }
};

QTEST_MAIN(TestTaskListOBJ)
#include "tst_tasklistobj.moc"
