/*
 * The frame's Qt pixel format, colour space and rotation are turned into the planes converter's
 * own terms. The converter then gets the mapped plane pointers and strides, so one shared routine
 * makes the upright image. Values with no counterpart fall back to Invalid, Unspecified or 0
 * degrees. An Invalid format ends the conversion with a null image before the frame is ever
 * mapped.
 */
#include "core/videoframeconverter.h"

#include "core/corelogging.h"
#include "platform/videoplanes.h"

#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <algorithm>

namespace {

using Quorvin::ColourMatrix;
using Quorvin::PlanesFormat;

// Any pixel format not listed here gives Invalid, which toImage turns into a null image.
PlanesFormat planesFormatOf(QVideoFrameFormat::PixelFormat format)
{
    switch (format) {
    case QVideoFrameFormat::Format_YUV420P:
        return PlanesFormat::YUV420P;
    case QVideoFrameFormat::Format_YV12:
        return PlanesFormat::YV12;
    case QVideoFrameFormat::Format_YUV422P:
        return PlanesFormat::YUV422P;
    case QVideoFrameFormat::Format_NV12:
        return PlanesFormat::NV12;
    case QVideoFrameFormat::Format_NV21:
        return PlanesFormat::NV21;
    case QVideoFrameFormat::Format_UYVY:
        return PlanesFormat::UYVY;
    case QVideoFrameFormat::Format_YUYV:
        return PlanesFormat::YUYV;
    case QVideoFrameFormat::Format_P010:
        return PlanesFormat::P010;
    case QVideoFrameFormat::Format_P016:
        return PlanesFormat::P016;
    case QVideoFrameFormat::Format_YUV420P10:
        return PlanesFormat::YUV420P10;
    case QVideoFrameFormat::Format_Y8:
        return PlanesFormat::Gray8;
    case QVideoFrameFormat::Format_Y16:
        return PlanesFormat::Gray16;
    // Video has no transparency: premultiplied or not, the colour bytes are the picture.
    case QVideoFrameFormat::Format_ARGB8888:
    case QVideoFrameFormat::Format_ARGB8888_Premultiplied:
        return PlanesFormat::ARGB;
    case QVideoFrameFormat::Format_BGRA8888:
    case QVideoFrameFormat::Format_BGRA8888_Premultiplied:
        return PlanesFormat::BGRA;
    case QVideoFrameFormat::Format_XRGB8888:
        return PlanesFormat::XRGB;
    case QVideoFrameFormat::Format_BGRX8888:
        return PlanesFormat::BGRX;
    case QVideoFrameFormat::Format_ABGR8888:
        return PlanesFormat::ABGR;
    case QVideoFrameFormat::Format_XBGR8888:
        return PlanesFormat::XBGR;
    case QVideoFrameFormat::Format_RGBA8888:
        return PlanesFormat::RGBA;
    case QVideoFrameFormat::Format_RGBX8888:
        return PlanesFormat::RGBX;
    default:
        return PlanesFormat::Invalid;
    }
}

// Any other colour space, an undefined one among them, becomes Unspecified.
ColourMatrix matrixOf(QVideoFrameFormat::ColorSpace space)
{
    switch (space) {
    case QVideoFrameFormat::ColorSpace_BT601:
        return ColourMatrix::BT601;
    case QVideoFrameFormat::ColorSpace_BT709:
        return ColourMatrix::BT709;
    case QVideoFrameFormat::ColorSpace_BT2020:
        return ColourMatrix::BT2020;
    default:
        return ColourMatrix::Unspecified;
    }
}

int degreesOf(QVideoFrame::RotationAngle angle)
{
    switch (angle) {
    case QVideoFrame::Rotation90:
        return 90;
    case QVideoFrame::Rotation180:
        return 180;
    case QVideoFrame::Rotation270:
        return 270;
    default:
        return 0;
    }
}

}  // namespace

VideoFrameConverter::VideoFrameConverter() : m_planes(std::make_unique<Quorvin::PlanesConverter>()) {}

VideoFrameConverter::~VideoFrameConverter() = default;

QImage VideoFrameConverter::toImage(const QVideoFrame &frame, const QSize &box)
{
    if (!frame.isValid())
        return QImage();
    const QVideoFrameFormat format = frame.surfaceFormat();
    Quorvin::VideoPlanes planes;
    planes.format = planesFormatOf(format.pixelFormat());
    if (planes.format == PlanesFormat::Invalid) {
        qCDebug(lcCore) << "no conversion for the player's frame format" << format.pixelFormat();
        return QImage();
    }
    // Mapping a copy leaves the caller's frame (shared with the sink) as it was.
    QVideoFrame mapped = frame;
    if (!mapped.map(QVideoFrame::ReadOnly))
        return QImage();
    planes.size = mapped.size();
    // The count is the smaller of the frame's planes and the slots in planes.data. A two-plane
    // NV12 frame fills the first two slots and leaves the rest as constructed.
    const int count = std::min(mapped.planeCount(), int(planes.data.size()));
    for (int i = 0; i < count; ++i) {
        planes.data[size_t(i)] = mapped.bits(i);
        planes.stride[size_t(i)] = mapped.bytesPerLine(i);
    }
    planes.matrix = matrixOf(format.colorSpace());
    // Any range other than Full, an unknown one included, counts as not full range.
    planes.fullRange = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
    // The rotation comes from the caller's frame. The plane pointers are valid only while the copy
    // is mapped, so the conversion must finish before unmap.
    const QImage image = m_planes->toImage(planes, degreesOf(frame.rotationAngle()), box);
    mapped.unmap();
    return image;
}

QImage VideoFrameConverter::convert(const QVideoFrame &frame)
{
    // A new converter is made on each call, so its set-up is not kept between calls. Callers
    // converting many frames should keep their own converter.
    VideoFrameConverter converter;
    return converter.toImage(frame);
}
