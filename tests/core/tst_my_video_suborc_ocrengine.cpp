// The task's PaddleOCR engine is made when something first needs it, on a worker, once: opening
// files makes none; users that ask at the same time share one load; a decoder run makes none
// (the decoder loads engines of its own) and gives the fixture's subtitles; a stop while the
// decoder's engines load ends the run; a model folder that is missing or broken still fails the
// run with the engine's text and the model question; and a task deleted while its
// engine loads or waits to load neither crashes nor leaves the engine behind. An open task also
// lets its player's media go once it has read the media information, and loads it again for a
// seek.
#include <QFile>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

#include "core/lazyocrengine.h"
#include "core/userquestion.h"
#include "engines/ocrtestimages.h"
#include "engines/ppocr_onnx_strategy.h"
#include "runtestsupport.h"

using namespace RunTest;

namespace {
// Counts the turns of the GUI thread's event loop: a timer of interval 0 fires once per turn.
struct LoopTicker
{
    QTimer timer;
    int ticks = 0;
    LoopTicker()
    {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this] { ++ticks; });
        timer.start();
    }
};
}  // namespace

class TestMyVideoSubORCOcrEngine : public QObject
{
    Q_OBJECT
    TestSupport::FixtureVideo m_video;
    QList<UserQuestion> m_questions;

    std::unique_ptr<My_video_subORC> openTask(const QString &path)
    {
        auto task = std::make_unique<My_video_subORC>(QUrl::fromLocalFile(path));
        if (!TaskTest::waitOpened(*task) || task->state() != My_video_subORC::Ready)
            return nullptr;
        task->setCropRect(kBand854);
        task->setFrameNumber_orc(5);
        return task;
    }

private slots:
    void initTestCase()
    {
        // The line of a declined question ("cancel!") is expected; the core's diagnostics are off
        // by default.
        QLoggingCategory::setFilterRules(QStringLiteral("quorvin.core.debug=true"));
        m_video = TestSupport::fixtureVideo(QStringLiteral("latin_854x480"));
        QVERIFY(QFile::exists(m_video.path));
        Quorvin::setUserQuestionHandler([this](const UserQuestion &q) {
            m_questions << q;
            return false;
        });
    }
    void init()
    {
        failOnIllegalPhaseStep();
        m_questions.clear();
        useBuiltInOcrModels();
    }
    void cleanupTestCase() { Quorvin::setUserQuestionHandler({}); }

    // A new file and a task read from a project: neither makes an engine, whatever their engine.
    void openingAFileMakesNoEngine_data()
    {
        QTest::addColumn<bool>("fromProject");
        QTest::newRow("file added") << false;
        QTest::newRow("task read from a project") << true;
    }
    void openingAFileMakesNoEngine()
    {
        QFETCH(bool, fromProject);
        const int before = LazyOcrEngine::enginesMade();
        std::vector<std::unique_ptr<My_video_subORC>> tasks;
        for (int i = 0; i < 3; ++i) {
            if (fromProject) {
                My_video_subORC stored;
                TaskTest::setKnownFields(stored, m_video.path);
                QByteArray record = TaskTest::write(stored);
                QDataStream in(record);
                tasks.push_back(std::make_unique<My_video_subORC>());
                in >> *tasks.back();
            } else {
                tasks.push_back(std::make_unique<My_video_subORC>(QUrl::fromLocalFile(m_video.path)));
            }
        }
        // Opened side by side: one may read its file while the test waits for another.
        std::vector<std::unique_ptr<QSignalSpy>> opened;
        for (auto &task : tasks)
            opened.push_back(std::make_unique<QSignalSpy>(task.get(), &My_video_subORC::loadThumbnail_ok));
        for (size_t i = 0; i < tasks.size(); ++i) {
            const auto &task = tasks[i];
            QVERIFY(!opened[i]->isEmpty() || opened[i]->wait(TaskTest::kOpenTimeoutMs));
            QCOMPARE(task->record().engineType, int(PPOCR_engine));
            QVERIFY(!task->ppocr());
            QVERIFY(!task->isOcrEngineReady());
        }
        TestSupport::waitForNothingMore();  // nothing loads later either
        QCOMPARE(LazyOcrEngine::enginesMade(), before);
    }

    // Read, then let go: the player holds no pipeline while the task waits in the list; a seek
    // loads the file again and arrives.
    void openTaskLetsItsPlayerGo_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("engineType");
        QTest::newRow("video") << "latin_854x480.mp4" << 4;
        QTest::newRow("sound only") << "speech_only.m4a" << 1;
    }
    void openTaskLetsItsPlayerGo()
    {
        QFETCH(QString, file);
        QFETCH(int, engineType);
        My_video_subORC task(QUrl::fromLocalFile(TestSupport::fixture(file)));
        QVERIFY(TaskTest::waitOpened(task));
        QCOMPARE(task.state(), int(My_video_subORC::Ready));
        QCOMPARE(task.record().engineType, engineType);
        QVERIFY(task.record().duration > 0);
        QCOMPARE(task.record().timeRange_out, task.record().duration);
        QVERIFY(!task.player());

        if (engineType != PPOCR_engine)
            return;  // without an audio output this backend's player plays no sound-only file
        task.setVideoPosition(1500);
        QVERIFY(task.player() && !task.player()->source().isEmpty());
        QSignalSpy moved(task.player(), &QMediaPlayer::positionChanged);
        QTRY_VERIFY_WITH_TIMEOUT(!moved.isEmpty() && moved.last().first().toLongLong() >= 1000, 20000);
        QCOMPARE(task.state(), int(My_video_subORC::Ready));
    }

    // The GUI thread's request, a pool thread and the GUI thread's own wait, all at once: one
    // engine is made, every user gets it, and the task announces it once.
    void usersAskingAtOnceShareOneLoad()
    {
        auto task = openTask(m_video.path);
        QVERIFY(task);
        const int before = LazyOcrEngine::enginesMade();
        QSignalSpy ready(task.get(), &My_video_subORC::ocrEngineReady);
        const std::shared_ptr<LazyOcrEngine> holder = task->ocrEngineHolder();
        QSemaphore go;
        QFuture<PPOCR_onnx_strategy *> fromPool = QtConcurrent::run([holder, &go] {
            go.acquire();
            return holder->engine();
        });
        QVERIFY(!task->requestOcrEngine());
        go.release();
        PPOCR_onnx_strategy *fromGui = task->waitForOcrEngine();
        QVERIFY(fromGui);
        QVERIFY(fromGui->loaded);
        QCOMPARE(fromPool.result(), fromGui);
        QCOMPARE(task->ppocr(), fromGui);
        QVERIFY(task->requestOcrEngine());  // ready now: nothing more is queued
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 60000);
        TestSupport::waitForNothingMore();
        QCOMPARE(ready.size(), 1);
        QCOMPARE(LazyOcrEngine::enginesMade(), before + 1);
        QCOMPARE(task->waitForOcrEngine(), fromGui);
    }

    // The decoder loads the model into engines of its own: a run on the decoder path makes no
    // engine for the task, neither on its first run nor on the next, and its run_mian returns
    // without loading anything; the run reads the fixture's subtitles.
    void decoderRunMakesNoTaskEngine_data()
    {
        QTest::addColumn<int>("runs");
        QTest::newRow("first run") << 1;
        QTest::newRow("run again") << 2;
    }
    void decoderRunMakesNoTaskEngine()
    {
        QFETCH(int, runs);
        auto task = openTask(m_video.path);
        QVERIFY(task);
        const int before = LazyOcrEngine::enginesMade();
        QSignalSpy ready(task.get(), &My_video_subORC::ocrEngineReady);
        for (int i = 0; i < runs; ++i) {
            if (i > 0) {
                task->resetTask();
                task->setCropRect(kBand854);
                task->setFrameNumber_orc(5);
            }
            QSignalSpy completed(task.get(), &My_video_subORC::completedSig);
            QSignalSpy progress(task.get(), &My_video_subORC::progress_updata);
            LoopTicker ticker;
            ticker.ticks = 0;
            task->run_mian();
            QCOMPARE(ticker.ticks, 0);
            QCOMPARE(task->state(), int(My_video_subORC::Running));
            QVERIFY(!progress.isEmpty());
            QCOMPARE(progress.first().first().toFloat(), 0.01f);
            QVERIFY(completed.wait(kRunTimeoutMs));
            QVERIFY(settle(*task));
            QCOMPARE(completed.size(), 1);
            QCOMPARE(task->state(), int(My_video_subORC::Finished));
            QString why;
            QVERIFY2(sameLines(task->results(), expectedIn(m_video, 0, m_video.durationMs), &why), qPrintable(why));
        }
        QVERIFY(!task->ppocr());
        QVERIFY(!task->isOcrEngineReady());
        QVERIFY(ready.isEmpty());
        QCOMPARE(LazyOcrEngine::enginesMade(), before);
        QVERIFY(m_questions.isEmpty());
    }

    // Stopped while the decoder's engines load, the run ends at once as cancelled; the end of
    // that load starts nothing; the next run reads the subtitles.
    void stopWhileTheEnginesLoad()
    {
        auto task = openTask(m_video.path);
        QVERIFY(task);
        My_sub_ok previous;
        previous.intime = 100;
        previous.outtime = 900;
        previous.text = QStringLiteral("from the run before");
        task->subtitles().replace({previous});
        QSignalSpy completed(task.get(), &My_video_subORC::completedSig);
        task->run_mian();
        task->stop_slots();
        QCOMPARE(completed.size(), 1);
        QCOMPARE(task->state(), int(My_video_subORC::Cancelled));
        QCOMPARE(task->record().lastPosition, 0);
        QVERIFY(settle(*task));  // the stopped decoder's load and end arrive, if at all, by now
        QCOMPARE(completed.size(), 1);
        QCOMPARE(task->state(), int(My_video_subORC::Cancelled));
        QVERIFY(task->record().samples.isEmpty());
        QCOMPARE(task->results().size(), 1);
        QCOMPARE(task->results().first().text, previous.text);

        task->resetTask();
        task->setCropRect(kBand854);
        task->setFrameNumber_orc(5);
        QVERIFY(runToEnd(*task));
        QCOMPARE(task->state(), int(My_video_subORC::Finished));
        QVERIFY(!task->ppocr());
        QString why;
        QVERIFY2(sameLines(task->results(), expectedIn(m_video, 0, m_video.durationMs), &why), qPrintable(why));
    }

    // The run checks the model folder without loading an engine of its own: a folder without the
    // model's files fails at the check, one whose files are no models fails when the decoder's
    // engines load them. Either way as before: state 4, the text an engine gives for that folder
    // (its head, the missing files, where the check stops), the model question, and one end,
    // only after the question was answered.
    void brokenModelFolderFailsTheRun_data()
    {
        QTest::addColumn<bool>("filesPresent");
        QTest::newRow("empty folder") << false;
        QTest::newRow("files that are no models") << true;
    }
    void brokenModelFolderFailsTheRun()
    {
        QFETCH(bool, filesPresent);
        auto task = openTask(m_video.path);
        QVERIFY(task);
        QTemporaryDir folder;
        if (filesPresent) {
            for (const char *name : {"det.onnx", "rec.onnx", "cls.onnx", "keys.txt"}) {
                QFile file(folder.filePath(QLatin1String(name)));
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write("this is not a model\n");
            }
        }
        // Chosen after the file was opened: the run reads the settings when it starts.
        useBuiltInOcrModels(folder.path());
        task->subtitles().replace({});
        const int before = LazyOcrEngine::enginesMade();
        QSignalSpy completed(task.get(), &My_video_subORC::completedSig);
        QSignalSpy errors(task.get(), &My_video_subORC::err);
        int completedWhenAsked = -1;
        Quorvin::setUserQuestionHandler([&](const UserQuestion &q) {
            m_questions << q;
            completedWhenAsked = int(completed.size());
            return false;
        });
        auto restoreHandler = qScopeGuard([this] {
            Quorvin::setUserQuestionHandler([this](const UserQuestion &q) {
                m_questions << q;
                return false;
            });
        });
        QTest::ignoreMessage(QtDebugMsg, "cancel!");
        task->run_mian();
        QVERIFY(completed.wait(60000));
        QVERIFY(settle(*task));
        QCOMPARE(completed.size(), 1);
        QCOMPARE(completedWhenAsked, 0);
        QCOMPARE(task->state(), int(My_video_subORC::Error));
        QVERIFY(!task->ppocr());
        QCOMPARE(LazyOcrEngine::enginesMade(), before);
        QVERIFY(!task->record().info.isEmpty());
        PPOCR_onnx_strategy engine;
        QVERIFY(!engine.loadModel());
        if (filesPresent) {
            QCOMPARE(task->record().info, engine.status);
            QVERIFY2(task->record().info.contains(QStringLiteral("error")), qPrintable(task->record().info));
        } else {
            QVERIFY2(engine.status.startsWith(task->record().info), qPrintable(task->record().info));
            QVERIFY2(task->record().info.contains(folder.filePath(QStringLiteral("det.onnx"))), qPrintable(task->record().info));
        }
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.last().first().toString(), task->record().info);
        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(m_questions[0].settingsKind, int(UserQuestion::OcrModelSettings));
        QVERIFY(task->results().isEmpty());
    }

    // A task whose engine failed to load (its file was added before a model was chosen) tries
    // again at its next need: the failed preview gives its reason and the model question, and
    // once a model is chosen the next preview reads the frame. Both come back while the window's
    // event loop turns: the preview runs on a worker.
    void failedEngineLoadsAgainForThePreview_data()
    {
        QTest::addColumn<bool>("filesPresent");
        QTest::newRow("no model files") << false;
        QTest::newRow("files that are no models") << true;
    }
    void failedEngineLoadsAgainForThePreview()
    {
        QFETCH(bool, filesPresent);
        QTemporaryDir folder;
        if (filesPresent) {
            for (const char *name : {"det.onnx", "rec.onnx", "cls.onnx", "keys.txt"}) {
                QFile file(folder.filePath(QLatin1String(name)));
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write("this is not a model\n");
            }
        }
        useBuiltInOcrModels(folder.path());
        auto task = openTask(m_video.path);
        QVERIFY(task);
        const QImage frame = OcrTestImages::fixtureFrame(QStringLiteral("latin_854x480"), 6500);
        QVERIFY(!frame.isNull());
        QSignalSpy ready(task.get(), &My_video_subORC::previewReady);
        QSignalSpy failed(task.get(), &My_video_subORC::previewFailed);
        QTest::ignoreMessage(QtDebugMsg, "cancel!");
        task->requestPreview(frame);
        QVERIFY(failed.isEmpty() && ready.isEmpty());  // the answer comes later
        QVERIFY(failed.wait(60000));
        QVERIFY(ready.isEmpty());
        const QString reason = failed.first().first().toString();
        if (filesPresent)
            QVERIFY2(reason.contains(QStringLiteral("error")), qPrintable(reason));
        else
            QVERIFY2(reason.contains(folder.filePath(QStringLiteral("det.onnx"))), qPrintable(reason));
        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(m_questions[0].settingsKind, int(UserQuestion::OcrModelSettings));
        QVERIFY(task->ppocr() && !task->ppocr()->loaded);

        useBuiltInOcrModels();  // the model chosen in the settings
        LoopTicker ticker;
        task->requestPreview(frame);
        QVERIFY(ready.isEmpty());
        QVERIFY(ready.wait(60000));
        QVERIFY(ticker.ticks > 0);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(ready.first().at(0).toString(), QStringLiteral("Welcome to the show\nSecond line here\n"));
        const QImage part = ready.first().at(1).value<QImage>();
        QCOMPARE(part.size(), kBand854.size());
        QVERIFY(task->ppocr() && task->ppocr()->loaded);
        QCOMPARE(m_questions.size(), 1);
    }

    // Deleted while its preview is recognised, the task does not wait for the recognition: it
    // ends on its pool thread with the engines and the mutex it uses, which go once it has ended.
    void deletingTheTaskDuringItsPreview()
    {
        auto task = openTask(m_video.path);
        QVERIFY(task);
        task->setCropRect(kBand854);
        const QImage frame = OcrTestImages::fixtureFrame(QStringLiteral("latin_854x480"), 6500);
        QVERIFY(!frame.isNull());
        QSignalSpy ready(task.get(), &My_video_subORC::previewReady);
        task->requestPreview(frame);
        QVERIFY(ready.wait(60000));  // the engine is loaded now
        const std::weak_ptr<LazyOcrEngine> holder = task->ocrEngineHolder();
        task->requestPreview(frame);
        task.reset();
        QTRY_VERIFY_WITH_TIMEOUT(holder.expired(), 60000);
        QVERIFY(m_questions.isEmpty());
        // The pool and the engines of other tasks are not disturbed.
        auto next = openTask(m_video.path);
        QVERIFY(next);
        next->setCropRect(kBand854);
        QSignalSpy nextReady(next.get(), &My_video_subORC::previewReady);
        next->requestPreview(frame);
        QVERIFY(nextReady.wait(60000));
        QCOMPARE(nextReady.first().at(0).toString(), QStringLiteral("Welcome to the show\nSecond line here\n"));
    }

    // Deleted while its engine waits for a pool thread, the task leaves nothing to load; deleted
    // while the engine loads (also with a run that falls back to the player waiting for it), the
    // load ends on its own and the engine goes with it.
    void deletingTheTaskDuringItsEngineLoad_data()
    {
        QTest::addColumn<bool>("loadBegun");
        QTest::addColumn<bool>("runWaiting");
        QTest::newRow("load queued, not begun") << false << false;
        QTest::newRow("load in progress") << true << false;
        QTest::newRow("load in progress, a run waiting") << true << true;
    }
    void deletingTheTaskDuringItsEngineLoad()
    {
        QFETCH(bool, loadBegun);
        QFETCH(bool, runWaiting);
        // A decoder run loads no engine of the task's: the run that waits for it is the one that
        // falls back to the player, here since its file went away after it was opened.
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("video.mp4"));
        QVERIFY(QFile::copy(m_video.path, copy));
        auto task = openTask(copy);
        QVERIFY(task);
        if (runWaiting)
            QVERIFY(QFile::remove(copy));
        const int before = LazyOcrEngine::enginesMade();
        QThreadPool *pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        QSemaphore hold;
        if (!loadBegun) {
            // Every pool thread busy: the load stays queued.
            pool->setMaxThreadCount(1);
            pool->start([&hold] { hold.acquire(); });
        }
        QSignalSpy completed(task.get(), &My_video_subORC::completedSig);
        if (runWaiting)
            task->run_mian();
        else
            QVERIFY(!task->requestOcrEngine());
        if (loadBegun)
            QTRY_COMPARE_WITH_TIMEOUT(LazyOcrEngine::enginesMade(), before + 1, 60000);
        const std::weak_ptr<LazyOcrEngine> holder = task->ocrEngineHolder();
        task.reset();
        QCOMPARE(completed.size(), 0);
        if (!loadBegun) {
            hold.release();
            pool->waitForDone();
            pool->setMaxThreadCount(threads);
            QCOMPARE(LazyOcrEngine::enginesMade(), before);
        }
        // The engine, if one was made, goes with the last holder once its load has ended.
        QTRY_VERIFY_WITH_TIMEOUT(holder.expired(), 60000);
        QCOMPARE(LazyOcrEngine::enginesMade(), before + (loadBegun ? 1 : 0));
        QVERIFY(m_questions.isEmpty());
    }
};

QTEST_MAIN(TestMyVideoSubORCOcrEngine)
#include "tst_my_video_suborc_ocrengine.moc"
