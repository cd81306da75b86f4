/*
 * Reads media facts from a local file through FFmpeg and keeps nothing open afterwards.
 * probeMediaDurationMs opens the container, reads its stream information and returns the duration.
 * summarizeMediaFile also records which stream types exist and the upright frame size of the
 * chosen video stream. Given a usable box, it also gets one frame from the middle through
 * middlePicture. There, and in middlePicture, every FFmpeg object is held by a unique_ptr whose
 * deleter calls the matching FFmpeg free function, so each early return releases what was opened.
 */
#include "platform/mediaprobe.h"

#include "platform/ffmpeglocalinput.h"
#include "platform/ffmpegvideodecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

#include <memory>

namespace Quorvin {

qint64 probeMediaDurationMs(const QString &path)
{
    AVFormatContext *format = nullptr;
    if (openLocalMediaFile(&format, path) < 0)
        return 0;
    qint64 ms = 0;
    // Stream information is read first because some containers give a duration only after it. The
    // duration is in AV_TIME_BASE units (microseconds), so dividing by 1000 truncates to
    // milliseconds: 5,500,700 gives 5500.
    if (avformat_find_stream_info(format, nullptr) >= 0 && format->duration != AV_NOPTS_VALUE && format->duration > 0)
        ms = format->duration / (AV_TIME_BASE / 1000);
    avformat_close_input(&format);
    return ms;
}

namespace {

// These are unique_ptr deleters. The FFmpeg free functions take a pointer to the pointer, so each
// one is given the deleter's own copy.
struct FormatCloser
{
    void operator()(AVFormatContext *f) const { avformat_close_input(&f); }
};
struct CodecCloser
{
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct PacketFree
{
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct FrameFree
{
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};

// Packets read after the seek before giving up on a frame: far more than a group of pictures.
constexpr int kMaxPacketsForPicture = 2000;

// The first frame decoded after a seek to the middle of the stream (from its start when the
// container cannot seek).
QImage middlePicture(AVFormatContext *format, int index, const QSize &box)
{
    AVStream *stream = format->streams[index];
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return QImage();
    std::unique_ptr<AVCodecContext, CodecCloser> context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0)
        return QImage();
    // Several files open at once: each opener decodes on its own thread only.
    context->thread_count = 1;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return QImage();

    // The seek target is in the stream's time base. For example, a stream duration of 180000 at
    // 1/90000 gives 90000, and a start time of 3000 moves it to 93000. Without a stream duration,
    // the container's duration in AV_TIME_BASE units is halved and rescaled.
    qint64 middle = 0;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        middle = stream->duration / 2;
    else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        middle = av_rescale_q(format->duration / 2, AV_TIME_BASE_Q, stream->time_base);
    if (stream->start_time != AV_NOPTS_VALUE)
        middle += stream->start_time;
    // A backward seek lands on a key frame at or before the target, where decoding can begin. If
    // that seek fails, the stream is sought back to its start. A target of 0 skips seeking.
    if (middle > 0 && av_seek_frame(format, index, middle, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(format, index, 0, AVSEEK_FLAG_BACKWARD);

    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    if (!packet || !frame)
        return QImage();
    bool draining = false;
    // Only packets of this stream count toward the limit; packets of other streams are released
    // and skipped before any frame is asked for. Once reading fails, a null packet puts the
    // decoder into draining so the frames it still holds come out.
    for (int read = 0; read < kMaxPacketsForPicture;) {
        if (!draining) {
            const int rc = av_read_frame(format, packet.get());
            if (rc < 0) {
                draining = true;
                avcodec_send_packet(context.get(), nullptr);
            } else {
                const bool ours = packet->stream_index == index;
                if (ours) {
                    ++read;
                    avcodec_send_packet(context.get(), packet.get());
                }
                av_packet_unref(packet.get());
                if (!ours)
                    continue;
            }
        }
        const int rc = avcodec_receive_frame(context.get(), frame.get());
        if (rc == 0)
            return frameToImage(frame.get(), displayRotation(stream), box);
        // EAGAIN means the decoder needs more input, so the loop reads on. The end of a drained
        // stream or any error gives up.
        if (rc != AVERROR(EAGAIN))
            break;  // the end of the stream, or an error
    }
    return QImage();
}

}  // namespace

MediaSummary summarizeMediaFile(const QString &path, const QSize &pictureBox)
{
    MediaSummary summary;
    try {
        AVFormatContext *raw = nullptr;
        if (openLocalMediaFile(&raw, path) < 0)
            return summary;
        std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
        if (avformat_find_stream_info(format.get(), nullptr) < 0)
            return summary;
        // This is set only after stream information has been read, so a summary with opened false
        // carries nothing else.
        summary.opened = true;
        int videoIndex = -1;
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const AVStream *stream = format->streams[i];
            if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                summary.hasAudio = true;
            if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
                summary.hasVideo = true;
        }
        if (summary.hasVideo)
            videoIndex = chooseVideoStream(format.get());
        if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
            summary.durationMs = format->duration / (AV_TIME_BASE / 1000);
        } else {
            // Without a container duration, the longest stream duration is used, each converted to
            // milliseconds.
            for (unsigned i = 0; i < format->nb_streams; ++i) {
                const AVStream *stream = format->streams[i];
                if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
                    summary.durationMs = std::max<qint64>(
                        summary.durationMs, av_rescale_q(stream->duration, stream->time_base, AVRational{1, 1000}));
            }
        }
        if (videoIndex >= 0) {
            const AVStream *stream = format->streams[videoIndex];
            const AVCodecParameters *parameters = stream->codecpar;
            const int rotation = displayRotation(stream);
            // A rotation of 90 or 270 swaps width and height, so a 1920x1080 stream turned by 90
            // reports 1080x1920.
            if (parameters->width > 0 && parameters->height > 0)
                summary.frameSize = rotation == 90 || rotation == 270 ? QSize(parameters->height, parameters->width)
                                                                      : QSize(parameters->width, parameters->height);
            if (pictureBox.isValid() && !pictureBox.isEmpty())
                summary.picture = middlePicture(format.get(), videoIndex, pictureBox);
        }
    } catch (...) {
        // Nothing of FFmpeg throws; an allocation of ours may.
    }
    return summary;
}

}  // namespace Quorvin
