// The task list page: drops and the import warning, the run and stop buttons with real batches
// of the fixture videos, export of all finished tasks, and the project file (exact bytes, round
// trip, damaged and foreign files refused with the open list untouched, a failed save).
#include <QtTest>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDataStream>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QMediaMetaData>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/generalsetting.h"
#include "constants/constants.h"
#include "core/my_video_suborc.h"
#include "dialogrecorder.h"
#include "core/myclipdata.h"
#include "widgets/qprogressindicator.h"
#include "tasks/taskcustomitem.h"
#include "core/tasklistobj.h"
#include "tasks/tasklistwidgetsclass.h"
#include "tasks/taskqlistwidget.h"
#include "testsupport.h"
#include "videowindow/videoqtwidgets.h"

using TestSupport::fixture;

namespace {

// Waiting limits: 30 s for added files to become ready or for a project read to end; 240 s for a
// whole batch, which runs recognition on the fixture videos.
constexpr int kReadyTimeoutMs = 30000;
constexpr int kRunTimeoutMs = 240000;

// Stops the run with qFatal when no push button has that object name, so a renamed button fails at
// once instead of crashing on a null pointer.
QPushButton *button(QWidget &page, const char *name)
{
    auto *b = page.findChild<QPushButton *>(QLatin1String(name));
    if (!b)
        qFatal("no button %s", name);
    return b;
}
// Same as button, for a widget of any type.
QWidget *widget(QWidget &page, const char *name)
{
    auto *w = page.findChild<QWidget *>(QLatin1String(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

// Sends a drag-enter and then a drop straight to the widget, with no real drag: the page must
// accept the enter (checked) for the drop to count. Callers then wait for filesAdded before
// looking at the list.
void drop(QWidget &page, const QStringList &paths)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls.append(QUrl::fromLocalFile(p));
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent dropEvent(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &dropEvent);
}

// A finished task with two subtitle lines, a translation, a region and a file of its own.
My_video_subORC *finishedTask(const QString &path, const QString &firstLine = QStringLiteral("Hello World"))
{
    // The task is allocated here and handed to the caller. Range 500 to 5500 ms of a 6000 ms
    // video; line one runs 1000 to 2000 ms with one sample and a zh translation, line two 3000 to
    // 4200 ms with two text lines. The export tests expect "00:00:01,000 --> 00:00:02,000" from
    // these times.
    auto *task = new My_video_subORC;
    task->record().raw_path = path;
    task->record().fileName = QFileInfo(path).fileName();
    task->setStoredState(My_video_subORC::Finished);
    task->record().duration = 6000;
    task->record().timeRange_in = 500;
    task->record().timeRange_out = 5500;
    task->record().cropRect = QRect(10, 300, 820, 120);
    task->record().engineType = PPOCR_engine;
    task->record().languages = QStringList{QStringLiteral("en")};
    task->record().frameNumber_orc = 3;
    task->record().vad = true;
    My_sub sample;
    sample.time = 1000;
    sample.texts = QStringList{firstLine};
    sample.boxes = {QRect(20, 320, 200, 30)};
    My_sub_ok first;
    first.intime = 1000;
    first.outtime = 2000;
    first.text = firstLine;
    first.list = {sample};
    first.translations.insert(QStringLiteral("zh"), QStringLiteral("你好世界"));
    My_sub_ok second;
    second.intime = 3000;
    second.outtime = 4200;
    second.text = QStringLiteral("second\nline");
    task->subtitles().replace({first, second});
    task->record().samples = {sample};
    return task;
}

// An empty array when the file cannot be opened, so a missing file compares equal to an empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// True only when the file opened and every byte was written.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Runs `act` once `w` is shown (a modal dialog opened by the code under test).
void whenVisible(QWidget *w, std::function<void()> act)
{
    // A modal dialog's exec blocks the code that opened it, so the action cannot simply follow the
    // call; a timer polling every 20 ms fires inside the dialog's own event loop instead. It stops
    // and deletes itself at the first tick that finds w visible, so act runs once.
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, w, act] {
        if (w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act();
        }
    });
    timer->start();
}

}  // namespace


namespace {

// Runs "导出全部" (SRT) of `page` in a child process whose files may not grow past 1,000
// bytes: the system kills it part-way through a write. Its wait status, -1 when the child
// could not be made or waited for.
int exportAllKilledPartWay(TaskListWidgetsClass &page)
{
    // fork copies the whole process, page included, into the child; the export runs there, so only
    // the child is killed, and the parent learns the outcome from the wait status alone.
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        alarm(60);  // a child that somehow does not end is ended
        // Default action, so meeting the size limit kills the child with SIGXFSZ instead of making
        // the write fail.
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limited{};
        // Read first so the hard limit stays as it was; only the soft limit is lowered, to 1000
        // bytes.
        getrlimit(RLIMIT_FSIZE, &limited);
        limited.rlim_cur = 1000;
        setrlimit(RLIMIT_FSIZE, &limited);
        page.exportAll(0);
        // _exit skips the destructors and exit handlers of the copied objects; reaching it means
        // the export ended without being killed, which callers reject through WIFSIGNALED.
        _exit(0);
    }
    int status = 0;
    // waitpid gives back the child's pid on success; any other result is reported as -1.
    return waitpid(child, &status, 0) == child ? status : -1;
}

}  // namespace

class tst_TaskListWidgetsClass : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Presses "开始" (it returns at once) and waits for the batch's end.
    static bool runAndWait(TaskListWidgetsClass &page)
    {
        // The spy exists before the click, and an end already counted is accepted without waiting,
        // so a batch that ends inside the click, as an empty one does, is not missed.
        QSignalSpy ended(page.taskList(), &TaskListOBJ::completedSig);
        button(page, "runpushButton")->click();
        return ended.count() > 0 || ended.wait(kRunTimeoutMs);
    }
    // Opens the project (the read goes on after loadProject returned) and waits for its end:
    // what projectLoaded says; false when no read started.
    static bool loadAndWait(TaskListWidgetsClass &page, const QString &path)
    {
        // The spy is made before loadProject so an emission during the call is seen. False when
        // the read does not start or no projectLoaded comes within 30 s; otherwise the success
        // flag of its last emission.
        QSignalSpy loaded(&page, &TaskListWidgetsClass::projectLoaded);
        if (!page.loadProject(path))
            return false;
        if (loaded.isEmpty() && !loaded.wait(kReadyTimeoutMs))
            return false;
        return loaded.last().at(0).toBool();
    }
    // Waits for the end of an addition that has already started, seen by `added`.
    static bool waitForFiles(QSignalSpy &added) { return added.count() > 0 || added.wait(kReadyTimeoutMs); }

    // Adds the files through the page and waits until every task is ready; short ranges.
    bool addReady(TaskListWidgetsClass &page, const QStringList &names, qint64 out)
    {
        // Fixture names become full paths. The count check makes any refused file fail the helper.
        // Each task must reach Ready before its range is set to 0..out ms, which keeps each run
        // short.
        QStringList paths;
        for (const QString &n : names)
            paths.append(fixture(n));
        QSignalSpy added(&page, &TaskListWidgetsClass::filesAdded);
        page.addFiles(paths);
        if (!waitForFiles(added) || page.taskList()->tasks.size() != names.size())
            return false;
        for (My_video_subORC *task : page.taskList()->tasks) {
            if (!QTest::qWaitFor([&] { return task->state() == My_video_subORC::Ready; }, kReadyTimeoutMs))
                return false;
            task->setInTimeRange(0);
            task->setoutTimeRange(out);
        }
        return true;
    }

    void setAutoSave(bool on)
    {
        // The page reads this setting; init turns it off before every test so none meets an
        // auto-save question left on by another.
        QSettings s = Quorvin::openSettings();
        s.setValue(QSettings_KEY_GeneralSettin_IsAutoSaveProject, on);
    }

    // A project file with the given tasks (owned and deleted here).
    QString writeProject(const QString &name, QList<My_video_subORC *> tasks)
    {
        // The tasks go into a local list written with its stream operator; an empty string when
        // the file cannot be created.
        TaskListOBJ list;
        for (My_video_subORC *t : tasks)
            list.appendTask(t);
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        QDataStream out(&f);
        out << list;
        return path;
    }

private slots:
    void initTestCase()
    {
        // Removes any stored export folder so emptyPage sees the default one; recognition uses two
        // threads and the built-in models.
        QVERIFY(m_dir.isValid());
        QSettings s = Quorvin::openSettings();
        s.remove(QStringLiteral("info/outpath"));
        s.setValue(PPOCRSetting_PPselection_MaxThreadCount, 2);
        s.setValue(PPOCRSetting_modelFolder_name, kPPOCRSystemModel);
    }
    void init() { setAutoSave(false); }

    void emptyPage()
    {
        // A new page with no tasks: the drop zone instead of the list, a stop indicator hidden yet
        // animating, no batch and no project path.
        TaskListWidgetsClass page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(widget(page, "Drag_ui_widget")->isVisible());
        QVERIFY(!widget(page, "listWidget")->isVisible());
        auto *indicator = page.findChild<QProgressIndicator *>(QStringLiteral("Cancel_pIndicator"));
        QVERIFY(indicator);
        QVERIFY(!indicator->isVisible());
        QVERIFY(indicator->isAnimated());
        QCOMPARE(indicator->color(), QColor(Qt::gray));
        QVERIFY(button(page, "runpushButton")->isDefault());
        QVERIFY(!page.isRunning());
        QVERIFY(page.projectPath.isNull());
        // Without the setting, the export folder is made in the movies folder.
        const QString expected =
            QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) + QStringLiteral("/quorvinocr");
        QCOMPARE(page.outputFolder, expected);
        QVERIFY(QFileInfo(expected).isDir());
        TestScreenshot::save(&page, QStringLiteral("tasklist_empty"));
    }

    void drops_data()
    {
        // refused is the exact text of the single warning, each refused path followed by a line
        // feed.
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<int>("added");
        QTest::addColumn<QString>("refused");  // text of the import warning; empty: none
        // A dropped folder is neither opened nor reported: nothing is added and nothing is said.
        QTest::newRow("a folder") << QStringList{TestSupport::fixturesDir()} << 0 << QString();
        // The folder beside two files: only the two files are added, none of the videos inside the
        // folder.
        QTest::newRow("a folder and two videos")
            << QStringList{TestSupport::fixturesDir(), fixture("latin_854x480.mp4"), fixture("speech_only.m4a")} << 2
            << QString();
        // not_a_video.mp4 is refused although it ends in .mp4, and the video beside it is still
        // added.
        QTest::newRow("a text file and a video") << QStringList{fixture("not_a_video.mp4"), fixture("latin_854x480.mp4")}
                                                 << 1 << fixture("not_a_video.mp4") + QLatin1Char('\n');
        // A path that does not exist is passed over silently.
        QTest::newRow("a missing path") << QStringList{fixture("no_such.mp4")} << 0 << QString();
    }
    void drops()
    {
        QFETCH(QStringList, paths);
        QFETCH(int, added);
        QFETCH(QString, refused);
        DialogRecorder dialogs;
        TaskListWidgetsClass page;
        page.show();
        QSignalSpy filesAdded(&page, &TaskListWidgetsClass::filesAdded);
        drop(page, paths);
        QVERIFY(waitForFiles(filesAdded));
        QCOMPARE(page.taskList()->tasks.size(), added);
        QCOMPARE(page.listView()->count(), added);
        QCOMPARE(widget(page, "listWidget")->isVisible(), added > 0);
        QCOMPARE(widget(page, "Drag_ui_widget")->isVisible(), added == 0);
        // The last added row becomes the current one.
        if (added > 0)
            QCOMPARE(page.listView()->currentRow(), added - 1);
        if (refused.isEmpty()) {
            QVERIFY(dialogs.messages().isEmpty());
        } else {
            QCOMPARE(dialogs.messages().size(), 1);
            QCOMPARE(dialogs.messages().first().title, QStringLiteral("以下文件不能导入"));
            QCOMPARE(dialogs.messages().first().text, refused);
            QCOMPARE(dialogs.messages().first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        }
    }

    // Files dropped on the rows are added as well (the view itself takes only its own rows).
    void dropOnTheList()
    {
        // Rows are rebuilt by hand after appending straight to the task list. The drop goes to the
        // list's viewport and must still add the file to the page's list.
        DialogRecorder dialogs;
        TaskListWidgetsClass page;
        page.show();
        page.taskList()->appendTask(finishedTask(QStringLiteral("/d/a.mp4")));
        page.listView()->rebuildItems();
        QSignalSpy filesAdded(&page, &TaskListWidgetsClass::filesAdded);
        drop(*page.listView()->viewport(), {fixture("latin_854x480.mp4")});
        QVERIFY(waitForFiles(filesAdded));
        QCOMPARE(page.taskList()->tasks.size(), 2);
        QCOMPARE(page.listView()->count(), 2);
    }

    void dragWithoutFilesIsRefused()
    {
        TaskListWidgetsClass page;
        QMimeData mime;
        mime.setText(QStringLiteral("just text"));
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // A Qt event starts out accepted, so it is cleared first; the check then shows the page
        // itself refused mime data holding text only.
        enter.setAccepted(false);
        QCoreApplication::sendEvent(&page, &enter);
        QVERIFY(!enter.isAccepted());
    }

    // Start with no tasks warns once with a single Yes button and still ends the batch, so
    // completedSig comes once and nothing waits for a batch that never began.
    void startWithAnEmptyList()
    {
        DialogRecorder dialogs;
        TaskListWidgetsClass page;
        QSignalSpy completed(page.taskList(), &TaskListOBJ::completedSig);
        button(page, "runpushButton")->click();
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.messages().first().title, QStringLiteral("警告"));
        QCOMPARE(dialogs.messages().first().text, QStringLiteral("列表为空,先添加文件"));
        QCOMPARE(dialogs.messages().first().buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
        QCOMPARE(completed.count(), 1);  // an empty batch, ended at once
        QVERIFY(!page.isRunning());
    }

    // Automatic saving without a project file: the question comes at most once a batch, and
    // its answer holds until the batch ends; the next batch asks again.
    void autoSaveQuestionOncePerBatch_data()
    {
        // answer is the button the auto-save question receives; fileChosen is whether the save
        // dialog after a yes returns a path.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("fileChosen");  // the answer of the save dialog after a yes
        QTest::newRow("no") << int(QMessageBox::No) << false;
        QTest::newRow("yes, file chosen") << int(QMessageBox::Yes) << true;
        QTest::newRow("yes, save dialog cancelled") << int(QMessageBox::Yes) << false;
    }
    void autoSaveQuestionOncePerBatch()
    {
        QFETCH(int, answer);
        QFETCH(bool, fileChosen);
        setAutoSave(true);
        DialogRecorder dialogs;
        dialogs.onMessage = [answer](const Quorvin::DialogRequest &) {
            Quorvin::DialogAnswer a;
            a.button = QMessageBox::StandardButton(answer);
            return a;
        };
        // One file per data row, named after its tag, so the rows never read each other's project.
        const QString project = m_dir.filePath(QStringLiteral("batch_%1.wquorvinocr").arg(QTest::currentDataTag()));
        // Without paths the recorder answers the save dialog as cancelled.
        if (fileChosen)
            dialogs.paths = {{project}};
        TaskListWidgetsClass page;
        page.show();
        // Three ready tasks, each limited to its first 1500 ms.
        QVERIFY(addReady(page, {QStringLiteral("latin_854x480.mp4"), QStringLiteral("latin_1280x720.mp4"),
                                QStringLiteral("chinese_1280x720.mp4")},
                         1500));
        QSignalSpy one(page.taskList(), &TaskListOBJ::completeOneSig);
        QVERIFY(runAndWait(page));
        QCOMPARE(one.count(), 3);

        const QString question = QStringLiteral("自动保存必须设置保存工程文件");
        // Three tasks end in the batch, yet the question appears once.
        QCOMPARE(dialogs.countMessages(question), 1);
        // The save dialog is asked for only after a yes.
        QCOMPARE(dialogs.ofKind(Quorvin::DialogRequest::SaveFileName).size(), answer == QMessageBox::Yes ? 1 : 0);
        QCOMPARE(QFileInfo::exists(project), fileChosen);
        if (fileChosen) {
            // Saved again after each task: the file holds the finished results.
            TaskListOBJ::ProjectData data;
            QFile file(project);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QDataStream in(&file);
            // The file is read back with the list's own reader; the tasks it creates belong to
            // this test and are deleted after the check.
            QVERIFY(TaskListOBJ::readProject(in, data, nullptr));
            QCOMPARE(data.tasks.size(), 3);
            for (My_video_subORC *task : std::as_const(data.tasks))
                QCOMPARE(task->state(), int(My_video_subORC::Finished));
            qDeleteAll(data.tasks);
        }

        // "否" is kept: automatic saving is off from then on. The next batch (nothing left to
        // run) asks again only after a yes without a file.
        QCOMPARE(Quorvin::openSettings().value(QSettings_KEY_GeneralSettin_IsAutoSaveProject).toBool(),
                 answer == QMessageBox::Yes);
        // A second batch with every task already finished: after a no the setting is off and after
        // a chosen file the project has a path, so only the row whose save dialog was cancelled is
        // asked again.
        button(page, "runpushButton")->click();
        QCOMPARE(dialogs.countMessages(question), fileChosen || answer == QMessageBox::No ? 1 : 2);
    }

    void stopWithoutABatchDoesNothing()
    {
        // Stop with no batch running emits nothing and shows no indicator.
        TaskListWidgetsClass page;
        page.show();
        QSignalSpy stop(&page, &TaskListWidgetsClass::stopSig);
        button(page, "stoppushButton")->click();
        QCOMPARE(stop.count(), 0);
        QVERIFY(!widget(page, "Cancel_pIndicator")->isVisible());
    }

    // Two fixture videos run from the page to the end; with automatic saving on and no project
    // file the question comes once, before the batch.
    void batchOfTwoVideos()
    {
        // Auto-save on with no project: the question comes once and is answered no.
        setAutoSave(true);
        DialogRecorder dialogs;
        dialogs.onMessage = [](const Quorvin::DialogRequest &) {
            Quorvin::DialogAnswer a;
            a.button = QMessageBox::No;
            return a;
        };
        TaskListWidgetsClass page;
        page.resize(805, 505);
        page.show();
        QVERIFY(addReady(page, {QStringLiteral("latin_854x480.mp4"), QStringLiteral("latin_1280x720.mp4")}, 2000));
        QSignalSpy one(page.taskList(), &TaskListOBJ::completeOneSig);
        bool runningSeen = false;
        // Records whether isRunning was true at some progress report, which shows the flag is up
        // while the batch works.
        connect(page.taskList(), &TaskListOBJ::progress_updataSig, this, [&] { runningSeen = runningSeen || page.isRunning(); });
        QVERIFY(runAndWait(page));

        QVERIFY(runningSeen);
        QVERIFY(!page.isRunning());
        QCOMPARE(one.count(), 2);
        for (My_video_subORC *task : page.taskList()->tasks) {
            QCOMPARE(task->state(), int(My_video_subORC::Finished));
            QVERIFY(!task->results().isEmpty());
        }
        QCOMPARE(dialogs.countMessages(QStringLiteral("自动保存必须设置保存工程文件")), 1);
        // Row 1's label shows the finished state once the batch is over.
        QCOMPARE(page.listView()->rowWidget(1)->findChild<QLabel *>(QStringLiteral("state_label"))->text(),
                 QStringLiteral("完成"));

        // The page with rows in several states, for the record.
        auto *running = new My_video_subORC;
        // Three more tasks, appended after the batch so that none of them runs, give the
        // screenshot a running, a failed and a missing row.
        running->record().fileName = QStringLiteral("running.mp4");
        running->setStoredState(My_video_subORC::Running);
        running->record().progress = 0.37f;
        auto *failed = new My_video_subORC;
        failed->record().fileName = QStringLiteral("failed.mp4");
        failed->setStoredState(My_video_subORC::Error);
        failed->record().info = QStringLiteral("decoder failed");
        auto *missing = finishedTask(QStringLiteral("/moved/missing.mp4"));
        missing->setFileMissing(true);
        page.taskList()->appendTask(running);
        page.taskList()->appendTask(failed);
        page.taskList()->appendTask(missing);
        page.listView()->rebuildItems();
        page.resize(805, 505);
        QTest::qWait(50);
        TestScreenshot::save(&page, QStringLiteral("tasklist_rows"));
    }

    // "开始" returns at once: the batch goes on from the event loop, and its end clears `running`.
    void runButtonReturnsWhileTheBatchRuns()
    {
        // Right after the click the page is running and the batch has not ended; runningChanged
        // fires twice, once at the start and once at the end.
        TaskListWidgetsClass page;
        page.show();
        QVERIFY(addReady(page, {QStringLiteral("latin_854x480.mp4")}, 1000));
        QSignalSpy ended(page.taskList(), &TaskListOBJ::completedSig);
        QSignalSpy running(&page, &TaskListWidgetsClass::runningChanged);
        button(page, "runpushButton")->click();
        QVERIFY(page.isRunning());
        QCOMPARE(ended.count(), 0);
        QVERIFY(ended.wait(kRunTimeoutMs));
        QVERIFY(!page.isRunning());
        QCOMPARE(running.count(), 2);
        QCOMPARE(page.taskList()->tasks.first()->state(), int(My_video_subORC::Finished));
    }

    // A project is read after loadProject returned; a second one asked for meanwhile is refused
    // and the first still arrives, once.
    void secondProjectRefusedWhileOneIsRead()
    {
        // Two project files written beforehand: one with one task, one with two.
        DialogRecorder dialogs;
        const QString path = writeProject(QStringLiteral("first.wquorvinocr"), {finishedTask(fixture("latin_854x480.mp4"))});
        const QString other = writeProject(QStringLiteral("second.wquorvinocr"), {finishedTask(fixture("latin_854x480.mp4")),
                                                                                 finishedTask(fixture("latin_1280x720.mp4"))});
        TaskListWidgetsClass page;
        QSignalSpy loaded(&page, &TaskListWidgetsClass::projectLoaded);
        QVERIFY(page.loadProject(path));
        // Refused while the first read is still going on.
        QVERIFY(!page.loadProject(other));
        QVERIFY(loaded.wait(kReadyTimeoutMs));
        TestSupport::waitForNothingMore();
        // After waitForNothingMore exactly one projectLoaded is counted: the refused file never
        // loads later.
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(loaded.first().first().toBool(), true);
        QCOMPARE(page.projectPath, path);
        QCOMPARE(page.taskList()->tasks.size(), 1);
        // Accepted once the first read has ended.
        QVERIFY(page.loadProject(other));  // the read is over: the next one goes
        QVERIFY(loaded.wait(kReadyTimeoutMs));
        QCOMPARE(page.taskList()->tasks.size(), 2);
    }

    void stopMidBatch()
    {
        TaskListWidgetsClass page;
        page.show();
        // Task 0 runs 10000 ms, so it is still working when the stop comes.
        QVERIFY(addReady(page, {QStringLiteral("latin_1280x720.mp4"), QStringLiteral("latin_854x480.mp4")}, 10000));
        QSignalSpy one(page.taskList(), &TaskListOBJ::completeOneSig);
        bool stopped = false;
        bool indicatorShown = false;
        // At the first progress report a zero-delay timer presses stop from the event loop instead
        // of from inside the signal; the indicator is checked right after the click.
        connect(page.taskList(), &TaskListOBJ::progress_updataSig, this, [&] {
            if (!stopped) {
                stopped = true;
                QTimer::singleShot(0, &page, [&] {
                    button(page, "stoppushButton")->click();
                    indicatorShown = widget(page, "Cancel_pIndicator")->isVisible();
                });
            }
        });
        QVERIFY(runAndWait(page));
        QVERIFY(stopped);
        QVERIFY(indicatorShown);
        QVERIFY(!widget(page, "Cancel_pIndicator")->isVisible());
        QVERIFY(!page.isRunning());
        // A cancelled task does not count as completed; task 1 never started and stays Ready.
        QCOMPARE(one.count(), 0);
        QCOMPARE(page.taskList()->tasks.at(0)->state(), int(My_video_subORC::Cancelled));
        QCOMPARE(page.taskList()->tasks.at(1)->state(), int(My_video_subORC::Ready));
    }

    // During a batch: "开始" again starts nothing, and the running row is deleted; the batch
    // goes on with the row that moved up, and no row keeps the deleted task.
    void rowsChangedDuringABatch()
    {
        DialogRecorder dialogs;
        // Deleting the running row asks first: "删除" (the auto-save question takes Yes).
        dialogs.onMessage = [](const Quorvin::DialogRequest &) {
            Quorvin::DialogAnswer a;
            a.button = QMessageBox::Yes;
            a.choice = 0;
            return a;
        };
        TaskListWidgetsClass page;
        page.show();
        QVERIFY(addReady(page, {QStringLiteral("latin_1280x720.mp4"), QStringLiteral("latin_854x480.mp4")}, 2000));
        // The first task gets 10000 ms so it is still the running one when its row is deleted.
        page.taskList()->tasks.at(0)->setoutTimeRange(10000);
        QPointer<My_video_subORC> first = page.taskList()->tasks.at(0);
        QPointer<My_video_subORC> second = page.taskList()->tasks.at(1);
        QSignalSpy runs(&page, &TaskListWidgetsClass::runSig);
        QSignalSpy one(page.taskList(), &TaskListOBJ::completeOneSig);
        bool acted = false;
        // Acts once, at the first progress report whose argument is 0; the actions run from a
        // zero-delay timer outside the signal.
        connect(page.taskList(), &TaskListOBJ::progress_updataSig, this, [&](int tag) {
            if (tag == 0 && !acted) {
                acted = true;
                QTimer::singleShot(0, &page, [&] {
                    button(page, "runpushButton")->click();  // returns at once: a batch runs
                    page.listView()->clearSelection();
                    page.listView()->item(0)->setSelected(true);
                    button(page, "delpushButton")->click();
                });
            }
        });
        QVERIFY(runAndWait(page));
        QVERIFY(acted);
        // The second start is refused with one message, and runSig is emitted for the first start
        // only.
        QCOMPARE(dialogs.countMessages(QStringLiteral("正在识别")), 1);
        QCOMPARE(runs.count(), 1);
        // The deleted task is gone; the other moved up to position 0, ran to its end and is the
        // only task and row left, so its completion reports index 0.
        QVERIFY(!first);
        QVERIFY(second);
        QCOMPARE(second->state(), int(My_video_subORC::Finished));
        QCOMPARE(page.taskList()->tasks, QList<My_video_subORC *>{second.data()});
        QCOMPARE(page.listView()->count(), 1);
        QCOMPARE(page.listView()->rowWidget(0)->taskObject(), second.data());
        QCOMPARE(one.count(), 1);
        QCOMPARE(one.first().first().toInt(), 0);
        QVERIFY(!page.isRunning());
    }

    // Another project opened while a batch runs: the batch ends, the old tasks are gone, the new
    // ones keep their state and are not run, and no row points at a deleted task.
    void projectOpenedDuringABatch()
    {
        DialogRecorder dialogs;
        auto *stored = finishedTask(fixture("latin_854x480.mp4"));
        // Stored as Ready, so still being Ready after the batch shows the opened task was not run.
        stored->setStoredState(My_video_subORC::Ready);
        const QString project = writeProject(QStringLiteral("during.wquorvinocr"), {stored});
        QVERIFY(!project.isEmpty());
        TaskListWidgetsClass page;
        page.show();
        QVERIFY(addReady(page, {QStringLiteral("latin_1280x720.mp4")}, 10000));
        QPointer<My_video_subORC> old = page.taskList()->tasks.first();
        bool opened = false;
        connect(page.taskList(), &TaskListOBJ::progress_updataSig, this, [&] {
            if (!opened) {
                opened = true;
                // The project is opened from a zero-delay timer while task 0, limited to 10000 ms,
                // still runs.
                QTimer::singleShot(0, &page, [&] { QVERIFY(page.loadProject(project)); });
            }
        });
        QVERIFY(runAndWait(page));
        QVERIFY(opened);
        // The running task was deleted and the batch ended; the list holds the opened task alone,
        // its row points at it and the project path is the opened file.
        QVERIFY(!old);
        QVERIFY(!page.isRunning());
        QCOMPARE(page.taskList()->tasks.size(), 1);
        QCOMPARE(page.taskList()->tasks.first()->state(), int(My_video_subORC::Ready));
        QCOMPARE(page.listView()->count(), 1);
        QCOMPARE(page.listView()->rowWidget(0)->taskObject(), page.taskList()->tasks.first());
        QCOMPARE(page.projectPath, project);
    }

    // Two finished a.mp4 from different folders into a folder that holds a.srt already.
    void exportAllMakesUniqueNames()
    {
        DialogRecorder dialogs;
        const QString out = m_dir.filePath(QStringLiteral("export"));
        QVERIFY(QDir().mkpath(out));
        // The existing a.srt must survive with its content.
        QVERIFY(writeAll(out + QStringLiteral("/a.srt"), "original"));
        dialogs.paths = {{out}};
        dialogs.onMessage = [](const Quorvin::DialogRequest &) {
            Quorvin::DialogAnswer a;
            a.choice = 0;  // show the output folder
            return a;
        };
        TaskListWidgetsClass page;
        // Two tasks named a.mp4 from different folders, with an unfinished b.mp4 between them.
        page.taskList()->appendTask(finishedTask(QStringLiteral("/one/a.mp4"), QStringLiteral("first a")));
        auto *notFinished = finishedTask(QStringLiteral("/two/b.mp4"));
        notFinished->setStoredState(My_video_subORC::Ready);
        page.taskList()->appendTask(notFinished);
        page.taskList()->appendTask(finishedTask(QStringLiteral("/two/a.mp4"), QStringLiteral("second a")));
        button(page, "toallsrt_pushButton")->click();

        QCOMPARE(readAll(out + QStringLiteral("/a.srt")), QByteArray("original"));
        // a.srt is taken, so the first a gets a_1.srt and the second a_2.srt, each stored as that
        // task's output path. The file uses CR LF line ends, has no byte-order mark and holds no
        // LF pair.
        const QByteArray first = readAll(out + QStringLiteral("/a_1.srt"));
        QVERIFY(first.startsWith("1\r\n00:00:01,000 --> 00:00:02,000\r\nfirst a\r\n"));
        QVERIFY(!first.startsWith("\xEF\xBB\xBF"));
        QVERIFY(!first.contains("\n\n"));
        QVERIFY(readAll(out + QStringLiteral("/a_2.srt")).contains("second a\r\n"));
        // The unfinished task writes no file and is the one failure out of three, named on its own
        // line in the summary.
        QVERIFY(!QFileInfo::exists(out + QStringLiteral("/b.srt")));
        QCOMPARE(page.taskList()->tasks.at(0)->record().outputPath, out + QStringLiteral("/a_1.srt"));
        QCOMPARE(page.taskList()->tasks.at(2)->record().outputPath, out + QStringLiteral("/a_2.srt"));
        QCOMPARE(page.outputFolder, out);
        // The chosen folder is kept both on the page and in the settings.
        QCOMPARE(Quorvin::openSettings().value(QStringLiteral("info/outpath")).toString(), out);

        const auto boxes = dialogs.messages();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().title, QStringLiteral("导出统计"));
        QCOMPARE(boxes.first().text, QStringLiteral("成功： 2 / 3\n\n失败: 1 / 3\nb.mp4\n"));
        QCOMPARE(boxes.first().customButtons, (QStringList{QStringLiteral("显示输出文件夹"), QStringLiteral("关闭")}));
        QCOMPARE(boxes.first().defaultIndex, 0);
        QCOMPARE(boxes.first().rejectIndex, 1);  // Escape and the close button: "关闭"
        // Choice 0 was the answer, so the output folder is opened as a local-file URL.
        const auto opened = dialogs.ofKind(Quorvin::DialogRequest::OpenUrl);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().url, QUrl::fromLocalFile(out));

        // Text export: plain lines.
        dialogs.paths = {{out}};
        // The folder dialog is answered again for the text export, with earlier requests cleared.
        // No a.txt existed, so the first task writes a.txt; each subtitle text line becomes a CR
        // LF line with no numbers or times.
        dialogs.requests.clear();
        button(page, "toalltxt_pushButton")->click();
        QCOMPARE(readAll(out + QStringLiteral("/a.txt")), QByteArray("first a\r\nsecond\r\nline\r\n"));
    }

    // A folder nothing can be written into (not even by the super-user): every task counts as
    // failed and no file is claimed.
    void exportIntoAnUnwritableFolder()
    {
        DialogRecorder dialogs;
        // /proc takes no new files; choice 1 closes the summary without opening the folder.
        dialogs.paths = {{QStringLiteral("/proc")}};
        dialogs.onMessage = [](const Quorvin::DialogRequest &) {
            Quorvin::DialogAnswer a;
            a.choice = 1;
            return a;
        };
        TaskListWidgetsClass page;
        page.taskList()->appendTask(finishedTask(QStringLiteral("/one/a.mp4")));
        page.taskList()->appendTask(finishedTask(QStringLiteral("/one/c.mp4")));
        page.exportAll(0);
        QCOMPARE(dialogs.messages().size(), 1);
        // Each name with why it was not written.
        QVERIFY2(QRegularExpression(QStringLiteral("^成功： 0 / 2\n\n失败: 2 / 2\na\\.mp4：[^\n]+\nc\\.mp4：[^\n]+\n$"))
                     .match(dialogs.messages().first().text)
                     .hasMatch(),
                 qPrintable(dialogs.messages().first().text));
        // A failed task keeps an empty output path, and no folder is opened.
        QVERIFY(page.taskList()->tasks.at(0)->record().outputPath.isEmpty());
        QVERIFY(dialogs.ofKind(Quorvin::DialogRequest::OpenUrl).isEmpty());
    }

    // "Export all" killed while it writes (a child process meets a file-size limit, whose signal
    // ends it as a crash would): nothing in the folder looks like a finished subtitle file.
    void interruptedExportLeavesNoLookAlike()
    {
        DialogRecorder dialogs;
        const QString out = m_dir.filePath(QStringLiteral("interrupted"));
        QVERIFY(QDir().mkpath(out));
        dialogs.paths = {{out}};
        TaskListWidgetsClass page;
        // Lines of 3000 characters make each file longer than the child's 1000-byte limit, so the
        // kill comes in the middle of a write.
        const QString longLine(3000, QLatin1Char('x'));
        page.taskList()->appendTask(finishedTask(QStringLiteral("/one/a.mp4"), longLine));
        page.taskList()->appendTask(finishedTask(QStringLiteral("/one/c.mp4"), longLine));

        const int status = exportAllKilledPartWay(page);
        QVERIFY(status != -1);
        // The child must have died of SIGXFSZ: a normal exit would mean the export never reached
        // the limit.
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGXFSZ);
        // Hidden files are listed too; whatever the killed write left, none of it may end in .srt.
        const QStringList left = QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &name : left)
            QVERIFY2(!name.endsWith(QLatin1String(".srt")), qPrintable(left.join(QLatin1Char(' '))));
    }

    void cancelledExportChangesNothing()
    {
        DialogRecorder dialogs;
        TaskListWidgetsClass page;
        const QString before = page.outputFolder;
        page.taskList()->appendTask(finishedTask(QStringLiteral("/one/a.mp4")));
        // The recorder has no paths, so the folder dialog is cancelled: the output folder stays
        // and no summary appears.
        page.exportAll(1);
        QCOMPARE(page.outputFolder, before);
        QVERIFY(dialogs.messages().isEmpty());
    }

    // A kill during "导出全部" leaves hidden parts of the files it was writing: the next export
    // into that folder removes them, whatever files it writes itself.
    void nextExportRemovesTheLeftoversOfAKilledOne()
    {
        DialogRecorder dialogs;
        dialogs.onMessage = [](const Quorvin::DialogRequest &) {
            Quorvin::DialogAnswer a;
            a.choice = 1;
            return a;
        };
        const QString out = m_dir.filePath(QStringLiteral("killed_export"));
        QVERIFY(QDir().mkpath(out));
        // A hidden file of the user's own, which the cleanup must leave alone.
        QVERIFY(writeAll(QDir(out).filePath(QStringLiteral(".hidden_by_the_user")), "mine"));
        const QString longLine(3000, QLatin1Char('x'));
        {
            TaskListWidgetsClass page;
            page.taskList()->appendTask(finishedTask(QStringLiteral("/one/a.mp4"), longLine));
            dialogs.paths = {{out}};
            const int status = exportAllKilledPartWay(page);
            QVERIFY(status != -1);
            QVERIFY(WIFSIGNALED(status));
        }
        // Leftover parts match ".*.saving"; hidden and system entries are listed so none is
        // missed.
        const auto parts = [&out] {
            return QDir(out).entryList({QStringLiteral(".*.saving")}, QDir::Files | QDir::Hidden | QDir::System);
        };
        QCOMPARE(parts().size(), 1);  // the part of a.srt

        TaskListWidgetsClass page;
        page.taskList()->appendTask(finishedTask(QStringLiteral("/two/other.mp4")));
        dialogs.paths = {{out}};
        // Argument 1 writes text files, as other.txt shows; this export writes nothing named like
        // the leftover and still removes it.
        page.exportAll(1);
        QCOMPARE(parts(), QStringList());
        QVERIFY(QFile::exists(QDir(out).filePath(QStringLiteral("other.txt"))));
        // The user's hidden file, which does not match the pattern, keeps its content.
        QCOMPARE(readAll(QDir(out).filePath(QStringLiteral(".hidden_by_the_user"))), QByteArray("mine"));
    }

    // A read-only project file, directly or at the end of a chain of links, is not replaced:
    // the save says why and the file keeps its content.
    void saveRefusesAReadOnlyProject_data()
    {
        QTest::addColumn<int>("links");
        QTest::newRow("the file") << 0;
        QTest::newRow("through two links") << 2;
    }
    void saveRefusesAReadOnlyProject()
    {
        QFETCH(int, links);
        DialogRecorder dialogs;
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Each pass of the loop adds a link to the previous name, so path ends at the last link of
        // the chain.
        const QString real = folder.filePath(QStringLiteral("real.wquorvinocr"));
        QVERIFY(writeAll(real, "old"));
        QVERIFY(QFile::setPermissions(real, QFile::ReadOwner));
        QString path = real;
        for (int i = 0; i < links; ++i) {
            const QString link = folder.filePath(QStringLiteral("link%1.wquorvinocr").arg(i));
            QVERIFY(QFile::link(path, link));
            path = link;
        }
        TaskListWidgetsClass page;
        page.projectPath = path;
        page.taskList()->appendTask(finishedTask(fixture("latin_854x480.mp4")));
        // The save fails, the real file keeps "old", and the one message ends with the system's
        // text for EACCES.
        QVERIFY(!page.saveProject(true));
        QCOMPARE(readAll(real), QByteArray("old"));
        QCOMPARE(dialogs.messages().size(), 1);
        QVERIFY2(dialogs.messages().first().text.endsWith(QString::fromLocal8Bit(std::strerror(EACCES))),
                 qPrintable(dialogs.messages().first().text));
        // No temporary file is left: only the real file and its links.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 1 + links);
        // Write permission is given back to the real file.
        QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner));
    }

    // A chain of links a -> b -> project: the save writes the project, a and b stay links.
    void saveFollowsAChainOfLinks()
    {
        DialogRecorder dialogs;
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString real = folder.filePath(QStringLiteral("real.wquorvinocr"));
        const QString b = folder.filePath(QStringLiteral("b.wquorvinocr"));
        const QString a = folder.filePath(QStringLiteral("a.wquorvinocr"));
        QVERIFY(writeAll(real, "old"));
        // b points at the real file and a at b.
        QVERIFY(QFile::link(real, b));
        QVERIFY(QFile::link(b, a));
        TaskListWidgetsClass page;
        page.projectPath = a;
        page.taskList()->appendTask(finishedTask(fixture("latin_854x480.mp4")));
        QVERIFY(page.saveProject(false));
        QVERIFY(QFileInfo(a).isSymLink());
        QVERIFY(QFileInfo(b).isSymLink());
        QVERIFY(readAll(real).size() > 20);
        // Only the real file and the two links remain.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3);
    }

    // "另存工程" asks for a file even where the project has one; the project is written there and
    // goes on there, the old file as it was.
    void saveAsOffersAnotherFile()
    {
        DialogRecorder dialogs;
        const QString first = m_dir.filePath(QStringLiteral("first.wquorvinocr"));
        const QString second = m_dir.filePath(QStringLiteral("second.wquorvinocr"));
        QFile::remove(first);
        QFile::remove(second);
        TaskListWidgetsClass page;
        page.show();
        page.taskList()->appendTask(finishedTask(fixture("latin_854x480.mp4")));
        dialogs.paths = {{first}};
        // The first save asks for a file and makes it the project path.
        QVERIFY(page.saveProject(false));
        const QByteArray firstBytes = readAll(first);
        QCOMPARE(page.projectPath, first);

        page.taskList()->appendTask(finishedTask(fixture("latin_1280x720.mp4")));
        dialogs.paths = {{second}};
        dialogs.requests.clear();
        auto *saveAs = button(page, "saveprojectas_pushButton");
        QVERIFY(saveAs->isVisible());
        // Save-as asks even though a project path exists, writes the longer list to the new file,
        // switches to it and leaves the first file's bytes as they were.
        saveAs->click();
        const QList<Quorvin::DialogRequest> asked = dialogs.ofKind(Quorvin::DialogRequest::SaveFileName);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().title, QStringLiteral("另存工程"));
        QCOMPARE(page.projectPath, second);
        QVERIFY(readAll(second).size() > firstBytes.size());
        QCOMPARE(readAll(first), firstBytes);
        // "保存工程" now goes to the new file without asking.
        dialogs.requests.clear();
        button(page, "saveproject_pushButton")->click();
        // After save-as, the plain save writes to the new path without a dialog.
        QVERIFY(dialogs.ofKind(Quorvin::DialogRequest::SaveFileName).isEmpty());
    }

    // "否" to the automatic-saving question is kept: the setting goes off, the general settings
    // page shows it so, and a project saved by hand later is not rewritten after each task.
    void noToAutoSaveIsKept()
    {
        setAutoSave(true);
        GeneralSetting general;
        // The checkbox of the general settings page reflects the stored setting when the page is
        // shown.
        auto *box = general.findChild<QCheckBox *>(QStringLiteral("is_autoSaveProject_checkBox"));
        QVERIFY(box);
        general.show();
        QVERIFY(box->isChecked());
        general.hide();

        DialogRecorder dialogs;
        dialogs.onMessage = [](const Quorvin::DialogRequest &) {
            Quorvin::DialogAnswer a;
            a.button = QMessageBox::No;
            return a;
        };
        TaskListWidgetsClass page;
        page.taskList()->appendTask(finishedTask(fixture("latin_854x480.mp4")));
        // With auto-save on and no project path, the question is answered no: nothing is saved and
        // the call reports false.
        QVERIFY(!page.autoSaveProject());
        QCOMPARE(dialogs.countMessages(QStringLiteral("自动保存必须设置保存工程文件")), 1);
        QCOMPARE(Quorvin::openSettings().value(QSettings_KEY_GeneralSettin_IsAutoSaveProject).toBool(), false);
        general.show();
        // Shown again, the page reads the setting afresh.
        QVERIFY(!box->isChecked());
        TestScreenshot::save(&general, QStringLiteral("general_settings_autosave_off"));

        const QString project = m_dir.filePath(QStringLiteral("by_hand.wquorvinocr"));
        dialogs.paths = {{project}};
        QVERIFY(page.saveProject(false));
        const QByteArray saved = readAll(project);
        page.taskList()->appendTask(finishedTask(fixture("latin_1280x720.mp4")));
        // Now with a project path but auto-save off: the call succeeds, the file keeps its bytes,
        // and no second question comes.
        QVERIFY(page.autoSaveProject());
        QCOMPARE(readAll(project), saved);
        QCOMPARE(dialogs.countMessages(QStringLiteral("自动保存必须设置保存工程文件")), 1);
    }

    void emptyProjectIsTwentyBytes()
    {
        DialogRecorder dialogs;
        const QString path = m_dir.filePath(QStringLiteral("empty.wquorvinocr"));
        dialogs.paths = {{path}};
        TaskListWidgetsClass page;
        // Saving an empty list first asks whether to go on; the recorder's default answer goes on,
        // then the save dialog supplies the path.
        QVERIFY(page.saveProject(true));
        // The twenty bytes an empty project is written as, compared whole; later tests write the
        // same bytes as a valid project of no tasks.
        QCOMPARE(readAll(path), QByteArray::fromHex("0001000000060077006900" "6E0000000000000000"));
        QCOMPARE(page.projectPath, path);
        // The question about the empty list, then the success message naming the path.
        QCOMPARE(dialogs.messages().size(), 2);
        QCOMPARE(dialogs.messages().at(0).text, QStringLiteral("列表为空,是否继续保存"));
        QCOMPARE(dialogs.messages().at(1).text, QStringLiteral("保存成功\n") + path);
        const auto asked = dialogs.ofKind(Quorvin::DialogRequest::SaveFileName);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().title, QStringLiteral("保存工程"));
        QCOMPARE(asked.first().filter, QStringLiteral("Files (*.wquorvinocr)"));
    }

    void emptyProjectDeclined()
    {
        DialogRecorder dialogs;
        dialogs.onMessage = [](const Quorvin::DialogRequest &) {
            Quorvin::DialogAnswer a;
            a.button = QMessageBox::No;
            return a;
        };
        TaskListWidgetsClass page;
        // The no stops the save before any file dialog, and the project path stays null.
        QVERIFY(!page.saveProject(true));
        QVERIFY(dialogs.ofKind(Quorvin::DialogRequest::SaveFileName).isEmpty());
        QVERIFY(page.projectPath.isNull());
    }

    // Saved and opened again: same tasks, order, states, results, regions and translations.
    void projectRoundTrip()
    {
        DialogRecorder dialogs;
        const QString path = m_dir.filePath(QStringLiteral("round.wquorvinocr"));
        dialogs.paths = {{path}};
        TaskListWidgetsClass page;
        page.taskList()->appendTask(finishedTask(fixture("latin_854x480.mp4")));
        // The second task is made a failed Whisper task on an audio file, so its state, info and
        // engine must come back too.
        auto *second = finishedTask(fixture("speech_only.m4a"), QStringLiteral("spoken"));
        second->setStoredState(My_video_subORC::Error);
        second->record().info = QStringLiteral("model missing");
        second->record().engineType = Whisper_engine;
        page.taskList()->appendTask(second);
        // No project path yet, so the button asks for the file the recorder supplies.
        button(page, "saveproject_pushButton")->click();
        QCOMPARE(page.projectPath, path);

        TaskListWidgetsClass other;
        QVERIFY(loadAndWait(other, path));
        QCOMPARE(other.projectPath, path);
        // No version warning for a file written by this code.
        QVERIFY(dialogs.countMessages(QStringLiteral("工程版本")) == 0);
        const QList<My_video_subORC *> a = page.taskList()->tasks;
        const QList<My_video_subORC *> b = other.taskList()->tasks;
        QCOMPARE(b.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(b[i]->record().raw_path, a[i]->record().raw_path);
            QCOMPARE(b[i]->record().fileName, a[i]->record().fileName);
            QCOMPARE(b[i]->state(), a[i]->state());
            QCOMPARE(b[i]->record().info, a[i]->record().info);
            QCOMPARE(b[i]->record().cropRect, a[i]->record().cropRect);
            QCOMPARE(b[i]->record().timeRange_in, a[i]->record().timeRange_in);
            QCOMPARE(b[i]->record().timeRange_out, a[i]->record().timeRange_out);
            QCOMPARE(b[i]->record().engineType, a[i]->record().engineType);
            QCOMPARE(b[i]->record().languages, a[i]->record().languages);
            QCOMPARE(b[i]->record().vad, a[i]->record().vad);
            QCOMPARE(b[i]->record().frameNumber_orc, a[i]->record().frameNumber_orc);
            QCOMPARE(b[i]->record().samples, a[i]->record().samples);
            QCOMPARE(b[i]->results().size(), a[i]->results().size());
            for (int j = 0; j < a[i]->results().size(); ++j) {
                QCOMPARE(b[i]->results()[j].intime, a[i]->results()[j].intime);
                QCOMPARE(b[i]->results()[j].outtime, a[i]->results()[j].outtime);
                QCOMPARE(b[i]->results()[j].text, a[i]->results()[j].text);
                QCOMPARE(b[i]->results()[j].translations, a[i]->results()[j].translations);
            }
            // Both fixtures exist, so neither loaded task is marked missing.
            QVERIFY(!b[i]->fileMissing());
        }
        QCOMPARE(other.listView()->count(), 2);
        // isVisibleTo, since the second page is never shown.
        QVERIFY(widget(other, "listWidget")->isVisibleTo(&other));
    }

    void versionTwoIsLoadedWithAWarning()
    {
        DialogRecorder dialogs;
        const QString path = m_dir.filePath(QStringLiteral("v2.wquorvinocr"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QDataStream out(&f);
            auto *task = finishedTask(fixture("latin_854x480.mp4"));
            // A header declaring version 2, followed by one task record, written by hand; the task
            // is deleted once written.
            out << qint16(2) << QStringLiteral("win") << qint64(1) << *task;
            delete task;
        }
        TaskListWidgetsClass page;
        QVERIFY(loadAndWait(page, path));
        QCOMPARE(page.taskList()->tasks.size(), 1);
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.messages().first().title, QStringLiteral("警告"));
        // Loaded all the same, with one warning that gives the version number.
        QCOMPARE(dialogs.messages().first().text,
                 QStringLiteral("工程版本和本软件版本不一致，可能打不开\n工程版本号:2"));
    }

    void movedVideoIsShownMissing()
    {
        DialogRecorder dialogs;
        const QString copy = m_dir.filePath(QStringLiteral("moving.mp4"));
        QFile::remove(copy);
        // A copy of a fixture, recorded in the project and then deleted, so the load finds its
        // path gone.
        QVERIFY(QFile::copy(fixture("latin_854x480.mp4"), copy));
        const QString project = writeProject(QStringLiteral("moved.wquorvinocr"), {finishedTask(copy)});
        QVERIFY(QFile::remove(copy));
        TaskListWidgetsClass page;
        page.show();
        QVERIFY(loadAndWait(page, project));
        My_video_subORC *task = page.taskList()->tasks.value(0);
        QVERIFY(task);
        QVERIFY(task->fileMissing());
        QCOMPARE(task->state(), int(My_video_subORC::Finished));
        // The missing file keeps the stored state and both results; only the row's text and its
        // relink button change.
        QCOMPARE(task->results().size(), 2);
        TaskCustomItem *row = page.listView()->rowWidget(0);
        QCOMPARE(row->findChild<QLabel *>(QStringLiteral("state_label"))->text(), QStringLiteral("文件丢失"));
        QVERIFY(row->findChild<QPushButton *>(QStringLiteral("Relink_pushButton"))->isVisible());
    }

    void damagedFilesAreRefused_data()
    {
        // Each kind names one way the file is made unreadable before the same load is tried.
        QTest::addColumn<QString>("kind");
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("bit-flipped count") << "count";
        QTest::newRow("bit-flipped string length") << "length";
        QTest::newRow("foreign file") << "foreign";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("data after the records") << "trailing";
        QTest::newRow("no such file") << "missing";
        QTest::newRow("a list count inside a record far beyond the data") << "listcount";
        QTest::newRow("a FIFO (opening it would block until a writer came)") << "fifo";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a file of zeros") << "zeros";
        QTest::newRow("the zero device") << "devzero";
    }
    void damagedFilesAreRefused()
    {
        QFETCH(QString, kind);
        // A valid two-task project is the base that most kinds damage.
        const QString good = writeProject(QStringLiteral("good.wquorvinocr"),
                                          {finishedTask(fixture("latin_854x480.mp4")), finishedTask(fixture("speech_only.m4a"))});
        QByteArray bytes = readAll(good);
        // Large enough that offsets 12 and 23 and the 40 removed bytes fall inside it.
        QVERIFY(bytes.size() > 100);
        // truncated drops the last 40 bytes; trailing adds bytes after valid records, which must
        // still make the load fail; zeros is 4096 zero bytes.
        if (kind == QLatin1String("truncated"))
            bytes.truncate(bytes.size() - 40);
        else if (kind == QLatin1String("count"))
            bytes[12] = char(bytes[12] ^ 0x40);  // high byte of the task count
        else if (kind == QLatin1String("length"))
            bytes[23] = char(bytes[23] ^ 0x10);  // length of the first record's path
        else if (kind == QLatin1String("foreign"))
            bytes = QByteArray("<html><body>This is a web page, not a project.</body></html>\n");
        else if (kind == QLatin1String("empty"))
            bytes.clear();
        else if (kind == QLatin1String("trailing"))
            bytes.append("garbage");
        else if (kind == QLatin1String("zeros"))
            bytes = QByteArray(4096, '\0');
        else if (kind == QLatin1String("listcount")) {
            // A task record up to its sample list, whose count claims four thousand million.
            bytes.clear();
            // Built by hand: a header for one task, then one record's fields up to its sample
            // list, whose count is followed by only eight bytes of data.
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << qint16(1) << QStringLiteral("win") << qint64(1);
            out << qint16(5) << fixture("latin_854x480.mp4") << QStringLiteral("latin_854x480.mp4") << qint64(0)
                << qint64(1000) << qint64(0) << 0.0f << QString() << qint64(1000) << qint32(3) << 4.0 << QString()
                << QStringList{QStringLiteral("en")} << QRect(0, 0, 10, 10) << quint32(0xFFFFFFF0u) << qint64(5);
        }
        // Removed first so no file left by an earlier row is read.
        QString path = m_dir.filePath(QStringLiteral("damaged.wquorvinocr"));
        QFile::remove(path);
        if (kind == QLatin1String("devzero")) {
            // /dev/zero never ends.
            path = QStringLiteral("/dev/zero");
        } else if (kind == QLatin1String("fifo")) {
            path = m_dir.filePath(QStringLiteral("pipe.wquorvinocr"));
            QFile::remove(path);
            // A named pipe with no writer.
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("folder")) {
            path = m_dir.filePath(QStringLiteral("folder.wquorvinocr"));
            QVERIFY(QDir().mkpath(path));
        } else if (kind != QLatin1String("missing")) {
            // writeAll may fail only when there are no bytes to write.
            QVERIFY(writeAll(path, bytes) || bytes.isEmpty());
        }

        DialogRecorder dialogs;
        TaskListWidgetsClass page;
        // The page already has one task, its row and a project path, all of which must come
        // through the refused load unchanged.
        QPointer<My_video_subORC> open = finishedTask(QStringLiteral("/keep/me.mp4"));
        page.taskList()->appendTask(open);
        page.listView()->rebuildItems();
        page.projectPath = QStringLiteral("/previous.wquorvinocr");

        // The load must fail, leaving the same task object in the list and in row 0, the old path,
        // and one warning.
        QVERIFY(!loadAndWait(page, path));
        QCOMPARE(page.taskList()->tasks, QList<My_video_subORC *>{open.data()});
        QVERIFY(open);
        QCOMPARE(page.listView()->rowWidget(0)->taskObject(), open.data());
        QCOMPARE(page.projectPath, QStringLiteral("/previous.wquorvinocr"));
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.messages().first().title, QStringLiteral("警告"));
        QVERIFY(dialogs.messages().first().text.startsWith(QStringLiteral("不是工程文件，或者文件已损坏，未能打开")));
    }

    void openProjectAsksFirst()
    {
        DialogRecorder dialogs;
        // The first answer, no, keeps the current project without asking for a file.
        dialogs.onMessage = [](const Quorvin::DialogRequest &) {
            Quorvin::DialogAnswer a;
            a.button = QMessageBox::No;
            return a;
        };
        TaskListWidgetsClass page;
        QPointer<My_video_subORC> open = finishedTask(QStringLiteral("/keep/me.mp4"));
        page.taskList()->appendTask(open);
        button(page, "openproject_pushButton")->click();
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.messages().first().text, QStringLiteral("打开新项目，会覆盖当前项目。是否打开"));
        QVERIFY(dialogs.ofKind(Quorvin::DialogRequest::OpenFileName).isEmpty());

        dialogs.onMessage = {};  // Yes, then the file dialog is cancelled
        button(page, "openproject_pushButton")->click();
        // The file dialog is asked for; the recorder has no path, so it is cancelled and the task
        // stays.
        QCOMPARE(dialogs.ofKind(Quorvin::DialogRequest::OpenFileName).size(), 1);
        QCOMPARE(dialogs.ofKind(Quorvin::DialogRequest::OpenFileName).first().title, QStringLiteral("打开工程"));
        QVERIFY(open);
        QCOMPARE(page.taskList()->tasks.size(), 1);
    }

    // The old file stays when the new one cannot be written, and the user is told.
    void failedSaveKeepsTheOldFile()
    {
        DialogRecorder dialogs;
        const QString path = m_dir.filePath(QStringLiteral("keep.wquorvinocr"));
        // The file starts as the twenty-byte empty project.
        QVERIFY(writeAll(path, QByteArray::fromHex("0001000000060077006900" "6E0000000000000000")));
        TaskListWidgetsClass page;
        page.projectPath = path;
        page.taskList()->appendTask(finishedTask(fixture("latin_854x480.mp4")));
        // A file-size limit makes every larger write fail, for the super-user too.
        std::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past the limit fails instead of killing the process; the
        // old limits are kept to be set back right after the save.
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = 64;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool saved = page.saveProject(true);
        setrlimit(RLIMIT_FSIZE, &old);
        QVERIFY(!saved);
        // Still the twenty bytes of before, under the same path, with one warning that begins with
        // the path.
        QCOMPARE(readAll(path).size(), 20);
        QCOMPARE(page.projectPath, path);
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.messages().first().title, QStringLiteral("警告"));
        QVERIFY(dialogs.messages().first().text.startsWith(QStringLiteral("保存失败，原文件未改动\n") + path));
        // Only one name starts with keep.wquorvinocr: nothing is left beside the project.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("keep.wquorvinocr*")}, QDir::Files).size(), 1);

        // Into a place where nothing can be written: no project path is taken.
        TaskListWidgetsClass fresh;
        fresh.taskList()->appendTask(finishedTask(fixture("latin_854x480.mp4")));
        // /proc takes no new file, so the save fails and the new page takes no path.
        dialogs.paths = {{QStringLiteral("/proc/none.wquorvinocr")}};
        QVERIFY(!fresh.saveProject(true));
        QVERIFY(fresh.projectPath.isNull());
    }

    // No save makes a file a user would see beside the project: every name it creates in the
    // folder is the project's own or a hidden one, whether the project is new or replaced.
    // (The names are read from the folder's own change notifications, so that a name that
    // lives only for a moment is seen too.)
    void saveCreatesNoVisibleName()
    {
        DialogRecorder dialogs;
        const QString folder = m_dir.filePath(QStringLiteral("watched"));
        QVERIFY(QDir().mkpath(folder));
        // Nonblocking, so the read loop below ends when no event is left instead of waiting for
        // one.
        const int watch = inotify_init1(IN_NONBLOCK);
        QVERIFY(watch >= 0);
        auto closeWatch = qScopeGuard([watch] { ::close(watch); });
        // IN_CREATE sees names created in the folder, IN_MOVED_TO names renamed into it.
        QVERIFY(inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO) >= 0);

        const QString path = QDir(folder).filePath(QStringLiteral("film.wquorvinocr"));
        TaskListWidgetsClass page;
        page.projectPath = path;
        page.taskList()->appendTask(finishedTask(fixture("latin_854x480.mp4")));
        // Three saves: one new file, one over it, one with a longer list.
        QVERIFY(page.saveProject(false));
        QVERIFY(page.saveProject(false));  // over the existing file
        page.taskList()->appendTask(finishedTask(fixture("latin_1280x720.mp4")));
        QVERIFY(page.saveProject(false));

        QStringList created;
        // Aligned as inotify_event so each event header can be read in place.
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            // A read returning 0 or less, as when no event is left in nonblocking mode, ends the
            // loop.
            const ssize_t got = ::read(watch, buffer, sizeof buffer);
            if (got <= 0)
                break;
            // Each event is a header followed by len bytes of name, so the next one starts
            // sizeof(inotify_event) + len further on; events with no name are skipped.
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0)
                    created << QFile::decodeName(event->name);
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
        QVERIFY(!created.isEmpty());
        for (const QString &name : std::as_const(created))
            QVERIFY2(name == QLatin1String("film.wquorvinocr") || name.startsWith(QLatin1Char('.')),
                     qPrintable(created.join(QLatin1Char(' '))));
        // Once the saves are over, only the project is left, hidden files included.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"film.wquorvinocr"});
        // What was written reads back.
        TaskListWidgetsClass reopened;
        // The file read back holds both tasks.
        QVERIFY(loadAndWait(reopened, path));
        QCOMPARE(reopened.taskList()->tasks.size(), 2);
    }

    // A project reached through a link is written where the link points, the link stays; the
    // file keeps the permissions it had.
    void saveKeepsLinkAndPermissions()
    {
        DialogRecorder dialogs;
        const QString folder = m_dir.filePath(QStringLiteral("linked"));
        QVERIFY(QDir().mkpath(folder));
        const QString real = QDir(folder).filePath(QStringLiteral("real.wquorvinocr"));
        const QString link = QDir(folder).filePath(QStringLiteral("link.wquorvinocr"));
        QVERIFY(writeAll(real, "old"));
        // Owner read and write only; group and others cannot read.
        QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(QFile::link(real, link));
        TaskListWidgetsClass page;
        page.projectPath = link;
        page.taskList()->appendTask(finishedTask(fixture("latin_854x480.mp4")));
        QVERIFY(page.saveProject(false));
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(readAll(real).size() > 20);
        // The save keeps those bits: neither group nor others gain read.
        QCOMPARE(QFile::permissions(real) & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup),
                 QFile::ReadOwner | QFile::WriteOwner);
        // Only the real file and the link remain.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
    }

    // A save killed while it writes (a child process meets a file-size limit, whose signal ends
    // it as a kill would): the project is the old one whole, nothing else is visible beside it,
    // and the next save leaves the project alone in its folder.
    void killedSaveLeavesNoStray()
    {
        DialogRecorder dialogs;
        const QString folder = m_dir.filePath(QStringLiteral("killed"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(QStringLiteral("film.wquorvinocr"));
        // The twenty-byte empty project, written as the old content.
        const QByteArray empty = QByteArray::fromHex("0001000000060077006900" "6E0000000000000000");
        QVERIFY(writeAll(path, empty));
        TaskListWidgetsClass page;
        page.projectPath = path;
        // A 5000-character line makes the saved project longer than the child's 1000-byte limit.
        page.taskList()->appendTask(finishedTask(fixture("latin_854x480.mp4"), QString(5000, QLatin1Char('x'))));

        // The save runs in a forked child whose file size is limited as in exportAllKilledPartWay,
        // so the kill lands during its write.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            alarm(60);  // a child that somehow does not end is ended
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit limited{};
            getrlimit(RLIMIT_FSIZE, &limited);
            limited.rlim_cur = 1000;
            setrlimit(RLIMIT_FSIZE, &limited);
            page.saveProject(false);
            _exit(0);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGXFSZ);
        // The old bytes are intact and the only visible file is the project; anything else left
        // must be hidden.
        QCOMPARE(readAll(path), empty);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"film.wquorvinocr"});
        for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
            QVERIFY2(name == QLatin1String("film.wquorvinocr") || name.startsWith(QLatin1Char('.')), qPrintable(name));

        // The parent's save, with no limit, leaves the project alone in the folder, hidden files
        // included, and longer than 5000 bytes.
        QVERIFY(page.saveProject(false));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"film.wquorvinocr"});
        QVERIFY(readAll(path).size() > 5000);
    }

    void autoSaveRewritesTheKnownFile()
    {
        // With auto-save on and a known path, autoSaveProject writes without any dialog.
        setAutoSave(true);
        DialogRecorder dialogs;
        const QString path = m_dir.filePath(QStringLiteral("auto.wquorvinocr"));
        QFile::remove(path);
        TaskListWidgetsClass page;
        page.projectPath = path;
        page.taskList()->appendTask(finishedTask(fixture("latin_854x480.mp4")));
        QVERIFY(page.autoSaveProject());
        QVERIFY(readAll(path).size() > 20);
        QVERIFY(dialogs.messages().isEmpty());  // silent

        setAutoSave(false);
        QFile::remove(path);
        // With auto-save off it reports success without writing anything.
        QVERIFY(page.autoSaveProject());
        QVERIFY(!QFileInfo::exists(path));
    }

    void keys()
    {
        DialogRecorder dialogs;
        // The rows hold subtitles: deleting them asks, and is answered "删除".
        dialogs.onMessage = [](const Quorvin::DialogRequest &) {
            Quorvin::DialogAnswer a;
            a.button = QMessageBox::Yes;
            a.choice = 0;
            return a;
        };
        TaskListWidgetsClass page;
        page.show();
        page.taskList()->appendTask(finishedTask(QStringLiteral("/k/a.mp4")));
        page.taskList()->appendTask(finishedTask(QStringLiteral("/k/b.mp4")));
        page.listView()->rebuildItems();
        page.listView()->clearSelection();
        page.listView()->item(1)->setSelected(true);
        // Delete removes the selected row 1, leaving a.mp4; the recorder's answers accept the
        // question asked before rows with subtitles go.
        QTest::keyClick(&page, Qt::Key_Delete);
        QCOMPARE(page.taskList()->tasks.size(), 1);
        QCOMPARE(page.taskList()->tasks.first()->record().fileName, QStringLiteral("a.mp4"));
        // Ctrl+S with no project path asks for a file.
        QTest::keyClick(&page, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(dialogs.ofKind(Quorvin::DialogRequest::SaveFileName).size(), 1);

        page.listView()->item(0)->setSelected(true);
        // The delete button removes the last task.
        button(page, "delpushButton")->click();
        QCOMPARE(page.taskList()->tasks.size(), 0);
        QVERIFY(widget(page, "Drag_ui_widget")->isVisible());  // the last row gone: the drop zone
        QVERIFY(!widget(page, "listWidget")->isVisible());
    }

    // Each call opens another window; the window's "apply to all" pastes to every row and a
    // window whose task is gone does nothing.
    void editorWindows()
    {
        DialogRecorder dialogs;
        dialogs.onMessage = [](const Quorvin::DialogRequest &) {  // deleting a row with subtitles: "删除"
            Quorvin::DialogAnswer a;
            a.button = QMessageBox::Yes;
            a.choice = 0;
            return a;
        };
        TaskListWidgetsClass page;
        auto *source = finishedTask(QStringLiteral("/e/a.mp4"));
        source->record().cropRect = QRect(7, 7, 70, 70);
        page.taskList()->appendTask(source);
        page.taskList()->appendTask(finishedTask(QStringLiteral("/e/b.mp4")));
        page.listView()->rebuildItems();
        // Visible editor windows among the application's top-level widgets.
        const auto windows = [] {
            QList<VideoQtWidgets *> found;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *v = qobject_cast<VideoQtWidgets *>(w); v && v->isVisible())
                    found.append(v);
            return found;
        };
        page.openEditor(0);
        // A second call opens a second window instead of reusing the first.
        page.openEditor(0);
        QCOMPARE(windows().size(), 2);
        page.openEditor(5);  // no such row
        QCOMPARE(windows().size(), 2);

        QPointer<VideoQtWidgets> first = windows().first();
        // The chooser opens modally on "apply to all"; whenVisible clicks its first push button
        // once it shows. The source's region 7, 7, 70, 70 is copied to task 1 and both rows end up
        // selected.
        whenVisible(&page.listView()->chooser, [&] { page.listView()->chooser.findChild<QPushButton *>()->click(); });
        emit first->CopyAndPasteClick();
        QCOMPARE(page.taskList()->tasks.at(1)->record().cropRect, QRect(7, 7, 70, 70));
        QCOMPARE(page.listView()->selectedItems().size(), 2);

        page.listView()->clearSelection();
        page.listView()->item(0)->setSelected(true);
        page.listView()->deleteSelected();
        // Cleared so any copy made by the orphaned window would show.
        QApplication::clipboard()->clear();
        // Its task is gone: the window may have closed itself; if not, nothing is copied or asked.
        if (first)
            emit first->CopyAndPasteClick();
        QVERIFY(QApplication::clipboard()->text().isEmpty());
        QVERIFY(!page.listView()->chooser.isVisible());
        // Windows still open are closed so none outlives the test.
        for (VideoQtWidgets *w : windows())
            w->close();
    }

    // A write that fails after its placeholder was made (a size limit here, a full disk in
    // life): counted as failed, and the placeholder does not stay behind.
    void failedWriteLeavesNoPlaceholder()
    {
        DialogRecorder dialogs;
        const QString out = m_dir.filePath(QStringLiteral("limited"));
        QVERIFY(QDir().mkpath(out));
        dialogs.paths = {{out}};
        dialogs.onMessage = [](const Quorvin::DialogRequest &) {
            Quorvin::DialogAnswer a;
            a.choice = 1;
            return a;
        };
        TaskListWidgetsClass page;
        page.taskList()->appendTask(finishedTask(QStringLiteral("/one/a.mp4")));
        std::signal(SIGXFSZ, SIG_IGN);
        // SIGXFSZ is ignored (line above), so a write past the limit fails with EFBIG; the old
        // limits are kept to be restored after the export.
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = 16;  // room for the placeholder, not for the subtitles
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        page.exportAll(0);
        setrlimit(RLIMIT_FSIZE, &old);
        QCOMPARE(dialogs.messages().size(), 1);
        // The name with the system's reason: the disk (here the size limit) has no room.
        QCOMPARE(dialogs.messages().first().text,
                 QStringLiteral("成功： 0 / 1\n\n失败: 1 / 1\na.mp4：%1\n").arg(QString::fromLocal8Bit(std::strerror(EFBIG))));
        // Nothing remains in the folder, hidden files included, and the task keeps no output path.
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(page.taskList()->tasks.first()->record().outputPath.isEmpty());
    }

    // The English translation covers the page, its rows and its menu.
    void englishTexts()
    {
        QTranslator translator;
        // Loaded from the application's resources.
        QVERIFY(translator.load(QStringLiteral(":/new/i18n/Translation_en.qm")));
        QCoreApplication::installTranslator(&translator);
        // Removes the translator when the test returns, even after a failed check.
        auto removeTranslator = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
        DialogRecorder dialogs;
        // Created after the translator is installed, so its texts are translated as it is built.
        TaskListWidgetsClass page;
        QCOMPARE(button(page, "runpushButton")->text(), QStringLiteral("Start"));
        QCOMPARE(button(page, "toallsrt_pushButton")->text(), QStringLiteral("Export all as SRT"));
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("label_2"))->text(),
                 QStringLiteral("Drag and drop audio or video files here"));
        page.taskList()->appendTask(finishedTask(QStringLiteral("/t/a.mp4")));
        page.listView()->rebuildItems();
        QCOMPARE(page.listView()->rowWidget(0)->findChild<QLabel *>(QStringLiteral("state_label"))->text(),
                 QStringLiteral("Completed"));
        QCOMPARE(page.listView()->rowWidget(0)->findChild<QPushButton *>(QStringLiteral("editpushButt"))->text(),
                 QStringLiteral("Edit"));
        page.listView()->item(0)->setSelected(true);
        // The menu is owned here and deleted by the unique_ptr.
        std::unique_ptr<QMenu> menu(page.listView()->createContextMenu());
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Show source file"));
        // With only a finished task nothing runs.
        button(page, "runpushButton")->click();  // a finished task only: nothing runs
        page.taskList()->removeTask(0);
        button(page, "runpushButton")->click();
        // With no task left, start shows the empty-list warning in English.
        QCOMPARE(dialogs.messages().last().text, QStringLiteral("The list is empty, add files first"));
        TestScreenshot::save(&page, QStringLiteral("tasklist_english"));
    }
};

// A full application, for widgets, the clipboard and dialogs.
QTEST_MAIN(tst_TaskListWidgetsClass)
#include "tst_tasklistwidgetsclass.moc"
