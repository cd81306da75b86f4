#pragma once
// The fast path of a PaddleOCR run: a thread that decodes the task's video from its start, takes
// every N-th frame between the in and out points, cuts the recognition region out of the frame's
// brightness plane and has a pool of PaddleOCR engines recognise the sampled frames in parallel.
//
// Threads: the task (GUI thread) makes the decoder from the run's RunParams, calls checkVideo and
// starts the thread; the frame loop runs on this thread, the change test and the hand-over of
// segments on a thread of the loop's own, a few sampled regions behind the decoding; recognition
// and addTextSig run on the threads of a pool of the run's own. The run's state belongs to the
// running thread: a next run waits until the thread has finished (or uses another decoder). The
// signals are meant to be connected queued.
//
// The sampled frames are cut into segments that show one subtitle each (SubtitleChange finds no
// change from one frame to the next), of at most SubtitleSegment::kMaxFrames frames. A segment's
// middle frame is read; when that reading holds (a clean line over a still picture, see
// readingSettles, or nothing over the bare picture) every frame of the segment gets it,
// otherwise three frames spread over the segment (five when those three all differ) are read and
// voted on (SubtitleSegment) and every frame gets the voted reading; where neighbouring readings
// cannot be of one subtitle, the segment splits there into parts, each voted on. A segment that
// only continues the one before (split at kMaxFrames with no change found) takes over that one's
// reading instead of being read. Each engine refills one canvas of
// its own with the frames it reads. The frames a segment will ask for next are read side by side
// by engines that are idle meanwhile (readings are still voted in the order the segment asks
// for them). The region is copied straight out of the decoded picture's brightness plane, which
// is let go at once; while every engine is busy, the loop reads on and keeps a few segments'
// regions waiting. The engines load on the pool while the loop decodes its first frames; each
// joins once loaded.
//
// A run that cannot do its job says why with runFailed before its completedSig: the file cannot
// be read, a read fails, the video ends before the out point, the region lies outside the
// picture, no engine of the pool could be loaded, no sampled frame could be recognised, or
// something threw on the decoder thread.

#include "engines/my_sub.h"
#include "core/subtitlechange.h"
#include "core/runparams.h"

#include <QHash>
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

struct OcrFrameData;
class PPOCR_onnx_strategy;
class QImage;
class QThreadPool;
class SubtitleSegment;

class MMFVideoDcode : public QThread
{
    Q_OBJECT
public:
    // How the sampled frames of one subtitle are read; the defaults are the program's, the
    // others are for comparisons (tests, benchmarks).
    struct ReadingMode
    {
        // False: the sampled frames of one subtitle (SubtitleChange) get one reading, of one to
        // three of them. True: every sampled frame is recognised.
        bool everyFrame = false;
        // True: further frames of a segment that will be read are read side by side with its
        // first by engines that are idle meanwhile. False: one after another by the segment's
        // own engine.
        bool sideBySide = true;
    };

    // A decoder without a run: nothing to read.
    explicit MMFVideoDcode(QObject *parent = nullptr);
    // The run's settings: file, region, frame step (rounded to the nearest integer, at least 1),
    // from and out points, engine type (sampled frames are recognised only for PaddleOCR), stop
    // request.
    explicit MMFVideoDcode(const RunParams &params, QObject *parent = nullptr);
    MMFVideoDcode(const RunParams &params, ReadingMode reading, QObject *parent = nullptr);
    // Waits for a running run to finish (the task sets the stop flag first); owns no engine
    // between runs.
    ~MMFVideoDcode() override;

    // GUI thread, while the thread is not running. Whether the run's file can be decoded as NV12
    // frames: false for a missing file, a file without a video stream or one without a decoder.
    bool checkVideo();

    // One run, on the calling thread (run() calls it). Emits completedSig at its end in every
    // case, exactly once, after runFailed when the run failed; the run's engines are deleted
    // after it.
    void decodeVideo();

    // The run's settings as the decoder holds them.
    QString path() const { return m_run.path; }
    QRect region() const { return m_run.region; }
    int frameStep() const { return m_frameStep; }
    // The engines of the current or last run's pool, read from the settings at its start.
    int poolSize() const { return m_poolSize; }

    // Sampled frames read by the engines in the current or last run, and those of them read side
    // by side with another frame of their segment. Any thread.
    int framesRecognised() const { return m_framesRecognised; }
    int framesReadAlongside() const { return m_framesReadAlongside; }
    // Engines of the pool whose models the current or last run began to load. Any thread.
    int engineLoads() const { return m_engineLoads; }
    // Engines the decoder holds (made for a run and not deleted yet, or still listed idle or
    // busy); none between runs. Any thread.
    int enginesHeld();

    // Whether the reading of a sampled frame (`texts` and `boxes`, video-frame pixels) holds for
    // the later frames that show the same subtitle in `region`, whose brightness `luma` is: false
    // when nothing was read, when a box touches the region's side, holds no subtitle stroke (the
    // picture read as text) or has strokes right beside it or cut by the region's top or bottom
    // (the box cuts a line). Such a reading changes from frame to frame. Any thread.
    static bool readingSettles(const QImage &luma, const QRect &region, const QStringList &texts,
                               const QList<QRect> &boxes);

signals:
    // Decoder thread, after each sampled frame: (frame time - from) / (out - from).
    void progress_updataSig(float out_progress);
    // Decoder thread: a sampled frame at `time` (ms) goes to recognition; its sample follows
    // (addTextSig) unless it cannot be recognised or the run stops first. Sent before the frame
    // is handed over, so a receiver on one thread sees it before that frame's sample.
    void frameSampled(qint64 time);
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

    // Blocks until an engine of the pool is idle and marks it busy; null when every load has
    // ended and none loaded. Decoder thread. A test's decoder overrides it to pace the pool or to
    // make the frame loop fail.
    virtual PPOCR_onnx_strategy *takeIdleEngine();
    // Blocks until every engine of the pool has ended its load and every one that loaded is idle.
    // For a test's decoder that hands out a segment only to an otherwise idle pool.
    void waitUntilPoolIdle();

private:
    // The frames of one subtitle and their reading; internal to a run.
    struct Segment;
    // The segments waiting for an engine; internal to a run.
    class ReadAhead;

    // Puts an engine back at the end of the idle list and wakes one waiter. Any thread.
    void returnEngine(PPOCR_onnx_strategy *engine);
    // Makes the pool's engines and starts loading them on `pool`, without waiting; false (after
    // cancelSig) when the run was stopped before. Whether any loaded: poolState, noEngineLoaded.
    bool makeEngines(QThreadPool &pool);
    bool stopRequested() const { return m_run.stopRequested(); }
    void deleteEngines();
    // The frame loop: reads from the start, samples every frameStep-th frame of the range and
    // hands it to the pool. Sets m_failure when the run cannot go on. Decoder thread, as is the
    // one below; the three after it run on the change test's thread while the loop runs, and on
    // the decoder thread once it has ended.
    void readFrames(QThreadPool &pool, const QString &path, const QRect &rect);
    // The part of `rect` inside the picture into m_region; false (and the run fails) when none.
    bool findRegion(const QRect &rect, QSize frameSize);
    // A sampled frame's region: it begins a new segment when it shows another subtitle than the
    // segment's first frame (the segment before goes to be read), else it joins the segment.
    void offerFrame(QThreadPool &pool, ReadAhead &waiting, const QImage &crop, qint64 t);
    // Hands the current segment, if any, to the ones waiting for an engine.
    void closeSegment(QThreadPool &pool, ReadAhead &waiting);
    // Hands waiting regions to idle engines, and waits for one while more wait than the
    // read-ahead allows; with `all`, until none waits.
    void handOver(QThreadPool &pool, ReadAhead &waiting, bool all);
    void fail(const QString &reason);
    // Fails the run with what `error` holds, as the run's own exceptions fail it.
    void failWith(const std::exception_ptr &error);
    // Starts the reading of a segment on the pool with `engine` (taken by handOver);
    // the pool task returns the engine.
    void recogniseOnPool(QThreadPool &pool, PPOCR_onnx_strategy *engine, const QRect &region,
                         const std::shared_ptr<Segment> &segment);
    // Pool thread: reads the segment's middle frame, and when that reading does not hold for the
    // segment, up to two more, voted on; reports every frame of the segment with the reading.
    void readSegment(PPOCR_onnx_strategy *engine, const QRect &region, Segment &segment);
    // Whether the pool's engines are still loading, or have loaded (at least one), or none
    // could; `wait` waits until every load has ended. Any thread.
    enum class PoolState { Loading, Ready, NoneLoaded };
    PoolState poolState(bool wait);
    bool anyEngineLoaded()
    {
        QMutexLocker lock(&m_poolMutex);
        return m_enginesLoaded > 0;
    }
    // True when not one engine of the pool loaded (`wait`: once every load has ended); the
    // first time, reports it (enginesNotLoaded, then the run's failure). Decoder thread.
    bool noEngineLoaded(bool wait);
    void failNoEngineLoaded();
    // One frame's reading.
    struct FrameReading
    {
        bool recognised = false;
        QStringList texts;
        QList<QRect> boxes;
    };
    // Reads the frames `batch` of `frames` (indices): the first with `engine`, the others side by
    // side with it on engines that are idle now (as many as there are); their readings go into
    // `readings`. A segment's pool task.
    void readSideBySide(PPOCR_onnx_strategy *engine, const QRect &region, const SubtitleSegment &frames,
                        const QList<int> &batch, QHash<int, FrameReading> &readings);
    // An idle engine marked busy, or null when none is idle; never blocks. Any thread.
    PPOCR_onnx_strategy *tryTakeIdleEngine();
    // The threads that read a segment's further frames side by side; set during a run.
    QThreadPool *m_helpers = nullptr;
    // One frame's region through `engine`, on its canvas: its lines and boxes (video-frame
    // pixels). False when it could not be recognised (engine not loaded, or the engine threw).
    // Pool threads.
    bool recogniseFrame(PPOCR_onnx_strategy *engine, const QImage &crop, const QRect &region, qint64 t,
                        QStringList &texts, QList<QRect> &boxes);

    // The run's settings, as the decoder was made.
    const WorkerSettings m_run;
    int m_frameStep = 3;
    // Only a PaddleOCR run recognises: for any other engine type the frames are sampled (and
    // progress reported) without engines.
    const bool m_recognises = false;
    const ReadingMode m_reading;

    // The pool of the current run: its size (from the settings at its start), and its engines,
    // owned for the run only, with the counts of their loads.
    int m_poolSize = 10;
    QSettings m_settings;
    QMutex m_poolMutex;                         // guards the three engine lists and the two counts
    QWaitCondition m_poolCondition;             // an engine became idle, or a load ended
    QList<PPOCR_onnx_strategy *> m_idleEngines; // first in, first out
    QSet<PPOCR_onnx_strategy *> m_busyEngines;
    QList<PPOCR_onnx_strategy *> m_allEngines;
    int m_loadsPending = 0;                     // engines whose load has not ended
    int m_enginesLoaded = 0;                    // engines that loaded
    std::atomic<bool> m_noEngine{false};        // no engine loaded (the decoder's or the change test's thread)
    bool m_noEngineReported = false;            // decoder thread: said so
    std::atomic<int> m_framesRecognised{0};
    std::atomic<int> m_framesReadAlongside{0};
    std::atomic<int> m_engineLoads{0};

    QString m_failure;              // the first failure of the current run; decoder thread
    // For the current run: the region within the picture (set on the decoder thread before the
    // first region is tested), the change test and the segment being filled (the change test's
    // thread, see readFrames).
    QRect m_region;
    SubtitleChange m_change;
    std::shared_ptr<Segment> m_segment;
    // Each engine's canvas, for the run; made with the engines (decoder thread), then only read
    // (each engine and its canvas are used by one pool task at a time).
    QHash<PPOCR_onnx_strategy *, std::shared_ptr<OcrFrameData>> m_canvases;
    std::atomic_int m_recognised{0};    // sampled frames recognised in the current run
    std::atomic_int m_unrecognised{0};  // sampled frames whose recognition failed
};
