/*
 * Holds one frame for an OCR engine as a fixed-size 32-bit ARGB canvas. The constructor allocates
 * a zeroed buffer and fits the image into its top-left corner, keeping the aspect ratio. refill
 * reuses the buffer for the next image and clears what the old image covered beyond the new one,
 * using m_filled, the area covered by the last fill. mapToSource turns a box found on the canvas
 * back into source-picture coordinates offset by sourceRect. Moves hand the buffer over, and
 * ownsData decides whether release frees it.
 */
#include "engines/ocrframedata.h"

#include <cstring>
#include <utility>

// Negative sizes are clamped to 0.
OcrFrameData::OcrFrameData(QImage image, int width, int height, qint64 time)
    : time(time), pixelFormat(Argb32), width(qMax(width, 0)), height(qMax(height, 0)),
      sourceSize(image.size()), ownsData(true)
{
    stride = this->width * 4;
    // A zero width or height gives 0 bytes: no buffer is allocated and the image is not copied.
    const qint64 bytes = stride * this->height;
    if (bytes <= 0)
        return;
    data = new uchar[bytes]();  // zeroed: everything outside the image stays transparent black

    copyFitted(image);
}

void OcrFrameData::copyFitted(const QImage &image)
{
    m_filled = QSize(0, 0);
    if (image.isNull())
        return;
    // Example: a 1280x720 image on a 640x640 canvas becomes 640x360, so only the top 360 rows are
    // written.
    QImage fitted = image.scaled(int(width), int(height), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Smooth scaling delivers 32-bit RGB for an opaque picture: ARGB32 with its alpha set, copied
    // straight into the canvas rather than converted into an image of its own first.
    const bool opaque = fitted.format() == QImage::Format_RGB32;
    if (!opaque && fitted.format() != QImage::Format_ARGB32)
        fitted = fitted.convertToFormat(QImage::Format_ARGB32);
    // Clamped to the canvas row and height, in case the scaled size rounds past them.
    const qint64 rowBytes = qMin<qint64>(fitted.width() * 4, stride);
    const int rows = qMin<int>(fitted.height(), int(height));
    for (int y = 0; y < rows; ++y) {
        uchar *row = data + y * stride;
        std::memcpy(row, fitted.constScanLine(y), size_t(rowBytes));
        if (opaque) {
            auto *pixels = reinterpret_cast<quint32 *>(row);
            for (qint64 x = 0; x < rowBytes / 4; ++x)
                pixels[x] |= 0xff000000u;
        }
    }
    m_filled = QSize(int(rowBytes / 4), rows);
}

bool OcrFrameData::refill(const QImage &image, qint64 time)
{
    // Only an owned, tightly packed buffer is refilled; a borrowed or padded one is left untouched
    // and false is returned.
    if (!data || !ownsData || stride != width * 4)
        return false;
    const QSize before = m_filled;
    this->time = time;
    sourceSize = image.size();
    copyFitted(image);
    // What the previous image covered beyond the new one: the rows below it, and the columns to
    // its right in the rows both cover.
    for (int y = m_filled.height(); y < before.height(); ++y)
        std::memset(data + y * stride, 0, size_t(before.width()) * 4);
    // Example: a previous fill of 640x360 and a new one of 480x640 leave no rows below to clear,
    // then columns 480 to 639 are cleared in rows 0 to 359.
    if (before.width() > m_filled.width()) {
        const int rows = qMin(before.height(), m_filled.height());
        for (int y = 0; y < rows; ++y)
            std::memset(data + y * stride + m_filled.width() * 4, 0, size_t(before.width() - m_filled.width()) * 4);
    }
    return true;
}

OcrFrameData::~OcrFrameData() { release(); }

// A buffer that is not owned is only forgotten, not freed; noexcept lets the destructor and move
// assignment call it.
void OcrFrameData::release() noexcept
{
    if (ownsData)
        delete[] data;
    data = nullptr;
}

// The source is left without buffer or ownership, so its destructor frees nothing.
OcrFrameData::OcrFrameData(OcrFrameData &&other) noexcept
    : data(std::exchange(other.data, nullptr)), time(other.time), pixelFormat(other.pixelFormat),
      stride(other.stride), width(other.width), height(other.height), sourceSize(other.sourceSize),
      sourceRect(other.sourceRect), ownsData(std::exchange(other.ownsData, false)),
      m_filled(std::exchange(other.m_filled, QSize(0, 0)))
{
}

OcrFrameData &OcrFrameData::operator=(OcrFrameData &&other) noexcept
{
    if (this != &other) {
        // Frees this object's own buffer before taking the other's; the self-check stops a
        // self-move from freeing the buffer it would keep.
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
        m_filled = std::exchange(other.m_filled, QSize(0, 0));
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
    // The image wraps the buffer without copying, so it is valid only while this object keeps that
    // buffer.
    return QImage(data, int(width), int(height), stride, format);
}

QRect OcrFrameData::mapToSource(QRect box) const
{
    // With no source size, boxes are only shifted by sourceRect's corner, without scaling.
    if (sourceSize.isEmpty())
        return box.translated(sourceRect.topLeft());
    const QSize fitted = sourceSize.scaled(int(width), int(height), Qt::KeepAspectRatio);
    if (fitted.isEmpty())
        return box.translated(sourceRect.topLeft());
    // Example: a 1280x720 source fits a 640x640 canvas as 640x360, so sx and sy are 0.5, and a box
    // at (100,50) of 30x20 maps to (200,100) of 60x40 plus sourceRect's corner.
    const double sx = double(fitted.width()) / sourceSize.width();
    const double sy = double(fitted.height()) / sourceSize.height();
    return QRect(int(box.x() / sx) + sourceRect.x(), int(box.y() / sy) + sourceRect.y(), int(box.width() / sx),
                 int(box.height() / sy));
}
