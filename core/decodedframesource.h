#pragma once
// The frames of a second-engine run, decoded from the file in order: a thread that reads the
// task's video from its start with the platform's decoder, takes the first frame of every
// FrameCache::kRepeatSpacingMs of the video between the start and the out point, at the frame's
// own time, cuts the recognition region out of its brightness plane and offers it to the run's
// FrameCache, whose frame worker recognises it. It goes as fast as the decoder and the worker
// allow: nothing depends on the clock, so a busy machine gets the same frames as an idle one.
// When the worker falls behind, the thread waits for it (the cache holds only a bounded number
// of frames).
//
// Threads: the source takes its settings from the run's RunParams as it is made (GUI thread);
// run() and every signal happen on this thread, and the task receives them queued. The cache and
// the stop request outlive the thread (the task deletes the cache only once this thread has
// finished). Never terminated.
//
// Outcomes: a file the decoder cannot open gives cannotOpen and nothing else (the task then
// reads it with its player), but for a media file without a picture (sound only), which gives
// readFailed with the decoder's reason and the end marker; otherwise the end marker is always queued at the end (a stop
// request excepted), so that the worker recognises every frame read and then ends the run, and a
// read that failed, a video that ends before the out point or a frame that could not be stored
// is reported first with readFailed.

#include <QRect>
#include <QString>
#include <QThread>

#include <atomic>

#include "core/runparams.h"

class FrameCache;

class DecodedFrameSource : public QThread
{
    Q_OBJECT
public:
    // The run's settings: file, region, from and out points, cache, stop request.
    explicit DecodedFrameSource(const RunParams &params, QObject *parent = nullptr);
    ~DecodedFrameSource() override;

    // At most this many frames wait in the cache for the worker; the reading waits meanwhile.
    static constexpr qsizetype kMaxWaiting = 64;

    // After the thread has finished: the frames offered to the cache.
    int framesOffered() const { return m_offered; }

signals:
    // The decoder cannot open the file (before any frame): a readable reason.
    void cannotOpen(QString reason);
    // Reading stopped before the out point (a readable reason); `reachedMs` is the time of the
    // last frame read. The end marker follows.
    void readFailed(QString reason, qint64 reachedMs);

protected:
    void run() override;

private:
    void read();
    bool stopRequested() const { return m_run.stopRequested(); }

    // The run's settings, as the source was made: the part of the region inside the picture is
    // taken; frames from `from` up to `out` (not included) are.
    const WorkerSettings m_run;
    FrameCache *const m_cache;  // the run's cache
    std::atomic_int m_offered{0};
};
