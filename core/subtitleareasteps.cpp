#include "core/subtitleareasteps.h"

#include "core/corelogging.h"

#include <algorithm>
#include <cmath>

namespace {

qint64 areaOf(const QRect &r)
{
    return qint64(r.width()) * qint64(r.height());
}

// The largest box of a sample, the first of equal areas; a box of area 0 never counts, so a
// sample without such a box has the null rectangle.
QRect mainBox(const BoxSample &sample)
{
    QRect best;
    qint64 bestArea = 0;
    for (const QRect &box : sample.boxes) {
        const qint64 area = areaOf(box);
        if (area > bestArea) {
            best = box;
            bestArea = area;
        }
    }
    return best;
}

// Intersection over union; 0 when undefined.
double iou(const QRect &ra, const QRect &rb)
{
    const QRect inter = ra.intersected(rb);
    const double i = inter.isValid() ? double(areaOf(inter)) : 0.0;
    const double u = double(areaOf(ra)) + double(areaOf(rb)) - i;
    if (!(u > 0.0))
        return 0.0;  // an undefined quotient is not similar
    return i / u;
}

double similarity(const BoxSample &a, const BoxSample &b)
{
    if (a.boxes.isEmpty() && b.boxes.isEmpty())
        return 1.0;
    return iou(mainBox(a), mainBox(b));
}

// The area of a sample's largest box, ties going to the later box; 0 without boxes.
qint64 largestArea(const BoxSample &sample)
{
    qint64 best = 0;
    for (const QRect &box : sample.boxes)
        best = std::max(best, areaOf(box));
    return best;
}

}  // namespace

QList<BoxSample> withoutStaticBoxes(const QList<BoxSample> &samples, double minIoU, double minShare)
{
    const int n = int(samples.size());
    const int needed = int(std::ceil(minShare * n));
    auto isStatic = [&](const QRect &box) {
        int present = 0;
        for (const BoxSample &s : samples) {
            for (const QRect &other : s.boxes) {
                if (iou(box, other) >= minIoU) {
                    ++present;
                    break;
                }
            }
        }
        return present >= needed;
    };
    QList<BoxSample> result;
    bool anyLeft = false;
    for (const BoxSample &s : samples) {
        BoxSample kept;
        kept.time = s.time;
        for (const QRect &box : s.boxes) {
            if (!isStatic(box))
                kept.boxes.append(box);
        }
        anyLeft = anyLeft || !kept.boxes.isEmpty();
        result.append(kept);
    }
    return anyLeft ? result : samples;
}

QList<BoxGroup> groupBoxSamples(const QList<BoxSample> &samples, double minIoU, int minCount)
{
    const int n = int(samples.size());
    QList<QList<BoxSample>> runs;
    if (n >= 2) {
        for (int i = 1; i < n; ++i) {
            const BoxSample &prev = samples.at(i - 1);
            const bool last = (i == n - 1);
            if (similarity(prev, samples.at(i)) >= minIoU) {
                if (runs.isEmpty())
                    runs.append(QList<BoxSample>{prev});
                else
                    runs.last().append(prev);
                if (last)
                    runs.last().append(samples.at(i));
            } else if (!runs.isEmpty()) {
                runs.last().append(prev);
                runs.append(QList<BoxSample>());
                if (last)
                    runs.last().append(samples.at(i));
            }
        }
    }

    QList<BoxGroup> groups;
    for (const QList<BoxSample> &run : runs) {
        if (run.isEmpty())
            continue;  // a run opened by the last dissimilar pair and never filled
        BoxGroup group;
        group.start = int(run.first().time);
        group.end = int(run.last().time);
        group.samples = run;
        int representative = 0;
        qint64 bestArea = -1;
        for (int k = 0; k < run.size(); ++k) {
            const qint64 area = largestArea(run.at(k));
            if (area >= bestArea) {
                bestArea = area;
                representative = k;
            }
        }
        group.boxes = run.at(representative).boxes;
        groups.append(group);
    }

    QList<BoxGroup> result;
    for (int g = 0; g < groups.size(); ++g) {
        BoxGroup &group = groups[g];
        const bool lastGroup = (g == groups.size() - 1);
        if (lastGroup) {
            if (group.samples.size() > minCount)
                result.append(group);
            break;
        }
        if (group.samples.size() >= minCount || group.boxes.isEmpty()) {
            result.append(group);
            continue;
        }
        BoxGroup &next = groups[g + 1];
        if (qint64(next.start) - qint64(group.end) < 2) {
            next.start = group.start;
            for (const BoxSample &s : group.samples)
                next.samples.prepend(s);
        }
    }
    return result;
}

QRect dominantBox(const QList<BoxGroup> &groups, int tolerance)
{
    QList<QPair<QRect, int>> counters;
    for (const BoxGroup &group : groups) {
        for (const QRect &box : group.boxes) {
            bool counted = false;
            for (auto &counter : counters) {
                const QRect &r = counter.first;
                if (std::abs(r.left() - box.left()) <= tolerance && std::abs(r.top() - box.top()) <= tolerance
                    && std::abs(r.width() - box.width()) <= tolerance && std::abs(r.height() - box.height()) <= tolerance) {
                    ++counter.second;
                    counted = true;
                    break;
                }
            }
            if (!counted)
                counters.append({box, 1});
        }
    }
    QRect best;
    int bestCount = 0;
    for (const auto &counter : counters) {
        if (counter.second > bestCount) {
            best = counter.first;
            bestCount = counter.second;
        }
    }
    return best;
}

QRect inflateAndClampRect(const QRect &r, double factor, const QSize &bounds)
{
    if ((r.width() == 0 && r.height() == 0) || bounds.width() < 1 || bounds.height() < 1) {
        qCWarning(lcCore) << "inflateAndClampRect: Invalid input rect or boundary size.";
        return QRect();
    }
    const int w = r.width();
    const int h = r.height();
    const int nw = int(w * factor);
    const int nh = int(h * factor);
    int x = r.left() + w / 2 - nw / 2;
    int y = r.top() + h / 2 - nh / 2;
    if (x <= 0)
        x = 0;
    if (y <= 0)
        y = 0;
    const int width = std::max(0, std::min(bounds.width() - x, nw));
    const int height = std::max(0, std::min(bounds.height() - y, nh));
    return QRect(x, y, width, height);
}

QRect subtitleRegion(const QList<BoxGroup> &groups, const QRect &dominant, double factor, const QSize &frame)
{
    QRect region = inflateAndClampRect(dominant, factor, frame);
    if (region.isNull())
        return region;
    const QRect inflated = region;
    for (const BoxGroup &group : groups) {
        for (const QRect &box : group.boxes) {
            // Half a line of margin around a line taken in, so that its text does not touch
            // the region's edge.
            if (box.intersects(inflated))
                region = region.united(box.adjusted(-box.height() / 2, -box.height() / 2, box.height() / 2,
                                                    box.height() / 2));
        }
    }
    return region.intersected(QRect(QPoint(0, 0), frame));
}

namespace {

// A box that could hold one line of subtitle text in a frame of `frame`: wider than tall, of a
// text line's height (1 % to a fifth of the frame), not a speck.
bool isTextLine(const QRect &box, const QSize &frame)
{
    if (box.width() <= 0 || box.height() <= 0)
        return false;
    const double h = box.height();
    return box.width() >= 1.5 * h && h >= 0.01 * frame.height() && h <= 0.2 * frame.height()
           && box.width() >= 0.02 * frame.width();
}

// Boxes of one baseline band across samples.
struct Band
{
    QList<QRect> boxes;
    QList<int> sampleIndexes;  // the sample of each box
    double bottom = 0;         // mean bottom edge
    double height = 0;         // mean height

    bool accepts(const QRect &box) const
    {
        const double h = box.height();
        return std::abs(box.bottom() - bottom) <= 0.5 * std::max(h, height) && h <= 1.7 * height && height <= 1.7 * h;
    }
    void add(const QRect &box, int sample)
    {
        const double n = boxes.size();
        bottom = (bottom * n + box.bottom()) / (n + 1);
        height = (height * n + box.height()) / (n + 1);
        boxes.append(box);
        sampleIndexes.append(sample);
    }
    int support() const
    {
        QList<int> distinct = sampleIndexes;
        std::sort(distinct.begin(), distinct.end());
        return int(std::unique(distinct.begin(), distinct.end()) - distinct.begin());
    }
    // Different texts give different widths: the number of widths that differ by more than
    // half a line's height.
    int distinctWidths() const
    {
        QList<int> widths;
        for (const QRect &b : boxes)
            widths.append(b.width());
        std::sort(widths.begin(), widths.end());
        int count = 0;
        int last = -1000000;
        for (int w : widths) {
            if (w - last > std::max(4.0, height / 2)) {
                ++count;
                last = w;
            }
        }
        return count;
    }
    QRect united() const
    {
        QRect r;
        for (const QRect &b : boxes)
            r = r.united(b);
        return r;
    }
};

}  // namespace

SubtitleBandChoice chooseSubtitleBand(const QList<BoxSample> &samples, const QSize &frame)
{
    SubtitleBandChoice choice;
    if (frame.isEmpty() || samples.isEmpty())
        return choice;
    const QList<BoxSample> moving = withoutStaticBoxes(samples, 0.6, 0.9);

    // Bands of text lines: each box joins the band with the nearest baseline that accepts it.
    QList<Band> bands;
    for (int i = 0; i < moving.size(); ++i) {
        for (const QRect &box : moving.at(i).boxes) {
            if (!isTextLine(box, frame))
                continue;
            int best = -1;
            double bestDistance = 0;
            for (int b = 0; b < bands.size(); ++b) {
                if (!bands.at(b).accepts(box))
                    continue;
                const double distance = std::abs(box.bottom() - bands.at(b).bottom);
                if (best < 0 || distance < bestDistance) {
                    best = b;
                    bestDistance = distance;
                }
            }
            if (best < 0) {
                bands.append(Band());
                best = int(bands.size()) - 1;
            }
            bands[best].add(box, i);
        }
    }

    // Candidates: seen in several samples, with changing content. Their score: how often they
    // are seen, favouring the lower and upper parts of the picture and wide lines.
    const int n = int(samples.size());
    // Subtitles show in a good part of a film's length: a band seen in fewer than about one
    // sample in seven is too rare to tell from a pattern's chance shapes.
    const int minSupport = std::max(3, (n + 6) / 7);
    struct Scored
    {
        int band;
        double score;
    };
    QList<Scored> scored;
    for (int b = 0; b < bands.size(); ++b) {
        const Band &band = bands.at(b);
        if (band.support() < minSupport || band.distinctWidths() < 2)
            continue;
        // A subtitle line stands out in its band; a pattern (a checkerboard, foliage) that the
        // detector takes for text comes in many small pieces, a few of which join into line
        // shapes. Most of the detected area around the band must be lines.
        const QRect area = band.united().adjusted(0, -int(band.height), 0, int(band.height));
        qint64 lines = 0;
        qint64 pieces = 0;
        for (int i = 0; i < samples.size(); ++i) {
            if (!band.sampleIndexes.contains(i))
                continue;
            // All the pieces, those that stay in place included.
            for (const QRect &box : samples.at(i).boxes) {
                if (!area.contains(box.center()))
                    continue;
                if (isTextLine(box, frame))
                    lines += areaOf(box);
                else
                    pieces += areaOf(box);
            }
        }
        if (pieces > lines)
            continue;
        const double centre = (band.bottom - band.height / 2) / frame.height();
        const double place = centre >= 0.6 ? 1.0 : (centre <= 0.25 ? 0.7 : 0.35);
        double meanWidth = 0;
        for (const QRect &r : band.boxes)
            meanWidth += r.width();
        meanWidth /= band.boxes.size();
        // Lines of a few words at least, on average: a pattern's pieces join into short shapes.
        if (meanWidth < 0.08 * frame.width())
            continue;
        const double wide = 0.5 + std::min(1.0, meanWidth / (0.25 * frame.width()));
        scored.append({b, band.support() * place * wide});
    }
    choice.candidates = int(scored.size());
    if (scored.isEmpty()) {
        choice.verdict = SubtitleBandChoice::Verdict::NoText;
        return choice;
    }
    std::sort(scored.begin(), scored.end(), [](const Scored &a, const Scored &b) { return a.score > b.score; });
    if (scored.size() > 1 && scored.at(0).score < 1.5 * scored.at(1).score) {
        choice.verdict = SubtitleBandChoice::Verdict::Unclear;
        return choice;
    }

    const Band &best = bands.at(scored.first().band);
    const QRect band = best.united();
    const int line = int(best.height + 0.5);
    QRect region = inflateAndClampRect(band, 2.5, frame).united(band);
    // The other lines of several-line subtitles: text lines right above or below the band, in
    // samples where the band shows a line, over the band's width.
    const QRect neighbourhood = band.adjusted(0, -2 * line, 0, 2 * line);
    for (int i = 0; i < moving.size(); ++i) {
        if (!best.sampleIndexes.contains(i))
            continue;
        for (const QRect &box : moving.at(i).boxes) {
            if (isTextLine(box, frame) && neighbourhood.intersects(box) && box.left() < band.right()
                && box.right() > band.left())
                region = region.united(box);
        }
    }
    region = region.adjusted(-line / 2, -line / 2, line / 2, line / 2).intersected(QRect(QPoint(0, 0), frame));
    choice.verdict = SubtitleBandChoice::Verdict::Found;
    choice.band = band;
    choice.region = region;
    return choice;
}
