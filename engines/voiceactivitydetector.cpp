/*
 * Runs a voice-activity model through ONNX Runtime over a sound, one window at a time, and turns
 * the per-window speech probabilities into speech segments. The constructor converts the
 * millisecond parameters into sample counts and loads the session. Each detectSpeech overload
 * takes m_mutex and calls detectSpeechLocked. That method resets the analysis and hands each whole
 * window to predictWindow, which runs the model, carries the recurrent state forward and feeds the
 * probability to advance. finishAnalysis closes a segment still open at the sound's end.
 * detectSpeechFromProbabilities drives advance directly, and because every analysis shares the
 * same state under m_mutex, analyses run one at a time.
 */
#include "engines/voiceactivitydetector.h"

#include <onnxruntime_cxx_api.h>

#include "engines/ortsessionsetup.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutexLocker>

#include <algorithm>
#include <array>
#include <cmath>

namespace {
// Element count of the model's recurrent state, shape [2, 1, 128]: 256 floats, kept between
// windows and checked against the size of the "stateN" output.
constexpr size_t kStateValues = 2 * 1 * 128;
}

VoiceActivityDetector::VoiceActivityDetector(const QString &modelPath, int sampleRate, int windowMs, float threshold,
                                             int minSilenceMs, int speechPadMs, int minSpeechMs, float maxSpeechDurationS)
{
    m_sampleRate = sampleRate;
    // Integer division, so 16000 Hz gives 16 samples per ms; a rate that is not a multiple of 1000
    // is truncated.
    m_srPerMs = sampleRate / 1000;
    // For example, 32 ms at 16 per ms gives 512 samples.
    m_windowSamples = (long long)windowMs * m_srPerMs;
    m_threshold = threshold;
    m_minSilenceSamples = m_srPerMs * minSilenceMs;
    // Silence longer than this fixed 98 ms while speech is open marks m_prevEnd, the cut point
    // used when a segment grows past the maximum.
    m_minSilenceSamplesAtMaxSpeech = m_srPerMs * 98;
    m_minSpeechSamples = m_srPerMs * minSpeechMs;
    m_speechPadSamples = m_srPerMs * speechPadMs;
    // For example, 16 kHz, 10 s, a 512-sample window and 400 ms padding (6400 samples) give 160000
    // - 512 - 12800 = 146688; an infinite duration stays infinite, so no cut happens.
    m_maxSpeechSamples = float(sampleRate) * maxSpeechDurationS - float(m_windowSamples) - 2.0f * float(m_speechPadSamples);
    // Clamped at zero so a non-positive window cannot request a huge buffer.
    m_input.assign(size_t(std::max<long long>(m_windowSamples, 0)), 0.0f);
    m_state.assign(kStateValues, 0.0f);
    m_sr.assign(1, int64_t(sampleRate));

    try {
        m_env = &Quorvin::sharedOrtEnv();
        m_sessionOptions = std::make_unique<Ort::SessionOptions>();
        m_memoryInfo = std::make_unique<Ort::MemoryInfo>(Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeCPU));
    } catch (const std::exception &e) {
        m_status = QStringLiteral("ONNX Runtime could not start: %1").arg(QString::fromUtf8(e.what()));
        return;
    }
    loadModelLocked(modelPath);
}

VoiceActivityDetector::~VoiceActivityDetector() = default;

bool VoiceActivityDetector::isLoaded() const
{
    QMutexLocker lock(&m_mutex);
    return m_session != nullptr;
}

QString VoiceActivityDetector::status() const
{
    QMutexLocker lock(&m_mutex);
    return m_status;
}

std::vector<SpeechSegment> VoiceActivityDetector::speechSegments() const
{
    QMutexLocker lock(&m_mutex);
    return m_speeches;
}

bool VoiceActivityDetector::loadModel(const QString &modelPath)
{
    QMutexLocker lock(&m_mutex);
    return loadModelLocked(modelPath);
}

bool VoiceActivityDetector::loadModelLocked(const QString &modelPath)
{
    // Dropped first so a failed reload leaves isLoaded() false instead of keeping the old session.
    m_session.reset();
    if (!m_env) {
        return false;
    }
    if (!QFile::exists(modelPath)) {
        m_status = QCoreApplication::translate("VoiceActivityDetector", "找不到语音端点检测模型：%1").arg(modelPath);
        return false;
    }
    try {
        // One thread each: the model is tiny, and the speech library wants the cores meanwhile.
        m_sessionOptions->SetIntraOpNumThreads(1);
        m_sessionOptions->SetInterOpNumThreads(1);
        m_sessionOptions->SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
        // encodeName gives the file system's 8-bit form of the path for the C API.
        const QByteArray path = QFile::encodeName(modelPath);
        m_session = std::make_shared<Ort::Session>(*m_env, path.constData(), *m_sessionOptions);
        m_status.clear();
        return true;
    } catch (const std::exception &e) {
        m_session.reset();
        m_status = QCoreApplication::translate("VoiceActivityDetector", "语音端点检测模型%1无法加载：%2").arg(modelPath, QString::fromUtf8(e.what()));
        return false;
    }
}

void VoiceActivityDetector::resetAnalysis(int audioLengthSamples)
{
    // The recurrent state starts at zeros for each analysis, so one sound does not influence the
    // next.
    std::fill(m_state.begin(), m_state.end(), 0.0f);
    m_triggered = false;
    m_tempEnd = 0;
    m_currentSample = 0;
    m_prevEnd = 0;
    m_nextStart = 0;
    m_speeches.clear();
    m_currentSpeech = SpeechSegment();
    m_audioLengthSamples = audioLengthSamples;
}

// Ends the current segment at `end` (samples) and starts a new, empty one.
void VoiceActivityDetector::closeSegment(int end)
{
    m_currentSpeech.end = end;
    m_speeches.push_back(m_currentSpeech);
    m_currentSpeech = SpeechSegment();
}

void VoiceActivityDetector::clearMarkers()
{
    m_prevEnd = 0;
    m_nextStart = 0;
    m_tempEnd = 0;
}

void VoiceActivityDetector::finishAnalysis()
{
    // A start of 0 or more means a segment is open; it is closed at the sound's length, past the
    // last whole window.
    if (m_currentSpeech.start >= 0) {
        closeSegment(m_audioLengthSamples);
        clearMarkers();
        m_triggered = false;
    }
}

bool VoiceActivityDetector::detectSpeech(const std::vector<float> &samples)
{
    QMutexLocker lock(&m_mutex);
    return detectSpeechLocked(samples.data(), samples.size());
}

bool VoiceActivityDetector::detectSpeech(const std::vector<float> &samples, std::vector<SpeechSegment> *segments,
                                         QString *error)
{
    return detectSpeech(samples.data(), samples.size(), segments, error);
}

bool VoiceActivityDetector::detectSpeech(const float *samples, size_t count, std::vector<SpeechSegment> *segments,
                                         QString *error)
{
    QMutexLocker lock(&m_mutex);
    const bool ok = detectSpeechLocked(samples, count);
    if (segments)
        *segments = m_speeches;
    if (error)
        *error = ok ? QString() : m_status;
    return ok;
}

bool VoiceActivityDetector::detectSpeechLocked(const float *samples, size_t count)
{
    // Positions are int, so sounds longer than INT32_MAX samples are analysed only up to that
    // length.
    const int length = int(std::min<size_t>(count, size_t(INT32_MAX)));
    resetAnalysis(length);
    if (!m_session) {
        m_speeches.clear();
        if (m_status.isEmpty())
            m_status = QCoreApplication::translate("VoiceActivityDetector", "语音端点检测模型未加载");
        return false;
    }
    if (m_windowSamples <= 0)
        return true;
    // Only whole windows are analysed: 1000 samples with a 512 window run one window, and the
    // remaining 488 are never scored.
    for (long long j = 0; j + m_windowSamples <= length; j += m_windowSamples) {
        if (!predictWindow(samples + j)) {
            // Partial results are discarded so a failed analysis leaves no segments.
            m_speeches.clear();
            m_currentSpeech = SpeechSegment();
            return false;
        }
    }
    finishAnalysis();
    return true;
}

void VoiceActivityDetector::detectSpeechFromProbabilities(const std::vector<float> &probabilities, int audioLengthSamples)
{
    QMutexLocker lock(&m_mutex);
    resetAnalysis(audioLengthSamples);
    // Stops at the first window that would run past audioLengthSamples, matching the whole-window
    // loop of detectSpeechLocked.
    for (size_t i = 0; i < probabilities.size() && (long long)(i + 1) * m_windowSamples <= audioLengthSamples; ++i)
        advance(probabilities[i]);
    finishAnalysis();
}

bool VoiceActivityDetector::predictWindow(const float *window)
{
    float probability = 0.0f;
    try {
        // CreateTensor wraps these vectors without copying, so the input must sit in m_input for
        // the length of the run.
        std::copy(window, window + m_windowSamples, m_input.begin());
        const std::array<int64_t, 2> inputShape{1, m_windowSamples};
        const std::array<int64_t, 3> stateShape{2, 1, 128};
        const std::array<int64_t, 1> srShape{1};
        std::array<Ort::Value, 3> inputs{
            Ort::Value::CreateTensor<float>(*m_memoryInfo, m_input.data(), m_input.size(), inputShape.data(), inputShape.size()),
            Ort::Value::CreateTensor<float>(*m_memoryInfo, m_state.data(), m_state.size(), stateShape.data(), stateShape.size()),
            Ort::Value::CreateTensor<int64_t>(*m_memoryInfo, m_sr.data(), m_sr.size(), srShape.data(), srShape.size())};
        static const char *const inputNames[] = {"input", "state", "sr"};
        static const char *const outputNames[] = {"output", "stateN"};
        std::vector<Ort::Value> outputs =
            m_session->Run(Ort::RunOptions{nullptr}, inputNames, inputs.data(), inputs.size(), outputNames, 2);
        if (outputs.size() != 2 || outputs[0].GetTensorTypeAndShapeInfo().GetElementCount() < 1 ||
            outputs[1].GetTensorTypeAndShapeInfo().GetElementCount() < kStateValues) {
            m_status = QCoreApplication::translate("VoiceActivityDetector", "语音端点检测模型的输出大小不符");
            return false;
        }
        probability = outputs[0].GetTensorData<float>()[0];
        const float *stateN = outputs[1].GetTensorData<float>();
        // The new state becomes the next window's "state" input.
        std::copy(stateN, stateN + kStateValues, m_state.begin());
    } catch (const std::exception &e) {
        m_status = QCoreApplication::translate("VoiceActivityDetector", "语音端点检测模型运行失败：%1").arg(QString::fromUtf8(e.what()));
        return false;
    }
    advance(probability);
    return true;
}

void VoiceActivityDetector::advance(float probability)
{
    // h is this window's first sample and c the sample just after it.
    const int h = m_currentSample;
    m_currentSample = int(h + m_windowSamples);
    const int c = m_currentSample;
    const double lowThreshold = double(m_threshold) - 0.15;

    if (probability >= m_threshold) {
        // Speech returns after a tentative end; if no restart was marked since m_prevEnd, h is
        // recorded as where speech resumed.
        if (m_tempEnd != 0) {
            m_tempEnd = 0;
            if (m_nextStart < m_prevEnd)
                m_nextStart = h;
        }
        if (!m_triggered) {
            m_triggered = true;
            m_currentSpeech.start = h;
        }
        return;
    }

    // Only reached below the threshold, so an over-long segment is cut at the first quiet window,
    // not during voiced ones.
    if (m_triggered && float(c - m_currentSpeech.start) > m_maxSpeechSamples) {
        // The cut falls at the last long silence when there is one; if speech resumed after it,
        // that resumption opens the next segment directly.
        if (m_prevEnd > 0) {
            closeSegment(m_prevEnd);
            if (m_nextStart < m_prevEnd)
                m_triggered = false;
            else
                m_currentSpeech.start = m_nextStart;
        } else {
            closeSegment(c);
            m_triggered = false;
        }
        clearMarkers();
        return;
    }

    // Hysteresis: with a threshold of 0.5 the low threshold is 0.35, and a probability of 0.4
    // neither starts nor ends speech.
    if (double(probability) >= lowThreshold)
        return;  // between the two thresholds: nothing changes

    if (m_triggered) {
        if (m_tempEnd == 0)
            m_tempEnd = c;
        if (c - m_tempEnd > m_minSilenceSamplesAtMaxSpeech)
            m_prevEnd = m_tempEnd;
        // With 1500 ms at 16 kHz (24000 samples) and 512-sample windows, the segment closes after
        // 47 further quiet windows (24064 samples).
        if (c - m_tempEnd >= m_minSilenceSamples) {
            if (m_tempEnd - m_currentSpeech.start > m_minSpeechSamples) {
                closeSegment(m_tempEnd);
                m_triggered = false;
                clearMarkers();
            } else {
                // Speech too short to close keeps its tentative end but stays open, so later
                // voiced windows extend it.
                m_currentSpeech.end = m_tempEnd;
            }
        }
    }
}
