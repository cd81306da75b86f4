#pragma once
// The fast path of a PaddleOCR run: a thread that decodes the task's video from its start, takes
// every N-th frame between the in and out points, cuts the recognition region out of the frame's
// brightness plane and has a pool of PaddleOCR engines recognise the sampled frames in parallel.
//
// Threads: the task (GUI thread) calls checkVideo, writes the run's fields and starts the thread;
// the frame loop runs on this thread; recognition and addTextSig run on the threads of a pool of
// the run's own. The run's fields belong to the running thread: a next run waits until the thread
// has finished (or uses another decoder). The signals are meant to be connected queued.
//
// Only a frame whose region shows another subtitle than the last recognised one (SubtitleChange)
// is recognised; the others take over its result with their own time. The region is copied
// straight out of the decoded picture's brightness plane, which is let go at once; while every
// engine is busy, the loop reads on and keeps a few regions per engine waiting for one.
//
// A run that cannot do its job says why with runFailed before its completedSig: the file cannot
// be read, a read fails, the video ends before the out point, the region lies outside the
// picture, no engine of the pool could be loaded, no sampled frame could be recognised, or
// something threw on the decoder thread.

#include "core/my_sub.h"

#include <QList>
#include <QMutex>
#include <QRect>
#include <QSet>
#include <QSettings>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <memory>

class PPOCR_onnx_strategy;
class QImage;
class QThreadPool;

class MMFVideoDcode : public QThread
{
    Q_OBJECT
public:
    explicit MMFVideoDcode(QObject *parent = nullptr);
    // Waits for a running run to finish (the task sets the stop flag first); owns no engine
    // between runs.
    ~MMFVideoDcode() override;

    // GUI thread, while the thread is not running. Stores the run's file, region (video-frame
    // pixels) and frame step (rounded to the nearest integer, at least 1), and tells whether the
    // file can be decoded as NV12 frames: false for a missing file, a file without a video stream
    // or one without a decoder.
    bool checkVideo(QString path, QRect rect, double frameStep);

    // One run over `path` with `rect`, on the calling thread (run() calls it). Emits completedSig
    // at its end in every case, exactly once, after runFailed when the run failed; the run's
    // engines are deleted after it.
    void decodeVideo(QString path, QRect rect);

    // Blocks until an engine of the pool is idle and marks it busy. Decoder thread. Virtual so
    // that a test can make the frame loop fail.
    virtual PPOCR_onnx_strategy *takeIdleEngine();
    // Puts an engine back at the end of the idle list and wakes one waiter. Any thread.
    void returnEngine(PPOCR_onnx_strategy *engine);

    // Written by the task before it starts the thread.
    int engineType = 0;                       // sampled frames are recognised when it is 4 (PaddleOCR)
    qint64 inTime = 0;                        // ms
    qint64 outTime = 0;                       // ms
    std::atomic<bool> *stopFlag = nullptr;    // the task's; set to request a stop
    // False: a sampled frame whose region shows the same subtitle as the last recognised frame
    // (SubtitleChange) takes over that frame's result with its own time instead of being
    // recognised. True: every sampled frame is recognised (for comparisons).
    bool recogniseEveryFrame = false;
    // Sampled frames handed to the engines in the current or last run. Any thread may read it.
    std::atomic<int> framesRecognised{0};
    // Set by checkVideo.
    QString path;
    QRect rect;
    int frameStep = 3;
    // Engines of the current run, read from the settings at its start.
    int poolSize = 10;
    QSettings settings;
    QMutex poolMutex;                         // guards the three engine lists
    QWaitCondition poolCondition;             // an engine became idle
    QList<PPOCR_onnx_strategy *> idleEngines; // first in, first out
    QSet<PPOCR_onnx_strategy *> busyEngines;
    QList<PPOCR_onnx_strategy *> allEngines;  // owned, for the run only

    // A recognised frame and the later frames that take over its result; internal to a run.
    struct SameSubtitle;

signals:
    // Decoder thread, after each sampled frame: (frame time - inTime) / (outTime - inTime).
    void progress_updataSig(float out_progress);
    // A pool thread: one recognised frame (empty lists when it holds no text).
    void addTextSig(My_sub now_sub);
    // Decoder thread: the stop flag was found set; position is always 0.
    void cancelSig(qlonglong position);
    // Decoder thread: no engine of the pool could load the model; `status` is the first engine's
    // status text. The pool's load is the run's check of the model: runFailed and completedSig
    // follow.
    void enginesNotLoaded(QString status);
    // Decoder thread: the run could not do its job (a readable reason); completedSig follows.
    void runFailed(QString reason);
    // Decoder thread: the run is over and every frame handed to the pool has been recognised.
    void completedSig();

protected:
    void run() override;

private:
    // False (with the reason in m_failure) when no engine of the pool could be loaded.
    bool makeEngines(QThreadPool &pool);
    void deleteEngines();
    // The frame loop: reads from the start, samples every frameStep-th frame of the range and
    // hands it to the pool. Sets m_failure when the run cannot go on.
    void readFrames(QThreadPool &pool, const QString &path, const QRect &rect);
    void fail(const QString &reason);
    // Starts the recognition of one frame's region on the pool with `engine` (taken by the
    // decoder thread); the pool task returns the engine and reports the frame and its equals.
    void recogniseOnPool(QThreadPool &pool, PPOCR_onnx_strategy *engine, const QImage &crop, const QRect &region,
                         qint64 t, const std::shared_ptr<SameSubtitle> &group);
    // One frame's region through `engine`: its lines and boxes (video-frame pixels). False when
    // it could not be recognised (engine not loaded, or the engine threw). Pool threads.
    bool recogniseFrame(PPOCR_onnx_strategy *engine, const QImage &crop, const QRect &region, qint64 t,
                        QStringList &texts, QList<QRect> &boxes);

    QString m_failure;              // the first failure of the current run; decoder thread
    std::atomic_int m_recognised{0};    // sampled frames recognised in the current run
    std::atomic_int m_unrecognised{0};  // sampled frames whose recognition failed
};
