// What opening files costs before any run: adding many files at once, and opening a project.
//
//   bench_opentasks                          all scenarios below, each in a process of its own
//   bench_opentasks files N [video.mp4]      N files added at once
//   bench_opentasks project N [video.mp4]    a project of N tasks on the video, read record by record
//   bench_opentasks missing N                a project of N records naming a missing file
//   bench_opentasks delete-preview N [video] N tasks, each deleted while its preview is recognised
//   bench_opentasks delete-stopped N [video] N tasks, each deleted right after a stopped decoder run
//   bench_opentasks runs N [video]           one task's decoder run N times over the first 3 s
//   bench_opentasks page-project N [video]   the task list page opens a project of N records
//   bench_opentasks page-files N [video]     the task list page adds N files (copies of the video)
//
// Without a video it makes a 10 s 720p H.264 video with ffmpeg in a temporary folder. Each
// scenario lowers its soft limit of open files to 1,024 (a common desktop default), adds its tasks
// as the task list does (one call per file or record on the GUI thread), waits until every task
// has read its file (loadThumbnail_ok) and prints:
//   - the peak resident memory of the process (VmHWM) and the thread count sampled at that peak
//     (and the most threads seen);
//   - the longest GUI-thread call: the longest single call that adds a task, or event delivered by
//     the GUI thread's loop, while the tasks open;
//   - the resident memory and threads once the tasks have settled, and the PaddleOCR engines made.
// The runs scenario prints, after runs 1, 2, 5, 10, 20, 50, ..., the resident memory 3 s after the
// run, then once the heap was trimmed here (malloc_trim), with the heap's bytes in use and free (mallinfo2), the threads and the
// engines made: memory that grows with the runs while the bytes in use stay level is the
// allocator's; bytes in use that grow are the program's.
// The two delete scenarios print the longest call that deletes a task and the longest event the
// GUI thread delivered while the deleted tasks' workers wound down.
// The page scenarios show the main window at its task list page, make the call the user's action
// makes (loadProject, addFiles; both return at once) and print the longest stall of the GUI
// thread until the page has listed the tasks and while they open (GuiStallMeter), and how long
// the listing took. Their project records are of
// finished tasks with 300 subtitle lines each, as a project of done work holds: records without
// lines read a hundred times faster and hid seconds of parsing. They run on whatever platform
// QT_QPA_PLATFORM names (offscreen by default); bench/xwindow-stalls runs them in a real X window
// and measures the window's answers from outside as well.
// A process that runs out of file descriptors aborts; the driver then prints that instead.
// Warnings are counted and printed once each at the end. The settings are kept in a temporary
// folder: the user's own are never read or written.

#include "benchsettings.h"
#include "constants/constants.h"
#include "core/lazyocrengine.h"
#include "core/my_video_suborc.h"
#include "app/mainwindow.h"
#include "engines/my_sub.h"
#include "core/tasklistobj.h"
#include "guistall.h"
#include "tasks/taskqlistwidget.h"
#include "tasks/tasklistwidgetsclass.h"
#include "widgets/userdialogs.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QLoggingCategory>
#include <QMap>
#include <QMutex>
#include <QPainter>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <sys/resource.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr char kUsage[] =
    "usage: bench_opentasks [video.mp4]            every scenario, each in a process of its own\n"
    "       bench_opentasks SCENARIO N [video.mp4] one scenario with N tasks (or deletes, or runs)\n"
    "  scenarios: files, project, missing, delete-preview, delete-stopped, runs, page-project,\n"
    "             page-files\n"
    "  Without a video a 10 s 720p H.264 video is made with ffmpeg. See the source's head for\n"
    "  what each scenario measures.\n";
const QStringList kScenarios{"files", "project", "missing", "delete-preview", "delete-stopped", "runs",
                             "page-project", "page-files"};
constexpr int kLinesPerTask = 300;

QMap<QString, int> g_warnings;  // written by any thread, under the handler's mutex

void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    static QBasicMutex mutex;
    // Diagnostics reach here only when asked for (QT_LOGGING_RULES): shown as they come.
    if (type == QtDebugMsg || type == QtInfoMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(msg));
        return;
    }
    const QMutexLocker lock(&mutex);
    ++g_warnings[msg];
}

long statusValue(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
    return -1;
}

// Times every event the GUI thread delivers from its outermost loop level.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth++ > 0 || QThread::currentThread() != thread()) {
            const bool r = QApplication::notify(receiver, event);
            --m_depth;
            return r;
        }
        QElapsedTimer timer;
        timer.start();
        const bool r = QApplication::notify(receiver, event);
        longestEventMs = std::max(longestEventMs, timer.elapsed());
        --m_depth;
        return r;
    }
    qint64 longestEventMs = 0;

private:
    thread_local static int m_depth;
};
thread_local int TimedApplication::m_depth = 0;

// Samples resident memory and threads every 5 ms on a thread of its own: the thread count at the
// highest resident memory seen.
class Sampler
{
public:
    Sampler()
        : m_thread([this] {
              while (!m_stop) {
                  const long rss = statusValue("VmRSS:");
                  const long threads = statusValue("Threads:");
                  if (rss > peakRss) {
                      peakRss = rss;
                      threadsAtPeak = threads;
                  }
                  mostThreads = std::max(mostThreads.load(), threads);
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          })
    {
    }
    ~Sampler()
    {
        m_stop = true;
        m_thread.join();
    }
    std::atomic_long peakRss{0};
    std::atomic_long threadsAtPeak{0};
    std::atomic_long mostThreads{0};

private:
    std::atomic_bool m_stop{false};
    std::thread m_thread;
};

// Runs the event loop for `ms` milliseconds.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool makeVideo(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                       "testsrc2=s=1280x720:r=25:d=10", "-c:v", "libx264", "-preset", "veryfast",
                                       "-pix_fmt", "yuv420p", path});
    return p.waitForFinished(300000) && p.exitCode() == 0;
}

// A project's task records, as the task list writes them, for `count` tasks on `path`; with
// `lines`, finished tasks holding that many subtitle lines, each merged from two samples.
QByteArray projectRecords(int count, const QString &path, int lines = 0)
{
    My_video_subORC stored;
    stored.record().raw_path = path;
    stored.record().fileName = QFileInfo(path).fileName();
    stored.record().timeRange_in = 0;
    stored.record().timeRange_out = 10000;
    stored.record().duration = 10000;
    stored.setStoredState(My_video_subORC::Ready);
    stored.record().engineType = 4;
    stored.record().languages = {QStringLiteral("other")};
    stored.record().cropRect = QRect(0, 500, 1280, 200);
    for (int i = 0; i < lines; ++i) {
        My_sub_ok line;
        line.intime = i * 30;
        line.outtime = i * 30 + 25;
        line.text = QStringLiteral("第%1行字幕 Subtitle line number %1").arg(i + 1);
        for (int k = 0; k < 2; ++k) {
            My_sub sample;
            sample.time = line.intime + k * 10;
            sample.texts = {line.text};
            sample.boxes = {QRect(200, 560, 880, 60)};
            line.list.append(sample);
            stored.record().samples.append(sample);
        }
        stored.subtitles().append(line);
    }
    if (lines > 0) {
        stored.setStoredState(My_video_subORC::Finished);
        stored.record().progress = 1.0f;
    }
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    for (int i = 0; i < count; ++i)
        out << stored;
    return bytes;
}

// The task list page opens a project of `count` records, or adds `count` files, as the user's
// action does; the rows are shown.
int runPageScenario(const QString &scenario, int count, const QString &video, const QString &workDir)
{
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 1024);
    setrlimit(RLIMIT_NOFILE, &files);
    // Warnings (files that cannot be added, version notes) are answered at once.
    Quorvin::setDialogHandler([](const Quorvin::DialogRequest &) { return Quorvin::DialogAnswer{}; });

    // The project file (seconds of writing for a thousand finished tasks) or the files, made
    // before the window shows: the outside pinger measures the window, not this preparation.
    QStringList paths;
    QString projectPath;
    if (scenario == QLatin1String("page-project")) {
        projectPath = workDir + QStringLiteral("/bench.wquorvinocr");
        QFile file(projectPath);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        TaskListOBJ header;
        QDataStream out(&file);
        out << header.projectVersion << header.platform << qint64(count);
        file.write(projectRecords(count, video, kLinesPerTask));
    } else {
        for (int i = 0; i < count; ++i) {
            const QString copy = workDir + QStringLiteral("/file%1.mp4").arg(i);
            if (!QFile::exists(copy) && !QFile::link(QFileInfo(video).absoluteFilePath(), copy))
                return 1;
            paths << copy;
        }
    }
    // The main window at its task list page, as the program shows it.
    MainWindow *window = MainWindow::instance();
    window->resize(1100, 700);
    window->show();
    TaskListWidgetsClass &page = window->taskListPage;
    wait(500);
    const long rssBefore = statusValue("VmRSS:");
    // Both calls return at once; the page says when the tasks are in the list.
    bool listed = false;
    QObject::connect(&page, &TaskListWidgetsClass::projectLoaded, &page, [&listed] { listed = true; });
    QObject::connect(&page, &TaskListWidgetsClass::filesAdded, &page, [&listed] { listed = true; });
    GuiStallMeter stalls;
    stalls.reset();
    QElapsedTimer timer;
    timer.start();
    if (!projectPath.isEmpty())
        page.loadProject(projectPath);
    else
        page.addFiles(paths);
    while (!listed && timer.elapsed() < 900000)
        wait(5);
    const qint64 callMs = timer.elapsed();
    const qint64 longestWhileAdding = stalls.longestMs();
    int opened = 0;
    for (My_video_subORC *task : page.taskList()->tasks)
        QObject::connect(task, &My_video_subORC::loadThumbnail_ok, task, [&opened] { ++opened; });
    const int added = int(page.taskList()->tasks.size());
    while (opened < added && timer.elapsed() < 900000)
        wait(20);
    const qint64 allRead = timer.elapsed();
    const qint64 longestWhileReading = stalls.longestMs();
    // Scrolling through the rows and back, as a user looks through the list.
    TaskQListWidget *view = page.listView();
    for (int row = 0; row < view->count(); row += std::max(1, view->count() / 20)) {
        view->scrollToItem(view->item(row));
        wait(10);
    }
    view->scrollToTop();
    wait(100);
    std::printf("%-12s %5d: longest GUI-thread stall %lld ms (%lld ms until listed, %lld ms until the files were read); "
                "listed after %lld ms, %d of %d read after %lld ms; resident %.1f MiB (%.1f before), %ld threads [%s]\n",
                qPrintable(scenario), count, stalls.longestMs(), longestWhileAdding, longestWhileReading, callMs,
                std::min(opened, count),
                added, allRead, statusValue("VmRSS:") / 1024.0, rssBefore / 1024.0,
                statusValue("Threads:"), qPrintable(QGuiApplication::platformName()));
    std::fflush(stdout);
    const bool complete = int(page.taskList()->tasks.size()) == count;
    MainWindow::shutDown();
    return complete ? 0 : 1;
}

int runScenario(TimedApplication &app, const QString &scenario, int count, const QString &video)
{
    // As a desktop session sets it: the aborts this guards against happen here.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 1024);
    setrlimit(RLIMIT_NOFILE, &files);

    const QByteArray records = scenario == QLatin1String("files") ? QByteArray() : projectRecords(count, video);
    const long rssBefore = statusValue("VmRSS:");
    std::vector<std::unique_ptr<My_video_subORC>> tasks;
    int opened = 0;
    qint64 longestCall = 0;
    QElapsedTimer timer;
    timer.start();
    {
        Sampler sampler;
        QDataStream in(records);
        app.longestEventMs = 0;
        for (int i = 0; i < count; ++i) {
            QElapsedTimer call;
            call.start();
            if (scenario == QLatin1String("files")) {
                tasks.push_back(std::make_unique<My_video_subORC>(QUrl::fromLocalFile(video)));
            } else {
                tasks.push_back(std::make_unique<My_video_subORC>());
                in >> *tasks.back();
                if (!QFileInfo::exists(tasks.back()->record().raw_path))
                    tasks.back()->setFileMissing(true);
            }
            longestCall = std::max(longestCall, call.elapsed());
            QObject::connect(tasks.back().get(), &My_video_subORC::loadThumbnail_ok, tasks.back().get(),
                             [&opened] { ++opened; });
        }
        const qint64 added = timer.elapsed();
        while (opened < count && timer.elapsed() < 900000)
            wait(20);
        const qint64 allRead = timer.elapsed();
        std::printf("%-8s %5d: peak resident %7.1f MiB (%ld threads at the peak, at most %ld), longest GUI-thread "
                    "call %lld ms; adding took %lld ms, all %d read after %lld ms\n",
                    qPrintable(scenario), count, std::max(sampler.peakRss.load(), statusValue("VmHWM:")) / 1024.0,
                    sampler.threadsAtPeak.load(), sampler.mostThreads.load(),
                    std::max(longestCall, app.longestEventMs), added, opened, allRead);
    }
    wait(3000);
    std::printf("%-8s %5d: settled at %7.1f MiB (%.1f MiB before), %ld threads, %d engines\n", qPrintable(scenario),
                count, statusValue("VmRSS:") / 1024.0, rssBefore / 1024.0, statusValue("Threads:"),
                LazyOcrEngine::enginesMade());
    std::fflush(stdout);
    tasks.clear();
    return opened == count ? 0 : 1;
}

// A frame with a line of text in its lower third, for the preview to recognise.
QImage textFrame(const QSize &size)
{
    QImage frame(size, QImage::Format_RGB32);
    frame.fill(Qt::black);
    QPainter painter(&frame);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(qMax(12, size.height() / 12));
    painter.setFont(font);
    painter.drawText(QRect(0, size.height() * 2 / 3, size.width(), size.height() / 3), Qt::AlignCenter,
                     QStringLiteral("Subtitles at the bottom 12345"));
    return frame;
}

// A task of `video` once it has opened, set to the decoder's engine with the lower third of the
// picture as its region; null when the file did not open as ready.
std::unique_ptr<My_video_subORC> openTaskForRuns(const QString &video)
{
    auto task = std::make_unique<My_video_subORC>(QUrl::fromLocalFile(video));
    bool opened = false;
    QObject::connect(task.get(), &My_video_subORC::loadThumbnail_ok, task.get(), [&opened] { opened = true; });
    QElapsedTimer open;
    open.start();
    while (!opened && open.elapsed() < 60000)
        wait(10);
    if (task->state() != My_video_subORC::Ready)
        return nullptr;
    task->setEngineType(4);
    const QSize size = task->videoSize();
    task->setCropRect(QRect(0, size.height() * 2 / 3, size.width(), size.height() / 3));
    return task;
}

int runDeleteScenario(TimedApplication &app, const QString &scenario, int count, const QString &video)
{
    qint64 longestDelete = 0;
    qint64 longestEvent = 0;
    int deleted = 0;
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<My_video_subORC> task = openTaskForRuns(video);
        if (!task)
            continue;
        const QSize size = task->videoSize();
        if (scenario == QLatin1String("delete-preview")) {
            // A first preview loads the engine, so that the delete meets a recognition itself.
            QElapsedTimer waited;
            waited.start();
            int answers = 0;
            QObject::connect(task.get(), &My_video_subORC::previewReady, task.get(), [&answers] { ++answers; });
            QObject::connect(task.get(), &My_video_subORC::previewFailed, task.get(), [&answers] { ++answers; });
            task->requestPreview(textFrame(size));
            while (answers == 0 && waited.elapsed() < 120000)
                wait(10);
            task->requestPreview(textFrame(size));
        } else {
            task->run_mian();
            wait(300);  // the run's engines are loading
            task->stop_slots();
        }
        app.longestEventMs = 0;
        QElapsedTimer call;
        call.start();
        task.reset();
        longestDelete = std::max(longestDelete, call.elapsed());
        ++deleted;
        wait(500);
        longestEvent = std::max(longestEvent, app.longestEventMs);
    }
    wait(5000);  // what the deleted tasks left finishes
    std::printf("%-15s %3d: longest delete %lld ms, longest GUI-thread event after a delete %lld ms; %ld threads, "
                "%.1f MiB resident at the end\n",
                qPrintable(scenario), deleted, longestDelete, longestEvent, statusValue("Threads:"),
                statusValue("VmRSS:") / 1024.0);
    std::fflush(stdout);
    return deleted == count ? 0 : 1;
}

int runRunsScenario(int count, const QString &video)
{
    std::unique_ptr<My_video_subORC> task = openTaskForRuns(video);
    if (!task)
        return 1;
    const QSize size = task->videoSize();
    int ended = 0;
    QObject::connect(task.get(), &My_video_subORC::completedSig, task.get(), [&ended] { ++ended; });
    const auto report = [&](int runs) {
        wait(3000);  // the run's workers wind down and are reaped
        const long untrimmed = statusValue("VmRSS:");
#ifdef __GLIBC__
        malloc_trim(0);
        const struct mallinfo2 heap = mallinfo2();
        std::printf("runs %4d: resident %7.1f MiB, %7.1f MiB after a trim; heap in use %7.1f MiB, free %7.1f MiB, mapped %7.1f MiB; "
                    "%ld threads, %d engines made\n",
                    runs, untrimmed / 1024.0, statusValue("VmRSS:") / 1024.0, heap.uordblks / 1048576.0, heap.fordblks / 1048576.0,
                    heap.hblkhd / 1048576.0, statusValue("Threads:"), LazyOcrEngine::enginesMade());
#endif
        std::fflush(stdout);
    };
    for (int run = 1; run <= count; ++run) {
        task->resetTask();
        task->setCropRect(QRect(0, size.height() * 2 / 3, size.width(), size.height() / 3));
        task->setInTimeRange(0);
        task->setoutTimeRange(3000);
        task->run_mian();
        QElapsedTimer timer;
        timer.start();
        while (ended < run && timer.elapsed() < 300000)
            wait(10);
        if (ended < run)
            return 1;
        if (run == 1 || run == 2 || run == 5 || run % 10 == 0)
            report(run);
    }
    task.reset();
    wait(2000);
    report(-1);  // the task deleted
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (const int rc = Bench::answerCommandLine(argc, argv, kUsage, 3); rc >= 0)
        return rc;
    if (argc >= 3 && (!kScenarios.contains(QString::fromLocal8Bit(argv[1])) || QByteArray(argv[2]).toInt() <= 0)) {
        std::fprintf(stderr, "unknown scenario or count: %s %s\n\n%s", argv[1], argv[2], kUsage);
        return 2;
    }
    if (argc == 2 && !Bench::inputExists(QString::fromLocal8Bit(argv[1]), kUsage))
        return 2;
    QTemporaryDir work;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(work.path()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    Bench::usePrivateSettings(work.path());
    const QStringList args = app.arguments();

    // The video given, or one made here when it does not exist.
    const auto videoReady = [](const QString &video) {
        if (QFileInfo::exists(video) || makeVideo(video))
            return true;
        std::fprintf(stderr, "ffmpeg could not make the video\n");
        return false;
    };
    const QString ownVideo = work.filePath(QStringLiteral("open_720p_10s.mp4"));

    if (args.size() >= 3) {
        const QString scenario = args.at(1);
        const int count = args.at(2).toInt();
        QString video = args.value(3);
        if (scenario == QLatin1String("missing")) {
            video = work.filePath(QStringLiteral("no_such_video.mp4"));
        } else if (video.isEmpty()) {
            // Without a video a scenario would open nothing.
            video = ownVideo;
            if (!videoReady(video))
                return 1;
        }
        const int rc = scenario == QLatin1String("runs")                ? runRunsScenario(count, video)
                       : scenario.startsWith(QLatin1String("delete-")) ? runDeleteScenario(app, scenario, count, video)
                       : scenario.startsWith(QLatin1String("page-"))   ? runPageScenario(scenario, count, video, work.path())
                                                                       : runScenario(app, scenario, count, video);
        for (auto it = g_warnings.cbegin(); it != g_warnings.cend(); ++it)
            std::fprintf(stderr, "%5d x %s\n", it.value(), qPrintable(it.key().left(200)));
        return rc;
    }

    const QString video = args.size() > 1 ? args.at(1) : ownVideo;
    if (!videoReady(video))
        return 1;
    const QList<QPair<QString, int>> scenarios{{"files", 10},   {"files", 100},   {"project", 100},
                                               {"project", 1000}, {"missing", 1000},
                                               {"delete-preview", 5}, {"delete-stopped", 5},
                                               {"page-files", 300}, {"page-files", 20},
                                               {"page-project", 1000}};  // 300 lines a task: 0.8 GB
    for (const auto &[scenario, count] : scenarios) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {scenario, QString::number(count), video});
        child.waitForFinished(-1);
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            std::printf("%-8s %5d: did not finish (%s, exit code %d)\n", qPrintable(scenario), count,
                        child.exitStatus() == QProcess::NormalExit ? "exited" : "crashed", child.exitCode());
        std::fflush(stdout);
    }
    return 0;
}
