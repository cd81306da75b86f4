// Resident memory and threads of open tasks, before any run: what adding files to the task list
// costs.
//
//   bench_opentasks [video.mp4]
//
// Without an argument it makes a 10 s 720p H.264 video with ffmpeg in a temporary folder. Opens
// 10 tasks on it, waits until each has read its file (its thumbnail arrived) and the process has
// settled, prints resident memory, thread count and the PaddleOCR engines made (none: a task
// makes its engine when a run first needs it), then opens 90 more and prints them again. Warnings
// are counted and printed once each at the end.
// The settings are kept in a temporary folder: the user's own are never read or written.

#include "app/constants.h"
#include "core/lazyocrengine.h"
#include "core/my_video_suborc.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

QMap<QString, int> g_warnings;  // written by any thread, under the handler's mutex

void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    static QBasicMutex mutex;
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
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

void openTasks(std::vector<std::unique_ptr<My_video_subORC>> &tasks, int count, const QString &video)
{
    QElapsedTimer timer;
    timer.start();
    int opened = 0;
    qint64 longestCall = 0;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer call;
        call.start();
        tasks.push_back(std::make_unique<My_video_subORC>(QUrl::fromLocalFile(video)));
        longestCall = std::max(longestCall, call.elapsed());
        QObject::connect(tasks.back().get(), &My_video_subORC::loadThumbnail_ok, tasks.back().get(), [&opened] { ++opened; });
        QCoreApplication::processEvents();
    }
    const qint64 added = timer.elapsed();
    // Every task has read its file when its thumbnail arrived; then let late work settle.
    while (opened < count && timer.elapsed() < 600000)
        wait(50);
    wait(3000);
    std::printf("%4zu open tasks: resident %7.1f MiB, %4ld threads, %d engines (adding took %lld ms, longest call "
                "%lld ms, all read after %lld ms)\n",
                tasks.size(), statusValue("VmRSS:") / 1024.0, statusValue("Threads:"), LazyOcrEngine::enginesMade(),
                added, longestCall, timer.elapsed() - 3000);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv)
{
    QTemporaryDir work;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(work.path()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    {
        QSettings settings = Quorvin::openSettings();
        settings.setValue(PPOCRSetting_modelFolder_name, kPPOCRSystemModel);
        settings.setValue(PPOCRSetting_model_selection_IsRunGPU, false);
    }

    const QString video = argc > 1 ? QString::fromLocal8Bit(argv[1]) : work.filePath(QStringLiteral("open_720p_10s.mp4"));
    if (!QFileInfo::exists(video) && !makeVideo(video)) {
        std::fprintf(stderr, "ffmpeg could not make the video\n");
        return 1;
    }
    std::printf("before any task: resident %7.1f MiB, %4ld threads\n", statusValue("VmRSS:") / 1024.0,
                statusValue("Threads:"));
    std::vector<std::unique_ptr<My_video_subORC>> tasks;
    openTasks(tasks, 10, video);
    openTasks(tasks, 90, video);
    tasks.clear();
    for (auto it = g_warnings.cbegin(); it != g_warnings.cend(); ++it)
        std::fprintf(stderr, "%5d x %s\n", it.value(), qPrintable(it.key()));
    return 0;
}
