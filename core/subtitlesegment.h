#pragma once
// The sampled frames that show one subtitle, as a change test found them (no change from one to
// the next), and the one text the segment gets: a few of its frames are read, spread over it,
// and a vote over their readings chooses the text that every frame of the segment is given.
//
// A single frame's reading can be wrong in a character or two where the picture behind the text
// moves (a texture, specks of a busy picture): frames of one subtitle then read differently, and
// samples that differ split or lose the subtitle when they are merged. Reading every frame until
// two agree costs a recognition per frame over such a picture; a vote over at most three
// readings costs at most three, and gives every frame the same text.
//
// The frames kept for reading are the first, the latest and one near the middle, whatever the
// segment's length: a segment holds at most three images. Used by one thread at a time; a
// segment may be filled on one thread and read on another.

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class SubtitleSegment
{
public:
    // Readings of one segment at most.
    static constexpr int kMaxReadings = 3;

    // One frame's reading: its lines (empty when it holds no text) and their boxes.
    struct Reading
    {
        QStringList lines;
        QList<QRect> boxes;
    };

    SubtitleSegment() = default;

    // Adds the next sampled frame of the segment (in time order) with its image; the image is
    // kept while it may still be read (the first, the latest, one near the middle).
    void addFrame(qint64 time, const QImage &frame);
    // The times of the segment's frames, in the order they were added.
    const QList<qint64> &times() const { return m_times; }
    bool isEmpty() const { return m_times.isEmpty(); }

    // Reading starts once every frame has been added.
    // The next frame to read, or false when the vote is decided or every kept frame was read:
    // the first, then the last, then the one near the middle. `time` gets its time.
    bool nextFrame(QImage *frame, qint64 *time) const;
    // The reading of the frame nextFrame gave; `recognised` false when it could not be read
    // (it takes no part in the vote). Frees that frame's image.
    void addReading(const QStringList &lines, const QList<QRect> &boxes, bool recognised = true);
    // Ends the reading early (a clean reading holds for the whole segment); frees the images.
    void finishReading();
    // Frames read so far, recognised or not; and those recognised.
    int framesRead() const { return m_read; }
    int readings() const { return int(m_readings.size()); }

    // The segment's reading, by vote over the readings so far: a reading that more than half of
    // them share, else a character-level vote (see vote()). Its boxes are those of a reading
    // with the voted lines, or of the reading closest to them. Empty without a reading.
    Reading result() const;

    // The text chosen by a vote over `texts` (lines joined by "\n"): one that more than half of
    // them share; with two that differ, the first; with more, each character of the text most
    // like the others (the medoid) is kept, replaced or dropped, and a character the others
    // insert is added, as the majority of the readings aligned to it have it.
    static QString vote(const QStringList &texts);

private:
    struct Kept
    {
        qint64 time = 0;
        QImage frame;
        bool read = false;
    };
    // The kept frames: first, last, middle.
    enum { First, Last, Middle, KeptCount };

    QList<qint64> m_times;
    Kept m_kept[KeptCount];
    bool m_hasMiddle = false;
    qsizetype m_middleIndex = 0;  // index in m_times of the middle frame kept
    QList<Reading> m_readings;
    int m_read = 0;
    bool m_finished = false;

    // The kept frames not read yet, in reading order; -1 when none.
    int nextKept() const;
    bool decided() const;
};
