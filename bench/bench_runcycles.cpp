// Resident memory of one task over many runs: start-and-stop cycles (a run stopped once it has
// recognised its first frames) and complete runs, on the PaddleOCR decoder path and on the second
// engine's path. Memory a run leaves behind shows as growth from cycle to cycle; what stays after
// the task is deleted is held by something that outlives tasks.
//
//   bench_runcycles [--path decoder|second|both] [--runs stop|complete|both] [--cycles N] [video.mp4]
//
// Without a video, or when the file does not exist yet, it makes (there) a 20-second 720p H.264
// video with subtitles at the bottom (ffmpeg drawtext). Figures, for each path and kind of run
// (one task each, one after the other in this process): the resident size (VmRSS) before the
// first run, after 1 and 5 runs, after the last one, and after the task is deleted, each read
// after malloc_trim, so that what the allocator merely keeps cached is not counted; and the
// highest resident size during the runs (VmHWM).
//
// The settings are kept in a temporary folder: the user's own are never read or written.

#include "benchclips.h"
#include "benchsettings.h"
#include "constants/constants.h"
#include "core/my_video_suborc.h"
#include "engines/enumidentification_engine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QStringList>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include <cstdio>
#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

const QRect kRegion(0, 560, 1280, 160);
constexpr int kRunWaitMs = 600000;

void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: bench_runcycles [--path decoder|second|both] [--runs stop|complete|both] [--cycles N]\n"
                 "                       [video.mp4]\n"
                 "  --path      which run path to cycle (default both): the PaddleOCR decoder path, the\n"
                 "              second engine's path\n"
                 "  --runs      runs stopped after their first frames, runs to their end, or both kinds\n"
                 "              one after the other (default both)\n"
                 "  --complete  the same as --runs complete\n"
                 "  --cycles N  runs per path (default 50; figures after 5 and after N)\n"
                 "  video.mp4   the video (made there when missing; default a 20 s 720p clip in a\n"
                 "              temporary folder)\n");
}

// A figure of /proc/self/status in MiB ("VmRSS:", "VmHWM:").
double statusMiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// MiB resident, after handing the allocator's free memory back.
double residentMiB()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    return statusMiB("VmRSS:");
}

// Makes VmHWM start again from the resident size of now.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Runs the event loop until `done` holds or `ms` have passed; whether it holds.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= ms)
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Lets deferred deletions and the heap trim (a second after the last release) happen.
void calmDown()
{
    for (int i = 0; i < 15; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        waitFor([] { return false; }, 100);
    }
}

// One run of `task`: stopped once it has recognised something (or after two seconds), or run to
// its end. False when it did not end in time.
bool cycle(My_video_subORC &task, bool complete)
{
    int completed = 0;
    float progress = 0;
    QObject context;
    QObject::connect(&task, &My_video_subORC::completedSig, &context, [&completed] { ++completed; });
    QObject::connect(&task, &My_video_subORC::progress_updata, &context, [&progress](float f) { progress = f; });
    // A stopped run leaves the task cancelled, a complete one finished: back to ready, as the
    // user's reset does, so that the same run starts again.
    if (task.state() != My_video_subORC::Ready)
        task.resetStateOnly();
    task.run_mian();
    if (!complete) {
        waitFor([&] { return completed > 0 || progress > 0.011f; }, 2000);
        if (completed == 0)
            task.stop_slots();
    }
    if (!waitFor([&completed] { return completed > 0; }, kRunWaitMs))
        return false;
    return waitFor([&task] { return !task.workersWindingDown(); }, kRunWaitMs);
}

bool benchPath(const QString &video, bool secondEngine, bool complete, int cycles)
{
    const char *name = secondEngine ? "second engine" : "PaddleOCR decoder";
    const double before = residentMiB();
    resetPeak();
    auto task = std::make_unique<My_video_subORC>(QUrl::fromLocalFile(video));
    bool opened = false;
    QObject::connect(task.get(), &My_video_subORC::loadThumbnail_ok, task.get(), [&opened] { opened = true; });
    if (!waitFor([&opened] { return opened; }, 60000) || task->state() != My_video_subORC::Ready) {
        std::fprintf(stderr, "%s: the video did not open\n", name);
        return false;
    }
    task->setEngineType(secondEngine ? WinOCR_engine : PPOCR_engine);
    if (secondEngine)
        task->setLanguage(QStringLiteral("en-US"));
    task->setCropRect(kRegion);
    task->setFrameNumber_orc(secondEngine ? 1 : 5);
    std::printf("%s, %s runs:\n  before the first run  %7.1f MiB\n", name, complete ? "complete" : "start-and-stop", before);
    std::fflush(stdout);
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= cycles; ++i) {
        if (!cycle(*task, complete)) {
            std::fprintf(stderr, "%s: run %d did not end\n", name, i);
            return false;
        }
        if (i == 1 || i == 5 || i == cycles) {
            calmDown();
            std::printf("  after %2d runs         %7.1f MiB   (%.1f s)\n", i, residentMiB(), clock.elapsed() / 1000.0);
            std::fflush(stdout);
        }
    }
    const double peak = statusMiB("VmHWM:");
    task.reset();
    calmDown();
    std::printf("  task deleted          %7.1f MiB\n  highest during runs   %7.1f MiB\n", residentMiB(), peak);
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    // The options are read before the application is made: --help needs no display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QString path = QStringLiteral("both");
    QString runs = QStringLiteral("both");
    int cycles = 50;
    QString video;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            usage(stdout);
            return 0;
        }
        if (a == QLatin1String("--complete")) {
            runs = QStringLiteral("complete");
        } else if (a == QLatin1String("--runs") && i + 1 < arguments.size()) {
            runs = arguments[++i];
            if (runs != QLatin1String("stop") && runs != QLatin1String("complete") && runs != QLatin1String("both")) {
                std::fprintf(stderr, "unknown kind of runs: %s\n", qPrintable(runs));
                usage(stderr);
                return 1;
            }
        } else if (a == QLatin1String("--path") && i + 1 < arguments.size()) {
            path = arguments[++i];
            if (path != QLatin1String("decoder") && path != QLatin1String("second") && path != QLatin1String("both")) {
                std::fprintf(stderr, "unknown path: %s\n", qPrintable(path));
                usage(stderr);
                return 1;
            }
        } else if (a == QLatin1String("--cycles") && i + 1 < arguments.size()) {
            bool ok = false;
            cycles = arguments[++i].toInt(&ok);
            if (!ok || cycles < 1) {
                std::fprintf(stderr, "--cycles needs a positive number\n");
                return 1;
            }
        } else if (a.startsWith(QLatin1Char('-')) || !video.isEmpty()) {
            std::fprintf(stderr, "unknown argument: %s\n", qPrintable(a));
            usage(stderr);
            return 1;
        } else {
            video = a;
        }
    }

    // The task's windows never show: no display is needed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qInstallMessageHandler(Bench::quietMessages);
    QTemporaryDir work;
    Bench::usePrivateSettings(work.path());
    if (video.isEmpty())
        video = work.filePath(QStringLiteral("bench_runcycles_720p_20s.mp4"));
    if (!QFileInfo::exists(video)) {
        std::printf("making %s ...\n", qPrintable(video));
        std::fflush(stdout);
        if (!Bench::makeSubtitledVideo(video, {QStringLiteral("testsrc2=s=1280x720:r=25:d=20"), 6,
                                               QStringLiteral("Line %1 of the memory run"), 48, 620, 0.3, 600000})) {
            std::fprintf(stderr, "ffmpeg could not make the video\n");
            return 1;
        }
    }
    bool ok = true;
    for (const bool complete : {false, true}) {
        if (runs == QLatin1String(complete ? "stop" : "complete"))
            continue;
        if (path != QLatin1String("second"))
            ok = benchPath(video, false, complete, cycles) && ok;
        if (path != QLatin1String("decoder"))
            ok = benchPath(video, true, complete, cycles) && ok;
    }
    return ok ? 0 : 2;
}
