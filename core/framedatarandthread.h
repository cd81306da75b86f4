#pragma once
// The frame worker of the player-driven path: takes the frames that the task's position handler
// stored in the run's FrameCache, in order, recognises each with the task's engine, reports one
// sample per frame and deletes the frame file. It ends by itself on the end marker (a frame at or
// past the out point) or when it sees its run's stop request, and when the task sets `done` and
// closes the cache.
//
// Threads: the task fills the members on the GUI thread before start(); run() and every signal
// happen on the worker thread, and the task receives them queued. The object is deleted by the
// task only after its thread has finished; it is never terminated.

#include <QMutex>
#include <QThread>

#include <atomic>

#include "core/my_sub.h"
#include "core/runparams.h"

class FrameCache;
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
    std::atomic_bool done{false};          // set by the task (or the worker itself) to end the loop

signals:
    // (frame time - in) / (out - in) after each recognised frame.
    void progress_updataSig(float out_progress);
    // One recognised frame: {time, lines, flag 1, no boxes}; empty lines when nothing was read.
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
    void loop();
    QStringList m_lastLines;  // worker thread: the lines of the last frame recognised
    QStringList recognize(const QImage &image);
};
