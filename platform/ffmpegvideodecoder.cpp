/*
 * Decodes the video stream players show of a local file with libavcodec and hands out each picture
 * as a sample that becomes one contiguous NV12 buffer, turned upright by the stream's display
 * rotation, only when it is locked. FfmpegVideoDecoder::open needs a prior startUpVideoDecoding
 * call, counted in a shared atomic, and builds demuxer, decoder, packet and frame; readSample then
 * alternates between receiving pictures and reading packets, and close releases everything. Each
 * sample takes over the picture's reference, so the decoder's own frame is reused at once.
 * frameToImage separately scales and colour-converts a frame into an upright RGB32 image,
 * optionally reusing a caller's swscale context.
 */
#include "platform/ffmpegvideodecoder.h"

#include "platform/ffmpeglocalinput.h"

#include <QCoreApplication>
#include <QAtomicInt>
#include <QFileInfo>
#include <QTransform>

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace Quorvin {

namespace {

// Counts startUpVideoDecoding calls not yet matched by shutDownVideoDecoding; open refuses while
// it is zero.
QAtomicInt g_startCount;

// Message text of an FFmpeg error code, for the translated error texts.
QString ffmpegError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// Every error output here is optional; a null pointer just drops the text.
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Decoder outputs whose luma plane is already the NV12 luma plane and whose chroma only needs
// interleaving (or nothing): they are copied without swscale.
bool isPlanar420(int format)
{
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_NV12;
}

// The size of a w x h picture once turned clockwise by `rotation` degrees.
QSize turnedSize(int w, int h, int rotation)
{
    // A quarter turn swaps the sides: 1920 x 1080 turned 90 gives 1080 x 1920.
    return rotation == 90 || rotation == 270 ? QSize(h, w) : QSize(w, h);
}

// The part of the stored (unturned) w x h picture that shows as `area` of the picture turned
// clockwise by `rotation` degrees.
QRect storedArea(const QRect &area, int w, int h, int rotation)
{
    // Example, rotation 90 with a stored 1920 x 1080 picture: the upright area (0, 0, 100, 50)
    // comes from stored x 0, y 1080 - 0 - 100 = 980, 50 wide and 100 high.
    switch (rotation) {
    case 90:
        return QRect(area.y(), h - area.x() - area.width(), area.height(), area.width());
    case 180:
        return QRect(w - area.x() - area.width(), h - area.y() - area.height(), area.width(), area.height());
    case 270:
        return QRect(w - area.y() - area.height(), area.x(), area.height(), area.width());
    default:
        return area;
    }
}

// Copies a w x h plane of `bytes`-byte pixels (1: luma, 2: interleaved chroma) turned clockwise
// by `rotation` degrees; the copy is h x w for a quarter turn.
void turnPlane(const uchar *src, qsizetype srcStride, int w, int h, int bytes, uchar *dst, qsizetype dstStride,
               int rotation)
{
    const QSize out = turnedSize(w, h, rotation);
    // Walks the destination row by row and fetches each pixel from the source; with no turn whole
    // rows are copied.
    for (int dy = 0; dy < out.height(); ++dy) {
        uchar *row = dst + dy * dstStride;
        if (rotation == 0) {
            std::memcpy(row, src + dy * srcStride, size_t(w) * size_t(bytes));
            continue;
        }
        for (int dx = 0; dx < out.width(); ++dx) {
            int sx = dx;
            int sy = dy;
            // Inverse of a 90-degree clockwise turn: destination (dx, dy) reads source column dy,
            // row h-1-dx, so the source's bottom row becomes the left column.
            if (rotation == 90) {
                sx = dy;
                sy = h - 1 - dx;
            } else if (rotation == 180) {
                sx = w - 1 - dx;
                sy = h - 1 - dy;
            } else {  // 270
                // For 270 the source's right column becomes the top row.
                sx = w - 1 - dy;
                sy = dx;
            }
            const uchar *from = src + sy * srcStride + qsizetype(sx) * bytes;
            // Interleaved chroma moves both bytes of a pair together, so each pair stays U then V.
            row[dx * bytes] = from[0];
            if (bytes == 2)
                row[dx * bytes + 1] = from[1];
        }
    }
}

// A decoded frame, kept as a reference to the decoder's own picture until it is locked. Only
// locking converts it to one contiguous NV12 buffer; the decoder's picture is let go right then,
// so that a locked sample held by a slow consumer does not pin the decoder's picture pool.
// A stream stored turned (a phone's video held upright) is delivered upright: the buffer, the
// regions and their coordinates are those of the picture as players show it.
class FfmpegVideoSample final : public VideoSample
{
public:
    // Takes ownership of the frame reference; the destructor frees it if neither convert nor
    // takeLumaRegion already has.
    FfmpegVideoSample(AVFrame *frame, qint64 timestamp, int rotation)
        : m_frame(frame), m_rotation(rotation), m_timestamp(timestamp)
    {
    }
    ~FfmpegVideoSample() override { av_frame_free(&m_frame); }
    FfmpegVideoSample(const FfmpegVideoSample &) = delete;
    FfmpegVideoSample &operator=(const FfmpegVideoSample &) = delete;

    qint64 timestamp() const override { return m_timestamp; }

    // The first lock converts and caches the buffer; later locks return the same buffer, its
    // length, stride and upright size.
    std::optional<LockedVideoBuffer> lock(QString *error) override
    {
        if (!m_buffer && !convert(error))
            return std::nullopt;
        return LockedVideoBuffer{m_buffer.get(), m_length, m_stride, m_size};
    }

    // The buffer is our own memory, not a mapping of the decoder's: it stays until the sample dies.
    void unlock() override {}

    // For a 4:2:0 frame not yet converted, copies only the requested luma area straight from the
    // decoder's plane, turned upright, then frees the frame, after which lock fails with the
    // released error. Other formats, or a sample already locked, take the generic path through the
    // NV12 buffer.
    QImage takeLumaRegion(const QRect &region, QString *error) override
    {
        if (m_buffer || !m_frame || !isPlanar420(m_frame->format))
            return VideoSample::takeLumaRegion(region, error);
        // The region is clipped to the upright picture; only the overlap is returned.
        const QRect area =
            region.intersected(QRect(QPoint(0, 0), turnedSize(m_frame->width, m_frame->height, m_rotation)));
        if (area.isEmpty()) {
            setError(error, QCoreApplication::translate("VideoDecoder", "区域超出了画面。"));
            return {};
        }
        QImage out(area.size(), QImage::Format_Grayscale8);
        if (out.isNull()) {
            setError(error, QCoreApplication::translate("VideoDecoder", "内存不足，无法存放%1 x %2的区域。").arg(area.width()).arg(area.height()));
            return {};
        }
        // The luma plane of these formats is the NV12 luma plane, row for row.
        const QRect stored = storedArea(area, m_frame->width, m_frame->height, m_rotation);
        // Top-left byte of the stored area, addressed with the frame's own line size rather than
        // its width.
        const uchar *corner = m_frame->data[0] + qsizetype(stored.y()) * m_frame->linesize[0] + stored.x();
        turnPlane(corner, m_frame->linesize[0], stored.width(), stored.height(), 1, out.bits(), out.bytesPerLine(),
                  m_rotation);
        av_frame_free(&m_frame);
        m_released = true;
        return out;
    }

private:
    // Builds the NV12 buffer: h luma rows, then (h+1)/2 rows of interleaved U/V, both with the
    // same even stride. 4:2:0 input is copied or interleaved by hand, anything else goes through
    // swscale, and a rotated stream is turned into a second buffer. On success the frame is freed,
    // so this runs at most once.
    bool convert(QString *error)
    {
        if (m_released) {
            setError(error, QCoreApplication::translate("VideoDecoder", "该帧的画面已被释放。"));
            return false;
        }
        if (!m_frame || m_frame->width <= 0 || m_frame->height <= 0) {
            setError(error, QCoreApplication::translate("VideoDecoder", "该帧没有画面。"));
            return false;
        }
        const int w = m_frame->width;
        const int h = m_frame->height;
        const int chromaRows = (h + 1) / 2;
        // Tightly packed rows, as a contiguous system-memory buffer of the platform's readers has
        // them; an odd width gets one byte more so that a chroma row holds its last U/V pair.
        const int stride = (w + 1) & ~1;
        const qsizetype length = qsizetype(stride) * (h + chromaRows);
        std::unique_ptr<uchar[]> buffer(new (std::nothrow) uchar[size_t(length)]);
        if (!buffer) {
            setError(error, QCoreApplication::translate("VideoDecoder", "内存不足，无法存放%1 x %2的画面。").arg(w).arg(h));
            return false;
        }
        uchar *luma = buffer.get();
        uchar *chroma = luma + qsizetype(stride) * h;

        const int format = m_frame->format;
        if (isPlanar420(format)) {
            for (int y = 0; y < h; ++y)
                std::memcpy(luma + qsizetype(y) * stride, m_frame->data[0] + qsizetype(y) * m_frame->linesize[0], size_t(w));
            // Chroma is half the width rounded up, two bytes per position, so a chroma row fills
            // the whole even stride.
            const int chromaWidth = (w + 1) / 2;
            if (format == AV_PIX_FMT_NV12) {
                for (int y = 0; y < chromaRows; ++y)
                    std::memcpy(chroma + qsizetype(y) * stride, m_frame->data[1] + qsizetype(y) * m_frame->linesize[1],
                                size_t(chromaWidth) * 2);
            } else {
                // Planar U and V rows are interleaved into the U,V pairs of NV12.
                for (int y = 0; y < chromaRows; ++y) {
                    const uchar *u = m_frame->data[1] + qsizetype(y) * m_frame->linesize[1];
                    const uchar *v = m_frame->data[2] + qsizetype(y) * m_frame->linesize[2];
                    uchar *out = chroma + qsizetype(y) * stride;
                    for (int x = 0; x < chromaWidth; ++x) {
                        out[2 * x] = u[x];
                        out[2 * x + 1] = v[x];
                    }
                }
            }
        } else {
            // Same size in and out, so only the pixel format changes.
            SwsContext *sws = sws_getContext(w, h, AVPixelFormat(format), w, h, AV_PIX_FMT_NV12, SWS_POINT, nullptr,
                                             nullptr, nullptr);
            if (!sws) {
                const char *name = av_get_pix_fmt_name(AVPixelFormat(format));
                setError(error, QCoreApplication::translate("VideoDecoder", "无法把%1格式的画面转换为NV12。")
                                    .arg(QString::fromLatin1(name ? name : "?")));
                return false;
            }
            uint8_t *dst[4] = {luma, chroma, nullptr, nullptr};
            int dstStride[4] = {stride, stride, 0, 0};
            const int rows = sws_scale(sws, m_frame->data, m_frame->linesize, 0, h, dst, dstStride);
            // The context is made for this frame and freed at once, whether or not the conversion
            // worked.
            sws_freeContext(sws);
            if (rows <= 0) {
                setError(error, QCoreApplication::translate("VideoDecoder", "画面转换为NV12失败。"));
                return false;
            }
        }
        // The turned copy gets its own even stride from the upright width, and the chroma is
        // turned as (w+1)/2 x (h+1)/2 pairs after the upright luma rows. Example: stored 1920 x
        // 1080 turned 90 is 1080 x 1920 with stride 1080 and 1080 x (1920 + 960) bytes.
        if (m_rotation != 0) {
            const QSize upright = turnedSize(w, h, m_rotation);
            const int turnedStride = (upright.width() + 1) & ~1;
            const qsizetype turnedLength = qsizetype(turnedStride) * (upright.height() + (upright.height() + 1) / 2);
            std::unique_ptr<uchar[]> turned(new (std::nothrow) uchar[size_t(turnedLength)]);
            if (!turned) {
                setError(error, QCoreApplication::translate("VideoDecoder", "内存不足，无法存放%1 x %2的画面。").arg(w).arg(h));
                return false;
            }
            turnPlane(luma, stride, w, h, 1, turned.get(), turnedStride, m_rotation);
            turnPlane(chroma, stride, (w + 1) / 2, chromaRows, 2, turned.get() + qsizetype(turnedStride) * upright.height(),
                      turnedStride, m_rotation);
            m_buffer = std::move(turned);
            m_length = turnedLength;
            m_stride = turnedStride;
            m_size = upright;
        } else {
            m_buffer = std::move(buffer);
            m_length = length;
            m_stride = stride;
            m_size = QSize(w, h);
        }
        // The buffer now holds every pixel, so the decoder's picture is released.
        av_frame_free(&m_frame);
        return true;
    }

    AVFrame *m_frame;
    int m_rotation;  // clockwise degrees that make the stored picture upright
    bool m_released = false;  // takeLumaRegion let the picture go
    qint64 m_timestamp;
    // Null until convert succeeds; lock checks it so that conversion happens only once.
    std::unique_ptr<uchar[]> m_buffer;
    qsizetype m_length = 0;
    int m_stride = 0;
    QSize m_size;
};

}  // namespace

// Generic path for any sample: locks, converting if needed, copies the clipped area of the luma
// plane at the start of the buffer, and unlocks after a successful lock whatever the area.
QImage VideoSample::takeLumaRegion(const QRect &region, QString *error)
{
    // Any sample: through its NV12 buffer, which is then given up.
    const std::optional<LockedVideoBuffer> buffer = lock(error);
    if (!buffer)
        return {};
    const QRect area = region.intersected(QRect(QPoint(0, 0), buffer->size));
    QImage out;
    if (area.isEmpty())
        setError(error, QCoreApplication::translate("VideoDecoder", "区域超出了画面。"));
    else
        out = QImage(buffer->data, buffer->size.width(), buffer->size.height(), buffer->stride, QImage::Format_Grayscale8)
                  .copy(area);
    unlock();
    return out;
}

// Converts a frame to an upright RGB32 image fitted into `box` with its aspect kept, or at full
// size when box is invalid. Scaling happens in stored orientation at the turned-back size and
// QImage turns the result. With a non-null cache the swscale context is kept and reused through
// sws_getCachedContext; otherwise it is freed before returning.
QImage frameToImage(const AVFrame *frame, int rotation, const QSize &box, SwsContext **cache)
{
    if (!frame || frame->width <= 0 || frame->height <= 0)
        return QImage();
    const QSize upright = turnedSize(frame->width, frame->height, rotation);
    const QSize size = box.isValid() ? upright.scaled(box, Qt::KeepAspectRatio) : upright;
    if (size.isEmpty())
        return QImage();
    // Example: a 1920 x 1080 frame with rotation 90 is 1080 x 1920 upright, 540 x 960 in a 960 x
    // 960 box; swscale makes 960 x 540 and the turn gives 540 x 960.
    const QSize stored = turnedSize(size.width(), size.height(), rotation);  // a quarter turn back
    SwsContext *local = nullptr;
    SwsContext **context = cache ? cache : &local;
    // Point sampling when the size is unchanged, area averaging when it changes.
    const int flags = stored == QSize(frame->width, frame->height) ? SWS_POINT : SWS_AREA;
    *context = sws_getCachedContext(*context, frame->width, frame->height, AVPixelFormat(frame->format), stored.width(),
                                    stored.height(), AV_PIX_FMT_BGRA, flags | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                                    nullptr, nullptr, nullptr);
    if (!*context)
        return QImage();
    // swscale takes every frame as BT.601 of limited range unless told: a BT.709 picture then
    // shows red as orange and a full-range one washed out.
    int matrix = SWS_CS_ITU601;
    switch (frame->colorspace) {
    case AVCOL_SPC_BT709:
        matrix = SWS_CS_ITU709;
        break;
    case AVCOL_SPC_FCC:
        matrix = SWS_CS_FCC;
        break;
    case AVCOL_SPC_SMPTE240M:
        matrix = SWS_CS_SMPTE240M;
        break;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        matrix = SWS_CS_BT2020;
        break;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        matrix = SWS_CS_ITU601;
        break;
    default:
        // With no colorspace tag, pictures of 720 rows or 1280 columns and up are taken as BT.709,
        // smaller ones as BT.601.
        matrix = frame->height >= 720 || frame->width >= 1280 ? SWS_CS_ITU709 : SWS_CS_ITU601;
        break;
    }
    const AVPixelFormat format = AVPixelFormat(frame->format);
    // The J formats count as full range even when the frame's range field says otherwise.
    const bool fullRange = frame->color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P ||
                           format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P;
    const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(format);
    // Colour details apply only to YUV input; RGB formats and grey keep swscale's defaults.
    const bool yuv = descriptor && !(descriptor->flags & AV_PIX_FMT_FLAG_RGB) && descriptor->nb_components >= 3;
    if (yuv) {
        const int *coefficients = sws_getCoefficients(matrix);
        // Source coefficients and range come from the frame; the output is full-range RGB with
        // default brightness, contrast and saturation.
        sws_setColorspaceDetails(*context, coefficients, fullRange ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                                 1 << 16, 1 << 16);
    }
    QImage image(stored, QImage::Format_RGB32);
    if (image.isNull()) {
        // When the cache holds the context, local stays null and freeing it does nothing.
        sws_freeContext(local);
        return QImage();
    }
    uint8_t *dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    const int rows = sws_scale(*context, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    sws_freeContext(local);
    if (rows <= 0)
        return QImage();
    // QTransform::rotate turns clockwise in Qt's y-down image coordinates, matching the clockwise
    // rotation value.
    if (rotation != 0)
        image = image.transformed(QTransform().rotate(rotation));
    return image;
}

// Each call must be matched by one shutDownVideoDecoding; open works only while the count is
// positive.
bool startUpVideoDecoding()
{
    g_startCount.ref();
    return true;
}

void shutDownVideoDecoding()
{
    // A shut-down at a count of zero does nothing.
    if (g_startCount.loadAcquire() > 0)
        g_startCount.deref();
}

std::unique_ptr<VideoDecoder> createVideoDecoder() { return std::make_unique<FfmpegVideoDecoder>(); }

FfmpegVideoDecoder::FfmpegVideoDecoder() = default;

FfmpegVideoDecoder::~FfmpegVideoDecoder() { close(); }

// Every FFmpeg free call here nulls its pointer, so close may run again, as the destructor does
// after an explicit close.
void FfmpegVideoDecoder::close()
{
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_codec);
    avformat_close_input(&m_format);
    m_streamIndex = -1;
}

// Needs a prior start-up and a closed reader. Opens the local file, reads stream info, picks the
// stream players show, opens its decoder with automatic threading and checks that its pixel format
// can become NV12; on any later failure close undoes what was built.
bool FfmpegVideoDecoder::open(const QString &path, QString *error)
{
    if (g_startCount.loadAcquire() <= 0) {
        setError(error, QCoreApplication::translate("VideoDecoder", "视频解码尚未开始。"));
        return false;
    }
    if (m_format) {
        setError(error, QCoreApplication::translate("VideoDecoder", "读取器已经打开。"));
        return false;
    }
    const QFileInfo info(path);
    if (!info.isFile()) {
        setError(error, QCoreApplication::translate("VideoDecoder", "文件不存在。"));
        return false;
    }

    int rc = openLocalMediaFile(&m_format, path);
    if (rc < 0) {
        setError(error, QCoreApplication::translate("VideoDecoder", "无法打开文件：%1").arg(ffmpegError(rc)));
        return false;
    }
    rc = avformat_find_stream_info(m_format, nullptr);
    if (rc < 0) {
        setError(error, QCoreApplication::translate("VideoDecoder", "无法读取文件的媒体流：%1").arg(ffmpegError(rc)));
        close();
        return false;
    }

    // The stream a player shows; a cover picture of a sound file is not a video.
    m_streamIndex = chooseVideoStream(m_format);
    if (m_streamIndex < 0) {
        setError(error, QCoreApplication::translate("VideoDecoder", "文件没有视频流。"));
        close();
        return false;
    }
    AVStream *stream = m_format->streams[m_streamIndex];
    const AVCodec *decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder) {
        setError(error, QCoreApplication::translate("VideoDecoder", "没有该视频流的解码器（%1）。")
                            .arg(QString::fromLatin1(avcodec_get_name(stream->codecpar->codec_id))));
        close();
        return false;
    }
    m_codec = avcodec_alloc_context3(decoder);
    if (!m_codec || avcodec_parameters_to_context(m_codec, stream->codecpar) < 0) {
        setError(error, QCoreApplication::translate("VideoDecoder", "无法设置视频解码器。"));
        close();
        return false;
    }
    m_codec->pkt_timebase = stream->time_base;
    m_codec->thread_count = 0;  // the decoder picks as many threads as the machine has
    m_codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    rc = avcodec_open2(m_codec, decoder, nullptr);
    if (rc < 0) {
        setError(error, QCoreApplication::translate("VideoDecoder", "无法打开视频解码器：%1").arg(ffmpegError(rc)));
        close();
        return false;
    }
    const AVPixelFormat format = m_codec->pix_fmt;
    // AV_PIX_FMT_NONE is let through; convert reports a format it cannot handle when the first
    // sample is locked.
    if (format != AV_PIX_FMT_NONE && !isPlanar420(format) && !sws_isSupportedInput(format)) {
        setError(error, QCoreApplication::translate("VideoDecoder", "视频的像素格式无法转换为NV12。"));
        close();
        return false;
    }
    if (m_codec->width <= 0 || m_codec->height <= 0) {
        setError(error, QCoreApplication::translate("VideoDecoder", "视频流没有画面尺寸。"));
        close();
        return false;
    }

    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    if (!m_packet || !m_frame) {
        setError(error, QCoreApplication::translate("VideoDecoder", "内存不足。"));
        close();
        return false;
    }
    // Kept for readSample: time base and start turn pts into 100 ns units, and the frame duration
    // in time-base units fills in untimed pictures. Example: 30000/1001 fps at a 1/90000 time base
    // gives 3003 ticks per frame.
    m_timeBaseNum = stream->time_base.num;
    m_timeBaseDen = stream->time_base.den;
    m_startTime = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    m_frameDuration = rate.num > 0 ? av_rescale_q(1, av_inv_q(rate), stream->time_base) : 0;
    // The advertised size is the upright one; readSample updates it when a picture arrives with
    // another size.
    m_rotation = displayRotation(stream);
    m_frameSize = turnedSize(m_codec->width, m_codec->height, m_rotation);
    // The packets of the other streams are not even read.
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        if (int(i) != m_streamIndex)
            m_format->streams[i]->discard = AVDISCARD_ALL;
    }
    return true;
}

std::optional<VideoMediaType> FfmpegVideoDecoder::currentMediaType() const
{
    if (!m_codec)
        return std::nullopt;
    return VideoMediaType{VideoSubtype::NV12, m_frameSize};
}

// Marks the reader broken so every later readSample fails at once.
VideoReadResult FfmpegVideoDecoder::failed()
{
    m_broken = true;
    VideoReadResult result;
    result.ok = false;
    return result;
}

// Returns one picture, an end of stream or a failure. It first asks the decoder for a ready
// picture; only when the decoder wants input does it read a packet, and at end of file it sends a
// flush so that held pictures come out before EOF.
VideoReadResult FfmpegVideoDecoder::readSample()
{
    if (!m_codec || m_broken)
        return failed();

    for (;;) {
        int rc = avcodec_receive_frame(m_codec, m_frame);
        if (rc == 0) {
            qint64 pts = m_frame->best_effort_timestamp;
            if (pts == AV_NOPTS_VALUE)
                pts = m_havePts ? m_lastPts + m_frameDuration : m_startTime;
            m_lastPts = pts;
            m_havePts = true;
            // Example: pts m_startTime + 90000 at 1/90000 gives 10000000, one second in 100 ns
            // units.
            const qint64 timestamp = av_rescale_q(pts - m_startTime, AVRational{m_timeBaseNum, m_timeBaseDen},
                                                  AVRational{1, 10000000});
            if (m_frame->width > 0 && m_frame->height > 0)
                m_frameSize = turnedSize(m_frame->width, m_frame->height, m_rotation);

            AVFrame *owned = av_frame_alloc();
            if (!owned) {
                av_frame_unref(m_frame);
                return failed();
            }
            // The sample takes the picture's reference, leaving m_frame empty for the next
            // receive.
            av_frame_move_ref(owned, m_frame);
            VideoReadResult result;
            result.ok = true;
            result.timestamp = timestamp;
            result.sample = std::make_unique<FfmpegVideoSample>(owned, timestamp, m_rotation);
            return result;
        }
        if (rc == AVERROR_EOF) {
            VideoReadResult result;
            result.ok = true;
            result.endOfStream = true;
            return result;
        }
        if (rc != AVERROR(EAGAIN)) {
            if (rc == AVERROR_INVALIDDATA)
                continue;  // one damaged picture; the next one may decode
            return failed();
        }
        if (m_inputDrained) {
            // The flushed decoder wants more input: nothing more will come.
            VideoReadResult result;
            result.ok = true;
            result.endOfStream = true;
            return result;
        }

        rc = av_read_frame(m_format, m_packet);
        if (rc == AVERROR_EOF) {
            m_inputDrained = true;
            avcodec_send_packet(m_codec, nullptr);  // flush the pictures still held for reordering
            continue;
        }
        if (rc < 0)
            return failed();
        // Any packet of another stream is released and skipped.
        if (m_packet->stream_index != m_streamIndex) {
            av_packet_unref(m_packet);
            continue;
        }
        rc = avcodec_send_packet(m_codec, m_packet);
        av_packet_unref(m_packet);
        // A damaged packet is dropped; EAGAIN means output must be drained first, which the loop
        // does next.
        if (rc < 0 && rc != AVERROR_INVALIDDATA && rc != AVERROR(EAGAIN))
            return failed();
    }
}

}  // namespace Quorvin
