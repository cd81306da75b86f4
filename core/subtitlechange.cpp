#include "core/subtitlechange.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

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

// The buffers of one mask and one comparison. A region of a 1080p video is 350 KB a plane: fresh
// buffers for every frame cost more in page faults than the filters themselves, so they are kept
// and reused (cv::Mat::create keeps a buffer of the same size and type).
struct SubtitleChange::Work
{
    cv::Mat bright, contrast, inner, accepted, fill, dark, nearFill, outline, difference, either, faintMask;
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    // The reference frame and its mask, and the mask of the frame being tested.
    cv::Mat reference, referenceMask, mask;
    bool haveReference = false;
    int strokes = 0;           // stroke pixels of the last mask made
    int referenceStrokes = 0;  // ... and of the reference's

    // The mask of `src` into `out`, with strokes from `brightFrom` that have a pixel `contrastOf`
    // darker close by; sets `strokes` and leaves the strokes alone in `fill`.
    void makeMask(const cv::Mat &src, int radius, cv::Mat &out, int brightFrom = kBright, int contrastOf = kContrast);
    int changed(const cv::Mat &a, const cv::Mat &maskA, const cv::Mat &b, const cv::Mat &maskB);
};

void SubtitleChange::Work::makeMask(const cv::Mat &src, int radius, cv::Mat &out, int brightFrom, int contrastOf)
{
    radius = std::max(radius, 1);

    // Bright pixels, and those with a pixel at least kContrast darker close by: the edge of a
    // stroke has its outline (or a dark picture) within a pixel or two.
    cv::threshold(src, bright, brightFrom - 1, 255, cv::THRESH_BINARY);
    const int near = std::max(2, radius / 2);
    cv::erode(src, contrast, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * near + 1, 2 * near + 1)));
    cv::subtract(src, contrast, contrast);  // saturates at 0
    cv::threshold(contrast, contrast, contrastOf - 1, 255, cv::THRESH_BINARY);
    // The inside of the bright areas, away from their anti-aliased edge.
    cv::erode(bright, inner, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));

    // The strokes: bright areas whose outer edge is bordered by dark nearly all round. Only the
    // outer edge counts: text drawn on a light patch of the picture makes holes in it, all
    // bordered. A light line or patch of the picture runs into lighter parts of it somewhere;
    // one that spans the region from top to bottom is the picture as well.
    contours.clear();
    hierarchy.clear();
    cv::findContours(bright, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_NONE);
    accepted.create(src.size(), CV_8UC1);
    accepted.setTo(0);
    const int lastRow = src.rows - 1;
    const int lastColumn = src.cols - 1;
    for (size_t i = 0; i < contours.size(); ++i) {
        if (hierarchy[i][3] >= 0)
            continue;  // the edge of a hole
        const std::vector<cv::Point> &edge = contours[i];
        const cv::Rect box = cv::boundingRect(edge);
        if (box.y == 0 && box.y + box.height - 1 == lastRow)
            continue;
        // The region's edge counts as not bordered: a glyph cut by a tight region loses a few
        // stroke widths of its edge there, a patch of the picture along the edge loses much more.
        int bordered = 0;
        for (const cv::Point &p : edge) {
            if (p.x > 0 && p.y > 0 && p.x < lastColumn && p.y < lastRow && contrast.at<uchar>(p))
                ++bordered;
        }
        if (qint64(bordered) * 100 < qint64(edge.size()) * kBorderedPercent)
            continue;
        // A straight bright bar longer than the region is high is a line of the picture: no glyph
        // of a text that fits in the region is one (an underline alone does not change the text).
        const cv::RotatedRect bar = cv::minAreaRect(edge);
        const float longSide = std::max(bar.size.width, bar.size.height);
        const float shortSide = std::min(bar.size.width, bar.size.height);
        if (longSide > float(src.rows) && shortSide * kBarRatio < longSide
            && cv::contourArea(edge) * 100 >= double(longSide) * double(shortSide) * kBarFillPercent)
            continue;
        // A glyph is filled evenly; a light line of the picture fades along its length.
        cv::Mat area = cv::Mat::zeros(box.size(), CV_8UC1);
        cv::drawContours(area, contours, int(i), cv::Scalar(255), cv::FILLED, cv::LINE_8, cv::noArray(), 0, -box.tl());
        cv::bitwise_and(area, inner(box), area);
        if (cv::countNonZero(area) >= kEvenFillPixels) {
            cv::Scalar mean, deviation;
            cv::meanStdDev(src(box), mean, deviation, area);
            if (deviation[0] > kEvenFillDeviation)
                continue;
        }
        cv::drawContours(accepted, contours, int(i), cv::Scalar(255), cv::FILLED);
    }
    // Filling an outer edge fills its holes too; only the bright pixels are strokes.
    cv::bitwise_and(bright, accepted, fill);
    strokes = cv::countNonZero(fill);

    // The outline: dark pixels near the strokes. Over a bright picture the fill hardly differs
    // from it, and the outline is what tells one text from another.
    cv::threshold(src, dark, kDark, 255, cv::THRESH_BINARY_INV);
    const int side = 2 * radius + 1;
    cv::dilate(fill, nearFill, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(side, side)));
    cv::bitwise_and(dark, nearFill, outline);
    cv::bitwise_or(fill, outline, out);
}

int SubtitleChange::Work::changed(const cv::Mat &a, const cv::Mat &maskA, const cv::Mat &b, const cv::Mat &maskB)
{
    cv::absdiff(a, b, difference);
    cv::threshold(difference, difference, kJump, 255, cv::THRESH_BINARY);
    cv::bitwise_or(maskA, maskB, either);
    cv::bitwise_and(difference, either, difference);
    return cv::countNonZero(difference);
}

SubtitleChange::SubtitleChange() : m_work(std::make_unique<Work>()) {}

SubtitleChange::~SubtitleChange() = default;

int SubtitleChange::radiusFor(int height) { return std::clamp(height / 30, 2, 8); }

int SubtitleChange::changeThreshold(QSize size)
{
    // A few pixels are compression noise at the edges of strokes; the smallest change of one
    // character (a comma becoming a full stop in a small font) is about ten pixels.
    return std::max(6, int(qint64(size.width()) * size.height() / 60000));
}

QImage SubtitleChange::subtitleMask(const QImage &lumaImage, int radius)
{
    const QImage luma = gray(lumaImage);
    QImage mask(luma.size(), QImage::Format_Grayscale8);
    if (luma.isNull())
        return mask;
    Work work;
    cv::Mat out = view(mask);  // over the image's buffer: create() keeps it
    work.makeMask(view(luma), radius, out);
    return mask;
}

int SubtitleChange::changedTextPixels(const QImage &aImage, const QImage &maskA, const QImage &bImage, const QImage &maskB)
{
    const QImage a = gray(aImage);
    const QImage b = gray(bImage);
    if (a.size() != b.size() || maskA.size() != a.size() || maskB.size() != a.size() || a.isNull())
        return -1;
    Work work;
    return work.changed(view(a), view(gray(maskA)), view(b), view(gray(maskB)));
}

bool SubtitleChange::isNewSubtitle(const QImage &lumaImage)
{
    const QImage luma = gray(lumaImage);
    if (luma.isNull())
        return true;
    Work &w = *m_work;
    const cv::Mat src = view(luma);
    w.makeMask(src, radiusFor(luma.height()), w.mask);
    const int strokes = w.strokes;
    bool changed = true;
    if (w.haveReference && w.reference.size() == src.size()) {
        changed = w.changed(w.reference, w.referenceMask, src, w.mask) >= changeThreshold(luma.size());
        // A subtitle that fades in is faint in its first frames: its strokes are not bright yet,
        // and they brighten by less than a jump from frame to frame. While the reference shows
        // no subtitle, fainter strokes enough for one that brightened since count as well.
        const int subtitleStrokes = minimumStrokes(luma.size());
        if (!changed && w.referenceStrokes < subtitleStrokes) {
            w.makeMask(src, radiusFor(luma.height()), w.faintMask, kFaintBright, kFaintContrast);
            if (w.strokes >= subtitleStrokes) {
                // Most of the strokes brightened, and the outline around them darkened: the light
                // patches of a moving picture are partly where lighter ones were before.
                cv::subtract(src, w.reference, w.difference);  // saturates at 0
                cv::threshold(w.difference, w.difference, kFaintJump, 255, cv::THRESH_BINARY);
                cv::bitwise_and(w.difference, w.fill, w.difference);
                const int brightened = cv::countNonZero(w.difference);
                cv::subtract(w.reference, src, w.difference);
                cv::threshold(w.difference, w.difference, kFaintJump / 2, 255, cv::THRESH_BINARY);
                cv::bitwise_and(w.difference, w.nearFill, w.difference);
                cv::bitwise_and(w.difference, ~w.bright, w.difference);
                const int darkened = cv::countNonZero(w.difference);
                changed = brightened >= subtitleStrokes && brightened * 3 >= w.strokes * 2
                          && darkened >= subtitleStrokes / 2;
            }
        }
    }
    if (changed) {
        src.copyTo(w.reference);
        std::swap(w.referenceMask, w.mask);
        w.haveReference = true;
        w.referenceStrokes = strokes;
    }
    return changed;
}

void SubtitleChange::reset() { m_work->haveReference = false; }

bool SubtitleChange::referenceHasStrokes() const
{
    return m_work->haveReference && m_work->referenceStrokes >= minimumStrokes(QSize(m_work->reference.cols, m_work->reference.rows));
}

int SubtitleChange::minimumStrokes(QSize size)
{
    // 172 for a 1920 x 180 band; the specks of a moving test pattern there were at most 47.
    return std::max(64, int(qint64(size.width()) * size.height() / 2000));
}
