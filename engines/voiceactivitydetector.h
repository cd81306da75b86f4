#pragma once
// Finds the stretches of speech in 16 kHz mono float samples with a Silero-style voice-activity
// model ("input" [1, window], "state" [2, 1, 128], "sr" -> "output", "stateN") run by ONNX
// Runtime on the CPU, window after window, and a two-threshold state machine with minimum
// durations over the per-window speech probabilities.
//
// Any thread. One detector may be shared by several threads: its analyses run one at a time (a
// caller waits for the analysis in progress), and the overload of detectSpeech() that hands the
// segments back takes them from its own analysis. No ONNX Runtime exception leaves the class: a
// model that cannot be loaded leaves isLoaded() false, a failed analysis returns false, both with
// a readable status().

#include <QMutex>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace Ort {
struct Env;
struct Session;
struct SessionOptions;
struct MemoryInfo;
}  // namespace Ort

// A stretch of speech: sample indices into the analysed sound, end exclusive; -1/-1 = none open.
struct SpeechSegment
{
    int start = -1;
    int end = -1;
};

inline bool operator==(const SpeechSegment &a, const SpeechSegment &b) { return a.start == b.start && a.end == b.end; }

class VoiceActivityDetector
{
public:
    // modelPath: the model file; sampleRate in Hz; windowMs: analysis window; threshold: speech
    // probability that starts speech (threshold - 0.15 ends it); minSilenceMs: silence that closes
    // a segment; speechPadMs: only shortens the maximum below; minSpeechMs: shorter speech is not
    // closed by silence; maxSpeechDurationS: segments are cut at about this length (infinity: never).
    VoiceActivityDetector(const QString &modelPath, int sampleRate, int windowMs, float threshold, int minSilenceMs,
                          int speechPadMs, int minSpeechMs, float maxSpeechDurationS);
    ~VoiceActivityDetector();

    VoiceActivityDetector(const VoiceActivityDetector &) = delete;
    VoiceActivityDetector &operator=(const VoiceActivityDetector &) = delete;

    // (Re)creates the session from the model file; false (status() says why) when it cannot.
    bool loadModel(const QString &modelPath);
    bool isLoaded() const;
    QString status() const;

    // Analyses the whole sound; the segments are then in speechSegments(). False when the model is
    // not loaded or a model run failed (status() says why); the segments are then empty.
    bool detectSpeech(const std::vector<float> &samples);
    // The same, handing back the segments of this very analysis and, on failure, its reason: the
    // form to use when other threads analyse with the same detector.
    bool detectSpeech(const std::vector<float> &samples, std::vector<SpeechSegment> *segments, QString *error);
    // The same over `count` samples from `samples`, which the caller keeps: no copy of the sound.
    bool detectSpeech(const float *samples, size_t count, std::vector<SpeechSegment> *segments, QString *error);

    // The same segmentation on given per-window speech probabilities (window i covers samples
    // [i * windowSamples, (i + 1) * windowSamples)) for a sound of audioLengthSamples samples.
    // Needs no model.
    void detectSpeechFromProbabilities(const std::vector<float> &probabilities, int audioLengthSamples);

    // The segments of the last analysis, whichever thread ran it.
    std::vector<SpeechSegment> speechSegments() const;
    int windowSamples() const { return int(m_windowSamples); }

private:
    bool loadModelLocked(const QString &modelPath);
    bool detectSpeechLocked(const float *samples, size_t count);
    bool predictWindow(const float *window);  // runs the model on one window, then advance()
    void resetAnalysis(int audioLengthSamples);
    void advance(float probability);          // the state machine, one window
    void finishAnalysis();
    void closeSegment(int end);      // pushes the current segment, ending at `end`
    void clearMarkers();             // the silence and restart marks of the current segment

    // Held for every use of the session, the parameters' buffers and the analysis state below.
    mutable QMutex m_mutex;

    // ONNX Runtime objects (made once; the buffers below are reused for every window).
    Ort::Env *m_env = nullptr;  // the process's shared environment, not owned
    std::unique_ptr<Ort::SessionOptions> m_sessionOptions;
    std::shared_ptr<Ort::Session> m_session;
    std::unique_ptr<Ort::MemoryInfo> m_memoryInfo;
    QString m_status;

    // Parameters.
    int m_sampleRate = 16000;
    int m_srPerMs = 16;
    long long m_windowSamples = 512;
    float m_threshold = 0.5f;
    int m_minSilenceSamples = 0;
    int m_minSilenceSamplesAtMaxSpeech = 0;
    int m_minSpeechSamples = 0;
    int m_speechPadSamples = 0;
    float m_maxSpeechSamples = 0.0f;

    // Analysis state.
    int m_audioLengthSamples = 0;
    bool m_triggered = false;
    int m_currentSample = 0;
    int m_tempEnd = 0;
    int m_prevEnd = 0;
    int m_nextStart = 0;
    SpeechSegment m_currentSpeech;
    std::vector<SpeechSegment> m_speeches;

    std::vector<float> m_input;
    std::vector<float> m_state;
    std::vector<int64_t> m_sr;
};
