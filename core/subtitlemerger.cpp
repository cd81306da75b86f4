#include "core/subtitlemerger.h"

#include "core/corelogging.h"

#include <QtNumeric>
#include <QMap>
#include <QRandomGenerator>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

QString joined(const My_sub &s) { return s.texts.join(QString()); }
QString line(const My_sub &s) { return joined(s).trimmed(); }
// The lines of a subtitle's text: a line that reads empty would be a blank line inside an SRT
// cue, which ends the cue for every reader, so it is left out.
QString textOfLines(const QStringList &lines)
{
    QString text;
    for (const QString &l : lines) {
        if (l.trimmed().isEmpty())
            continue;
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += l;
    }
    return text.trimmed();
}
QString shown(const My_sub &s) { return textOfLines(s.texts); }

// Whether the neighbour b continues the subtitle of a while a line's ends are extended.
bool continues(const My_sub &a, const My_sub &b)
{
    const QString la = line(a);
    const QString lb = line(b);
    if (la.isEmpty() && lb.isEmpty())
        return false;
    return SubtitleMerger::similarity(la, lb) > SubtitleMerger::kExtendThreshold;
}

// The key with the highest count; ties go to the smaller key (the map iterates in key order).
qint64 mostCommon(const QMap<qint64, int> &counts)
{
    qint64 best = 0;
    int bestCount = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    }
    return best;
}

// A box's height and horizontal centre in 64 bits: a box read from a damaged record may span the
// whole int range, where QRect's own int arithmetic overflows.
qint64 boxHeight(const QRect &box) { return qint64(box.bottom()) - box.top() + 1; }
qint64 boxCentre(const QRect &box) { return box.left() + (qint64(box.right()) - box.left() + 1) / 2; }

// Whether `next` starts less than `gap` ms after `end`, without overflowing on far-off times.
bool startsWithin(qint64 next, qint64 end, qint64 gap)
{
    qint64 d = 0;
    return qSubOverflow(next, end, &d) ? next < end : d < gap;
}

}  // namespace

double SubtitleMerger::similarity(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    const qsizetype n = x.size();
    const qsizetype m = y.size();
    if (n == 0 && m == 0)
        return std::numeric_limits<double>::quiet_NaN();
    // Two rows of the (n+1) x (m+1) table are enough for the length.
    std::vector<int> prev(size_t(m) + 1, 0);
    std::vector<int> cur(size_t(m) + 1, 0);
    for (qsizetype i = 1; i <= n; ++i) {
        for (qsizetype j = 1; j <= m; ++j) {
            if (x[i - 1] == y[j - 1])
                cur[j] = prev[j - 1] + 1;
            else
                cur[j] = std::max(prev[j], cur[j - 1]);
        }
        std::swap(prev, cur);
    }
    return double(prev[size_t(m)]) / double(std::max(n, m));
}

QList<My_sub_ok> SubtitleMerger::mergeSamples(QList<My_sub> samples)
{
    QList<My_sub_ok> lines;
    std::stable_sort(samples.begin(), samples.end(),
                     [](const My_sub &a, const My_sub &b) { return a.time < b.time; });
    const qsizetype n = samples.size();
    if (n < 2)
        return lines;

    // Groups of consecutive samples, kept as [first, last] positions in the sorted list.
    struct Group
    {
        qsizetype first = -1;
        qsizetype last = -1;
        qsizetype size() const { return first < 0 ? 0 : last - first + 1; }
    };
    QList<Group> groups;
    Group current;
    bool inGroup = true;
    bool pending = false;
    for (qsizetype k = 1; k < n; ++k) {
        if (current.first < 0)
            current.first = k - 1;
        current.last = k - 1;
        const double r = similarity(joined(samples[k - 1]), joined(samples[k]));
        if (r < kGroupThreshold) {
            if (inGroup) {
                groups.append(current);
                current = Group();
                inGroup = false;
                pending = false;
            } else {
                pending = true;
            }
        } else {  // similar; NaN (two empty texts) lands here too
            if (!inGroup) {
                // A new subtitle starts at the second sample of this similar pair.
                current = Group();
                inGroup = true;
            }
            pending = true;
        }
        if (k == n - 1) {
            if (pending)
                groups.append(current);
            inGroup = false;
        }
    }

    // A subtitle still on screen when the video ends is seen in its last few samples: the run of
    // samples like the last one is its group, so that the last sample counts and a subtitle read
    // twice at the end (or only in the last sample) is kept rather than lost with the sample
    // that belongs to no group above.
    qsizetype tailStart = n - 1;
    while (tailStart > 0) {
        const double r = similarity(joined(samples[tailStart - 1]), joined(samples[tailStart]));
        if (r < kGroupThreshold)  // NaN (two empty texts) continues the run
            break;
        --tailStart;
    }
    while (!groups.isEmpty() && (groups.last().size() == 0 || groups.last().last >= tailStart)) {
        if (groups.last().size() > 0)
            tailStart = std::min(tailStart, groups.last().first);
        groups.removeLast();
    }
    groups.append(Group{tailStart, n - 1});

    for (const Group &g : std::as_const(groups)) {
        if (g.size() < 2 && g.last != n - 1)
            continue;
        QString all;
        for (qsizetype i = g.first; i <= g.last; ++i)
            all += joined(samples[i]);
        if (all.isEmpty()) {
            qCDebug(lcCore) << "判断为空";
            continue;
        }

        // The text that most samples of the group agree on; the first one wins a tie.
        qsizetype rep = g.first;
        int repCount = 0;
        for (qsizetype i = g.first; i <= g.last; ++i) {
            int count = 0;
            for (qsizetype j = g.first; j <= g.last; ++j) {
                if (samples[j].texts == samples[i].texts)
                    ++count;
            }
            if (count > repCount) {
                rep = i;
                repCount = count;
            }
        }
        const QString text = textOfLines(samples[rep].texts);

        qsizetype m = g.first;
        while (m > 0 && continues(samples[m], samples[m - 1]))
            --m;
        qsizetype j = g.last;
        // The forward extension stops before the last sample, which only the last group holds.
        while (j < n - 2 && continues(samples[j], samples[j + 1]))
            ++j;

        My_sub_ok ok;
        ok.intime = samples[m].time;
        // The last similar frame plus one frame interval; saturated, so that the far-off times of a
        // damaged record cannot overflow.
        qint64 interval = 0;
        if (qSubOverflow(samples[j].time, samples[j - 1].time, &interval)
            || qAddOverflow(samples[j].time, interval, &ok.outtime))
            ok.outtime = std::numeric_limits<qint64>::max();
        ok.text = text;
        ok.list = samples.mid(g.first, g.size());
        lines.append(ok);
    }

    if (lines.size() >= 2) {
        qsizetype i = 0;
        while (i < lines.size() - 1) {
            if (lines[i + 1].text == lines[i].text && startsWithin(lines[i + 1].intime, lines[i].outtime, kMergeJoinGapMs)) {
                lines[i].outtime = lines[i + 1].outtime;
                lines.removeAt(i + 1);
                qCDebug(lcCore) << "删除下一个元素,一样";
            } else {
                ++i;
            }
        }
    }
    if (lines.size() >= 2) {
        qsizetype i = 0;
        while (i < lines.size() - 1) {
            if (lines[i + 1].intime < lines[i].outtime)
                lines[i].outtime = lines[i + 1].intime;
            if (lines[i].outtime <= lines[i].intime || lines[i].text.trimmed().isEmpty()) {
                lines.removeAt(i);
                qCDebug(lcCore) << "删除元素,时间有问题一样";
            } else {
                ++i;
            }
        }
    }
    // The last line too: one read only in a last sample that has the time of the one before
    // (a damaged record) would end where it starts.
    if (!lines.isEmpty() && lines.last().outtime <= lines.last().intime)
        lines.removeLast();
    return lines;
}

QList<My_sub_ok> SubtitleMerger::filterByPosition(QList<My_sub_ok> lines, int videoWidth)
{
    qCDebug(lcCore) << "字幕过滤测试";
    if (lines.isEmpty() || lines.first().list.isEmpty() || lines.first().list.first().boxes.isEmpty()) {
        qCDebug(lcCore) << "错误！没有形状信息！不能过滤";
        return lines;
    }

    // Learn the usual box height and centre from up to 30 distinct lines chosen at random.
    QList<qsizetype> order;
    for (qsizetype i = 0; i < lines.size(); ++i)
        order.append(i);
    std::shuffle(order.begin(), order.end(), *QRandomGenerator::global());
    const qsizetype chosen = std::min<qsizetype>(lines.size(), kFilterSampleLines);
    QMap<qint64, int> heights;
    QMap<qint64, int> centres;
    for (qsizetype c = 0; c < chosen; ++c) {
        for (const My_sub &s : std::as_const(lines[order[c]].list)) {
            for (const QRect &box : s.boxes) {
                ++heights[boxHeight(box)];
                ++centres[boxCentre(box)];
            }
        }
    }
    const qint64 usualHeight = mostCommon(heights);
    const qint64 usualCentre = mostCommon(centres);
    qCDebug(lcCore) << "随机样本" << usualHeight << heights.value(usualHeight) << heights;
    qCDebug(lcCore) << "随机样本 中心" << usualCentre << centres.value(usualCentre) << centres;

    const qint64 heightTol = qint64(double(usualHeight) * kHeightTolerance);
    qint64 centreTol = qint64(videoWidth * kCentreTolerance);
    if (centreTol <= 10)
        centreTol = kMinCentreTolerancePx;

    QList<My_sub_ok> kept;
    for (My_sub_ok l : std::as_const(lines)) {
        const QString t = l.text.trimmed();
        const My_sub *match = nullptr;
        for (const My_sub &s : std::as_const(l.list)) {
            if (shown(s) == t) {
                match = &s;
                break;
            }
        }
        l.text = t;
        if (!match) {
            kept.append(l);
            continue;
        }
        QString keptText;
        bool problem = false;
        for (qsizetype k = 0; k < match->boxes.size(); ++k) {
            const QRect &box = match->boxes[k];
            const qint64 centre = boxCentre(box);
            const qint64 height = boxHeight(box);
            const bool heightOk = usualHeight - heightTol <= height && height <= usualHeight + heightTol;
            const bool centreOk = usualCentre - centreTol <= centre && centre <= usualCentre + centreTol;
            if (heightOk && centreOk) {
                const QString kept = match->texts.value(k);
                if (!kept.trimmed().isEmpty())
                    keptText += kept + QLatin1Char('\n');
            } else {
                problem = true;
                qCDebug(lcCore) << "有问题" << match->texts.value(k) << box;
            }
        }
        keptText = keptText.trimmed();
        if (!problem) {
            kept.append(l);
        } else if (!keptText.isEmpty()) {
            l.text = keptText;
            kept.append(l);
            qCDebug(lcCore) << "有问题纠正" << keptText;
        } else {
            qCDebug(lcCore) << "删除有问题" << t;
        }
    }

    qsizetype i = 0;
    while (i < kept.size() - 1) {
        if (kept[i + 1].text == kept[i].text && startsWithin(kept[i + 1].intime, kept[i].outtime, kFilterJoinGapMs)) {
            kept[i].outtime = kept[i + 1].outtime;
            kept[i].list.append(kept[i + 1].list);
            kept.removeAt(i + 1);
            qCDebug(lcCore) << "内容一样要合并";
        } else {
            ++i;
        }
    }
    for (const My_sub_ok &l : std::as_const(kept))
        qCDebug(lcCore) << l.text << l.intime << l.outtime;
    qCDebug(lcCore) << "字幕过滤测试结束";
    return kept;
}
