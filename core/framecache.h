#pragma once
// The frame queue of the frame worker: one producer per run (the thread that decodes the file, or
// the GUI thread for the frames the task's player shows) offers frames; frames that show the same
// subtitle as the last stored one (SubtitleChange) are queued as repeats without a file, with
// their image, the others are written as JPEG files (named by their time) into the cache's own
// temporary folder and queued for the frame worker. A stored frame and the repeats after it show
// one subtitle: the worker reads a few of them and gives all of them one reading.
// The folder is made in the system's temporary folder (QDir::tempPath()) when the cache is made
// and removed with it; a cache whose folder could not be made, or that could not write a frame
// completely, says so (isUsable(), push() false, errorString()), so that its run can fail instead
// of losing frames without a word.

#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QWaitCondition>

#include <memory>
#include <optional>

#include "core/subtitlechange.h"

class FrameCache : public QObject
{
    Q_OBJECT
public:
    struct Frame
    {
        QString path;
        qint64 time = 0;  // ms
        // The frame shows the same subtitle as the frame queued before it: it has no file, and
        // its sample gets the reading of the subtitle that those frames show.
        bool repeat = false;
        // A repeat's region as offered (for the times between two frames, the later frame's).
        QImage image;
        // A stored frame whose region shows no subtitle strokes (the picture alone): such frames
        // are each stored, and the worker may read a few of a row of them for all.
        bool withoutStrokes = false;
    };

    explicit FrameCache(QObject *parent = nullptr);
    ~FrameCache() override;  // removes the folder with whatever frame files are left

    // Whether the cache has a folder of its own to write frames into; errorString() says why not.
    bool isUsable() const { return m_folder && m_folder->isValid(); }
    // The producer's thread. Why the folder could not be made, or the last frame could not be
    // written.
    QString errorString() const { return m_error; }

    // The spacing of the frames that the player path offers (ms of the video, at any playback
    // rate): a repeat that comes later than this after the frame before it (the player dropped
    // frames) brings repeats for the times between, at the multiples of this spacing, so that the
    // times of the readings do not depend on where the frames around the gap fell.
    static constexpr qint64 kRepeatSpacingMs = 100;

    // The producer's thread. Offers a frame at `time` (ms). Stored unless it shows the same subtitle as the
    // last stored frame; then it is queued as a repeat without a file, so that every frame the
    // player showed still gives a sample (the merge needs several per subtitle), and so are the
    // multiples of kRepeatSpacingMs between it and the frame before (the subtitle stood there too). False
    // when a frame had to be written and could not be (the folder is unusable or full): it is
    // not queued.
    bool push(const QImage &frame, qint64 time);
    // The producer's thread. Queues the end marker at `time`, without a similarity test and without writing
    // a file (the marker's path is empty). Always true.
    bool pushEnd(qint64 time);
    // How far after the last frame (or the range's end) a producer puts the end marker, in ms:
    // the marker's time closes the last subtitle, which must end after the frame that showed it.
    static constexpr qint64 kEndMarkerAfterMs = 50;

    // Worker thread. The next queued frame, waiting while the queue is empty; nothing once the
    // cache is closed and empty. The end marker comes with an empty path.
    std::optional<Frame> take();
    // Any thread. Ends the run's queue: wakes every waiting taker and producer.
    void close();
    // The producer's thread. Waits while more than `limit` frames wait for the worker, so that a
    // producer faster than recognition does not fill the disk; returns at once once closed.
    void waitForRoom(qsizetype limit);
    // Any thread. The number of frames queued and not yet taken.
    qint64 queueLength();

    // Empty when the cache has no folder.
    QString folderPath() const { return isUsable() ? m_folder->path() : QString(); }
    QString pathFor(qint64 time) const;

    // Structural similarity of two frames over one window covering the whole image, multiplied
    // once more by its contrast term. NaN for a one-pixel image; 0 when the sizes differ.
    static double ssim(const QImage &a, const QImage &b);

signals:
    // The first frame was stored (emitted on the storing thread, after the frame was queued).
    void runSignal();

private:
    bool store(const QString &path, const QImage &image, qint64 time, bool withoutStrokes = false);
    void enqueue(const QString &path, qint64 time, bool repeat = false, const QImage &image = QImage(),
                 bool withoutStrokes = false);

    QList<Frame> m_queue;
    QMutex m_mutex;
    QWaitCondition m_notEmpty;
    QWaitCondition m_notFull;  // a frame was taken, or the cache closed
    qint64 m_count = -1;
    bool m_closed = false;
    std::unique_ptr<QTemporaryDir> m_folder;  // null when the temporary folder is unusable
    QString m_error;  // the producer's thread

    // The producer's thread only.
    SubtitleChange m_change;  // holds the last stored frame's subtitle pixels
    qint64 m_lastTime = 0;    // the time of the last frame queued by push
};
