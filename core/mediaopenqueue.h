#pragma once
// Reads the media information and thumbnail of opened files a few at a time, on threads of its
// own, and hands each result to the task on the GUI thread.
//
// Why: a file opened with a media player (and another for its thumbnail) holds a decoding
// pipeline, threads and file descriptors; a hundred files added at once, or a project of a
// thousand tasks, opened side by side ran out of memory or of file descriptors and blocked the
// window. Here at most kOpeners files are open at any moment, each only while it is read.
//
// Threads: `open` and `cancel` are for the GUI thread; the work runs on the queue's own pool and
// the result is delivered on the GUI thread. The queue belongs to the application object and
// ends with it: queued files are dropped, and a file being read gets kExitWaitMs to finish. A
// read that never returns (a file on a dead network mount) is left behind on its thread rather
// than holding up the program's end.

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

#include "platform/mediaprobe.h"

class MediaOpenQueue : public QObject
{
    Q_OBJECT
public:
    // What a task needs once its file has been read.
    struct Result
    {
        Quorvin::MediaSummary summary;  // its `picture` is left null: see `thumbnail`
        QImage thumbnail;               // the row's picture, or its fallback icon
    };

    // One queued file. Cancelling it (the task goes, or opens another file) drops a read that has
    // not begun and the delivery of one that has.
    class Request
    {
    public:
        void cancel() { m_cancelled = true; }
        bool isCancelled() const { return m_cancelled; }

    private:
        friend class MediaOpenQueue;
        std::atomic_bool m_cancelled{false};
        QString m_path;
        QPointer<QObject> m_receiver;  // GUI thread only
        std::function<void(const Result &)> m_done;
    };

    // At most this many files are read at the same time.
    static constexpr int kOpeners = 2;
    // How long the end of the queue waits for the files being read.
    static constexpr int kExitWaitMs = 3000;

    // GUI thread. Queues reading `path`; `done` is called on the GUI thread with the result,
    // unless the request was cancelled or `receiver` destroyed first. Null without an application
    // object.
    static std::shared_ptr<Request> open(const QString &path, QObject *receiver, std::function<void(const Result &)> done);

    // Whether `path` may be opened at all: an existing, readable regular file. Opening a FIFO or a
    // device blocks until a writer comes, for good on the GUI thread; such a file is refused as
    // "File is not supported", as the reading here refuses it. Any thread.
    static bool isOpenable(const QString &path);

    // The most files read at the same time so far in this process.
    static int mostAtOnce();

    // For tests that change files behind the queue at a moment they choose: while held, no read
    // begins (those under way end); queued files wait for the release. The end of the queue
    // releases it. Any thread.
    static void holdReads(bool held);

    ~MediaOpenQueue() override;

private:
    explicit MediaOpenQueue(QObject *parent);
    static MediaOpenQueue *instance();
    void deliver(const std::shared_ptr<Request> &request, const Result &result);

    // The link of the reading threads to the queue, cut when the queue ends: a read that ends
    // later delivers nothing.
    struct Link
    {
        QMutex mutex;
        MediaOpenQueue *queue = nullptr;
    };

    std::shared_ptr<Link> m_link;
    // Not a member object: its destructor would wait for every read without end.
    QThreadPool *m_pool = nullptr;
    static std::atomic_int s_reading;
    static std::atomic_int s_mostAtOnce;
    static void waitWhileHeld();
};
