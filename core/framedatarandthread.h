#pragma once
// The frame worker of the second engine's and the player-driven paths: takes the frames stored in
// the run's FrameCache, in order, and reports one sample per frame. A stored frame and the
// repeats after it (the change test found the same subtitle) make a segment of one subtitle
// (SubtitleSegment, at most kMaxFrames frames): once it is complete (the next stored frame or the
// end marker), a few of its frames are read with the task's engine and voted on, and every frame
// gets the voted lines. One reading does when the picture behind stands still. A row of frames
// without subtitle strokes (each stored) makes a segment too, whose first reading holds when it
// reads nothing; when it reads something, its readings are voted on, and readings that are not of
// one text end the reading with each frame read keeping its own (what is read into the picture
// alone changes with it, and the merge drops it). A segment of subtitle frames whose neighbouring
// readings disagree splits into parts, each voted on (SubtitleSegment). A segment that only continues the one before
// (full, and the next frame a repeat) takes over its reading without reading. Frame files are
// deleted once taken. It ends by itself on the end marker (a frame at or past the out point) or
// when it sees its run's stop request or finds the cache closed and empty.
//
// Complete segments are read side by side on a pool of readers of the worker's own (as many as
// the second engine may run recognitions at once, the PaddleOCR pool's setting; one for the
// PaddleOCR engine of this path), and reported in order.
//
// Threads: the worker takes its settings from the run's RunParams as it is made (GUI thread);
// run() and every signal happen on the worker thread, and the task receives them queued;
// recognitions run on the worker's readers, all finished before run() returns. The object is
// deleted by the task only after its thread has finished; it is never terminated.

#include <QImage>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <deque>
#include <memory>

#include "engines/my_sub.h"
#include "core/subtitlesegment.h"
#include "core/runparams.h"

class FrameCache;
class OcrEngine;
class QThreadPool;

class FrameDataRandThread : public QThread
{
    Q_OBJECT
public:
    // The run's settings: cache, the engine of its engine type (RunParams::ocrEngine) and its
    // lock, in and out points, stop request.
    explicit FrameDataRandThread(const RunParams &params, QObject *parent = nullptr);
    ~FrameDataRandThread() override;

    // Whether the loop has been ended: by the end marker, a stop, a failure or requestEnd. Any
    // thread.
    bool isDone() const { return m_done; }
    // Ends the loop before its next frame, without a cancel; what is being read is still
    // reported. For an owner that ends a worker outside a run (a run ends its workers through
    // their stop request and the closed cache). Any thread.
    void requestEnd() { m_done = true; }
    // Frames read with the engine in the current or last run. Any thread.
    int framesRecognised() const { return m_framesRecognised; }

signals:
    // (frame time - in) / (out - in) after each reported frame.
    void progress_updataSig(float out_progress);
    // One frame: {time, its segment's lines, flag 1, no boxes}; empty lines when nothing was read.
    void addTextSig(My_sub now_sub);
    // The end marker was taken: every frame before it has been reported.
    void completedSig();
    // The stop flag was seen; the position is always 0.
    void cancelSig(qlonglong position);
    // The loop failed (a readable reason); completedSig follows.
    void runFailed(QString reason);

protected:
    void run() override;

private:
    struct Job;
    void loop();
    // Hands the segment being filled to the reader pool; it then holds no frame. Worker thread.
    void readSegment();
    // Reads a segment (reader pool).
    void readJob(Job &job);
    // Reports the frames of a segment once it is read; throws when its recogniser did. Worker thread.
    void report(Job &job);
    // Reports the segments read so far, in order (and waits for the oldest while too many are
    // being read); reportAll waits for every one. Worker thread.
    void reportReady();
    void reportAll();
    QStringList recognize(const QImage &image);

    // The run's settings, as the worker was made.
    const WorkerSettings m_run;
    FrameCache *const m_cache;      // the run's cache, owned by the task
    OcrEngine *const m_engine;      // reads nothing when null (not an OCR engine type)
    // Held around each reading: the task's PaddleOCR engine also serves the preview and the
    // subtitle-area analysis on other threads. Null when the engine needs none.
    QMutex *const m_engineLock;
    std::atomic_bool m_done{false};
    std::atomic_int m_framesRecognised{0};

    // Worker thread: the segment being filled; whether it continues the one before (whose
    // reading, if it holds one, it takes over); the first of its repeats' regions and
    // whether a later one shows another picture (the stored frame went through JPEG and is
    // left out of that comparison).
    SubtitleSegment m_segment;
    bool m_continues = false;
    bool m_withoutStrokes = false;
    // The segments handed to the readers and not reported yet, in order; the last handed over.
    std::deque<std::shared_ptr<Job>> m_jobs;
    std::shared_ptr<Job> m_lastJob;
    std::unique_ptr<QThreadPool> m_readers;
    qsizetype m_maxPending = 1;
    QImage m_firstRepeat;
    bool m_pictureMoves = false;
};
