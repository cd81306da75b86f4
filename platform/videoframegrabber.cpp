/*
 * Decodes single frames of a local video at requested times with FFmpeg. open() fills a Private
 * with the demuxer, the decoder, reusable packet and frame buffers, and the stream's rotation,
 * upright size and length, and every later call reads that state. frameAt() seeks back to a
 * keyframe at or before the time, decodes forward while keeping the latest frame not after it, and
 * converts the chosen frame through frameToImage with the cached scaler. Before open() the getters
 * give 0 or an empty size, and frameAt() gives a null image.
 */
#include "platform/videoframegrabber.h"

#include "platform/ffmpeglocalinput.h"
#include "platform/ffmpegvideodecoder.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
#include <libswscale/swscale.h>
}

namespace Quorvin {

namespace {
// Packets read after a seek before giving up on the frame: far more than a group of pictures.
constexpr int kMaxPacketsPerFrame = 3000;
}  // namespace

// Owns the FFmpeg objects of one open file. A failed open() leaves it partly filled, and the
// destructor still frees it, because each of these FFmpeg free functions accepts null.
struct VideoFrameGrabber::Private
{
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;
    AVFrame *kept = nullptr;  // the last frame decoded before the wanted time
    SwsContext *sws = nullptr;
    int stream = -1;
    int rotation = 0;  // clockwise degrees that make the stored picture upright
    qint64 durationMs = 0;
    QSize size;

    ~Private()
    {
        sws_freeContext(sws);
        av_frame_free(&kept);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    // Turns a frame's time into ms counted from the stream's start, using best_effort_timestamp,
    // else pts, else 0. For example, with time_base 1/90000 and start_time 900, a timestamp of
    // 91800 becomes 90900 ticks, which is 1010 ms.
    qint64 msOf(const AVFrame *f) const
    {
        qint64 ts = f->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE)
            ts = f->pts;
        if (ts == AV_NOPTS_VALUE)
            return 0;
        const AVStream *s = format->streams[stream];
        if (s->start_time != AV_NOPTS_VALUE)
            ts -= s->start_time;
        return av_rescale_q(ts, s->time_base, AVRational{1, 1000});
    }

    QImage toImage(const AVFrame *f) { return frameToImage(f, rotation, QSize(), &sws); }
};

VideoFrameGrabber::VideoFrameGrabber() = default;
VideoFrameGrabber::~VideoFrameGrabber() = default;

bool VideoFrameGrabber::open(const QString &path, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // Each call makes a fresh Private, so after a failed open durationMs() is 0 and frameSize() is
    // empty.
    d = std::make_unique<Private>();
    if (openLocalMediaFile(&d->format, path) < 0)
        return fail(QStringLiteral("cannot open %1").arg(path));
    if (avformat_find_stream_info(d->format, nullptr) < 0)
        return fail(QStringLiteral("cannot read the streams of %1").arg(path));
    d->stream = chooseVideoStream(d->format);
    if (d->stream < 0)
        return fail(QStringLiteral("%1 holds no picture").arg(path));
    AVStream *s = d->format->streams[d->stream];
    const AVCodec *decoder = avcodec_find_decoder(s->codecpar->codec_id);
    if (!decoder)
        return fail(QStringLiteral("no decoder for the picture of %1").arg(path));
    d->codec = avcodec_alloc_context3(decoder);
    if (!d->codec || avcodec_parameters_to_context(d->codec, s->codecpar) < 0)
        return fail(QStringLiteral("cannot set up the decoder"));
    d->codec->thread_count = 2;
    if (avcodec_open2(d->codec, decoder, nullptr) < 0)
        return fail(QStringLiteral("cannot open the decoder"));
    d->packet = av_packet_alloc();
    d->frame = av_frame_alloc();
    d->kept = av_frame_alloc();
    if (!d->packet || !d->frame || !d->kept)
        return fail(QStringLiteral("out of memory"));
    // The stream's own length comes first. Otherwise the container's length is used; it is in
    // AV_TIME_BASE microseconds, so 12,345,678 becomes 12345 ms.
    if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
        d->durationMs = av_rescale_q(s->duration, s->time_base, AVRational{1, 1000});
    else if (d->format->duration != AV_NOPTS_VALUE && d->format->duration > 0)
        d->durationMs = d->format->duration / (AV_TIME_BASE / 1000);
    d->rotation = displayRotation(s);
    // A quarter turn swaps the sides: a 1920x1080 stream with rotation 90 is reported as
    // 1080x1920.
    d->size = d->rotation == 90 || d->rotation == 270 ? QSize(s->codecpar->height, s->codecpar->width)
                                                       : QSize(s->codecpar->width, s->codecpar->height);
    // The demuxer is told to drop every other stream. frameAt() still checks each packet's stream
    // index.
    for (unsigned i = 0; i < d->format->nb_streams; ++i) {
        if (int(i) != d->stream)
            d->format->streams[i]->discard = AVDISCARD_ALL;
    }
    return true;
}

qint64 VideoFrameGrabber::durationMs() const
{
    return d ? d->durationMs : 0;
}

QSize VideoFrameGrabber::frameSize() const
{
    return d ? d->size : QSize();
}

QImage VideoFrameGrabber::frameAt(qint64 ms)
{
    if (!d || !d->codec)
        return QImage();
    try {
        const AVStream *s = d->format->streams[d->stream];
        // Converts the time into stream ticks from the stream's start, with negatives clamped to
        // 0. For example, 2000 ms at time_base 1/90000 with start_time 900 gives 180900.
        qint64 target = av_rescale_q(std::max<qint64>(0, ms), AVRational{1, 1000}, s->time_base);
        if (s->start_time != AV_NOPTS_VALUE)
            target += s->start_time;
        // The seek lands on a keyframe at or before the target. If it fails, decoding restarts
        // from the beginning so the wanted time can still be reached.
        if (av_seek_frame(d->format, d->stream, target, AVSEEK_FLAG_BACKWARD) < 0)
            av_seek_frame(d->format, d->stream, 0, AVSEEK_FLAG_BACKWARD);
        // Clears the frames the decoder still holds from before the seek, and the previous call's
        // kept frame, so nothing earlier enters this search.
        avcodec_flush_buffers(d->codec);
        av_frame_unref(d->kept);
        bool haveKept = false;
        bool draining = false;
        // Only packets of the chosen stream count toward the limit. When reading ends, a null
        // packet starts draining, and each pass then only receives frames until the decoder
        // reports the end.
        for (int read = 0; read < kMaxPacketsPerFrame;) {
            if (!draining) {
                const int rc = av_read_frame(d->format, d->packet);
                if (rc < 0) {
                    draining = true;
                    avcodec_send_packet(d->codec, nullptr);
                } else {
                    const bool ours = d->packet->stream_index == d->stream;
                    if (ours) {
                        ++read;
                        avcodec_send_packet(d->codec, d->packet);
                    }
                    av_packet_unref(d->packet);
                    if (!ours)
                        continue;
                }
            }
            for (;;) {
                const int rc = avcodec_receive_frame(d->codec, d->frame);
                if (rc == AVERROR(EAGAIN))
                    break;
                if (rc < 0)  // the end of the stream, or an error: the last frame before it
                    return haveKept ? d->toImage(d->kept) : QImage();
                if (d->msOf(d->frame) > ms) {
                    // Past the wanted time: the frame before it is the one shown then (the
                    // first frame, for a time before it).
                    if (!haveKept) {
                        QImage image = d->toImage(d->frame);
                        av_frame_unref(d->frame);
                        return image;
                    }
                    av_frame_unref(d->frame);
                    return d->toImage(d->kept);
                }
                // A frame at or before the wanted time replaces the kept one, so kept holds the
                // latest such frame.
                av_frame_unref(d->kept);
                av_frame_move_ref(d->kept, d->frame);
                haveKept = true;
            }
        }
        // The packet limit was reached before any frame passed the time, so the latest frame
        // decoded is returned.
        return haveKept ? d->toImage(d->kept) : QImage();
    } catch (...) {
        return QImage();  // an allocation of ours; FFmpeg does not throw
    }
}

}  // namespace Quorvin
