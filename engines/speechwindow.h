#pragma once
// What the speech engine hands the speech library for one segment of a run, as pure functions:
// the window of samples (a margin of 20 ms around a segment that does not start within the first
// 20 ms), the buffer (one leading zero, the window, and zeros up to a little over one second) and
// the prompt (the text so far, cut to its last 1024 characters; the Chinese hint when the run's
// language is Chinese). Any thread.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <vector>

namespace SpeechWindow {

constexpr int kMarginSamples = 320;       // 20 ms of sound at 16 kHz
constexpr int kMinWindowSamples = 16011;  // plus one leading zero: every call gets over one second
constexpr int kPromptCharacters = 1024;

// The hint that starts the prompt of a Chinese run.
QString chineseHint();

// Samples [from, to) of the run's sound, and the time in ms of the segment's start (16 samples a
// millisecond), to which the library's times are added.
struct Window
{
    int from = 0;
    int to = 0;
    qint64 offsetMs = 0;
    int length() const { return to > from ? to - from : 0; }
};

// The window of the segment [start, end) in a sound of `sampleCount` samples: with the margin on
// both sides when start > kMarginSamples, without it otherwise; never past the last sample.
Window window(int start, int end, int sampleCount);

// The length of the library buffer of a window of `length` samples: 1 + max(length, 16011).
size_t bufferLength(int length);

// The library buffer of `window` over `samples` (the run's sound), into `buffer`.
void fillBuffer(const float *samples, const Window &window, std::vector<float> &buffer);

// The prompt text a run starts with: the Chinese hint for "zh", else empty.
QString initialPrompt(const QString &language);

// The prompt handed to the library: the text so far, or its last 1024 characters, as UTF-8.
QByteArray promptForCall(const QString &prompt);

// The sound of a run, kept behind one leading zero sample so that the window of a whole run
// (which starts at sample 0) already is a library buffer and is never copied: one hour of sound
// is 230 MB. Used by one thread at a time.
class Sound
{
public:
    Sound() : m_data(1, 0.0f) {}
    void reserve(size_t samples) { m_data.reserve(samples + 1); }
    void append(const float *samples, int count) { m_data.insert(m_data.end(), samples, samples + count); }
    size_t size() const { return m_data.size() - 1; }
    bool empty() const { return m_data.size() <= 1; }
    const float *samples() const { return m_data.data() + 1; }
    // The samples alone, for the voice activity detector.
    std::vector<float> copy() const { return std::vector<float>(m_data.begin() + 1, m_data.end()); }

    // The library buffer of `window` and its length. A window from sample 0 that needs no zeros
    // at its end is the sound's own storage; any other is filled into `scratch` (a segment's
    // length, or a little over one second).
    const float *buffer(const Window &window, std::vector<float> &scratch, int *length) const;

private:
    std::vector<float> m_data;
};

}  // namespace SpeechWindow
