// Speech recognition timings: sound decoding, voice-activity detection, and our speech worker's
// transcription against the speech library called directly on the same samples with the same
// model, threads and parameters.
//
//   bench_speech [sound-or-video-file [model-file]]
//
// Without a file it makes 60 s of espeak-ng speech (phrases with pauses); without a model it
// writes the tiny generated test model. Settings go to a private folder, never the user's.

#include "benchsettings.h"
#include "constants/constants.h"
#include "engines/voiceactivitydetector.h"
#include "engines/whisper_bin_gpu_strategy.h"
#include "platform/audiodecoder.h"
#include "whispermodel.h"

#include <whisper.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <thread>
#include <vector>

namespace {

constexpr char kUsage[] =
    "usage: bench_speech [sound-or-video-file [model-file]]\n"
    "  Times sound decoding, voice-activity detection and the speech worker against the speech\n"
    "  library called directly, with the same model and parameters.\n"
    "  sound-or-video-file  the input (default: 60 s of espeak-ng speech made here)\n"
    "  model-file           a speech model (default: the tiny generated test model)\n";

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

bool exec(const QString &program, const QStringList &args) { return QProcess::execute(program, args) == 0; }

QString makeSpeech(const QTemporaryDir &dir)
{
    const QStringList phrases{
        "The committee met on Tuesday to discuss the budget for next year.",
        "Several members raised concerns about the cost of the new building.",
        "After a long debate, they agreed to postpone the final decision.",
        "Meanwhile, the weather has been unusually warm for this time of year.",
        "Farmers in the region are worried about the lack of rain.",
        "Scientists say the trend is likely to continue for several months.",
        "In sports news, the local team won its third match in a row.",
        "The coach praised the players for their discipline and effort.",
        "Tickets for the next home game are expected to sell out quickly.",
        "That is all for today, thank you for listening and good night."};
    const QString gap = dir.filePath("gap.wav");
    if (!exec("sox", {"-q", "-n", "-r", "16000", "-c", "1", gap, "trim", "0", "2.0"}))
        return {};
    QStringList parts;
    for (int i = 0; i < phrases.size(); ++i) {
        const QString raw = dir.filePath(QStringLiteral("r%1.wav").arg(i)), p = dir.filePath(QStringLiteral("p%1.wav").arg(i));
        if (!exec("espeak-ng", {"-s", "150", "-w", raw, phrases[i]}) || !exec("sox", {"-q", raw, "-r", "16000", "-c", "1", p}))
            return {};
        parts << p << gap;
    }
    const QString joined = dir.filePath("joined.wav"), out = dir.filePath("speech60.m4a");
    if (!exec("sox", QStringList{"-q"} + parts + QStringList{joined, "pad", "0", "60", "trim", "0", "60"}))
        return {};
    // AAC in an MP4 container, as a video's sound track would be.
    if (!exec("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-i", joined, "-c:a", "aac", "-b:a", "64k", out}))
        return {};
    return out;
}

}  // namespace

int main(int argc, char **argv)
{
    if (const int rc = Bench::answerCommandLine(argc, argv, kUsage, 2); rc >= 0)
        return rc;
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i)
        if (!Bench::inputExists(args[i], kUsage))
            return 2;

    const QString sound = args.size() > 1 ? args[1] : makeSpeech(dir);
    QString model = args.size() > 2 ? args[2] : dir.filePath("ggml-tiny-test.bin");
    if (sound.isEmpty() || (args.size() <= 2 && !TestWhisperModel::write(model))) {
        std::fprintf(stderr, "cannot make the input (espeak-ng, sox, ffmpeg needed)\n");
        return 1;
    }
    Quorvin::openSettings().setValue(QLatin1String(WhisperSetting_model_selection_name), model);
    const int repeats = 3;

    // 1. Decoding.
    std::vector<float> samples;
    std::vector<double> decodeMs;
    for (int i = 0; i < repeats; ++i) {
        samples.clear();
        QElapsedTimer t;
        t.start();
        Quorvin::AudioDecoder decoder;
        decoder.decode(sound, 0, [&](qint64, const float *s, int n) {
            samples.insert(samples.end(), s, s + n);
            return true;
        });
        decodeMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const double durationMs = double(samples.size()) / 16.0;
    if (samples.empty()) {
        std::fprintf(stderr, "no sound decoded from %s\n", qPrintable(sound));
        return 1;
    }

    // 2. Voice-activity detection.
    VoiceActivityDetector vad(QCoreApplication::applicationDirPath() + "/models/silerovad/silero_vad.onnx", 16000, 32, 0.5f, 1500, 400,
                              250, std::numeric_limits<float>::infinity());
    std::vector<double> vadMs;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer t;
        t.start();
        vad.detectSpeech(samples);
        vadMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    long long voiced = 0;
    for (const auto &s : vad.speechSegments())
        voiced += s.end - s.start;

    // 3. Our worker, without and with voiced segments (decoding included, as in a real run). One
    // worker serves every run, as a task's does, so the shared context stays loaded between runs.
    Whisper_bin_GPU_strategy worker;
    int lines = 0;
    QObject::connect(&worker, &Whisper_bin_GPU_strategy::finished, &worker, [&](const QList<My_sub_ok> &l) { lines = int(l.size()); },
                     Qt::DirectConnection);
    // From the first progress report of the library (inside its first call) to the end of the run:
    // the transcription without decoding, detection and thread start.
    QElapsedTimer runClock;
    double firstProgressMs = -1;
    QObject::connect(&worker, &Whisper_bin_GPU_strategy::progress_updataSig, &worker, [&](float) {
        if (firstProgressMs < 0)
            firstProgressMs = double(runClock.nsecsElapsed()) / 1e6;
    }, Qt::DirectConnection);
    std::atomic_bool stop{false};
    std::vector<double> workerFromProgressMs;
    auto runWorker = [&](bool withVad) {
        worker.init(sound, 0, qint64(durationMs) + 1000, &stop, QStringLiteral("en"));
        worker.setVoiceActivityDetection(withVad);
        firstProgressMs = -1;
        runClock.start();
        worker.start();
        worker.wait();
        const double total = double(runClock.nsecsElapsed()) / 1e6;
        if (!withVad)
            workerFromProgressMs.push_back(total - firstProgressMs);
        return std::make_pair(total, lines);
    };
    // 4. The library alone: the same buffer (one leading zero, as the worker hands it over), the
    // same model, threads and parameters, in a context of its own. Runs alternate with the
    // worker's, so that a busy machine weighs on both alike.
    whisper_context *ctx = whisper_init_from_file_with_params(model.toUtf8().constData(), whisper_context_default_params());
    if (!ctx) {
        std::fprintf(stderr, "cannot load %s\n", qPrintable(model));
        return 1;
    }
    std::vector<float> buffer(1, 0.0f);
    buffer.insert(buffer.end(), samples.begin(), samples.end());
    if (buffer.size() < 16012)
        buffer.resize(16012, 0.0f);
    int libraryLines = 0;
    std::vector<double> libraryFromProgressMs;
    auto runLibrary = [&] {
        whisper_full_params p = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
        p.n_threads = 6;
        p.offset_ms = 0;
        p.translate = false;
        p.no_context = true;
        p.single_segment = false;
        p.print_special = false;
        p.print_progress = true;
        p.print_realtime = true;
        p.print_timestamps = true;
        p.language = "en";
        p.initial_prompt = "";
        QElapsedTimer t;
        double first = -1;
        p.progress_callback = [](whisper_context *, whisper_state *, int, void *data) {
            auto *f = static_cast<std::pair<QElapsedTimer *, double *> *>(data);
            if (*f->second < 0)
                *f->second = double(f->first->nsecsElapsed()) / 1e6;
        };
        std::pair<QElapsedTimer *, double *> probe{&t, &first};
        p.progress_callback_user_data = &probe;
        t.start();
        whisper_reset_timings(ctx);
        whisper_full(ctx, p, buffer.data(), int(buffer.size()));
        libraryLines = whisper_full_n_segments(ctx);
        const double total = double(t.nsecsElapsed()) / 1e6;
        libraryFromProgressMs.push_back(total - first);
        return total;
    };

    runWorker(false);  // the first calls of a context allocate its buffers: warm both up
    runLibrary();
    const int transcriptionRepeats = 7;
    std::vector<double> workerMs, workerVadMs, libraryMs, libraryThreadMs;
    int workerLines = 0, workerVadLines = 0;
    for (int i = 0; i < transcriptionRepeats; ++i) {
        auto a = runWorker(false);
        workerMs.push_back(a.first);
        workerLines = a.second;
        libraryMs.push_back(runLibrary());
        double threadMs = 0;
        std::thread([&] { threadMs = runLibrary(); }).join();
        libraryThreadMs.push_back(threadMs);
        auto b = runWorker(true);
        workerVadMs.push_back(b.first);
        workerVadLines = b.second;
    }
    whisper_free(ctx);

    const double dec = median(decodeMs), det = median(vadMs), ours = median(workerMs), oursVad = median(workerVadMs),
                 lib = median(libraryMs);
    const double oursTranscription = ours - dec;
    std::printf("\n=== speech benchmark (medians of %d decodings and detections, %d transcriptions) ===\n", repeats, transcriptionRepeats);
    std::printf("input                 %s (%.1f s of sound)\n", qPrintable(sound), durationMs / 1000.0);
    std::printf("model                 %s\n", qPrintable(model));
    std::printf("OMP_WAIT_POLICY       %s\n", qgetenv("OMP_WAIT_POLICY").isEmpty() ? "(unset)" : qgetenv("OMP_WAIT_POLICY").constData());
    std::printf("sound decoding        %8.1f ms  = %.2f%% of the duration (target <= 2%%)\n", dec, 100.0 * dec / durationMs);
    std::printf("voice activity        %8.1f ms  = %.2f%% of the duration; %zu segments, %.1f%% of the sound skipped\n", det,
                100.0 * det / durationMs, vad.speechSegments().size(), 100.0 * (1.0 - double(voiced) / double(samples.size())));
    std::printf("worker run, no VAD    %8.1f ms  (%d lines; decoding included)\n", ours, workerLines);
    std::printf("  transcription       %8.1f ms  (run - decoding)\n", oursTranscription);
    std::printf("library alone         %8.1f ms  (%d segments; on the benchmark's warm main thread)\n", lib, libraryLines);
    std::printf("  ratio               %8.3f     (target <= 1.05)\n", oursTranscription / lib);
    // The worker runs each transcription on a thread started for the run, which costs the
    // library a new OpenMP team and new mel threads; the same call on a fresh thread compares like
    // with like.
    std::printf("library, fresh thread %8.1f ms\n", median(libraryThreadMs));
    std::printf("  ratio               %8.3f     (target <= 1.05)\n", oursTranscription / median(libraryThreadMs));
    std::printf("from the first progress report to the end (mel spectrogram and decoding excluded):\n");
    std::printf("  worker              %8.1f ms\n", median(workerFromProgressMs));
    std::printf("  library             %8.1f ms\n", median(libraryFromProgressMs));
    std::printf("  ratio               %8.3f\n", median(workerFromProgressMs) / median(libraryFromProgressMs));
    std::printf("worker run, VAD on    %8.1f ms  (%d lines; decoding and detection included)\n", oursVad, workerVadLines);
    return 0;
}
