/*
 * Turns text boxes from sampled frames into one subtitle region. Boxes that recur in most samples
 * are dropped, consecutive samples whose largest boxes overlap are chained into groups, and short
 * groups fold into the next one. The box that recurs most across the groups is then picked,
 * inflated around its centre, and widened by the group boxes it touches. The functions keep no
 * state, and each one's result type is the next one's input.
 */
#include "videowindow/subtitleareasteps.h"

#include "videowindow/videowindowlogging.h"

#include <algorithm>
#include <cmath>

namespace {

qint64 areaOf(const QRect &r)
{
    // Computed in 64 bits: a 50000×50000 box is 2.5e9, which is beyond int.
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
    // Disjoint boxes give an invalid intersection, which counts as area 0.
    const double i = inter.isValid() ? double(areaOf(inter)) : 0.0;
    const double u = double(areaOf(ra)) + double(areaOf(rb)) - i;
    // Also catches NaN. Two null boxes give u = 0, which yields 0 rather than a division by zero.
    if (!(u > 0.0))
        return 0.0;  // an undefined quotient is not similar
    return i / u;
}

double similarity(const BoxSample &a, const BoxSample &b)
{
    // Two samples without text count as fully similar, so a stretch with no subtitles chains into
    // a run of its own. One empty and one non-empty sample compare a null box and give 0.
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
    // For example, minShare 0.5 over 40 samples needs 20. A box's own sample always counts (IoU
    // with itself is 1), provided minIoU ≤ 1.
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
    // When stripping would empty every sample, the input is returned unchanged, so a file whose
    // only text is static still gives a region.
    return anyLeft ? result : samples;
}

QList<BoxGroup> groupBoxSamples(const QList<BoxSample> &samples, double minIoU, int minCount)
{
    const int n = int(samples.size());
    QList<QList<BoxSample>> runs;
    // A similar pair appends the earlier sample to the open run. A dissimilar pair closes the run
    // with it and opens an empty one. Samples before the first similar pair join no run. For
    // example, s0~s1, s1≁s2, s2~s3 gives [s0,s1] and [s2,s3].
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
        // Sample times in ms, narrowed to int.
        group.start = int(run.first().time);
        group.end = int(run.last().time);
        group.samples = run;
        int representative = 0;
        qint64 bestArea = -1;
        for (int k = 0; k < run.size(); ++k) {
            const qint64 area = largestArea(run.at(k));
            // `>=` lets ties go to the later sample, so the representative's boxes are those of
            // the last sample with the largest box.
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
        // The last group needs strictly more than minCount samples, while the others need at least
        // minCount.
        if (lastGroup) {
            if (group.samples.size() > minCount)
                result.append(group);
            break;
        }
        // A group with no boxes is kept whatever its size.
        if (group.samples.size() >= minCount || group.boxes.isEmpty()) {
            result.append(group);
            continue;
        }
        BoxGroup &next = groups[g + 1];
        // A short group joins the next only when the next starts less than 2 ms after it ends;
        // otherwise it is dropped. The enlarged next group is judged again on its own turn.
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
                // Each counter compares against the first box it saw, not an average. With equal
                // counts, the counter created first wins.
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
    // A box with both sides 0 or empty bounds gives a null rectangle.
    if ((r.width() == 0 && r.height() == 0) || bounds.width() < 1 || bounds.height() < 1) {
        qCWarning(lcVideoWindow) << "inflateAndClampRect: Invalid input rect or boundary size.";
        return QRect();
    }
    const int w = r.width();
    const int h = r.height();
    const int nw = int(w * factor);
    const int nh = int(h * factor);
    // Keeps the centre. For example, (100,400,200×50) at 1.2 gives 240×60 at (80,395). Clamping x
    // or y to 0 keeps the full size, so the box shifts instead of shrinking.
    int x = r.left() + w / 2 - nw / 2;
    int y = r.top() + h / 2 - nh / 2;
    if (x <= 0)
        x = 0;
    if (y <= 0)
        y = 0;
    const int width = std::max(0, std::min(bounds.width() - x, nw));
    // std::max(0, …) gives width 0 when x lies beyond the bounds.
    const int height = std::max(0, std::min(bounds.height() - y, nh));
    return QRect(x, y, width, height);
}

QRect subtitleRegion(const QList<BoxGroup> &groups, const QRect &dominant, double factor, const QSize &frame)
{
    QRect region = inflateAndClampRect(dominant, factor, frame);
    if (region.isNull())
        return region;
    // Boxes are tested against the inflated box, not the growing union, so one line taken in does
    // not pull in its neighbours.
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
    // The half-line margins can reach past the frame, so the result is clipped to it.
    return region.intersected(QRect(QPoint(0, 0), frame));
}
