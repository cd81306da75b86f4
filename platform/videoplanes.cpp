/*
 * Turns the planes a player hands over into an RGB image. It wraps them in an AVFrame and passes
 * that frame through frameToImage, the conversion the decoder uses. pixelFormatOf and
 * colourSpaceOf translate the program's enums into FFmpeg's. PlanesConverter keeps one scaler
 * context across calls and frees it when destroyed, while planesToImage makes a converter for a
 * single picture.
 */
#include "platform/videoplanes.h"

#include "platform/ffmpegvideodecoder.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace Quorvin {

namespace {

// Invalid gives AV_PIX_FMT_NONE, which toImage refuses. YV12 shares I420's format, and its plane
// order is swapped in toImage.
AVPixelFormat pixelFormatOf(PlanesFormat format)
{
    switch (format) {
    case PlanesFormat::YUV420P:
    case PlanesFormat::YV12:
        return AV_PIX_FMT_YUV420P;
    case PlanesFormat::YUV422P:
        return AV_PIX_FMT_YUV422P;
    case PlanesFormat::NV12:
        return AV_PIX_FMT_NV12;
    case PlanesFormat::NV21:
        return AV_PIX_FMT_NV21;
    case PlanesFormat::UYVY:
        return AV_PIX_FMT_UYVY422;
    case PlanesFormat::YUYV:
        return AV_PIX_FMT_YUYV422;
    case PlanesFormat::P010:
        return AV_PIX_FMT_P010LE;
    case PlanesFormat::P016:
        return AV_PIX_FMT_P016LE;
    case PlanesFormat::YUV420P10:
        return AV_PIX_FMT_YUV420P10LE;
    case PlanesFormat::Gray8:
        return AV_PIX_FMT_GRAY8;
    case PlanesFormat::Gray16:
        return AV_PIX_FMT_GRAY16LE;
    case PlanesFormat::ARGB:
        return AV_PIX_FMT_ARGB;
    case PlanesFormat::BGRA:
        return AV_PIX_FMT_BGRA;
    case PlanesFormat::XRGB:
        return AV_PIX_FMT_0RGB;
    case PlanesFormat::BGRX:
        return AV_PIX_FMT_BGR0;
    case PlanesFormat::ABGR:
        return AV_PIX_FMT_ABGR;
    case PlanesFormat::XBGR:
        return AV_PIX_FMT_0BGR;
    case PlanesFormat::RGBA:
        return AV_PIX_FMT_RGBA;
    case PlanesFormat::RGBX:
        return AV_PIX_FMT_RGB0;
    case PlanesFormat::Invalid:
        break;
    }
    return AV_PIX_FMT_NONE;
}

// Unspecified stays unspecified on the frame, which leaves the choice of matrix to frameToImage.
AVColorSpace colourSpaceOf(ColourMatrix matrix)
{
    switch (matrix) {
    case ColourMatrix::BT601:
        return AVCOL_SPC_SMPTE170M;
    case ColourMatrix::BT709:
        return AVCOL_SPC_BT709;
    case ColourMatrix::BT2020:
        return AVCOL_SPC_BT2020_NCL;
    case ColourMatrix::Unspecified:
        break;
    }
    return AVCOL_SPC_UNSPECIFIED;
}

}  // namespace

PlanesConverter::~PlanesConverter()
{
    sws_freeContext(m_context);
}

QImage PlanesConverter::toImage(const VideoPlanes &planes, int rotation, const QSize &box)
{
    const AVPixelFormat format = pixelFormatOf(planes.format);
    if (format == AV_PIX_FMT_NONE || planes.size.isEmpty())
        return QImage();
    // The format's plane count decides how many slots must be filled: 3 for YUV420P, 2 for NV12, 1
    // for UYVY or any RGB layout. A count above the three slots is refused.
    const int count = av_pix_fmt_count_planes(format);
    if (count <= 0 || count > int(planes.data.size()))
        return QImage();
    // The planes stay the caller's: the frame only points at them, and freeing it frees nothing
    // of theirs (it holds no buffer references).
    AVFrame *frame = av_frame_alloc();
    if (!frame)
        return QImage();
    // Every used plane needs data and a positive stride; a missing one frees the frame and gives a
    // null image. For YV12, frame plane 1 is read from slot 2 and plane 2 from slot 1.
    for (int i = 0; i < count; ++i) {
        // YV12 is I420 with its chroma planes the other way round.
        const int from = planes.format == PlanesFormat::YV12 && i > 0 ? 3 - i : i;
        if (!planes.data[size_t(from)] || planes.stride[size_t(from)] <= 0) {
            av_frame_free(&frame);
            return QImage();
        }
        frame->data[i] = const_cast<uint8_t *>(planes.data[size_t(from)]);
        frame->linesize[i] = planes.stride[size_t(from)];
    }
    frame->format = format;
    frame->width = planes.size.width();
    frame->height = planes.size.height();
    // The matrix and range are set on the frame itself, the only input frameToImage receives
    // besides rotation and box.
    frame->colorspace = colourSpaceOf(planes.matrix);
    frame->color_range = planes.fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    QImage image = frameToImage(frame, rotation, box, &m_context);
    av_frame_free(&frame);
    return image;
}

QImage planesToImage(const VideoPlanes &planes, int rotation, const QSize &box)
{
    // The converter is local, so its scaler context is freed on return.
    PlanesConverter converter;
    return converter.toImage(planes, rotation, box);
}

}  // namespace Quorvin
