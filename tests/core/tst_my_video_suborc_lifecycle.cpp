// The lifecycle of task runs with the real models and fixture videos: every run ends exactly once,
// a run started right after a stop is not ended by the reports of the stopped one, Stop and a
// reset end any active run, a task deleted during its run goes cleanly, runs that cannot do their
// job (unusable temporary folder, region outside the picture, a video cut short) fail with a text
// and keep the previous subtitles, the run's temporary folder lives as long as the run, engine
// type 0 runs as PaddleOCR, a relink is refused while the task runs, and a transport stream gets
// its picture size from its container.
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <memory>

#include <sys/resource.h>
#include <sys/stat.h>

#include "core/taskrun.h"
#include "core/framecache.h"
#include "core/mmfvideodcode.h"
#include "core/tasklistobj.h"
#include "engines/whisper_bin_gpu_strategy.h"
#include "runtestsupport.h"
#include "whispermodel.h"

using namespace RunTest;

namespace {
// Samples a run before this one left in the task: they merge into a line of their own, so a run
// that merges them again over the task's lines shows.
const QString kStaleText = QStringLiteral("stale sample");
QList<My_sub> staleSamples()
{
    QList<My_sub> samples;
    for (qint64 t = 100; t <= 1000; t += 100) {
        My_sub s;
        s.time = t;
        s.texts = QStringList{kStaleText};
        s.boxes = QList<QRect>{QRect(300, 400, 200, 30)};
        samples.append(s);
    }
    return samples;
}
// The samples the runs of the test read (not those it put in the task).
QList<My_sub> samplesRead(const My_video_subORC &task)
{
    QList<My_sub> read;
    for (const My_sub &s : task.currentSamples()) {
        if (s.texts != QStringList{kStaleText})
            read.append(s);
    }
    return read;
}
QStringList textsOf(const QList<My_sub_ok> &lines)
{
    QStringList texts;
    for (const My_sub_ok &l : lines)
        texts.append(l.text);
    return texts;
}

bool runFfmpeg(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-loglevel", "error", "-y"} + arguments);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// While it lives, the process cannot write a single byte to a file: what a full disk looks like
// to the program (writes fail, files stay empty).
class NoRoomForFiles
{
public:
    NoRoomForFiles()
    {
        std::signal(SIGXFSZ, SIG_IGN);
        m_ok = getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
        rlimit none = m_saved;
        none.rlim_cur = 0;
        m_ok = m_ok && setrlimit(RLIMIT_FSIZE, &none) == 0;
    }
    ~NoRoomForFiles()
    {
        if (m_ok)
            setrlimit(RLIMIT_FSIZE, &m_saved);
    }
    bool ok() const { return m_ok; }

private:
    rlimit m_saved{};
    bool m_ok = false;
};
}  // namespace

class TestMyVideoSubORCLifecycle : public QObject
{
    Q_OBJECT
    TestSupport::FixtureVideo m_video;
    QTemporaryDir m_dir;
    QString m_speechModel;

    std::unique_ptr<My_video_subORC> openTask(const QString &path)
    {
        auto task = std::make_unique<My_video_subORC>(QUrl::fromLocalFile(path));
        if (!TaskTest::waitOpened(*task) || task->state() != My_video_subORC::Ready)
            return nullptr;
        return task;
    }

    // A task on the 854 x 480 fixture set up for `engineType` over the subtitle band.
    std::unique_ptr<My_video_subORC> bandTask(int engineType, const QString &path = QString())
    {
        auto task = openTask(path.isEmpty() ? m_video.path : path);
        if (!task)
            return nullptr;
        task->setEngineType(engineType);
        if (engineType == WinOCR_engine)
            task->setLanguage(QStringLiteral("en-US"));
        else if (engineType == Whisper_engine)
            task->setLanguage(QStringLiteral("en"));
        task->setCropRect(kBand854);
        task->setFrameNumber_orc(engineType == WinOCR_engine ? 1 : 5);
        task->subtitles().replace({previousLine()});
        task->record().samples = staleSamples();
        return task;
    }

    static void checkPreviousLinesKept(const My_video_subORC &task)
    {
        QCOMPARE(task.results().size(), 1);
        QCOMPARE(task.results().first().text, previousLine().text);
    }

private slots:
    void init() { RunTest::failOnIllegalPhaseStep(); }

    void initTestCase()
    {
        useBuiltInOcrModels();
        m_video = TestSupport::fixtureVideo(QStringLiteral("latin_854x480"));
        QVERIFY(QFile::exists(m_video.path));
        QVERIFY(m_dir.isValid());
        m_speechModel = m_dir.filePath(QStringLiteral("tiny.bin"));
        QVERIFY(TestWhisperModel::write(m_speechModel));
        freeWhisperContext();
        QSettings settings = Quorvin::openSettings();
        settings.setValue(QLatin1String(WhisperSetting_model_selection_name), m_speechModel);
        settings.sync();
    }

    // A run started again right after a stop: the stopped run's workers still wind down (a
    // decoder drains its pool, a speech worker ends its call), and nothing they report may end or
    // change the new run.
    void rerunRightAfterAStop_data()
    {
        QTest::addColumn<int>("engineType");
        QTest::newRow("hardware decoder") << int(PPOCR_engine);
        QTest::newRow("player-driven path") << int(WinOCR_engine);
        QTest::newRow("speech") << int(Whisper_engine);
    }
    void rerunRightAfterAStop()
    {
        QFETCH(int, engineType);
        auto task = bandTask(engineType);
        QVERIFY(task);
        QSignalSpy completed(task.get(), &My_video_subORC::completedSig);
        task->run_mian();
        QCOMPARE(task->state(), int(My_video_subORC::Running));
        // A speech run is stopped while its worker still decodes the sound; the others once they
        // have recognised something.
        if (engineType != Whisper_engine)
            QTRY_VERIFY_WITH_TIMEOUT(!samplesRead(*task).isEmpty(), kRunTimeoutMs);
        task->stop_slots();
        QCOMPARE(completed.size(), 1);
        QCOMPARE(task->state(), int(My_video_subORC::Cancelled));
        checkPreviousLinesKept(*task);

        // The row menu sets the task back to ready, and the user runs it again at once.
        task->record().samples.clear();
        task->setStoredState(My_video_subORC::Ready);
        task->run_mian();
        QCOMPARE(task->state(), int(My_video_subORC::Running));
        QVERIFY(completed.wait(kRunTimeoutMs));
        QVERIFY(settle(*task));
        QCOMPARE(completed.size(), 2);
        QCOMPARE(task->state(), int(My_video_subORC::Finished));
        if (engineType == Whisper_engine) {
            QCOMPARE(task->results().size(), 1);  // the tiny model: one line per transcription
            QVERIFY(task->results().first().text != previousLine().text);
            return;
        }
        auto expected = expectedIn(m_video, 0, m_video.durationMs);
        QString why;
        QVERIFY2(sameLines(task->results(), expected, &why), qPrintable(why));
    }

    // "Reset" on a running player-driven task, then "Stop": the reset ends the run (the batch
    // runner waits for its end), and the stop then has nothing left to end.
    void resetThenStopOfAPlayerRun()
    {
        auto task = bandTask(2);
        QVERIFY(task);
        QSignalSpy completed(task.get(), &My_video_subORC::completedSig);
        task->run_mian();
        QTRY_VERIFY_WITH_TIMEOUT(!samplesRead(*task).isEmpty(), kRunTimeoutMs);
        const QString folder = task->run().frameFolder();
        task->resetTask();
        QCOMPARE(completed.size(), 1);
        QCOMPARE(task->state(), int(My_video_subORC::Ready));
        QVERIFY(task->results().isEmpty());  // the reset clears them
        task->stop_slots();
        QVERIFY(settle(*task));
        QCOMPARE(completed.size(), 1);
        QCOMPARE(task->state(), int(My_video_subORC::Ready));
        QVERIFY(!task->player() || task->player()->playbackState() != QMediaPlayer::PlayingState);
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(folder).exists(), 20000);
    }

    // A task deleted while its run goes on (its row deleted during a batch): the destructor ends
    // the workers and the player in an order that leaves no handler with what it let go, and the
    // run's frame folder goes with the task.
    void deletingARunningTask_data()
    {
        QTest::addColumn<int>("engineType");
        QTest::newRow("player-driven path") << int(WinOCR_engine);
        QTest::newRow("hardware decoder") << int(PPOCR_engine);
        QTest::newRow("speech") << int(Whisper_engine);
    }
    void deletingARunningTask()
    {
        QFETCH(int, engineType);
        auto task = bandTask(engineType);
        QVERIFY(task);
        task->run_mian();
        QCOMPARE(task->state(), int(My_video_subORC::Running));
        if (engineType != Whisper_engine)
            QTRY_VERIFY_WITH_TIMEOUT(!samplesRead(*task).isEmpty(), kRunTimeoutMs);
        const QString folder = task->run().frameFolder();
        QCOMPARE(folder.isEmpty(), engineType != WinOCR_engine);
        task.reset();
        // The run's workers are not waited for: the folder goes with the frame worker's end.
        if (!folder.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(!QDir(folder).exists(), kRunTimeoutMs);
    }

    // The temporary folder of the frames cannot be made, or has no room: the run fails with a
    // text at once instead of hanging, keeps the previous lines, and Stop afterwards changes
    // nothing.
    void unusableTemporaryFolder_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("folder cannot be made") << false;
        QTest::newRow("no room for a frame") << true;
    }
    void unusableTemporaryFolder()
    {
        QFETCH(bool, full);
        auto task = bandTask(2);
        QVERIFY(task);
        QSignalSpy completed(task.get(), &My_video_subORC::completedSig);
        QTemporaryDir dir;
        const QByteArray savedTmp = qgetenv("TMPDIR");
        std::unique_ptr<NoRoomForFiles> noRoom;
        if (full) {
            noRoom = std::make_unique<NoRoomForFiles>();
            QVERIFY(noRoom->ok());
        } else {
            QFile blocker(dir.filePath("not_a_folder"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.close();
            qputenv("TMPDIR", QFile::encodeName(blocker.fileName() + "/tmp"));
        }
        task->run_mian();
        if (!full) {
            qputenv("TMPDIR", savedTmp);
            if (savedTmp.isNull())
                qunsetenv("TMPDIR");
        }
        const bool ended = completed.count() > 0 || completed.wait(kRunTimeoutMs);
        noRoom.reset();
        QVERIFY(ended);
        QCOMPARE(task->state(), int(My_video_subORC::Error));
        QVERIFY2(task->record().info.contains(full ? QStringLiteral("无法写入视频帧") : QStringLiteral("创建视频帧文件夹")),
                 qPrintable(task->record().info));
        checkPreviousLinesKept(*task);
        task->stop_slots();
        QVERIFY(settle(*task));
        QCOMPARE(completed.size(), 1);
        QCOMPARE(task->state(), int(My_video_subORC::Error));
    }

    // The file is cut short or overwritten while the task's player plays it (a file the decoder
    // could not open), or the player fails: the run ends in state 4 saying that playback was
    // interrupted (never that the file is damaged: a busy machine stalls a player as well), keeps
    // the subtitles it read, and the next run continues from where it stopped once the file is
    // back.
    void playerRunThatCannotGoOn_data()
    {
        QTest::addColumn<int>("engineType");
        QTest::addColumn<QString>("damage");
        for (int engineType : {int(PPOCR_engine), int(WinOCR_engine)}) {
            const char *engine = engineType == PPOCR_engine ? "PaddleOCR" : "second engine";
            QTest::addRow("%s, cut short", engine) << engineType << "cut";
            QTest::addRow("%s, overwritten", engine) << engineType << "overwritten";
            QTest::addRow("%s, player error", engine) << engineType << "error";
        }
    }
    void playerRunThatCannotGoOn()
    {
        QFETCH(int, engineType);
        QFETCH(QString, damage);
        const QString copy = m_dir.filePath("damaged_while_playing.mp4");
        QFile::remove(copy);
        QVERIFY(QFile::copy(m_video.path, copy));
        auto task = bandTask(engineType, copy);
        QVERIFY(task);
        task->setFrameNumber_orc(1);
        // A seek loads the player; with the file's name gone the decoder cannot open it and the
        // run goes through that player. The file itself stays reachable through `file`.
        task->setVideoPosition(0);
        QTRY_VERIFY_WITH_TIMEOUT(task->player() && (task->player()->mediaStatus() == QMediaPlayer::LoadedMedia
                                                  || task->player()->mediaStatus() == QMediaPlayer::BufferedMedia),
                                 30000);
        QFile file(copy);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(QFile::remove(copy));
        QSignalSpy completed(task.get(), &My_video_subORC::completedSig);
        task->run_mian();
        QCOMPARE(task->state(), int(My_video_subORC::Running));
        // Once a subtitle has been read (in as many frames as the merge needs to keep it), unless a
        // busy machine has stalled the player before.
        QTRY_VERIFY_WITH_TIMEOUT(!task->mergeSamples(samplesRead(*task)).isEmpty() || completed.count() > 0, kRunTimeoutMs);
        // The fault comes while the run goes on, after it read a subtitle. (A busy machine may
        // have stalled the player first: the run then failed by itself, and what it kept and the
        // resume from there are checked all the same, by what it had read.)
        const bool failedByItself = completed.count() > 0;
        if (failedByItself) {
            // Nothing left to damage.
        } else if (damage == "cut") {
            QVERIFY(file.resize(file.size() / 4));
        } else if (damage == "overwritten") {
            QByteArray noise(int(file.size()), '\0');
            quint32 x = 12345;
            for (int i = 0; i < noise.size(); ++i) {
                x = x * 1103515245u + 12345u;
                noise[i] = char(x >> 24);
            }
            QVERIFY(file.seek(0));
            QCOMPARE(file.write(noise), noise.size());
            QVERIFY(file.flush());
        } else {
            // The player loses its media (as when the file goes away under a network share).
            task->player()->setSource(QUrl::fromLocalFile(m_dir.filePath("gone.mp4")));
        }
        QVERIFY(completed.count() > 0 || completed.wait(kRunTimeoutMs));
        QVERIFY(settle(*task));
        QCOMPARE(completed.size(), 1);
        QCOMPARE(task->state(), int(My_video_subORC::Error));
        QVERIFY2(QRegularExpression(QStringLiteral("^在 \\d\\d:\\d\\d:\\d\\d 处停止：播放被中断")).match(task->record().info).hasMatch(),
                 qPrintable(task->record().info));
        QVERIFY2(!task->record().info.contains(QStringLiteral("已损坏")) && !task->record().info.contains(QStringLiteral("文件不完整")), qPrintable(task->record().info));
        // What was read before the fault stays, in place of the lines of the run before (which
        // give way to a subtitle only: a run that fails before it read one leaves them as they
        // were), and the run can go on from where it stopped.
        const bool readSubtitle = !task->mergeSamples(samplesRead(*task)).isEmpty();
        QVERIFY(readSubtitle || failedByItself);
        if (readSubtitle) {
            QVERIFY(!task->results().isEmpty());
            for (const My_sub_ok &line : std::as_const(task->results())) {
                QVERIFY2(std::any_of(m_video.subtitles.cbegin(), m_video.subtitles.cend(),
                                     [&](const TestSupport::ExpectedSubtitle &s) { return s.text == linesTrimmed(line.text); }),
                         qPrintable(line.text));
            }
        } else {
            checkPreviousLinesKept(*task);
        }
        qint64 stoppedAt = task->record().timeRange_in;
        if (readSubtitle || task->record().lastPosition > task->record().timeRange_in) {
            QVERIFY(task->canContinue());
            stoppedAt = task->record().lastPosition;
            QVERIFY(stoppedAt > task->record().timeRange_in && stoppedAt < task->record().timeRange_out);
        } else {
            // Stalled before its first frame: there is nothing to go on from, and the row menu's
            // "reset state only" makes the task ready to run again from the start.
            QVERIFY(!task->canContinue());
            task->resetStateOnly();
        }

        // The file is back: the next run continues from there (through the decoder now) and
        // reads the rest.
        file.close();
        QVERIFY(QFile::copy(m_video.path, copy));
        QVERIFY(runToEnd(*task));
        QCOMPARE(task->state(), int(My_video_subORC::Finished));
        QCOMPARE(task->record().lastPosition, 0);
        for (const TestSupport::ExpectedSubtitle &s : expectedIn(m_video, stoppedAt + kToleranceMs, m_video.durationMs)) {
            QVERIFY2(std::any_of(task->results().cbegin(), task->results().cend(),
                                 [&](const My_sub_ok &l) { return linesTrimmed(l.text) == s.text; }),
                     qPrintable(s.text));
        }
    }

    // The user edits the lines of a task, then starts it again, and the run reads nothing new:
    // refused before it began (the file turned into a FIFO, after "仅重置状态" of a finished
    // task), or failing again where the last run stopped (the file is still cut). The lines stay
    // as the user left them, and the samples and the resume position as they were.
    void runReadingNothingNewKeepsTheEdits_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("refused before it began") << "fifo";
        QTest::newRow("fails again where it stopped") << "cut";
    }
    void runReadingNothingNewKeepsTheEdits()
    {
        QFETCH(QString, how);
        const QString copy = m_dir.filePath(QStringLiteral("edited_%1.mp4").arg(how));
        QFile::remove(copy);
        QVERIFY(runFfmpeg({"-i", m_video.path, "-c", "copy", "-movflags", "+faststart", copy}));
        auto task = bandTask(PPOCR_engine, copy);
        QVERIFY(task);
        if (how == "cut")
            QVERIFY(QFile::resize(copy, QFileInfo(copy).size() * 6 / 10));
        QVERIFY(runToEnd(*task));
        QCOMPARE(task->state(), int(how == "cut" ? My_video_subORC::Error : My_video_subORC::Finished));
        QVERIFY2(task->results().size() >= 2, qPrintable(textsOf(task->results()).join(" | ")));

        // The user's edits: one line changed; where the run finished, another deleted.
        task->subtitles().setText(0, QStringLiteral("edited by the user"));
        if (how == "fifo")
            task->subtitles().remove(1);
        const QStringList edited = textsOf(task->results());
        const QList<My_sub> samples = task->record().samples;
        const qint64 resumeAt = task->record().lastPosition;

        if (how == "fifo") {
            task->resetStateOnly();
            QVERIFY(QFile::remove(copy));
            QCOMPARE(mkfifo(QFile::encodeName(copy).constData(), 0600), 0);
        } else {
            QVERIFY(task->canContinue());
        }
        QVERIFY(runToEnd(*task));
        QCOMPARE(task->state(), int(My_video_subORC::Error));
        if (how == "fifo")
            QCOMPARE(task->record().info, QStringLiteral("File is not supported"));
        // The lines read before the stop, as the user left them; a run that read a frame again
        // there adds at most what it read after them.
        QCOMPARE(textsOf(task->results().mid(0, edited.size())), edited);
        if (how == "fifo") {
            QCOMPARE(task->results().size(), edited.size());
            QCOMPARE(task->record().samples, samples);
            QCOMPARE(task->record().lastPosition, resumeAt);
            QVERIFY(QFile::remove(copy));
        }
    }

    // Engine type 0, kept in old task records, is PaddleOCR wherever a type is looked at.
    void engineTypeZeroRunsAsPaddleOcr()
    {
        auto task = bandTask(4);
        QVERIFY(task);
        task->record().engineType = 0;
        QVERIFY(runToEnd(*task));
        QCOMPARE(task->state(), int(My_video_subORC::Finished));
        QString why;
        QVERIFY2(sameLines(task->results(), expectedIn(m_video, 0, m_video.durationMs), &why), qPrintable(why));
        QCOMPARE(task->record().engineType, 0);  // the stored value stays as it was
    }

    // The player's position handler sets the second OCR engine's language only for that engine;
    // for a PaddleOCR task it would write the refusal of the language "other" into its text.
    void positionChangeKeepsAPaddleTasksText()
    {
        auto task = openTask(m_video.path);
        QVERIFY(task);
        QCOMPARE(task->record().engineType, int(PPOCR_engine));
        task->record().info.clear();
        task->setVideoPosition(3000);  // makes the player; the position comes once it has loaded
        QSignalSpy moved(task->player(), &QMediaPlayer::positionChanged);
        QVERIFY(moved.count() > 0 || moved.wait(10000));
        QCOMPARE(task->record().info, QString());
    }

    // A region that shows nothing of the picture fails the run with a text, on either OCR path.
    void regionOutsideThePicture_data()
    {
        QTest::addColumn<int>("engineType");
        QTest::addColumn<QRect>("region");
        QTest::newRow("PaddleOCR, empty region") << int(PPOCR_engine) << QRect();
        QTest::newRow("PaddleOCR, below the picture") << int(PPOCR_engine) << QRect(0, 500, 854, 100);
        QTest::newRow("second engine, right of the picture") << int(WinOCR_engine) << QRect(900, 0, 100, 100);
    }
    void regionOutsideThePicture()
    {
        QFETCH(int, engineType);
        QFETCH(QRect, region);
        auto task = bandTask(engineType);
        QVERIFY(task);
        task->setCropRect(region);
        QVERIFY(runToEnd(*task));
        QCOMPARE(task->state(), int(My_video_subORC::Error));
        QVERIFY2(task->record().info.contains(QStringLiteral("超出了")), qPrintable(task->record().info));
        checkPreviousLinesKept(*task);
    }

    // A video cut at 60 % before its run, on both decoded paths: the run reads up to the cut,
    // ends in state 4 saying where it stopped and why, keeps the subtitles it read in place of the
    // lines of the run before, and once the whole file is back the next run ("开始" again: the
    // task can continue) reads the rest from where it stopped.
    void videoCutShortFailsTheRun_data()
    {
        QTest::addColumn<int>("engineType");
        QTest::newRow("PaddleOCR") << int(PPOCR_engine);
        QTest::newRow("second engine") << int(WinOCR_engine);
    }
    void videoCutShortFailsTheRun()
    {
        QFETCH(int, engineType);
        const QString copy = m_dir.filePath("cut.mp4");
        QFile::remove(copy);
        // The index at the front, so that the decoder still opens the cut file.
        QVERIFY(runFfmpeg({"-i", m_video.path, "-c", "copy", "-movflags", "+faststart", copy}));
        auto task = bandTask(engineType, copy);
        QVERIFY(task);
        QVERIFY(QFile::resize(copy, QFileInfo(copy).size() * 6 / 10));
        QVERIFY(runToEnd(*task));
        QCOMPARE(task->state(), int(My_video_subORC::Error));
        QVERIFY2(QRegularExpression(QStringLiteral("^在 \\d\\d:\\d\\d:\\d\\d 处停止：")).match(task->record().info).hasMatch(),
                 qPrintable(task->record().info));
        QVERIFY2(task->record().info.contains(QStringLiteral("文件不完整")) || task->record().info.contains(QStringLiteral("读取视频在")), qPrintable(task->record().info));
        const qint64 stoppedAt = task->record().lastPosition;
        QVERIFY2(stoppedAt > 2000 && stoppedAt < m_video.durationMs, qPrintable(QString::number(stoppedAt)));
        QVERIFY2(task->record().info.contains(QStringLiteral("00:00:%1").arg(stoppedAt / 1000, 2, 10, QLatin1Char('0'))),
                 qPrintable(task->record().info));
        // The subtitles before the cut, as a whole run reads them; one cut by it may follow.
        const QList<TestSupport::ExpectedSubtitle> before = expectedIn(m_video, 0, stoppedAt - kToleranceMs);
        QVERIFY(!before.isEmpty());
        QString why;
        QVERIFY2(task->results().size() >= before.size() && task->results().size() <= before.size() + 1, qPrintable(why));
        QVERIFY2(sameLines(task->results().mid(0, before.size()), before, &why), qPrintable(why));

        QVERIFY(QFile::remove(copy));
        QVERIFY(QFile::copy(m_video.path, copy));
        QVERIFY(task->canContinue());
        const qsizetype kept = task->record().samples.size();
        QVERIFY(kept > 0);
        // "开始": the batch runs the task that stopped part-way.
        TaskListOBJ list;
        My_video_subORC *listed = task.release();
        list.appendTask(listed);
        QSignalSpy one(&list, &TaskListOBJ::completeOneSig);
        QSignalSpy batchEnded(&list, &TaskListOBJ::completedSig);
        list.runTasks();  // returns at once
        QVERIFY(batchEnded.count() > 0 || batchEnded.wait(kRunTimeoutMs));
        QCOMPARE(one.count(), 1);
        QCOMPARE(listed->state(), int(My_video_subORC::Finished));
        QCOMPARE(listed->record().info, QString());  // the failure is over
        QVERIFY(listed->record().samples.size() > kept);
        QVERIFY2(sameLines(listed->results(), expectedIn(m_video, 0, m_video.durationMs), &why), qPrintable(why));
    }

    // The task's file was read, then became a FIFO: a run and a seek refuse it as the opening
    // does ("File is not supported", the run in state 4) instead of opening it, which would block
    // the window until a writer came.
    void fileTurnedIntoAFifo_data()
    {
        QTest::addColumn<int>("engineType");
        QTest::newRow("PaddleOCR") << int(PPOCR_engine);
        QTest::newRow("second engine") << int(WinOCR_engine);
        QTest::newRow("speech") << int(Whisper_engine);
    }
    void fileTurnedIntoAFifo()
    {
        QFETCH(int, engineType);
        const QString copy = m_dir.filePath("became_a_fifo.mp4");
        QFile::remove(copy);
        QVERIFY(QFile::copy(m_video.path, copy));
        auto task = bandTask(engineType, copy);
        QVERIFY(task);
        QVERIFY(QFile::remove(copy));
        QCOMPARE(mkfifo(QFile::encodeName(copy).constData(), 0600), 0);

        QVERIFY(runToEnd(*task));
        QCOMPARE(task->state(), int(My_video_subORC::Error));
        QCOMPARE(task->record().info, QStringLiteral("File is not supported"));
        checkPreviousLinesKept(*task);

        task->record().info.clear();
        task->setVideoPosition(2000);
        QCOMPARE(task->record().info, QStringLiteral("File is not supported"));
        QVERIFY(!task->player());
        QVERIFY(QFile::remove(copy));
    }

    // Relinking flips no stop request of a running run: it is refused while the task runs, and
    // the run goes on to its end.
    void relinkRefusedWhileRunning()
    {
        auto task = bandTask(1);
        QVERIFY(task);
        QSignalSpy completed(task.get(), &My_video_subORC::completedSig);
        task->run_mian();
        QCOMPARE(task->state(), int(My_video_subORC::Running));
        QVERIFY(!task->relink(QUrl::fromLocalFile(TestSupport::fixture("latin_1280x720.mp4"))));
        QCOMPARE(task->record().raw_path, m_video.path);
        QVERIFY(!task->record().info.isEmpty());
        QVERIFY(!task->record().stopFlag);
        QVERIFY(completed.wait(kRunTimeoutMs));
        QCOMPARE(task->state(), int(My_video_subORC::Finished));
        QCOMPARE(task->results().size(), 1);
        QVERIFY(task->results().first().text != previousLine().text);

        // Once the run is over, relinking works and leaves the stop request alone.
        task->stop_slots();
        QVERIFY(task->relink(QUrl::fromLocalFile(TestSupport::fixture("latin_1280x720.mp4"))));
        QVERIFY(task->record().stopFlag);
        QVERIFY(TaskTest::waitOpened(*task));
        QCOMPARE(task->record().fileName, QStringLiteral("latin_1280x720.mp4"));
    }

    // A transport stream: its player gives no resolution, the container does; the whole picture
    // becomes the region and a run reads its subtitles.
    void transportStreamGetsItsPictureSize()
    {
        const TestSupport::FixtureVideo ts = TestSupport::fixtureVideo(QStringLiteral("latin_854x480_ts"));
        QVERIFY(QFile::exists(ts.path));
        auto task = openTask(ts.path);
        QVERIFY(task);
        QCOMPARE(task->record().cropRect, QRect(0, 0, 854, 480));
        QCOMPARE(task->pictureSize(), QSize(854, 480));
        task->setCropRect(kBand854);
        task->setFrameNumber_orc(5);
        QVERIFY(runToEnd(*task));
        QCOMPARE(task->state(), int(My_video_subORC::Finished));
        QString why;
        QVERIFY2(sameLines(task->results(), expectedIn(ts, 0, ts.durationMs), &why), qPrintable(why));
    }
};

QTEST_MAIN(TestMyVideoSubORCLifecycle)
#include "tst_my_video_suborc_lifecycle.moc"
