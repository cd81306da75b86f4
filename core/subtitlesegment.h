#pragma once
// The sampled frames that show one subtitle, as a change test found them (no change from one to
// the next), and the one text the segment gets: a few of its frames are read, spread over it,
// and a vote over their readings chooses the text that every frame of the segment is given.
//
// A single frame's reading can be wrong in a character or two where the picture behind the text
// moves (a texture, specks of a busy picture): frames of one subtitle then read differently, and
// samples that differ split or lose the subtitle when they are merged. Reading every frame until
// two agree costs a recognition per frame over such a picture; a vote over three readings (the
// middle frame, and those a sixth of the segment in from either end) costs three, and gives every
// frame the same text. When those three all differ, a character may be misread in a good share
// of the frames, and two of three readings can share the misreading: two more (a third in from
// either end) are read, and the vote is over five.
//
// Readings that are not of one subtitle (one reads nothing where another reads a line, or two
// lines have less than half their text in common) show that the change test missed a change
// within the segment. Only readings next to each other in time are compared: over a busy picture
// the readings of one subtitle may drift apart from its first frame to its last, and each is still
// close to its neighbour. Where two neighbouring readings disagree, the frames between them are
// halved until the change is found, and both ends of the segment are read; the segment is then
// parts of readings that agree, each voted on over at most kMaxReadings of them, and every frame
// of a part given its text.
//
// A segment keeps the images of all its frames until they are read; its maker ends it at
// kMaxFrames frames (isFull) and goes on with a new one, so that it holds a bounded number.
// Where that new one only continues the same subtitle (the change test found no change), it
// takes over the reading of the one before (heldReading, reuse) instead of being read again: a
// long subtitle over a moving picture is read a few times, not a few times every kMaxFrames.
// Used by one thread at a time; a segment may be filled on one thread and read on another.

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class SubtitleSegment
{
public:
    // Readings of one segment that are voted on.
    static constexpr int kMaxReadings = 3;
    // Readings voted on when the first kMaxReadings all differ.
    static constexpr int kMaxUncertainReadings = 5;
    // Frames of a segment at most (see isFull).
    static constexpr int kMaxFrames = 16;

    // One frame's reading: its lines (empty when it holds no text) and their boxes.
    struct Reading
    {
        QStringList lines;
        QList<QRect> boxes;
    };

    SubtitleSegment() = default;

    // Adds the next sampled frame of the segment (in time order) with its image, kept until it
    // is read or the reading ends.
    void addFrame(qint64 time, const QImage &frame);
    // The segment holds kMaxFrames frames: the next frame of the same subtitle begins a new one.
    bool isFull() const { return m_frames.size() >= kMaxFrames; }
    // The times of the segment's frames, in the order they were added.
    QList<qint64> times() const;
    bool isEmpty() const { return m_frames.isEmpty(); }

    // Reading starts once every frame has been added.
    // The next frame to read, or false when the reading is over: the middle one, then those a
    // sixth of the segment in from its start and from its end (and a third in, when those three
    // readings all differ), until the vote is decided; once
    // the readings turn out not to be of one subtitle, both ends and then the frames that halve
    // each stretch between neighbouring readings that disagree. `time` gets its time.
    bool nextFrame(QImage *frame, qint64 *time) const;
    // The index of the frame nextFrame gives; -1 when the reading is over.
    int nextIndex() const;
    // The frames the reading will ask for next, in that order, as far as the readings so far
    // tell (a reading may still decide the vote, or show that the segment splits): the vote's
    // frames not read yet, or, once it splits, the ends and halving frames (each of them is read,
    // whatever the others read).
    QList<int> upcoming() const;
    // The image and time of frame `index` (a null image once it was read).
    QImage frameImage(int index) const { return m_frames.value(index).image; }
    qint64 frameTime(int index) const { return m_frames.value(index).time; }
    // The reading of the frame nextFrame gave; `recognised` false when it could not be read
    // (it takes no part in the vote). Frees that frame's image.
    void addReading(const QStringList &lines, const QList<QRect> &boxes, bool recognised = true);
    // Ends the reading early (a clean reading holds for the whole segment); frees the images.
    void finishReading();
    // Gives every frame `reading` without reading any (the segment continues one that was read,
    // see heldReading); frees the images.
    void reuse(const Reading &reading);
    // The reading that holds for every frame of the segment, for a segment that continues it:
    // false when there is none (no frame was recognised, or the segment split into parts).
    bool heldReading(Reading *reading) const;
    // Whether the readings were not of one subtitle, so that the segment splits into parts.
    bool splitsIntoParts() const { return m_split; }
    // Frames read so far, recognised or not; and those recognised.
    int framesRead() const { return m_read; }
    int readings() const { return int(m_readings.size()); }

    // The segment's reading, by vote over the readings so far: a reading that more than half of
    // them share, else a character-level vote (see vote()). Its boxes are those of a reading
    // with the voted lines, or of the reading closest to them. Empty without a reading.
    Reading result() const;
    // The reading frame `index` gets: the segment's result, or that of its part when the segment
    // split; false when it has none (no frame of the segment was recognised, or the frame lies
    // between two parts, or beyond the readings, when the reading ended early).
    bool readingOf(int index, Reading *reading) const;

    // Two readings with less in common than this (SubtitleMerger::similarity) are of two subtitles.
    static constexpr double kOneSubtitleSimilarity = 0.5;
    // Whether two readings (lines joined by "\n") can be of one subtitle: both empty, or both
    // not and at least kOneSubtitleSimilarity alike.
    static bool oneSubtitle(const QString &a, const QString &b);

    // The text chosen by a vote over `texts` (lines joined by "\n"): one that more than half of
    // them share; with two that differ, the first; with more, each character of the text most
    // like the others (the medoid) is kept, replaced or dropped, and a character the others
    // insert is added, as the majority of the readings aligned to it have it.
    static QString vote(const QStringList &texts);

    // Whether two regions' brightness (Format_Grayscale8, one size) show another picture: more
    // than one pixel in 200 moved by more than 32 levels (compression noise in a still picture
    // stays well below). True when they differ in size or format.
    static bool pictureMoved(const QImage &a, const QImage &b);

private:
    struct Frame
    {
        qint64 time = 0;
        QImage image;
        bool read = false;
        bool recognised = false;
        Reading reading;
    };

    QList<Frame> m_frames;
    QList<Reading> m_readings;  // those voted on
    int m_read = 0;
    bool m_finished = false;
    bool m_split = false;

    bool decided() const;
    // The frames a vote reads, in order.
    QList<int> votePositions() const;
    QString textOf(int index) const;
    // The frames read and recognised, in time order.
    QList<int> anchors() const;
    // The frames to read once the segment splits (see upcoming).
    QList<int> partFrames() const;
    // The vote of a part (frames read and recognised, in time order).
    Reading partReading(const QList<int> &part) const;
    static Reading votedReading(const QList<Reading> &readings);
};
