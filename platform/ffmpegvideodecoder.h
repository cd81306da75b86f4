#pragma once
// The video reader of this platform, over FFmpeg's libraries (private to the platform target).

#include "platform/videodecoder.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace Quorvin {

// The picture of a decoded frame as players show it, as a QImage::Format_RGB32 image: turned
// clockwise by `rotation` degrees (see displayRotation), its colours converted with the frame's
// own matrix and range (a frame that does not say is taken as BT.709 from 720 lines up and BT.601
// below, as players do), scaled to fit `box` with its aspect ratio kept (an invalid box: the
// upright size). `cache` keeps the conversion between calls (freed by the caller with
// sws_freeContext); null for a one-off. A null image when the frame cannot be converted.
QImage frameToImage(const AVFrame *frame, int rotation, const QSize &box = QSize(), SwsContext **cache = nullptr);

class FfmpegVideoDecoder final : public VideoDecoder
{
public:
    FfmpegVideoDecoder();
    ~FfmpegVideoDecoder() override;
    FfmpegVideoDecoder(const FfmpegVideoDecoder &) = delete;
    FfmpegVideoDecoder &operator=(const FfmpegVideoDecoder &) = delete;

    bool open(const QString &path, QString *error = nullptr) override;
    std::optional<VideoMediaType> currentMediaType() const override;
    VideoReadResult readSample() override;

private:
    void close();
    VideoReadResult failed();

    AVFormatContext *m_format = nullptr;
    AVCodecContext *m_codec = nullptr;
    AVPacket *m_packet = nullptr;
    AVFrame *m_frame = nullptr;
    int m_streamIndex = -1;
    qint64 m_startTime = 0;          // stream time base
    int m_timeBaseNum = 0;
    int m_timeBaseDen = 1;
    qint64 m_lastPts = 0;            // stream time base, for frames that carry no time
    qint64 m_frameDuration = 0;      // stream time base, a guess from the frame rate
    bool m_havePts = false;
    bool m_inputDrained = false;     // every packet has been sent and the decoder flushed
    bool m_broken = false;           // a read failed; nothing more is delivered
    int m_rotation = 0;              // clockwise degrees that make the stored picture upright
    QSize m_frameSize;               // upright
};

}  // namespace Quorvin
