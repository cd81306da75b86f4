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
// Threads: the task fills the members on the GUI thread before start(); run() and every signal
// happen on the worker thread, and the task receives them queued; recognitions run on the
// worker's readers, all finished before run() returns. The object is deleted by the
// task only after its thread has finished; it is never terminated.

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
class QThreadPool;
class WinOcrEngine;
class PPOCR_onnx_strategy;

class FrameDataRandThread : public QThread
{
    Q_OBJECT
public:
    explicit FrameDataRandThread(QObject *parent = nullptr);
    // The run's settings: cache, engines, engine type, in and out points, stop request.
    explicit FrameDataRandThread(const RunParams &params, QObject *parent = nullptr);
    ~FrameDataRandThread() override;

    FrameCache *cache = nullptr;           // the run's cache, owned by the task
    WinOcrEngine *winOcr = nullptr;        // the task's second OCR engine (engine type 2)
    PPOCR_onnx_strategy *ppocr = nullptr;  // the task's PaddleOCR engine (engine type 4)
    // The task's PaddleOCR engine also serves the preview and the subtitle-area analysis on other
    // threads; it is held around each recognition. Null when the engine is this worker's alone.
    QMutex *ppocrMutex = nullptr;
    int engineType = 0;                    // WinOCR_engine or PPOCR_engine; other values read nothing
    qint64 in = 0;                         // ms
    qint64 out = 0;                        // ms
    std::atomic_bool *stopFlag = nullptr;  // the run's stop request; polled before each frame
    std::atomic_bool done{false};          // set by the worker itself when its loop ends

    // Frames read with the engine in the current or last run. Any thread may read it.
    std::atomic_int framesRecognised{0};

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
