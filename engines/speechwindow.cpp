/*
 * Builds what the speech library gets for one segment: the sample window around it, a buffer of
 * one leading zero and the window, padded with zeros to at least 16012 floats, and the prompt.
 * Sound::buffer hands out the sound's own storage when the window starts at sample 0 and is long
 * enough; otherwise it fills the caller's scratch vector.
 */
#include "engines/speechwindow.h"

#include <algorithm>

namespace SpeechWindow {

QString chineseHint() { return QStringLiteral("这是简体中文内容"); }

Window window(int start, int end, int sampleCount)
{
    Window w;
    w.offsetMs = qint64(start * 0.0625);  // 16 samples per millisecond
    w.from = start;
    w.to = end;
    // A segment starting at sample 320 or earlier gets no margin on either side, not even at its
    // end.
    if (start > kMarginSamples) {
        w.from = start - kMarginSamples;
        w.to = end + kMarginSamples;
    }
    w.to = std::min(w.to, sampleCount);
    return w;
}

size_t bufferLength(int length) { return 1 + size_t(std::max(length, kMinWindowSamples)); }

void fillBuffer(const float *samples, const Window &window, std::vector<float> &buffer)
{
    const int n = window.length();
    buffer.assign(1, 0.0f);
    if (n > 0)
        buffer.insert(buffer.end(), samples + window.from, samples + window.from + n);
    // Pads with zeros, so a 100-sample window becomes 1 + 16011 = 16012 floats.
    buffer.resize(bufferLength(n), 0.0f);
}

QString initialPrompt(const QString &language)
{
    return language == QLatin1String("zh") ? chineseHint() : QString();
}

QByteArray promptForCall(const QString &prompt)
{
    return (prompt.size() > kPromptCharacters ? prompt.right(kPromptCharacters) : prompt).toUtf8();
}

const float *Sound::buffer(const Window &window, std::vector<float> &scratch, int *length) const
{
    const int n = window.length();
    if (window.from == 0 && n >= kMinWindowSamples) {
        // m_data[0] is the leading zero, m_data[1 .. n] the window.
        *length = int(bufferLength(n));
        return m_data.data();
    }
    fillBuffer(samples(), window, scratch);
    *length = int(scratch.size());
    return scratch.data();
}

}  // namespace SpeechWindow
