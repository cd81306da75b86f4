#pragma once
// Decodes the sound track of a local media file into 16 kHz mono float samples, buffer by buffer,
// each buffer with its position on the media's timeline. Used by the speech worker, which keeps
// the buffers of its time range. Works for sound-only files and for videos with a sound track.
//
// Qt and std types only; the implementation (FFmpeg's libraries) stays inside the platform target.

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>

namespace Quorvin {

class AudioDecoder
{
public:
    static constexpr int kSampleRate = 16000;  // samples per second of every buffer, one channel

    enum class Result {
        Finished,  // the stream ended, or the buffer handler asked to stop
        Stopped,   // the stop flag was set while decoding
        Failed,    // see errorText(); buffers delivered before the failure stay valid
    };

    // Called for each decoded buffer: positionMs is the start of the buffer in milliseconds from
    // the start of the media, samples/count the buffer (valid only during the call). Return false
    // to end the decoding early (the result is then Finished).
    using BufferHandler = std::function<bool(qint64 positionMs, const float *samples, int count)>;

    // Decodes the best sound stream of filePath on the calling thread. seekMs > 0 lets the decoder
    // start near that position instead of at the beginning (the first buffers may still start
    // somewhat earlier). stop, when not null, is polled between packets. Never throws.
    Result decode(const QString &filePath, qint64 seekMs, const BufferHandler &onBuffer,
                  const std::atomic_bool *stop = nullptr);

    // A readable reason for the last Failed result; empty otherwise.
    QString errorText() const { return m_errorText; }
    // The last Failed result was for a path that names no regular file (a FIFO, a device, a
    // folder): nothing there can be decoded.
    bool unsupportedFile() const { return m_unsupportedFile; }

private:
    QString m_errorText;
    bool m_unsupportedFile = false;
};

}  // namespace Quorvin
