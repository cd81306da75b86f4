// Wall time of a second-OCR-engine run against the length of its clip, idle and with two busy
// threads on every core, and whether both runs give the same subtitles and times.
//
//   bench_secondengine [video.mp4]
//   bench_secondengine --busy [folder]
//   bench_secondengine --help
//
// Without an argument, or when the file does not exist yet, it makes (there) a 60-second 720p
// H.264 video with 20 white outlined subtitles of 2.4 s, one every 3 s (ffmpeg drawtext). The
// task runs over the whole clip with the region (0, 580, 1280 x 140) and the language en-US, as
// the task list runs it. A run that played the clip would last at least its length; this prints
// each run's wall time, the share of the clip's length it took, the samples and the subtitles.
//
// With --busy: the fractal and scrolling-texture clips of bench_decoder (made in the folder when
// missing), each read by the second engine straight from the decoded frames, as a run reads
// them, with one engine and with one engine per core: the frames the recogniser read (its calls),
// the samples, the wall time, the peak memory so far and the subtitles (the same both ways).
//
// The settings are kept in a temporary folder: the user's own are never read or written.

#include "benchclips.h"
#include "benchsettings.h"
#include "constants/constants.h"
#include "core/decodedframesource.h"
#include "core/framecache.h"
#include "core/framedatarandthread.h"
#include "core/my_video_suborc.h"
#include "core/subtitlemerger.h"
#include "engines/enumidentification_engine.h"
#include "engines/winocrengine.h"
#include "cpuload.h"
#include "platform/openmppolicy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

namespace {

constexpr qint64 kClipMs = 60000;
const QRect kRegion(0, 580, 1280, 140);
// The subtitle band of the busy-background clips (bench_decoder's region for them).
const QRect kBusyRegion(0, 600, 1280, 120);

bool makeVideo(const QString &path)
{
    return Bench::makeSubtitledVideo(path, {QStringLiteral("testsrc2=s=1280x720:r=25:d=60"), 20,
                                            QStringLiteral("Line %1 of the second engine"), 48, 620, 0.2, 600000});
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
        std::fprintf(stderr, "the task did not open: %s\n", qPrintable(task.record().info));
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
        std::fprintf(stderr, "the run ended in state %d: %s\n", task.state(), qPrintable(task.record().info));
        return outcome;
    }
    outcome.ok = true;
    outcome.samples = task.record().samples.size();
    outcome.lines = task.results();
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

// The second engine over a busy-background clip, straight from the decoded frames as a run reads
// them (the run's frame source, cache and worker): the frames it read (Tesseract calls), its
// samples and subtitles, and its wall time.
struct BusyOutcome
{
    bool ok = false;
    double seconds = 0;
    int read = 0;
    QList<My_sub> samples;
};

BusyOutcome runBusy(const QString &video, qint64 lengthMs)
{
    BusyOutcome outcome;
    WinOcrEngine engine;
    if (engine.setLanguage(QStringLiteral("en-US")) != QLatin1String("ok")) {
        std::fprintf(stderr, "no en-US recogniser\n");
        return outcome;
    }
    FrameCache cache;
    std::atomic_bool stop{false};
    RunParams params;
    params.path = video;
    params.region = kBusyRegion;
    params.out = lengthMs;
    params.cache = &cache;
    params.winOcr = &engine;
    params.engineType = WinOCR_engine;
    params.stop = &stop;
    FrameDataRandThread worker(params);
    QObject context;
    bool completed = false;
    QObject::connect(&worker, &FrameDataRandThread::addTextSig, &context,
                     [&outcome](const My_sub &s) { outcome.samples.append(s); });
    QObject::connect(&worker, &FrameDataRandThread::completedSig, &context, [&completed] { completed = true; });
    DecodedFrameSource source(params);
    QElapsedTimer timer;
    timer.start();
    worker.start();
    source.start();
    source.wait();
    worker.wait();
    outcome.seconds = timer.elapsed() / 1000.0;
    QCoreApplication::processEvents();
    outcome.ok = completed;
    outcome.read = worker.framesRecognised();
    std::sort(outcome.samples.begin(), outcome.samples.end(),
              [](const My_sub &a, const My_sub &b) { return a.time < b.time; });
    return outcome;
}

// The peak resident memory of the process so far, MiB.
double peakMiB()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

int benchBusy(const QString &folder)
{
    struct Clip
    {
        const char *label;
        const char *file;
        bool (*make)(const QString &);
        qint64 lengthMs;
        const char *pattern;
        int count;
    };
    const Clip clips[] = {
        {"busy background", "bench_fractal_720p_30s.mp4", Bench::makeFractalVideo, 30000,
         "Fractal line %1 behind the words", 10},
        {"scrolling texture", "bench_scrolling_720p_36s.mp4", Bench::makeScrollingVideo, 36000,
         "Scrolling line %1 over cells", 12},
    };
    for (const Clip &clip : clips) {
        const QString video = QDir(folder).filePath(QLatin1String(clip.file));
        if (!QFileInfo::exists(video)) {
            std::printf("making %s ...\n", qPrintable(video));
            std::fflush(stdout);
            if (!clip.make(video)) {
                std::fprintf(stderr, "ffmpeg could not make the video\n");
                return 1;
            }
        }
        // One recognition at a time, then as many as the cores (the engine pool's setting).
        QString linesAlone;
        for (int engines : {1, QThread::idealThreadCount()}) {
            Quorvin::openSettings().setValue(PPOCRSetting_PPselection_MaxThreadCount, engines);
            const BusyOutcome o = runBusy(video, clip.lengthMs);
            if (!o.ok)
                return 2;
            const QList<My_sub_ok> lines = SubtitleMerger::mergeSamples(o.samples);
            int exact = 0;
            for (int i = 1; i <= clip.count; ++i) {
                for (const My_sub_ok &l : lines)
                    exact += l.text == QString::fromLatin1(clip.pattern).arg(i);
            }
            std::printf("%s %s, %d engine%s: %d of %lld frames read, %.1f s for %.0f s of video, peak %.0f MiB, "
                        "%lld lines, %d of %d subtitles exact\n",
                        clip.label, qPrintable(video), engines, engines == 1 ? "" : "s", o.read,
                        qlonglong(o.samples.size()), o.seconds, clip.lengthMs / 1000.0, peakMiB(),
                        qlonglong(lines.size()), exact, clip.count);
            std::printf("  %s\n", qPrintable(describe(lines)));
            std::fflush(stdout);
            // The engines read the same frames the same way, side by side or not.
            if (engines == 1) {
                linesAlone = describe(lines);
            } else if (describe(lines) != linesAlone) {
                std::printf("DIFFERENT from one engine\n");
                return 3;
            }
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    Quorvin::ensurePassiveOpenMP(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qInstallMessageHandler(Bench::quietMessages);
    QLoggingCategory::setFilterRules(QStringLiteral("quorvin.*.debug=false"));

    QTemporaryDir work;
    Bench::usePrivateSettings(work.path());

    const QStringList args = app.arguments().mid(1);
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        std::printf("usage: bench_secondengine [video.mp4]\n"
                    "       bench_secondengine --busy [folder]\n"
                    "  video.mp4     the clip to read (made there when missing: 60 s of 720p with 20 subtitles)\n"
                    "  --busy        the fractal and scrolling-texture clips, with one engine and with one per core\n"
                    "  folder        where those clips are (made there when missing)\n"
                    "  -h, --help    this text\n");
        return 0;
    }
    const bool busy = !args.isEmpty() && args.first() == QLatin1String("--busy");
    const QStringList rest = busy ? args.mid(1) : args;
    for (const QString &arg : rest) {
        if (arg.startsWith(QLatin1Char('-'))) {
            std::fprintf(stderr, "bench_secondengine: unknown option %s (see --help)\n", qPrintable(arg));
            return 1;
        }
    }
    if (rest.size() > 1) {
        std::fprintf(stderr, "bench_secondengine: one path at most (see --help)\n");
        return 1;
    }
    if (busy)
        return benchBusy(rest.isEmpty() ? work.path() : rest.first());

    const QString video = !rest.isEmpty() ? rest.first() : work.filePath("bench_720p_60s.mp4");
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
