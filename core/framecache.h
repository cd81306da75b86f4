#pragma once
// The frame queue of the player-driven path: the GUI thread offers the frames its player shows,
// frames that look like the previous reference are skipped, the others are written as JPEG files
// (named by their time) into the cache's own temporary folder and queued for the frame worker.

#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QWaitCondition>

#include <optional>

class FrameCache : public QObject
{
    Q_OBJECT
public:
    struct Frame
    {
        QString path;
        qint64 time = 0;  // ms
    };

    explicit FrameCache(QObject *parent = nullptr);
    ~FrameCache() override;  // removes the folder with whatever frame files are left

    // GUI thread. Offers a frame at `time` (ms); stored unless it looks like the reference.
    void push(const QImage &frame, qint64 time);
    // GUI thread. Stores the end marker without a similarity test, after any pending frame.
    void pushEnd(const QImage &marker, qint64 time);

    // Worker thread. The next queued frame, waiting while the queue is empty; nothing once the
    // cache is closed and empty.
    std::optional<Frame> take();
    // Any thread. Ends the run's queue: wakes every waiting taker.
    void close();
    // Any thread. The number of frames queued and not yet taken.
    qint64 queueLength();

    QString folderPath() const { return m_folder.path(); }
    QString pathFor(qint64 time) const;

    // Structural similarity of two frames over one window covering the whole image, multiplied
    // once more by its contrast term. NaN for a one-pixel image; 0 when the sizes differ.
    static double ssim(const QImage &a, const QImage &b);

signals:
    // The first frame was stored (emitted on the storing thread, after the frame was queued).
    void runSignal();

private:
    void store(const QString &path, const QImage &image, qint64 time);
    void storePending();

    QList<Frame> m_queue;
    QMutex m_mutex;
    QWaitCondition m_notEmpty;
    qint64 m_count = -1;
    bool m_closed = false;
    QTemporaryDir m_folder;

    // GUI thread only.
    QImage m_reference;
    QImage m_pending;
    bool m_pendingSet = false;
    qint64 m_pendingTime = 0;
};
