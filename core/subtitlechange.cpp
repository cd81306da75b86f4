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
    // The masks of one frame.
    struct Masks
    {
        cv::Mat all;   // every stroke and the dark pixels near it
        cv::Mat text;  // the subtitle's own strokes where it is outlined (see makeMask)
        int strokes = 0;
        int outlinedStrokes = 0;
        bool showsOutlined = false;  // an outlined subtitle: most strokes, and enough for one
        double textLevel = 0;        // the fill of the outlined strokes taken for text
        // The glyph-sized strokes without an outline (their bright pixels), where there are two or
        // more and no outlined subtitle.
        cv::Mat glyphs;
        int glyphStrokes = 0;
        // Enough of them for a subtitle without an outline.
        bool showsGlyphs = false;
        // The strokes away from the glyphs (farther than the text is high from each), and the
        // pixels there.
        int strokesAway = 0;
        qint64 areaAway = 0;
        // A busy picture: away from the glyphs, as many specks as a subtitle has strokes, and at
        // least one pixel in kBusyDensity a speck (the small letters and marks of a line that
        // fall outside are far fewer); without glyphs, specks about as dense as those away from
        // the glyphs of the busy subtitle frame seen last (a subtitle of small strokes over a calm
        // picture is far less dense).
        bool busy = false;
    };

    cv::Mat bright, contrast, inner, accepted, fill, dark, nearFill, outline, difference, either;
    // What counts as an outline's pixel in the ring round a stroke: dark, or (for a subtitle
    // fading in) darker than in the reference by half a faint jump.
    cv::Mat ringDark, notBright;
    // The outlined strokes, the dark pixels just round them, and the surroundings of the
    // glyph-sized strokes without an outline.
    cv::Mat outlinedAccepted, outlinedFill, outlinedNear, nearGlyphs, ring, ringGrown;
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    // An accepted stroke that may be part of the text: its contour, its inside's size and
    // brightness.
    struct Candidate
    {
        int contour;
        int inside;
        double level;
    };
    std::vector<Candidate> outlinedCandidates;
    std::vector<Candidate> glyphCandidates;
    qint64 outlinedInside = 0;  // the inside pixels of the outlined strokes accepted as text
    qint64 glyphInside = 0;     // ... and of the glyph-sized strokes without an outline

    // The reference frame and its masks, and the masks of the frame being tested.
    cv::Mat reference;
    Masks referenceMasks, masks, faintMasks;
    bool haveReference = false;
    // A reference showed an outlined subtitle since the last reset: this video's subtitles are
    // outlined, and light detail without an outline is the picture's.
    bool outlinedSubtitles = false;
    // The fill of the outlined subtitle seen last. A busy picture's light patches that pass for
    // glyphs are filled at the picture's levels, rarely at the text's.
    double subtitleLevel = 0;
    // A reference showed a subtitle of glyphs without an outline beside the specks of a busy
    // picture since the last reset: over such a picture, this video's subtitles are told from its
    // specks by their size.
    bool glyphSubtitles = false;
    double speckDensity = 0;  // strokes a pixel away from the glyphs of that frame
    double textLevel = 0;  // set by acceptOutlined()

    // The masks of `src` into `out`, with strokes from `brightFrom` that have a pixel
    // `contrastOf` darker close by; leaves the strokes alone in `fill` and their neighbourhood
    // in `nearFill`. With `withText`, also out.text and the outlined strokes alone in
    // `outlinedFill` and `outlinedNear`; with `darkenedSince`, a ring round a stroke that
    // darkened since that frame counts as its outline too.
    void makeMask(const cv::Mat &src, int radius, Masks &out, int brightFrom = kBright, int contrastOf = kContrast,
                  bool withText = false, const cv::Mat *darkenedSince = nullptr);
    // Fills contour `contour` into `image` (moved by `offset`), with its holes left open when
    // `withHoles`. cv::drawContours walks every contour of the list for each one it draws.
    void fillContour(cv::Mat &image, int contour, bool withHoles, cv::Point offset = cv::Point());
    std::vector<const cv::Point *> polygonPoints;
    std::vector<int> polygonSizes;
    cv::Mat scratch;  // one stroke's area at a time, within its bounding box
    // Whether the stroke of contour `contour` (bounding box `box`) has a dark ring all round.
    bool isOutlined(const cv::Mat &src, int contour, const cv::Rect &box);
    const cv::Mat ringOuter = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * kRingTo + 1, 2 * kRingTo + 1));
    const cv::Mat ringInner = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * kRingFrom - 1, 2 * kRingFrom - 1));
    // Draws the outlined candidates whose fill is the text's into outlinedAccepted.
    void acceptOutlined();
    int changed(const cv::Mat &a, const cv::Mat &maskA, const cv::Mat &b, const cv::Mat &maskB);
};

void SubtitleChange::Work::makeMask(const cv::Mat &src, int radius, Masks &out, int brightFrom, int contrastOf,
                                   bool withText, const cv::Mat *darkenedSince)
{
    radius = std::max(radius, 1);

    // Bright pixels, and those with a pixel at least kContrast darker close by: the edge of a
    // stroke has its outline (or a dark picture) within a pixel or two.
    cv::threshold(src, bright, brightFrom - 1, 255, cv::THRESH_BINARY);
    cv::threshold(src, dark, kDark, 255, cv::THRESH_BINARY_INV);
    const int near = std::max(2, radius / 2);
    cv::erode(src, contrast, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * near + 1, 2 * near + 1)));
    cv::subtract(src, contrast, contrast);  // saturates at 0
    cv::threshold(contrast, contrast, contrastOf - 1, 255, cv::THRESH_BINARY);
    // The inside of the bright areas, away from their anti-aliased edge.
    cv::erode(bright, inner, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    if (withText) {
        if (darkenedSince) {
            cv::subtract(*darkenedSince, src, ringDark);  // saturates at 0
            cv::threshold(ringDark, ringDark, kFaintJump / 2, 255, cv::THRESH_BINARY);
            cv::bitwise_or(ringDark, dark, ringDark);
        } else {
            dark.copyTo(ringDark);
        }
        cv::bitwise_not(bright, notBright);
        outlinedCandidates.clear();
        glyphCandidates.clear();
        glyphInside = 0;
    }

    // The strokes: bright areas whose outer edge is bordered by dark nearly all round. Only the
    // outer edge counts: text drawn on a light patch of the picture makes holes in it, all
    // bordered. A light line or patch of the picture runs into lighter parts of it somewhere;
    // one that spans the region from top to bottom is the picture as well.
    contours.clear();
    hierarchy.clear();
    cv::findContours(bright, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_NONE);
    accepted.create(src.size(), CV_8UC1);
    accepted.setTo(0);
    scratch.create(src.size(), CV_8UC1);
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
        // (No side of a rotated rectangle round the area is longer than its bounding box's
        // diagonal: the specks of a busy picture need no rectangle.)
        if (qint64(box.width) * box.width + qint64(box.height) * box.height > qint64(src.rows) * src.rows) {
            const cv::RotatedRect bar = cv::minAreaRect(edge);
            const float longSide = std::max(bar.size.width, bar.size.height);
            const float shortSide = std::min(bar.size.width, bar.size.height);
            if (longSide > float(src.rows) && shortSide * kBarRatio < longSide
                && cv::contourArea(edge) * 100 >= double(longSide) * double(shortSide) * kBarFillPercent)
                continue;
        }
        // A glyph is filled evenly; a light line of the picture fades along its length. An area
        // too thin for an inside has none wherever its outline runs.
        int inside = 0;
        cv::Mat area;
        if (cv::countNonZero(inner(box)) > 0) {
            area = scratch(box);  // zero outside the strokes being looked at
            area.setTo(0);
            fillContour(area, int(i), false, -box.tl());
            cv::bitwise_and(area, inner(box), area);
            inside = cv::countNonZero(area);
        }
        double level = 0;
        if (inside >= kEvenFillPixels) {
            cv::Scalar mean, deviation;
            cv::meanStdDev(src(box), mean, deviation, area);
            if (deviation[0] > kEvenFillDeviation)
                continue;
            level = mean[0];
        } else if (inside > 0 && withText) {
            level = cv::mean(src(box), area)[0];
        }
        fillContour(accepted, int(i), false);
        if (!withText)
            continue;
        // A speck without an inside (a pixel or two wide) is the picture's detail, however dark
        // round it: the smallest mark of a text, a full stop, has one.
        if (inside >= kOutlinedInside && isOutlined(src, int(i), box)) {
            // Looking for a subtitle fading in, in a video whose subtitles are outlined: a stroke
            // already as bright as text that the test at full brightness did not find outlined
            // is a light patch of the picture, whose surroundings darken as it moves.
            if (brightFrom < kBright && outlinedSubtitles && level >= kBright)
                continue;
            outlinedCandidates.push_back({int(i), inside, level});
        }
        else if (inside >= kEvenFillPixels) {
            glyphCandidates.push_back({int(i), inside, level});
            glyphInside += inside;
        }
    }
    // Filling an outer edge fills its holes too; only the bright pixels are strokes.
    cv::bitwise_and(bright, accepted, fill);
    out.strokes = cv::countNonZero(fill);

    // The outline: dark pixels near the strokes. Over a bright picture the fill hardly differs
    // from it, and the outline is what tells one text from another.
    const int side = 2 * radius + 1;
    cv::dilate(fill, nearFill, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(side, side)));
    cv::bitwise_and(dark, nearFill, outline);
    cv::bitwise_or(fill, outline, out.all);
    if (!withText)
        return;

    // The outlined strokes, with the outline drawn round them but not the dark parts of the
    // picture beyond it, nor those in the counters of letters such as "b" and "o", where the
    // picture shows through.
    acceptOutlined();
    cv::bitwise_and(bright, outlinedAccepted, outlinedFill);
    out.outlinedStrokes = cv::countNonZero(outlinedFill);
    const int minimum = minimumStrokes(QSize(src.cols, src.rows));
    // Most of the glyph-sized strokes outlined: a text drawn with a thin outline has a few
    // strokes with a dark ring too, and a busy picture has no glyphs.
    out.showsOutlined = out.outlinedStrokes >= minimum && outlinedInside >= glyphInside;
    out.textLevel = textLevel;
    cv::dilate(outlinedFill, outlinedNear, ringOuter);
    if (out.outlinedStrokes >= minimum) {
        cv::bitwise_and(dark, outlinedNear, outline);
        cv::bitwise_and(outline, ~outlinedAccepted, outline);
        cv::bitwise_or(outlinedFill, outline, out.text);
    } else {
        // Too few for a subtitle: marks of the picture that happen to have a dark ring.
        out.text.create(src.size(), CV_8UC1);
        out.text.setTo(0);
    }
    // Without an outlined subtitle, a text of the picture or a subtitle in another style shows
    // glyphs without an outline: two or more of a glyph's size (the picture's light specks are
    // smaller, and rarely come in pairs). Once this video's subtitles are known to be outlined,
    // the light patches of a busy picture (leaves) are as large as glyphs and come in hundreds:
    // a subtitle drawn without an outline is told from them by its fill, the level of the
    // outlined subtitles' text.
    if (outlinedSubtitles) {
        glyphCandidates.erase(std::remove_if(glyphCandidates.begin(), glyphCandidates.end(),
                                             [this](const Candidate &c) {
                                                 return std::abs(c.level - subtitleLevel) > kMinLevelSpread;
                                             }),
                              glyphCandidates.end());
    }
    out.glyphs.create(src.size(), CV_8UC1);
    out.glyphs.setTo(0);
    if (!out.showsOutlined && glyphCandidates.size() >= 2) {
        for (const Candidate &c : glyphCandidates)
            fillContour(out.glyphs, c.contour, true);
        cv::bitwise_and(out.glyphs, bright, out.glyphs);
        cv::dilate(out.glyphs, outline, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(side, side)));
        cv::bitwise_and(outline, dark, outline);
        cv::bitwise_or(out.text, out.glyphs, out.text);
        cv::bitwise_or(out.text, outline, out.text);
    }
    out.glyphStrokes = cv::countNonZero(out.glyphs);
    out.showsGlyphs = out.glyphStrokes >= minimum;
    // Away from the glyphs: outside their boxes grown by the text's height, which hold the small
    // marks of the text (dots, commas, thin letters) between and beside them.
    out.strokesAway = out.strokes;
    out.areaAway = qint64(src.rows) * src.cols;
    if (out.showsGlyphs) {
        std::vector<cv::Rect> boxes;
        int textHeight = 0;
        for (const Candidate &c : glyphCandidates) {
            boxes.push_back(cv::boundingRect(contours[size_t(c.contour)]));
            textHeight = std::max(textHeight, boxes.back().height);
        }
        nearGlyphs.create(src.size(), CV_8UC1);
        nearGlyphs.setTo(0);
        const cv::Rect whole(0, 0, src.cols, src.rows);
        const cv::Size grow(2 * textHeight, 2 * textHeight);
        for (const cv::Rect &box : boxes)
            nearGlyphs(whole & (box + grow - cv::Point(textHeight, textHeight))).setTo(255);
        out.areaAway -= cv::countNonZero(nearGlyphs);
        cv::bitwise_and(fill, nearGlyphs, nearGlyphs);
        out.strokesAway -= cv::countNonZero(nearGlyphs);
        out.busy = out.strokesAway >= minimum && qint64(out.strokesAway) * kBusyDensity >= out.areaAway;
    } else {
        out.busy = glyphSubtitles && out.strokes >= minimum && out.strokes * 2 >= speckDensity * double(out.areaAway);
    }
}

void SubtitleChange::Work::fillContour(cv::Mat &image, int contour, bool withHoles, cv::Point offset)
{
    // The contours' own points, not copies of them: a busy picture has thousands of strokes.
    polygonPoints.clear();
    polygonSizes.clear();
    const auto add = [this](int index) {
        const std::vector<cv::Point> &points = contours[size_t(index)];
        polygonPoints.push_back(points.data());
        polygonSizes.push_back(int(points.size()));
    };
    add(contour);
    if (withHoles) {
        for (int hole = hierarchy[size_t(contour)][2]; hole >= 0; hole = hierarchy[size_t(hole)][0])
            add(hole);
    }
    cv::fillPoly(image, polygonPoints.data(), polygonSizes.data(), int(polygonPoints.size()), cv::Scalar(255),
                 cv::LINE_8, 0, offset);
}

bool SubtitleChange::Work::isOutlined(const cv::Mat &src, int contour, const cv::Rect &box)
{
    // The ring from kRingFrom to kRingTo pixels off the stroke, past its anti-aliased edge. An
    // outline drawn round the text fills it; the dark parts of a picture close round a light
    // speck of it on some sides only.
    const cv::Rect grown = (box + cv::Size(2 * kRingTo, 2 * kRingTo) - cv::Point(kRingTo, kRingTo)) & cv::Rect(0, 0, src.cols, src.rows);
    ring.create(grown.size(), CV_8UC1);
    ring.setTo(0);
    fillContour(ring, contour, false, -grown.tl());
    cv::dilate(ring, ringGrown, ringOuter);
    cv::dilate(ring, ring, ringInner);
    cv::subtract(ringGrown, ring, ring);
    cv::bitwise_and(ring, notBright(grown), ring);  // other strokes close by are no part of the ring
    const int total = cv::countNonZero(ring);
    if (total == 0)
        return false;
    cv::bitwise_and(ring, ringDark(grown), ringGrown);
    return qint64(cv::countNonZero(ringGrown)) * 100 >= qint64(total) * kOutlinedPercent;
}

void SubtitleChange::Work::acceptOutlined()
{
    outlinedAccepted.create(bright.size(), CV_8UC1);
    outlinedAccepted.setTo(0);
    // The text's fill level: the median brightness of the outlined strokes, by the size of
    // their insides. Marks far from it are bits of the picture that outlines close round:
    // between neighbouring glyphs, or in the counter of a "b" or an "o".
    std::vector<std::pair<double, int>> levels;
    qint64 total = 0;
    for (const Candidate &c : outlinedCandidates) {
        levels.emplace_back(c.level, c.inside);
        total += c.inside;
    }
    std::sort(levels.begin(), levels.end());
    outlinedInside = 0;
    textLevel = 0;
    qint64 below = 0;
    for (const auto &[level, inside] : levels) {
        below += inside;
        if (below * 2 >= total) {
            textLevel = level;
            break;
        }
    }
    // How far the glyphs' fills lie from that level: the median distance, by the size of their
    // insides. A subtitle's glyphs are filled alike, within a few levels of compression noise;
    // a light patch of a texture that the outlines of two glyphs close round lies further off,
    // and moves on in the next frame. Marks further off than a few times that (kLevelSpread at
    // most) are left out.
    std::vector<std::pair<double, int>> offsets;
    for (const Candidate &c : outlinedCandidates)
        offsets.emplace_back(std::abs(c.level - textLevel), c.inside);
    std::sort(offsets.begin(), offsets.end());
    double typicalOffset = 0;
    below = 0;
    for (const auto &[offset, inside] : offsets) {
        below += inside;
        if (below * 2 >= total) {
            typicalOffset = offset;
            break;
        }
    }
    const double spread = std::clamp(kSpreadPerOffset * typicalOffset, double(kMinLevelSpread), double(kLevelSpread));
    // A mark too small for a glyph (a full stop, a comma) belongs to the text only beside a
    // larger stroke of it, within the text's height: a lone speck with a dark ring is the
    // picture's.
    std::vector<std::pair<cv::Rect, int>> strokes;
    int textHeight = 0;
    for (const Candidate &c : outlinedCandidates) {
        if (std::abs(c.level - textLevel) > spread)
            continue;
        const cv::Rect box = cv::boundingRect(contours[size_t(c.contour)]);
        strokes.emplace_back(box, c.inside);
        textHeight = std::max(textHeight, box.height);
    }
    const auto besideALargerStroke = [&](const cv::Rect &mark, int inside) {
        const cv::Rect reach = mark + cv::Size(2 * textHeight, 2 * textHeight) - cv::Point(textHeight, textHeight);
        for (const auto &[box, strokeInside] : strokes) {
            if (strokeInside > inside && (reach & box).area() > 0)
                return true;
        }
        return false;
    };
    for (const Candidate &c : outlinedCandidates) {
        if (std::abs(c.level - textLevel) > spread)
            continue;
        if (c.inside < kEvenFillPixels && !besideALargerStroke(cv::boundingRect(contours[size_t(c.contour)]), c.inside))
            continue;
        outlinedInside += c.inside;
        // With its holes left open: what shows through a letter's counter is the picture.
        fillContour(outlinedAccepted, c.contour, true);
    }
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
    Work::Masks masks;
    masks.all = view(mask);  // over the image's buffer: create() keeps it
    work.makeMask(view(luma), radius, masks);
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
    const int radius = radiusFor(luma.height());
    w.makeMask(src, radius, w.masks, kBright, kContrast, true);
    bool changed = true;
    if (w.haveReference && w.reference.size() == src.size()) {
        // Where the video's subtitles are outlined, or either frame shows an outlined one, the
        // frames are compared on the subtitle's own strokes: the outlined ones, or glyphs
        // without an outline where neither frame shows an outlined subtitle. The light detail
        // of a busy picture is bordered by dark on some sides only, and comes and goes with it.
        const bool outlined = w.outlinedSubtitles || w.masks.showsOutlined;
        const Work::Masks &a = w.referenceMasks;
        const Work::Masks &b = w.masks;
        // Where the subtitles are glyphs without an outline and both frames show a busy picture,
        // on the glyphs' own fill: the picture's specks are smaller, and their dark surroundings
        // move with them.
        const bool glyphsOnly = !outlined && w.glyphSubtitles && a.busy && b.busy;
        changed = (outlined     ? w.changed(w.reference, a.text, src, b.text)
                   : glyphsOnly ? w.changed(w.reference, a.glyphs, src, b.glyphs)
                                : w.changed(w.reference, a.all, src, b.all))
                  >= changeThreshold(luma.size());
        // A subtitle that fades in is faint in its first frames: its strokes are not bright yet,
        // and they brighten by less than a jump from frame to frame. While the reference shows
        // no subtitle, fainter strokes enough for one that brightened since count as well;
        // where the subtitles are outlined, only those whose ring darkened as they brightened.
        const int subtitleStrokes = minimumStrokes(luma.size());
        if (!changed && (outlined ? a.outlinedStrokes : a.strokes) < subtitleStrokes) {
            w.makeMask(src, radius, w.faintMasks, kFaintBright, kFaintContrast, outlined, &w.reference);
            const cv::Mat &faintFill = outlined ? w.outlinedFill : w.fill;
            const cv::Mat &faintNear = outlined ? w.outlinedNear : w.nearFill;
            const int faintStrokes = outlined ? w.faintMasks.outlinedStrokes : w.faintMasks.strokes;
            if (faintStrokes >= subtitleStrokes) {
                // Most of the strokes brightened, and the outline around them darkened: the light
                // patches of a moving picture are partly where lighter ones were before.
                cv::subtract(src, w.reference, w.difference);  // saturates at 0
                cv::threshold(w.difference, w.difference, kFaintJump, 255, cv::THRESH_BINARY);
                cv::bitwise_and(w.difference, faintFill, w.difference);
                const int brightened = cv::countNonZero(w.difference);
                cv::subtract(w.reference, src, w.difference);
                cv::threshold(w.difference, w.difference, kFaintJump / 2, 255, cv::THRESH_BINARY);
                cv::bitwise_and(w.difference, faintNear, w.difference);
                cv::bitwise_and(w.difference, ~w.bright, w.difference);
                const int darkened = cv::countNonZero(w.difference);
                changed = brightened >= subtitleStrokes && brightened * 3 >= faintStrokes * 2
                          && darkened >= subtitleStrokes / 2;
            }
        }
    }
    if (changed) {
        src.copyTo(w.reference);
        std::swap(w.referenceMasks, w.masks);
        w.haveReference = true;
        if (w.referenceMasks.showsOutlined) {
            w.outlinedSubtitles = true;
            w.subtitleLevel = w.referenceMasks.textLevel;
        } else if (w.referenceMasks.showsGlyphs && w.referenceMasks.busy && w.referenceMasks.areaAway > 0) {
            w.glyphSubtitles = true;
            w.speckDensity = double(w.referenceMasks.strokesAway) / double(w.referenceMasks.areaAway);
        }
    }
    return changed;
}

void SubtitleChange::reset()
{
    m_work->haveReference = false;
    m_work->outlinedSubtitles = false;
    m_work->glyphSubtitles = false;
}

bool SubtitleChange::referenceHasStrokes() const
{
    // Where the subtitles are outlined, strokes without an outline are the picture's.
    // Likewise the specks of a busy picture, where the subtitles are glyphs without an outline.
    const Work &w = *m_work;
    const Work::Masks &masks = w.referenceMasks;
    const bool glyphsOnly = !w.outlinedSubtitles && w.glyphSubtitles && masks.busy;
    return w.haveReference
           && (w.outlinedSubtitles ? masks.outlinedStrokes : glyphsOnly ? masks.glyphStrokes : masks.strokes)
                  >= minimumStrokes(QSize(w.reference.cols, w.reference.rows));
}

bool SubtitleChange::referenceHasBusyPicture() const
{
    const Work &w = *m_work;
    const Work::Masks &masks = w.referenceMasks;
    const int minimum = minimumStrokes(QSize(w.reference.cols, w.reference.rows));
    if (!w.haveReference)
        return false;
    if (w.outlinedSubtitles)
        return masks.outlinedStrokes >= minimum && masks.strokes - masks.outlinedStrokes >= minimum;
    return w.glyphSubtitles && masks.showsGlyphs && masks.busy;
}

int SubtitleChange::minimumStrokes(QSize size)
{
    // 172 for a 1920 x 180 band; the specks of a moving test pattern there were at most 47.
    return std::max(64, int(qint64(size.width()) * size.height() / 2000));
}
