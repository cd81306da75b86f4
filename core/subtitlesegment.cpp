#include "core/subtitlesegment.h"

#include "core/subtitlemerger.h"

#include <QHash>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using Text = QList<char32_t>;

Text codePoints(const QString &s)
{
    Text out;
    for (char32_t c : s.toUcs4())
        out.append(c);
    return out;
}

// Edit distance of two texts: characters inserted, deleted or replaced.
int distance(const Text &a, const Text &b)
{
    std::vector<int> row(size_t(b.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int up = row[size_t(j)];
            row[size_t(j)] = std::min({up + 1, row[size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row.back();
}

// The text with the smallest sum of edit distances to the others; the first of equals.
int medoid(const QList<Text> &texts)
{
    int best = 0;
    qint64 bestSum = -1;
    for (int i = 0; i < texts.size(); ++i) {
        qint64 sum = 0;
        for (int j = 0; j < texts.size(); ++j) {
            if (i != j)
                sum += distance(texts[i], texts[j]);
        }
        if (bestSum < 0 || sum < bestSum) {
            best = i;
            bestSum = sum;
        }
    }
    return best;
}

// `other` aligned to `base` by a least-cost edit: for each character of `base`, the character of
// `other` in its place (-1 when deleted), and for each gap (before character i, or after the
// last), what `other` inserts there.
struct Alignment
{
    QList<qint64> at;     // base.size() entries: a char32_t, or -1
    QList<Text> inserted; // base.size() + 1 entries
};

Alignment align(const Text &base, const Text &other)
{
    const qsizetype n = base.size();
    const qsizetype m = other.size();
    std::vector<int> cost(size_t((n + 1) * (m + 1)));
    const auto c = [&](qsizetype i, qsizetype j) -> int & { return cost[size_t(i * (m + 1) + j)]; };
    for (qsizetype i = 0; i <= n; ++i)
        c(i, 0) = int(i);
    for (qsizetype j = 0; j <= m; ++j)
        c(0, j) = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        for (qsizetype j = 1; j <= m; ++j)
            c(i, j) = std::min({c(i - 1, j) + 1, c(i, j - 1) + 1, c(i - 1, j - 1) + (base[i - 1] == other[j - 1] ? 0 : 1)});
    }
    Alignment a;
    a.at = QList<qint64>(n, -1);
    a.inserted = QList<Text>(n + 1);
    qsizetype i = n;
    qsizetype j = m;
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0 && c(i, j) == c(i - 1, j - 1) + (base[i - 1] == other[j - 1] ? 0 : 1)) {
            a.at[i - 1] = qint64(other[j - 1]);
            --i;
            --j;
        } else if (i > 0 && c(i, j) == c(i - 1, j) + 1) {
            --i;  // deleted: stays -1
        } else {
            a.inserted[i].prepend(other[j - 1]);
            --j;
        }
    }
    return a;
}

// The index of the first of the choices made most often.
template<typename T>
int mostChosen(const QList<T> &choices)
{
    int best = 0;
    qsizetype bestCount = 0;
    for (int i = 0; i < choices.size(); ++i) {
        const qsizetype count = choices.count(choices[i]);
        if (count > bestCount) {
            best = i;
            bestCount = count;
        }
    }
    return best;
}

QString fromText(const Text &t)
{
    QString out;
    for (char32_t ch : t)
        out.append(QString::fromUcs4(&ch, 1));
    return out;
}

}  // namespace

void SubtitleSegment::addFrame(qint64 time, const QImage &frame)
{
    Frame f;
    f.time = time;
    f.image = frame;
    m_frames.append(f);
}

QList<qint64> SubtitleSegment::times() const
{
    QList<qint64> out;
    out.reserve(m_frames.size());
    for (const Frame &f : m_frames)
        out.append(f.time);
    return out;
}

int SubtitleSegment::nextIndex() const
{
    if (m_finished || m_frames.isEmpty())
        return -1;
    if (m_split)
        return partFrames().value(0, -1);
    if (decided())
        return -1;
    for (int i : votePositions()) {
        if (!m_frames[i].read)
            return i;
    }
    return -1;
}

QList<int> SubtitleSegment::votePositions() const
{
    // The middle frame, then those a sixth of the segment in from either end: away from its
    // first and last frames, where a subtitle may still be coming or already going. Once three
    // readings all differ, those a third in from either end as well.
    const int n = int(m_frames.size());
    QList<int> out{n / 2, n / 6, 5 * n / 6};
    if (m_readings.size() >= kMaxReadings)
        out << n / 3 << 2 * n / 3;
    return out;
}

QList<int> SubtitleSegment::upcoming() const
{
    QList<int> out;
    if (m_finished || m_frames.isEmpty())
        return out;
    if (m_split)
        return partFrames();
    if (decided())
        return out;
    for (int i : votePositions()) {
        if (!m_frames[i].read && !out.contains(i))
            out.append(i);
    }
    return out;
}

QString SubtitleSegment::textOf(int index) const
{
    return m_frames[index].reading.lines.join(QLatin1Char('\n'));
}

QList<int> SubtitleSegment::anchors() const
{
    QList<int> out;
    for (int i = 0; i < m_frames.size(); ++i) {
        if (m_frames[i].read && m_frames[i].recognised)
            out.append(i);
    }
    return out;
}

QList<int> SubtitleSegment::partFrames() const
{
    // Both ends first: a change the change test missed may lie before the first frame read or
    // after the last. Then, between each two neighbouring readings that disagree, the unread
    // frame nearest the middle (halving the stretch where the change lies, until the two are
    // next to each other). Each of these is read whatever the others read.
    QList<int> out;
    const int n = int(m_frames.size());
    for (int edge : {0, n - 1}) {
        if (!m_frames[edge].read && !out.contains(edge))
            out.append(edge);
    }
    const QList<int> read = anchors();
    for (int k = 1; k < read.size(); ++k) {
        const int lo = read[k - 1];
        const int hi = read[k];
        if (oneSubtitle(textOf(lo), textOf(hi)))
            continue;
        const int mid = (lo + hi) / 2;
        for (int d = 0; mid - d > lo || mid + d < hi; ++d) {
            const int below = mid - d;
            const int above = mid + d;
            if (below > lo && !m_frames[below].read) {
                if (!out.contains(below))
                    out.append(below);
                break;
            }
            if (above < hi && !m_frames[above].read) {
                if (!out.contains(above))
                    out.append(above);
                break;
            }
        }
    }
    return out;
}

bool SubtitleSegment::decided() const
{
    if (m_readings.size() < 2)
        return false;
    // Two of the first three readings agree; or, once those three all differ (each reading of the
    // subtitle is then nearly a toss-up between its misreadings), three of five.
    const int votes = m_readings.size() > kMaxReadings ? kMaxUncertainReadings : kMaxReadings;
    QHash<QString, int> counts;
    for (const Reading &r : m_readings) {
        if (++counts[r.lines.join(QLatin1Char('\n'))] * 2 > votes)
            return true;
    }
    return m_readings.size() >= kMaxUncertainReadings;
}

bool SubtitleSegment::oneSubtitle(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() == b.isEmpty();
    return SubtitleMerger::similarity(a, b) >= kOneSubtitleSimilarity;
}

bool SubtitleSegment::nextFrame(QImage *frame, qint64 *time) const
{
    const int i = nextIndex();
    if (i < 0)
        return false;
    if (frame)
        *frame = m_frames[i].image;
    if (time)
        *time = m_frames[i].time;
    return true;
}

void SubtitleSegment::addReading(const QStringList &lines, const QList<QRect> &boxes, bool recognised)
{
    const int i = nextIndex();
    if (i < 0)
        return;
    Frame &f = m_frames[i];
    f.read = true;
    f.image = QImage();
    f.recognised = recognised;
    f.reading = {lines, boxes};
    ++m_read;
    if (!recognised || m_split)
        return;
    m_readings.append(f.reading);
    // Readings are compared with their neighbours in time only: over a busy picture the first and
    // the last frame of one subtitle may read far apart while each is close to the one between.
    const QList<int> read = anchors();
    for (int k = 1; k < read.size(); ++k) {
        if (!oneSubtitle(textOf(read[k - 1]), textOf(read[k])))
            m_split = true;
    }
}

void SubtitleSegment::finishReading()
{
    m_finished = true;
    for (Frame &f : m_frames)
        f.image = QImage();
}

void SubtitleSegment::reuse(const Reading &reading)
{
    m_readings = {reading};
    m_split = false;
    finishReading();
}

bool SubtitleSegment::heldReading(Reading *reading) const
{
    if (m_split || m_readings.isEmpty())
        return false;
    *reading = result();
    return true;
}

bool SubtitleSegment::pictureMoved(const QImage &a, const QImage &b)
{
    constexpr int kMovedLevels = 32;
    constexpr int kMovedShare = 200;
    if (a.size() != b.size() || a.format() != QImage::Format_Grayscale8 || b.format() != QImage::Format_Grayscale8)
        return true;
    const cv::Mat ma(a.height(), a.width(), CV_8UC1, const_cast<uchar *>(a.constBits()), size_t(a.bytesPerLine()));
    const cv::Mat mb(b.height(), b.width(), CV_8UC1, const_cast<uchar *>(b.constBits()), size_t(b.bytesPerLine()));
    cv::Mat difference;
    cv::absdiff(ma, mb, difference);
    cv::threshold(difference, difference, kMovedLevels, 255, cv::THRESH_BINARY);
    return qint64(cv::countNonZero(difference)) * kMovedShare > qint64(a.width()) * a.height();
}

SubtitleSegment::Reading SubtitleSegment::votedReading(const QList<Reading> &readings)
{
    if (readings.isEmpty())
        return {};
    QStringList texts;
    for (const Reading &r : readings)
        texts.append(r.lines.join(QLatin1Char('\n')));
    const QString voted = vote(texts);
    Reading out;
    out.lines = voted.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const qsizetype same = texts.indexOf(voted);
    if (same >= 0) {
        out.boxes = readings[same].boxes;
    } else {
        QList<Text> all;
        for (const QString &t : texts)
            all.append(codePoints(t));
        out.boxes = readings[medoid(all)].boxes;
    }
    return out;
}

SubtitleSegment::Reading SubtitleSegment::result() const
{
    return votedReading(m_readings);
}

SubtitleSegment::Reading SubtitleSegment::partReading(const QList<int> &part) const
{
    // At most kMaxReadings readings, spread over the part as over a segment (those nearest its
    // middle and a sixth in from either end): the halving reads frames next to its ends, where a
    // subtitle may be coming or going, and they must not outvote the rest. In time order.
    const int first = part.first();
    const int span = part.last() - first;
    QList<int> chosen;
    for (int target : {first + span / 2, first + span / 6, first + 5 * span / 6}) {
        int best = -1;
        for (int i : part) {
            if (!chosen.contains(i) && (best < 0 || std::abs(i - target) < std::abs(best - target)))
                best = i;
        }
        if (best >= 0)
            chosen.append(best);
    }
    std::sort(chosen.begin(), chosen.end());
    QList<Reading> readings;
    for (int i : std::as_const(chosen))
        readings.append(m_frames[i].reading);
    return votedReading(readings);
}

bool SubtitleSegment::readingOf(int index, Reading *reading) const
{
    if (index < 0 || index >= m_frames.size() || m_readings.isEmpty())
        return false;
    if (!m_split) {
        *reading = result();
        return true;
    }
    // The part the frame lies in: a run of readings, each of one subtitle with the next. A frame
    // between two readings that disagree, or beyond the first or last reading, belongs to none
    // (the reading ended before it was found out).
    const QList<int> read = anchors();
    QList<int> part;
    bool found = false;
    for (int k = 0; k < read.size(); ++k) {
        if (k > 0 && !oneSubtitle(textOf(read[k - 1]), textOf(read[k]))) {
            if (found)
                break;
            part.clear();
        } else if (k > 0 && read[k - 1] < index && index < read[k]) {
            found = true;
        }
        part.append(read[k]);
        if (read[k] == index)
            found = true;
    }
    if (!found)
        return false;
    *reading = partReading(part);
    return true;
}

QString SubtitleSegment::vote(const QStringList &texts)
{
    if (texts.isEmpty())
        return {};
    for (const QString &t : texts) {
        if (texts.count(t) * 2 > texts.size())
            return t;
    }
    if (texts.size() < 3)
        return texts.first();

    QList<Text> all;
    for (const QString &t : texts)
        all.append(codePoints(t));
    const int base = medoid(all);
    const Text &m = all[base];
    QList<Alignment> aligned;
    for (int k = 0; k < all.size(); ++k) {
        if (k != base)
            aligned.append(align(m, all[k]));
    }
    // For each character of the medoid and each gap, the choice of most readings; of equals,
    // the medoid's own, then that of the earlier reading.
    Text out;
    const auto insertAt = [&](qsizetype gap) {
        QList<Text> choices{Text()};  // the medoid inserts nothing
        for (const Alignment &a : aligned)
            choices.append(a.inserted[gap]);
        out.append(choices[qsizetype(mostChosen(choices))]);
    };
    for (qsizetype i = 0; i < m.size(); ++i) {
        insertAt(i);
        QList<qint64> choices{qint64(m[i])};
        for (const Alignment &a : aligned)
            choices.append(a.at[i]);
        const qint64 chosen = choices[qsizetype(mostChosen(choices))];
        if (chosen >= 0)
            out.append(char32_t(chosen));
    }
    insertAt(m.size());
    return fromText(out);
}
