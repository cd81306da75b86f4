#include "engines/ocrframedata.h"

#include <cstring>
#include <utility>

OcrFrameData::OcrFrameData(QImage image, int width, int height, qint64 time)
    : time(time), pixelFormat(Argb32), width(qMax(width, 0)), height(qMax(height, 0)),
      sourceSize(image.size()), ownsData(true)
{
    stride = this->width * 4;
    const qint64 bytes = stride * this->height;
    if (bytes <= 0)
        return;
    data = new uchar[bytes]();  // zeroed: everything outside the image stays transparent black

    if (image.isNull())
        return;
    const QImage fitted = image.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_ARGB32);
    const qint64 rowBytes = qMin<qint64>(fitted.width() * 4, stride);
    const int rows = qMin<int>(fitted.height(), height);
    for (int y = 0; y < rows; ++y)
        std::memcpy(data + y * stride, fitted.constScanLine(y), size_t(rowBytes));
}

OcrFrameData::~OcrFrameData() { release(); }

void OcrFrameData::release() noexcept
{
    if (ownsData)
        delete[] data;
    data = nullptr;
}

OcrFrameData::OcrFrameData(OcrFrameData &&other) noexcept
    : data(std::exchange(other.data, nullptr)), time(other.time), pixelFormat(other.pixelFormat),
      stride(other.stride), width(other.width), height(other.height), sourceSize(other.sourceSize),
      sourceRect(other.sourceRect), ownsData(std::exchange(other.ownsData, false))
{
}

OcrFrameData &OcrFrameData::operator=(OcrFrameData &&other) noexcept
{
    if (this != &other) {
        release();
        data = std::exchange(other.data, nullptr);
        ownsData = std::exchange(other.ownsData, false);
        time = other.time;
        pixelFormat = other.pixelFormat;
        stride = other.stride;
        width = other.width;
        height = other.height;
        sourceSize = other.sourceSize;
        sourceRect = other.sourceRect;
    }
    return *this;
}

QImage OcrFrameData::toImage() const
{
    if (!data || width <= 0 || height <= 0)
        return {};
    QImage::Format format;
    switch (pixelFormat) {
    case Argb32: format = QImage::Format_ARGB32; break;
    case Rgb888: format = QImage::Format_RGB888; break;
    default: return {};
    }
    return QImage(data, int(width), int(height), stride, format);
}

QRect OcrFrameData::mapToSource(QRect box) const
{
    if (sourceSize.isEmpty())
        return box.translated(sourceRect.topLeft());
    const QSize fitted = sourceSize.scaled(int(width), int(height), Qt::KeepAspectRatio);
    if (fitted.isEmpty())
        return box.translated(sourceRect.topLeft());
    const double sx = double(fitted.width()) / sourceSize.width();
    const double sy = double(fitted.height()) / sourceSize.height();
    return QRect(int(box.x() / sx) + sourceRect.x(), int(box.y() / sy) + sourceRect.y(), int(box.width() / sx),
                 int(box.height() / sy));
}
