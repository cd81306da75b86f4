#pragma once
// Sequential video decoding into NV12 frames: our own small reader over the machine's video
// decoding service. One reader decodes one file from its start, frame after frame, in
// presentation order; it never seeks. Samples are cheap until they are locked: a sample that is
// released without being locked is neither converted nor copied.
//
// Threads: a reader is used by one thread at a time. A sample may be handed to another thread
// together with its locked buffer; it is unlocked and destroyed there.

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace Quorvin {

// Process-wide start-up and shut-down of the decoding service. Calls nest: every successful
// startUpVideoDecoding() is paired with one shutDownVideoDecoding(). Any thread.
bool startUpVideoDecoding();
void shutDownVideoDecoding();

// Starts the decoding service for the lifetime of the object.
class VideoDecodingScope
{
public:
    VideoDecodingScope() : m_ok(startUpVideoDecoding()) {}
    ~VideoDecodingScope()
    {
        if (m_ok)
            shutDownVideoDecoding();
    }
    VideoDecodingScope(const VideoDecodingScope &) = delete;
    VideoDecodingScope &operator=(const VideoDecodingScope &) = delete;
    bool ok() const { return m_ok; }

private:
    bool m_ok;
};

enum class VideoSubtype { Unknown, NV12 };

// The format in which the reader delivers its frames.
struct VideoMediaType
{
    VideoSubtype subtype = VideoSubtype::Unknown;
    QSize frameSize;  // width x height in pixels of the frames delivered
};

// A locked sample: one contiguous NV12 buffer. The luma plane comes first, `size.height()` rows of
// `stride` bytes (of which the first `size.width()` are pixels), followed by the interleaved
// chroma plane of (height + 1) / 2 rows of `stride` bytes. Valid until the sample is unlocked or
// destroyed.
struct LockedVideoBuffer
{
    const uchar *data = nullptr;
    qsizetype length = 0;  // bytes
    int stride = 0;        // bytes per row of either plane
    QSize size;            // pixels
};

class VideoSample
{
public:
    virtual ~VideoSample() = default;

    // Presentation time in 100-ns units, counted from the stream's start time.
    virtual qint64 timestamp() const = 0;

    // Makes the sample's contiguous NV12 buffer (conversion and copy happen here, once) and locks
    // it. Returns std::nullopt and fills `error` (when given) on failure.
    virtual std::optional<LockedVideoBuffer> lock(QString *error = nullptr) = 0;
    virtual void unlock() = 0;

    // The brightness of `region` (frame pixels; the part of it inside the frame) as a new 8-bit
    // grayscale image of its own, the same bytes as the luma plane of lock() holds there, and lets
    // the decoded picture go: afterwards the sample can neither be locked nor cropped again.
    // Where the decoder's picture already holds an 8-bit luma plane, only the region's rows are
    // copied (no NV12 buffer is made). A null image, with `error` filled, when the sample holds no
    // picture, was let go already, or the region lies outside the frame.
    virtual QImage takeLumaRegion(const QRect &region, QString *error = nullptr);
};

// One read of the reader.
struct VideoReadResult
{
    bool ok = false;           // false: the read failed; nothing further can be read
    bool endOfStream = false;  // true: no more frames; `sample` is null
    qint64 timestamp = 0;      // 100-ns units, as the sample's
    std::unique_ptr<VideoSample> sample;
};

class VideoDecoder
{
public:
    virtual ~VideoDecoder() = default;

    // Opens `path`, selects the video stream a player would show (the default one, else the
    // largest; never an attached cover picture) and sets it up to be delivered as NV12, upright:
    // a stream stored turned (a display matrix, as phones write) is delivered turned the way
    // players show it, and sizes, regions and buffers are those of the upright picture. False
    // (with a readable reason in `error`) for a missing or unreadable file, a file without a video
    // stream, or a stream without a decoder. Call once per reader.
    virtual bool open(const QString &path, QString *error = nullptr) = 0;

    // The delivered format; std::nullopt before a successful open().
    virtual std::optional<VideoMediaType> currentMediaType() const = 0;

    // Decodes the next frame of the selected stream. Blocking; never throws.
    virtual VideoReadResult readSample() = 0;
};

// The reader of this platform. Needs the decoding service started (VideoDecodingScope).
std::unique_ptr<VideoDecoder> createVideoDecoder();

}  // namespace Quorvin
