#include "core/subtitlechange.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace {
QImage gray(const QImage &image)
{
    return image.format() == QImage::Format_Grayscale8 ? image : image.convertToFormat(QImage::Format_Grayscale8);
}

// A matrix over the image's own rows, without a copy; valid while the image lives unchanged.
cv::Mat view(const QImage &image)
{
    return cv::Mat(image.height(), image.width(), CV_8UC1, const_cast<uchar *>(image.constBits()),
                   size_t(image.bytesPerLine()));
}
}  // namespace

int SubtitleChange::radiusFor(int height) { return std::clamp(height / 30, 2, 8); }

int SubtitleChange::changeThreshold(QSize size)
{
    // A few pixels are compression noise at the edges of strokes; the smallest change of one
    // character (a full stop becoming an exclamation mark in a small font) is tens of pixels.
    return std::max(6, int(qint64(size.width()) * size.height() / 60000));
}

QImage SubtitleChange::subtitleMask(const QImage &lumaImage, int radius)
{
    const QImage luma = gray(lumaImage);
    QImage mask(luma.size(), QImage::Format_Grayscale8);
    if (luma.isNull())
        return mask;
    const cv::Mat src = view(luma);
    const int side = 2 * std::max(radius, 1) + 1;
    const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(side, side));
    cv::Mat localMin, localMax;
    cv::erode(src, localMin, square);
    cv::dilate(src, localMax, square);

    // The fill: bright, with a darker pixel nearby.
    cv::Mat contrast, bright, fill;
    cv::subtract(src, localMin, contrast);  // saturates at 0
    cv::threshold(src, bright, kBright - 1, 255, cv::THRESH_BINARY);
    cv::threshold(contrast, contrast, kContrast - 1, 255, cv::THRESH_BINARY);
    cv::bitwise_and(bright, contrast, fill);

    // The outline: dark, with a bright pixel nearby. Over a bright background the fill hardly
    // differs from it, and the outline is what tells one text from another.
    cv::Mat dark, brightNearby, outline;
    cv::threshold(src, dark, kDark, 255, cv::THRESH_BINARY_INV);
    cv::threshold(localMax, brightNearby, kBright - 1, 255, cv::THRESH_BINARY);
    cv::bitwise_and(dark, brightNearby, outline);

    cv::Mat out = view(mask);
    cv::bitwise_or(fill, outline, out);
    return mask;
}

int SubtitleChange::changedTextPixels(const QImage &aImage, const QImage &maskA, const QImage &bImage, const QImage &maskB)
{
    const QImage a = gray(aImage);
    const QImage b = gray(bImage);
    if (a.size() != b.size() || maskA.size() != a.size() || maskB.size() != a.size() || a.isNull())
        return -1;
    cv::Mat difference;
    cv::absdiff(view(a), view(b), difference);
    cv::threshold(difference, difference, kJump, 255, cv::THRESH_BINARY);
    cv::Mat either;
    cv::bitwise_or(view(gray(maskA)), view(gray(maskB)), either);
    cv::bitwise_and(difference, either, difference);
    return cv::countNonZero(difference);
}

bool SubtitleChange::isNewSubtitle(const QImage &lumaImage)
{
    const QImage luma = gray(lumaImage);
    const QImage mask = subtitleMask(luma, radiusFor(luma.height()));
    bool changed = true;
    if (!m_luma.isNull() && m_luma.size() == luma.size())
        changed = changedTextPixels(m_luma, m_mask, luma, mask) >= changeThreshold(luma.size());
    if (changed) {
        m_luma = luma.copy();
        m_mask = mask;
    }
    return changed;
}

void SubtitleChange::reset()
{
    m_luma = QImage();
    m_mask = QImage();
}
