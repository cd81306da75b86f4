// Throughput of the hardware decoder's run with its OCR pool.
//
//   bench_decoder [video.mp4 [fractal.mp4]]
//   bench_decoder --fractal [fractal.mp4]
//   bench_decoder --scrolling [scrolling.mp4]
//   bench_decoder --texture [texture.mp4]
//   bench_decoder --foliage [foliage.mp4]
//   bench_decoder --help
//
// Without an argument, or when the file does not exist yet, it makes (there) a 60-second 1080p H.264 video with a subtitle every 3 seconds
// (ffmpeg drawtext). Region: the bottom band (0, 900, 1920 x 180); step 4. For pool sizes 1, 2, 4
// and the number of cores it prints the samples, the frames recognised (the others took over the
// result of an earlier frame showing the same subtitle), samples per second, peak resident memory, the run's
// wall time over the reader's decode-only time of the same file (the floor), and the parallel
// efficiency = single-engine time per frame x frames recognised / (wall time x min(pool, cores)). The
// single-engine time is measured in the same process with an engine set up as the pool's.
// A run with recognition switched off (another engine type) is compared with the floor too.
// Last, a run that recognises every sampled frame checks that the subtitles after the merge are
// the same as those of the runs above (change detection must not change what a run returns).
//
// Then the busy-background clips (made likewise when missing, or alone with --fractal,
// --scrolling, --texture or --foliage): 30 seconds of 720p in which a fractal zooms in behind
// white outlined subtitles, so that fine light and dark detail moves around the strokes in every
// frame; 36 seconds of 720p with twelve subtitles over a cellular pattern that scrolls up under
// them (single frames of one subtitle read differently); 36 seconds of 720p with twelve subtitles
// drawn with a thin outline and a shadow over a fine-grained texture that scrolls up 2 pixels a
// frame; and 20 seconds of 1080p with six outlined subtitles over dense drifting foliage.
// Region (0, 600, 1280 x 120) on the 720p clips and the 1080p clip's bottom band, step 4, every
// core an engine: the run with change detection and one recognising every sampled frame, each
// over the floor with its peak memory, their subtitles after the merge and how many of them read
// exactly as drawn.
//
// Last, the cost of a sampled frame's canvas on one thread: a fresh record made from the region
// converted to 32-bit RGB (as each frame had it before) against one record refilled.
//
// The settings are kept in a temporary folder: the user's own are never read or written.

#include "benchclips.h"
#include "benchsettings.h"
#include "constants/constants.h"
#include "core/mmfvideodcode.h"
#include "core/subtitlechange.h"
#include "core/subtitlemerger.h"
#include "engines/ocrsessionthreads.h"
#include "engines/ppocr_onnx_strategy.h"
#include "platform/videodecoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kStep = 4;
const QRect kRegion(0, 900, 1920, 180);
const QRect kFractalRegion(0, 600, 1280, 120);

// Peak resident memory since the last reset, in MiB (VmHWM; reset through clear_refs). What the
// runs before freed is handed back to the system first, as the program does after every run:
// each run's peak is its own.
void resetPeakMemory()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}
double peakMemoryMiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// CPU time of the whole process (every thread), s.
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The reader alone over the whole file: read every frame, lock none.
double decodeOnlySeconds(const QString &path, int *frames)
{
    Quorvin::VideoDecodingScope scope;
    QElapsedTimer timer;
    timer.start();  // opening is part of a run too
    auto reader = Quorvin::createVideoDecoder();
    if (!reader->open(path))
        return -1;
    int n = 0;
    for (Quorvin::VideoReadResult r = reader->readSample(); r.ok && !r.endOfStream; r = reader->readSample())
        ++n;
    *frames = n;
    return timer.nsecsElapsed() / 1e9;
}

// One engine, set up as the pool's, recognising sampled frames one after another on this thread.
double singleEngineSecondsPerFrame(const QString &path, int frames, int pool)
{
    std::vector<std::unique_ptr<OcrFrameData>> records;
    {
        Quorvin::VideoDecodingScope scope;
        auto reader = Quorvin::createVideoDecoder();
        if (!reader->open(path))
            return -1;
        int index = 0;
        for (Quorvin::VideoReadResult r = reader->readSample(); r.ok && !r.endOfStream && int(records.size()) < frames;
             r = reader->readSample(), ++index) {
            if (index % kStep != 0)
                continue;
            const auto buffer = r.sample->lock();
            if (!buffer)
                return -1;
            const QImage luma(buffer->data, buffer->size.width(), buffer->size.height(), buffer->stride,
                              QImage::Format_Grayscale8);
            auto record = std::make_unique<OcrFrameData>(luma.copy(kRegion).convertToFormat(QImage::Format_RGB32), 768,
                                                         960, r.timestamp / 10000);
            record->sourceRect = kRegion;
            records.push_back(std::move(record));
        }
    }
    // The same share of the cores as each engine of a pool of `pool`.
    const Quorvin::OcrSessionThreadsScope threads(std::max(1, QThread::idealThreadCount() / pool));
    PPOCR_onnx_strategy engine;
    if (!engine.loadModel()) {
        std::fprintf(stderr, "engine not loaded: %s\n", qPrintable(engine.status));
        return -1;
    }
    // The first run of a session is slower; it is not counted.
    {
        QList<QStringList> texts;
        QList<QList<QRect>> boxes;
        engine.ocrFrames({records.front().get()}, texts, boxes);
    }
    QElapsedTimer timer;
    timer.start();
    for (const auto &record : records) {
        QList<QStringList> texts;
        QList<QList<QRect>> boxes;
        engine.ocrFrames({record.get()}, texts, boxes);
    }
    return timer.nsecsElapsed() / 1e9 / double(records.size());
}

struct RunResult
{
    double wall = 0;        // start to completedSig, s
    double firstFrame = 0;  // start to the first progress report (an engine loaded, the file opened), s
    int samples = 0;        // one a sampled frame
    int progressReports = 0;
    int recognised = 0;     // frames handed to the engines (the rest took over an equal frame's result)
    double peakMiB = 0;
    double cpu = 0;         // process CPU time during the run, s
    QList<My_sub> received;
};

RunResult runDecoder(const QString &path, int engineType, bool everyFrame = false, const QRect &region = kRegion)
{
    RunResult result;
    std::atomic<bool> stop{false};
    RunParams params;
    params.path = path;
    params.region = region;
    params.frameStep = kStep;
    params.engineType = engineType;
    params.out = 24 * 3600 * 1000;
    params.stop = &stop;
    MMFVideoDcode decoder(params, MMFVideoDcode::ReadingMode{everyFrame});
    if (!decoder.checkVideo())
        return result;

    QElapsedTimer timer;
    QEventLoop loop;
    QObject context;
    QObject::connect(&decoder, &MMFVideoDcode::progress_updataSig, &context, [&](float) {
        if (result.progressReports++ == 0)
            result.firstFrame = timer.nsecsElapsed() / 1e9;
    });
    QObject::connect(&decoder, &MMFVideoDcode::addTextSig, &context, [&](const My_sub &s) {
        ++result.samples;
        result.received.append(s);
    });
    QObject::connect(&decoder, &MMFVideoDcode::completedSig, &context, [&] {
        result.wall = timer.nsecsElapsed() / 1e9;
        loop.quit();
    });
    resetPeakMemory();
    const double cpuBefore = processCpuSeconds();
    timer.start();
    decoder.start();
    loop.exec();
    decoder.wait();
    result.recognised = decoder.framesRecognised();
    result.cpu = processCpuSeconds() - cpuBefore;
    result.peakMiB = peakMemoryMiB();
    return result;
}

QString describe(const QList<My_sub_ok> &lines)
{
    QStringList out;
    for (const My_sub_ok &l : lines)
        out.append(QStringLiteral("%1-%2 %3").arg(l.intime).arg(l.outtime).arg(l.text));
    return out.join(QLatin1Char('\n'));
}

// Change detection alone over the sampled frames of the run: its time per frame on one thread
// (it runs on the decoder thread, between two reads).
double changeDetectionMsPerFrame(const QString &path, const QRect &region = kRegion)
{
    Quorvin::VideoDecodingScope scope;
    auto reader = Quorvin::createVideoDecoder();
    if (!reader->open(path))
        return -1;
    QList<QImage> crops;
    int index = 0;
    for (Quorvin::VideoReadResult r = reader->readSample(); r.ok && !r.endOfStream; r = reader->readSample(), ++index) {
        if (index % kStep == 0)
            crops.append(r.sample->takeLumaRegion(region));
    }
    SubtitleChange change;
    QElapsedTimer timer;
    timer.start();
    for (const QImage &crop : std::as_const(crops))
        change.isNewSubtitle(crop);
    return crops.isEmpty() ? -1 : timer.nsecsElapsed() / 1e6 / double(crops.size());
}

// The subtitles after the merge: how many there are, and how many read `pattern` (with %1 the
// subtitle's number) exactly.
QString exactness(const QList<My_sub_ok> &lines, const QString &pattern, int count)
{
    int exact = 0;
    for (int i = 1; i <= count; ++i) {
        for (const My_sub_ok &l : lines) {
            if (l.text == pattern.arg(i)) {
                ++exact;
                break;
            }
        }
    }
    return QStringLiteral("%1 lines, %2 of %3 subtitles exact").arg(lines.size()).arg(exact).arg(count);
}

// A busy-background clip at one pool size (every core): change detection against recognising
// every frame. True when change detection read something and every subtitle that is read exactly
// when every frame is recognised is read exactly with change detection too (a vote over a few
// frames may read better than single frames, never worse).
bool benchBusyClip(const QString &label, const QString &video, bool (*make)(const QString &), const QString &pattern,
                   int count, const QRect &region = kFractalRegion)
{
    if (!QFileInfo::exists(video)) {
        std::printf("making %s ...\n", qPrintable(video));
        std::fflush(stdout);
        if (!make(video)) {
            std::fprintf(stderr, "ffmpeg could not make the %s video\n", qPrintable(label));
            return false;
        }
    }
    int frames = 0;
    double floor = decodeOnlySeconds(video, &frames);
    floor = std::min(floor, decodeOnlySeconds(video, &frames));
    const int cores = QThread::idealThreadCount();
    Quorvin::openSettings().setValue(PPOCRSetting_PPselection_MaxThreadCount, cores);
    std::printf("\n%s %s: %d frames, floor %.2f s, pool %d\n", qPrintable(label), qPrintable(video), frames, floor, cores);
    const RunResult changed = runDecoder(video, 4, false, region);
    const QList<My_sub_ok> got = SubtitleMerger::mergeSamples(changed.received);
    std::printf("change detection: %d of %d sampled frames recognised, wall %.2f s = %.2f x floor, "
                "from the first progress report on %.2f s = %.2f x floor, cpu %.1f s, peak %.0f MiB; %s; "
                "the change test alone %.2f ms a sampled frame\n",
                changed.recognised, changed.samples, changed.wall, changed.wall / floor, changed.wall - changed.firstFrame,
                (changed.wall - changed.firstFrame) / floor, changed.cpu, changed.peakMiB,
                qPrintable(exactness(got, pattern, count)), changeDetectionMsPerFrame(video, region));
    std::fflush(stdout);
    const RunResult every = runDecoder(video, 4, true, region);
    const QList<My_sub_ok> expected = SubtitleMerger::mergeSamples(every.received);
    std::printf("every sampled frame recognised: %d frames, wall %.2f s = %.2f x floor, cpu %.1f s, peak %.0f MiB; %s\n",
                every.recognised, every.wall, every.wall / floor, every.cpu, every.peakMiB,
                qPrintable(exactness(expected, pattern, count)));
    if (describe(expected) != describe(got))
        std::printf("every frame:\n%s\nchange detection:\n%s\n", qPrintable(describe(expected)), qPrintable(describe(got)));
    for (int i = 1; i <= count; ++i) {
        const QString text = pattern.arg(i);
        const auto reads = [&text](const My_sub_ok &l) { return l.text == text; };
        if (std::any_of(expected.cbegin(), expected.cend(), reads) && std::none_of(got.cbegin(), got.cend(), reads)) {
            std::printf("check failed: \"%s\" is read exactly only when every frame is recognised\n", qPrintable(text));
            return false;
        }
    }
    return !got.isEmpty();
}

bool benchFractal(const QString &video)
{
    return benchBusyClip(QStringLiteral("busy background"), video, Bench::makeFractalVideo,
                         QStringLiteral("Fractal line %1 behind the words"), 10);
}

bool benchScrolling(const QString &video)
{
    return benchBusyClip(QStringLiteral("scrolling texture"), video, Bench::makeScrollingVideo,
                         QStringLiteral("Scrolling line %1 over cells"), 12);
}

bool benchTexture(const QString &video)
{
    return benchBusyClip(QStringLiteral("fine-grained texture"), video, Bench::makeTextureVideo,
                         QStringLiteral("Textured line %1 over grain"), 12);
}

bool benchFoliage(const QString &video)
{
    return benchBusyClip(QStringLiteral("foliage"), video, Bench::makeFoliageVideo,
                         QStringLiteral("Foliage line %1 under the leaves"), 6, kRegion);
}

// The canvas of one sampled frame on this thread, ms: a fresh record of the region converted to
// 32-bit RGB, against one record refilled with the region.
void benchCanvas(const QString &video, const QRect &region)
{
    Quorvin::VideoDecodingScope scope;
    auto reader = Quorvin::createVideoDecoder();
    if (!reader->open(video))
        return;
    QList<QImage> crops;
    int index = 0;
    for (Quorvin::VideoReadResult r = reader->readSample(); r.ok && !r.endOfStream && crops.size() < 100;
         r = reader->readSample(), ++index) {
        if (index % kStep == 0)
            crops.append(r.sample->takeLumaRegion(region));
    }
    if (crops.isEmpty() || crops.first().isNull())
        return;
    double fresh = 1e9;
    double refilled = 1e9;
    OcrFrameData canvas(QImage(), 768, 960, -1);
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (const QImage &crop : std::as_const(crops)) {
            OcrFrameData record(crop.convertToFormat(QImage::Format_RGB32), 768, 960, 0);
            record.sourceRect = region;
        }
        fresh = std::min(fresh, timer.nsecsElapsed() / 1e6 / double(crops.size()));
        timer.restart();
        for (const QImage &crop : std::as_const(crops)) {
            canvas.refill(crop, 0);
            canvas.sourceRect = region;
        }
        refilled = std::min(refilled, timer.nsecsElapsed() / 1e6 / double(crops.size()));
    }
    std::printf("\ncanvas of a sampled frame (%d x %d region): fresh record %.3f ms, refilled %.3f ms\n",
                crops.first().width(), crops.first().height(), fresh, refilled);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(Bench::quietMessages);
    QLoggingCategory::setFilterRules(QStringLiteral("quorvin.decoder.debug=false"));

    QTemporaryDir work;
    Bench::usePrivateSettings(work.path());

    // --fractal [fractal.mp4], --scrolling [scrolling.mp4], or [video.mp4 [fractal.mp4 [scrolling.mp4]]].
    const QStringList args = app.arguments().mid(1);
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        std::printf("usage: bench_decoder [video.mp4 [fractal.mp4 [scrolling.mp4]]]\n"
                    "       bench_decoder --fractal [fractal.mp4]\n"
                    "       bench_decoder --scrolling [scrolling.mp4]\n"
                    "       bench_decoder --texture [texture.mp4]\n"
                    "       bench_decoder --foliage [foliage.mp4]\n"
                    "  video.mp4      the 1080p clip of the pool-size table (made there when missing)\n"
                    "  fractal.mp4    the busy-background clip (made there when missing)\n"
                    "  scrolling.mp4  the scrolling-texture clip (made there when missing)\n"
                    "  --fractal      the busy-background clip alone\n"
                    "  --scrolling    the scrolling-texture clip alone\n"
                    "  --texture      the fine-grained texture clip alone (thin outline and shadow)\n"
                    "  --foliage      the 1080p foliage clip alone\n"
                    "  -h, --help     this text\n"
                    "Exit status 0 when every check passes, 2 when one fails.\n");
        return 0;
    }
    {
        const bool one = !args.isEmpty()
                         && (args.first() == QLatin1String("--fractal") || args.first() == QLatin1String("--scrolling")
                             || args.first() == QLatin1String("--texture") || args.first() == QLatin1String("--foliage"));
        const QStringList paths = one ? args.mid(1) : args;
        for (const QString &arg : paths) {
            if (arg.startsWith(QLatin1Char('-'))) {
                std::fprintf(stderr, "bench_decoder: unknown option %s (see --help)\n", qPrintable(arg));
                return 1;
            }
        }
        if (paths.size() > (one ? 1 : 3)) {
            std::fprintf(stderr, "bench_decoder: too many paths (see --help)\n");
            return 1;
        }
    }
    const bool fractalOnly = argc > 1 && qstrcmp(argv[1], "--fractal") == 0;
    const bool scrollingOnly = argc > 1 && qstrcmp(argv[1], "--scrolling") == 0;
    const QString fractal = argc > 2 ? QString::fromLocal8Bit(argv[2]) : work.filePath("bench_fractal_720p_30s.mp4");
    if (fractalOnly)
        return benchFractal(fractal) ? 0 : 2;
    if (argc > 1 && qstrcmp(argv[1], "--texture") == 0)
        return benchTexture(argc > 2 ? QString::fromLocal8Bit(argv[2]) : work.filePath("bench_texture_720p_36s.mp4")) ? 0 : 2;
    if (argc > 1 && qstrcmp(argv[1], "--foliage") == 0)
        return benchFoliage(argc > 2 ? QString::fromLocal8Bit(argv[2]) : work.filePath("bench_foliage_1080p_20s.mp4")) ? 0 : 2;
    const QString scrolling = (scrollingOnly && argc > 2) ? QString::fromLocal8Bit(argv[2])
                              : argc > 3                  ? QString::fromLocal8Bit(argv[3])
                                                          : work.filePath("bench_scrolling_720p_36s.mp4");
    if (scrollingOnly) {
        const bool read = benchScrolling(scrolling);
        benchCanvas(scrolling, kFractalRegion);
        return read ? 0 : 2;
    }

    const QString video = argc > 1 ? QString::fromLocal8Bit(argv[1]) : work.filePath("bench_1080p_60s.mp4");
    if (!QFileInfo::exists(video)) {
        std::printf("making %s ...\n", qPrintable(video));
        std::fflush(stdout);
        if (!Bench::makePatternVideo(video)) {
            std::fprintf(stderr, "ffmpeg could not make the video\n");
            return 1;
        }
    }
    const int cores = QThread::idealThreadCount();

    int frames = 0;
    double floor = decodeOnlySeconds(video, &frames);
    floor = std::min(floor, decodeOnlySeconds(video, &frames));
    std::printf("video %s: %d frames; cores %d\n", qPrintable(video), frames, cores);
    std::printf("decode-only floor: %.2f s (%.0f frames/s)\n", floor, frames / floor);

    {
        Quorvin::openSettings().setValue(PPOCRSetting_PPselection_MaxThreadCount, 1);
        RunResult off = runDecoder(video, 0);
        const RunResult again = runDecoder(video, 0);
        if (again.wall < off.wall)
            off = again;
        std::printf("recognition off: wall %.2f s = %.3f x floor; from the first frame on %.2f s = %.3f x floor\n",
                    off.wall, off.wall / floor, off.wall - off.firstFrame, (off.wall - off.firstFrame) / floor);
    }

    QList<int> pools{1, 2, 4, cores};
    pools.erase(std::unique(pools.begin(), pools.end()), pools.end());
    // "cores busy": the process's CPU time over the wall time; well below min(pool, cores) means the
    // run did not get the cores (other load on the machine) or left them idle.
    std::printf("\n%5s %8s %8s %8s %9s %9s %11s %9s %8s %11s %11s\n", "pool", "samples", "OCR'd", "wall s", "load s",
                "samples/s", "1-engine ms", "peak MiB", "wall/flr", "efficiency", "cores busy");
    RunResult lastRun;
    for (int pool : pools) {
        Quorvin::openSettings().setValue(PPOCRSetting_PPselection_MaxThreadCount, pool);
        const RunResult run = runDecoder(video, 4);
        const double t1 = singleEngineSecondsPerFrame(video, 40, pool);
        const double efficiency = t1 * run.recognised / (run.wall * std::min(pool, cores));
        std::printf("%5d %8d %8d %8.2f %9.2f %9.2f %11.1f %9.0f %8.2f %11.2f %11.2f\n", pool, run.samples, run.recognised, run.wall,
                    run.firstFrame, run.samples / run.wall, t1 * 1000, run.peakMiB, run.wall / floor, efficiency,
                    run.cpu / run.wall);
        std::fflush(stdout);
        if (pool == pools.last())
            lastRun = run;
    }
    std::printf("\nchange detection: %.2f ms a sampled frame on the decoder thread\n", changeDetectionMsPerFrame(video));

    const RunResult every = runDecoder(video, 4, true);
    const QString expected = describe(SubtitleMerger::mergeSamples(every.received));
    const QString got = describe(SubtitleMerger::mergeSamples(lastRun.received));
    const int lines = int(SubtitleMerger::mergeSamples(every.received).size());
    std::printf("every sampled frame recognised: %d frames, wall %.2f s = %.2f x floor; subtitles after the merge: %d, %s\n",
                every.recognised, every.wall, every.wall / floor, lines,
                expected == got ? "the same with change detection" : "DIFFERENT with change detection");
    if (expected != got)
        std::printf("every frame:\n%s\nchange detection:\n%s\n", qPrintable(expected), qPrintable(got));
    if (lines == 0)
        std::printf("nothing was read: the comparison says nothing\n");
    benchCanvas(video, kRegion);
    const bool fractalRead = benchFractal(fractal);
    const bool scrollingRead = benchScrolling(scrolling);
    const bool textureRead = benchTexture(work.filePath("bench_texture_720p_36s.mp4"));
    const bool foliageRead = benchFoliage(work.filePath("bench_foliage_1080p_20s.mp4"));
    return expected == got && lines > 0 && fractalRead && scrollingRead && textureRead && foliageRead ? 0 : 2;
}
