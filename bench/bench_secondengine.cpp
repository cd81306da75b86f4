// Wall time of a second-OCR-engine run against the length of its clip, idle and with two busy
// threads on every core, and whether both runs give the same subtitles and times.
//
//   bench_secondengine [video.mp4]
//
// Without an argument, or when the file does not exist yet, it makes (there) a 60-second 720p
// H.264 video with 20 white outlined subtitles of 2.4 s, one every 3 s (ffmpeg drawtext). The
// task runs over the whole clip with the region (0, 580, 1280 x 140) and the language en-US, as
// the task list runs it. A run that played the clip would last at least its length; this prints
// each run's wall time, the share of the clip's length it took, the samples and the subtitles.
//
// The settings are kept in a temporary folder: the user's own are never read or written.

#include "benchsettings.h"
#include "constants/constants.h"
#include "core/my_video_suborc.h"
#include "cpuload.h"
#include "platform/openmppolicy.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

constexpr qint64 kClipMs = 60000;
const QRect kRegion(0, 580, 1280, 140);

void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(msg));
}

bool makeVideo(const QString &path)
{
    const QString font = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    QString filters;
    for (int i = 0; i < 20; ++i) {
        const double start = i * 3 + 0.2;
        filters += QStringLiteral("%1drawtext=fontfile=%2:text='Line %3 of the second engine':fontsize=48:"
                                  "fontcolor=white:borderw=3:bordercolor=black:x=(w-tw)/2:y=620:"
                                  "enable='between(t\\,%4\\,%5)'")
                       .arg(filters.isEmpty() ? QString() : QStringLiteral(","), font)
                       .arg(i + 1)
                       .arg(start)
                       .arg(start + 2.4);
    }
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=1280x720:r=25:d=60", "-vf", filters,
             "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "50", path});
    return p.waitForFinished(600000) && p.exitCode() == 0;
}

struct Outcome
{
    bool ok = false;
    double seconds = 0;
    qsizetype samples = 0;
    QList<My_sub_ok> lines;
};

Outcome runOnce(const QString &video)
{
    Outcome outcome;
    My_video_subORC task(QUrl::fromLocalFile(video));
    QEventLoop loop;
    QObject::connect(&task, &My_video_subORC::loadThumbnail_ok, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    if (task.state() != My_video_subORC::Ready)
        loop.exec();
    if (task.state() != My_video_subORC::Ready) {
        std::fprintf(stderr, "the task did not open: %s\n", qPrintable(task.info));
        return outcome;
    }
    task.setEngineType(2);
    task.setLanguage(QStringLiteral("en-US"));
    task.setCropRect(kRegion);

    QEventLoop run;
    QObject::connect(&task, &My_video_subORC::completedSig, &run, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    task.run_mian();
    if (task.state() == My_video_subORC::Running)
        run.exec();
    outcome.seconds = timer.elapsed() / 1000.0;
    if (task.state() != My_video_subORC::Finished) {
        std::fprintf(stderr, "the run ended in state %d: %s\n", task.state(), qPrintable(task.info));
        return outcome;
    }
    outcome.ok = true;
    outcome.samples = task.samples.size();
    outcome.lines = task.results;
    return outcome;
}

QString describe(const QList<My_sub_ok> &lines)
{
    QStringList out;
    for (const My_sub_ok &l : lines)
        out << QStringLiteral("%1-%2 %3").arg(l.intime).arg(l.outtime).arg(l.text);
    return out.join(QLatin1String(" | "));
}

void print(const char *label, const Outcome &o)
{
    std::printf("%s: %.2f s for %.0f s of video (%.0f %% of its length), %lld samples, %lld subtitles\n", label,
                o.seconds, kClipMs / 1000.0, 100.0 * o.seconds * 1000.0 / kClipMs, qlonglong(o.samples),
                qlonglong(o.lines.size()));
}

}  // namespace

int main(int argc, char **argv)
{
    Quorvin::ensurePassiveOpenMP(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    QLoggingCategory::setFilterRules(QStringLiteral("quorvin.*.debug=false"));

    QTemporaryDir work;
    Bench::usePrivateSettings(work.path());

    const QString video = argc > 1 ? QString::fromLocal8Bit(argv[1]) : work.filePath("bench_720p_60s.mp4");
    if (!QFileInfo::exists(video)) {
        std::printf("making %s ...\n", qPrintable(video));
        std::fflush(stdout);
        if (!makeVideo(video)) {
            std::fprintf(stderr, "ffmpeg could not make the video\n");
            return 1;
        }
    }

    const Outcome idle = runOnce(video);
    if (!idle.ok)
        return 2;
    print("idle", idle);
    Outcome loaded;
    {
        CpuLoad load(2);
        loaded = runOnce(video);
    }
    if (!loaded.ok)
        return 2;
    print("two busy threads per core", loaded);
    const bool same = describe(idle.lines) == describe(loaded.lines);
    std::printf("same subtitles and times: %s\n", same ? "yes" : "no");
    std::printf("idle: %s\n", qPrintable(describe(idle.lines)));
    if (!same)
        std::printf("loaded: %s\n", qPrintable(describe(loaded.lines)));
    return same ? 0 : 3;
}
