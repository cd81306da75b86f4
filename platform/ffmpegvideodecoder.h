#pragma once
// The video reader of this platform, over FFmpeg's libraries (private to the platform target).

#include "platform/videodecoder.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

namespace Quorvin {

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
    QSize m_frameSize;
};

}  // namespace Quorvin
