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
// is recognised; the others take over its reading with their own time once that reading has
// settled (readingSettles), and are read themselves until it has. The region is copied
// straight out of the decoded picture's brightness plane, which is let go at once; while every
// engine is busy, the loop reads on and keeps a few regions per engine waiting for one.
//
// A run that cannot do its job says why with runFailed before its completedSig: the file cannot
// be read, a read fails, the video ends before the out point, the region lies outside the
// picture, no engine of the pool could be loaded, no sampled frame could be recognised, or
// something threw on the decoder thread.

#include "core/my_sub.h"
#include "core/subtitlechange.h"

#include <QList>
#include <QMutex>
#include <QRect>
#include <QSet>
#include <QSettings>
#include <QString>
#include <QStringList>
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
    int engineType = 0;                       // sampled frames are recognised when it is PPOCR_engine
    qint64 inTime = 0;                        // ms
    qint64 outTime = 0;                       // ms
    std::atomic<bool> *stopFlag = nullptr;    // the run's stop request (not the task's `stopFlag`)
    // False: a sampled frame whose region shows the same subtitle as the last recognised frame
    // (SubtitleChange) takes over that frame's result with its own time instead of being
    // recognised. True: every sampled frame is recognised (for comparisons).
    bool recogniseEveryFrame = false;
    // Sampled frames handed to the engines in the current or last run. Any thread may read it.
    std::atomic<int> framesRecognised{0};
    // Engines of the pool whose models the current or last run began to load. Any thread may
    // read it.
    std::atomic<int> engineLoads{0};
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

    // A frame's reading and the later frames that show the same subtitle; internal to a run.
    struct SameSubtitle;
    // The regions waiting for an engine; internal to a run.
    class ReadAhead;

    // Whether the reading of a sampled frame (`texts` and `boxes`, video-frame pixels) holds for
    // the later frames that show the same subtitle in `region`, whose brightness `luma` is: false
    // when nothing was read, when a box touches the region's side, holds no subtitle stroke (the
    // picture read as text) or has strokes right beside it or cut by the region's top or bottom
    // (the box cuts a line). Such a reading changes from frame to frame. Any thread.
    static bool readingSettles(const QImage &luma, const QRect &region, const QStringList &texts,
                               const QList<QRect> &boxes);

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
    // False when no engine of the pool could be loaded (with the reason in m_failure), or when
    // the run was stopped before its engines were loaded (after cancelSig).
    bool makeEngines(QThreadPool &pool);
    bool stopRequested() const { return stopFlag && stopFlag->load(); }
    void deleteEngines();
    // The frame loop: reads from the start, samples every frameStep-th frame of the range and
    // hands it to the pool. Sets m_failure when the run cannot go on. Decoder thread, as are the
    // three below.
    void readFrames(QThreadPool &pool, const QString &path, const QRect &rect);
    // The part of `rect` inside the picture into m_region; false (and the run fails) when none.
    bool findRegion(const QRect &rect, QSize frameSize);
    // A sampled frame's region: read itself when it shows another subtitle than the last
    // reading or when that reading did not settle; otherwise it takes the reading over.
    void offerFrame(QThreadPool &pool, ReadAhead &waiting, const QImage &crop, qint64 t);
    // Hands waiting regions to idle engines, and waits for one while more wait than the
    // read-ahead allows; with `all`, until none waits.
    void handOver(QThreadPool &pool, ReadAhead &waiting, bool all);
    void fail(const QString &reason);
    // Starts the recognition of one frame's region on the pool with `engine` (taken by the
    // decoder thread); the pool task returns the engine and reports the frame and its equals.
    void recogniseOnPool(QThreadPool &pool, PPOCR_onnx_strategy *engine, const QImage &crop, const QRect &region,
                         qint64 t, const std::shared_ptr<SameSubtitle> &reading);
    // Pool thread: reads the frame, then each later frame of `reading` itself until a reading
    // settles, which the rest take over; reports every frame.
    void readUntilSettled(PPOCR_onnx_strategy *engine, const QImage &crop, const QRect &region, qint64 t,
                          SameSubtitle &reading);
    void reportReading(qint64 t, bool recognised, const QStringList &texts, const QList<QRect> &boxes);
    // One frame's region through `engine`: its lines and boxes (video-frame pixels). False when
    // it could not be recognised (engine not loaded, or the engine threw). Pool threads.
    bool recogniseFrame(PPOCR_onnx_strategy *engine, const QImage &crop, const QRect &region, qint64 t,
                        QStringList &texts, QList<QRect> &boxes);

    QString m_failure;              // the first failure of the current run; decoder thread
    // Decoder thread, for the current run: the region within the picture, the change test and
    // the last frame read itself.
    QRect m_region;
    SubtitleChange m_change;
    std::shared_ptr<SameSubtitle> m_lastReading;
    std::atomic_int m_recognised{0};    // sampled frames recognised in the current run
    std::atomic_int m_unrecognised{0};  // sampled frames whose recognition failed
};
