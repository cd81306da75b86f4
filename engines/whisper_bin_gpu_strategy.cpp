#include "engines/whisper_bin_gpu_strategy.h"

#include "constants/constants.h"
#include "engines/engineslogging.h"
#include "engines/mywhisperutils.h"
#include "engines/speechwindow.h"
#include "engines/voiceactivitydetector.h"
#include "engines/whispermodelcheck.h"
#include "platform/audiodecoder.h"

#include <whisper.h>

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <limits>
#include <mutex>

namespace {

// The speech library writes its model loading, its back-end set-up and timings to standard error:
// they go to the engines' diagnostic category instead, off by default. Its errors too: those of
// loading (a missing or damaged model, no graphics device to set up) reach the user as the
// failed load's own message, and the terminal of a plain run stays quiet. Set before the first
// call into the library, for every user of it in the process.
void speechLibraryLog(ggml_log_level level, const char *text, void *)
{
    QString line = QString::fromUtf8(text ? text : "");
    if (line.endsWith(QLatin1Char('\n')))
        line.chop(1);
    if (line.isEmpty())
        return;
    // Its own lines name their function ("whisper_print_timings: ..."); errors and warnings are
    // marked, since they share the debug output with the rest.
    if (level == GGML_LOG_LEVEL_ERROR || level == GGML_LOG_LEVEL_WARN)
        qCDebug(lcEngines).noquote() << (level == GGML_LOG_LEVEL_ERROR ? "speech library error:" : "speech library warning:")
                                     << line;
    else
        qCDebug(lcEngines).noquote() << line;
}
[[maybe_unused]] const bool kSpeechLibraryLogRouted = [] {
    whisper_log_set(&speechLibraryLog, nullptr);
    return true;
}();

// A segment time (units of 10 ms) as the library writes it: "hh:mm:ss.zzz".
QByteArray segmentTimestamp(qint64 t)
{
    const qint64 ms = t * 10;
    return QString::asprintf("%02d:%02d:%02d.%03d", int(ms / 3600000), int(ms / 60000 % 60), int(ms / 1000 % 60),
                             int(ms % 1000))
        .toUtf8();
}

// The process-wide model context and its guard.
struct SharedContext
{
    QMutex mutex;
    whisper_context *context = nullptr;
    int holds = 0;               // runs (or inits waiting for their run) that use the context
    bool freeRequested = false;  // freed when the last hold is given back
    // The context carries the state of one transcription: runs of several tasks (a stopped run
    // still ending while the next one starts) take turns, one call and the reading of its results
    // at a time. Never held together with `mutex`.
    QMutex use;
};

SharedContext &shared()
{
    static SharedContext s;
    return s;
}

// The process-wide voice-activity detector, made by the first worker and kept until the process
// ends (deliberately never deleted: ONNX Runtime must not be torn down during static destruction).
QMutex g_detectorMutex;
VoiceActivityDetector *g_detector = nullptr;

VoiceActivityDetector *sharedDetector()
{
    QMutexLocker lock(&g_detectorMutex);
    return g_detector;
}


constexpr int kThreads = 6;
// How often a run waiting for its turn at the context looks at its stop flag.
constexpr int kTurnPollMs = 50;

}  // namespace

Whisper_bin_GPU_strategy::Whisper_bin_GPU_strategy()
{
    QMutexLocker lock(&g_detectorMutex);
    if (!g_detector) {
        const QString model = QCoreApplication::applicationDirPath() + QStringLiteral("/models/silerovad/silero_vad.onnx");
        g_detector = new VoiceActivityDetector(model, 16000, 32, 0.5f, 1500, 400, 250, std::numeric_limits<float>::infinity());
        if (!g_detector->isLoaded())
            qCWarning(lcEngines).noquote() << "voice activity detection unavailable:" << g_detector->status();
    }
}

Whisper_bin_GPU_strategy::~Whisper_bin_GPU_strategy()
{
    releaseHold();  // an init() whose run never started
    freeWhisperContext();
}

void Whisper_bin_GPU_strategy::init(QString filePath, qint64 inTime, qint64 outTime, std::atomic_bool *stopFlag, QString language)
{
    this->filePath = filePath;
    this->inTime = inTime;
    this->outTime = outTime;
    this->stopFlag = stopFlag;
    this->language = language;

    SharedContext &s = shared();
    {
        QMutexLocker lock(&s.mutex);
        if (!m_holding) {
            if (!s.context) {
                const QString model =
                    Quorvin::openSettings().value(QLatin1String(WhisperSetting_model_selection_name)).toString();
                // The library trusts every size in the file: a damaged model must never reach it.
                // No model chosen yet is no file to look at.
                const QString damage = model.isEmpty() ? QString() : WhisperModelCheck::damage(model);
                if (model.isEmpty()) {
                    m_modelFailure.clear();
                } else if (damage.isEmpty()) {
                    s.context = whisper_init_from_file_with_params(model.toUtf8().constData(),
                                                                   whisper_context_default_params());
                    m_modelFailure.clear();
                } else {
                    qCWarning(lcEngines).noquote() << "speech model" << model << "is damaged:" << damage;
                    m_modelFailure = tr("模型文件已损坏：%1").arg(model);
                }
                s.freeRequested = false;
            }
            if (s.context) {
                ++s.holds;
                m_holding = true;
            }
        }
        context = m_holding ? s.context : nullptr;
        modelLoaded = m_holding;
    }
    if (!modelLoaded) {
        // The user is told through `failed` (the run's message and the question to open the
        // settings): not on the terminal too.
        qCDebug(lcEngines, "error: failed to initialize whisper context");
        emit failed(m_modelFailure.isEmpty() ? tr("音频识别核心文件丢失 error: failed to initialize whisper context")
                                             : m_modelFailure);
    }
}

bool Whisper_bin_GPU_strategy::isModelLoaded() { return modelLoaded; }

void Whisper_bin_GPU_strategy::releaseHold()
{
    SharedContext &s = shared();
    QMutexLocker lock(&s.mutex);
    if (!m_holding)
        return;
    m_holding = false;
    context = nullptr;
    if (--s.holds == 0 && s.freeRequested) {
        whisper_free(s.context);
        s.context = nullptr;
        s.freeRequested = false;
    }
}

bool freeWhisperContext()
{
    SharedContext &s = shared();
    QMutexLocker lock(&s.mutex);
    if (!s.context)
        return true;
    if (s.holds == 0) {
        whisper_free(s.context);
        s.context = nullptr;
        s.freeRequested = false;
    } else {
        s.freeRequested = true;  // a running transcription still uses it
    }
    return true;
}

void Whisper_bin_GPU_strategy::run() { run_slots(); }

void Whisper_bin_GPU_strategy::run_slots()
{
    QList<My_sub_ok> lines;
    QString failure;
    // Nothing may leave this thread as an exception: every failure becomes the run's error text.
    try {
        if (!context) {
            failure = QStringLiteral("load Model failed");
        } else if (m_vad && (!sharedDetector() || !sharedDetector()->isLoaded())) {
            failure = tr("语音端点检测模型无法加载：%1")
                          .arg(sharedDetector() ? sharedDetector()->status() : tr("没有语音端点检测器"));
        } else {
            // 1. The sound of [inTime, outTime]: buffers that start before the in time are dropped,
            // the first buffer that starts after the out time ends the decoding.
            // Kept behind a leading zero: a run without voice activity detection hands this very
            // storage to the speech library.
            SpeechWindow::Sound sound;
            Quorvin::AudioDecoder decoder;
            const auto result = decoder.decode(
                filePath, inTime,
                [&](qint64 position, const float *data, int count) {
                    if (position < inTime)
                        return true;
                    if (position > outTime)
                        return false;
                    sound.append(data, count);
                    return true;
                },
                stopFlag);
            if (result == Quorvin::AudioDecoder::Result::Failed) {
                if (decoder.unsupportedFile())
                    failure = tr("不支持这个文件：%1").arg(filePath);
                else if (sound.empty())
                    failure = tr("音频解码失败：%1").arg(decoder.errorText());
                else
                    qCWarning(lcEngines).noquote() << "sound decoding ended early:" << decoder.errorText();
            }
            if (result != Quorvin::AudioDecoder::Result::Stopped && failure.isEmpty()) {
                if (sound.empty())
                    failure = tr("%1在所选范围内没有可解码的声音").arg(filePath);
                else
                    lines = transcribe(sound, &failure);
            }
        }
    } catch (const std::exception &e) {
        failure = tr("语音识别失败：%1").arg(QString::fromUtf8(e.what()));
    } catch (...) {
        failure = tr("语音识别失败");
    }
    if (!failure.isEmpty()) {
        qCWarning(lcEngines, "%s", failure.toUtf8().constData());
        lines.clear();
        emit failed(failure);
    }
    emit finished(lines);
    emit updateUI();
    // Diagnostics only: skipped rather than waited for while another run transcribes.
    if (context && shared().use.tryLock()) {
        whisper_print_timings(context);
        shared().use.unlock();
    }
    releaseHold();
}

bool Whisper_bin_GPU_strategy::takeTurn()
{
    while (!shared().use.tryLock(kTurnPollMs)) {
        if (stopRequested())
            return false;
    }
    return true;
}

QList<My_sub_ok> Whisper_bin_GPU_strategy::transcribe(const SpeechWindow::Sound &sound, QString *failure)
{
    QList<My_sub_ok> lines;
    const int sampleCount = int(std::min<size_t>(sound.size(), size_t(std::numeric_limits<int>::max())));

    // 2. Segments.
    std::vector<SpeechSegment> segments;
    if (m_vad) {
        // Shared by every task: the segments and the reason come from this run's own analysis.
        QString error;
        if (!sharedDetector()->detectSpeech(sound.samples(), sound.size(), &segments, &error)) {
            *failure = tr("语音端点检测失败：%1").arg(error);
            return {};
        }
    } else {
        segments.push_back({0, sampleCount});
    }
    segmentCount = int(segments.size());

    // 3.-5. Parameters, run language and prompt.
    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    const MyWhisperUtils speechLanguages;  // made on this thread, used only here
    QString lang = speechLanguages.codes().contains(language) ? language : QStringLiteral("auto");
    QString prompt = SpeechWindow::initialPrompt(lang);
    bool languageFixed = false;

    if (!takeTurn())
        return lines;
    {
        std::unique_lock<QMutex> turn(shared().use, std::adopt_lock);
        whisper_reset_timings(context);
    }

    std::vector<float> buffer;
    for (int i = 0; i < segmentCount; ++i) {
        const int start = segments[size_t(i)].start;
        const int end = segments[size_t(i)].end;
        segmentIndex = i;
        qCDebug(lcEngines, "{start:%08d,end:%08d}", start, end);

        const SpeechWindow::Window window = SpeechWindow::window(start, end, sampleCount);
        const qint64 offset = window.offsetMs;
        int bufferLength = 0;
        const float *bufferData = sound.buffer(window, buffer, &bufferLength);

        const QByteArray langUtf8 = lang.toUtf8();
        const QByteArray promptUtf8 = SpeechWindow::promptForCall(prompt);
        params.n_threads = kThreads;
        params.offset_ms = 0;
        params.translate = false;
        params.no_context = true;
        params.single_segment = false;
        params.print_special = false;
        params.print_progress = true;
        // The library would print each segment to standard output; it is written below, to the
        // diagnostic category, with the same text.
        params.print_realtime = false;
        params.print_timestamps = true;
        params.language = langUtf8.constData();
        params.initial_prompt = promptUtf8.constData();
        params.progress_callback = &Whisper_bin_GPU_strategy::progressCallback;
        params.progress_callback_user_data = this;
        params.abort_callback = &Whisper_bin_GPU_strategy::abortCallback;
        params.abort_callback_user_data = this;

        if (!takeTurn())
            break;
        std::unique_lock<QMutex> turn(shared().use, std::adopt_lock);
        // A failed or aborted call simply reports fewer segments.
        whisper_full(context, params, bufferData, bufferLength);

        const int resultCount = whisper_full_n_segments(context);
        for (int j = 0; j < resultCount; ++j) {
            const qint64 t0 = whisper_full_get_segment_t0(context, j);  // units of 10 ms
            const qint64 t1 = whisper_full_get_segment_t1(context, j);
            const QString text = QString::fromUtf8(whisper_full_get_segment_text(context, j));
            qCDebug(lcEngines, "[%s --> %s]  %s", segmentTimestamp(t0).constData(), segmentTimestamp(t1).constData(),
                    whisper_full_get_segment_text(context, j));
            prompt += text;
            My_sub_ok line;
            line.intime = t0 * 10 + offset;
            // The library can close a segment where it opens (at a window's end): such a line would
            // have no duration, which no subtitle file can hold, so it lasts one timestamp step.
            line.outtime = std::max(t1, t0 + 1) * 10 + offset;
            line.text = text.trimmed();
            lines.append(line);
        }

        if (language == QLatin1String("auto") && lines.size() > 2 && !languageFixed) {
            const int id = whisper_full_lang_id(context);
            lang = speechLanguages.codeForId(id);
            if (id == 1)
                prompt += SpeechWindow::chineseHint();
            languageFixed = true;
        }
        turn.unlock();

        if (stopRequested())
            break;
    }
    return lines;
}

void Whisper_bin_GPU_strategy::progressCallback(whisper_context *, whisper_state *, int progress, void *userData)
{
    auto *self = static_cast<Whisper_bin_GPU_strategy *>(userData);
    const double count = self->segmentCount > 0 ? self->segmentCount : 1;
    emit self->progress_updataSig(float(double(self->segmentIndex) / count + (double(progress) / 100.0) / count));
}

bool Whisper_bin_GPU_strategy::abortCallback(void *userData)
{
    return static_cast<Whisper_bin_GPU_strategy *>(userData)->stopRequested();
}
