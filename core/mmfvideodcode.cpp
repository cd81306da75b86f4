#include "core/mmfvideodcode.h"

#include "constants/constants.h"
#include "core/heaptrim.h"
#include "core/subtitlechange.h"
#include "core/subtitlesegment.h"
#include "engines/ocrsessionthreads.h"
#include "engines/enumidentification_engine.h"
#include "engines/ppocr_onnx_strategy.h"
#include "platform/videodecoder.h"
#include "platform/videostreamprobe.h"

#include <QDebug>
#include <QFileInfo>
#include <QImage>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThreadPool>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <deque>
#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

// The decoder's diagnostics (one line per frame and more), in a category of their own so that they
// can be switched off with the logging rules.
Q_LOGGING_CATEGORY(lcDecoder, "quorvin.decoder", QtWarningMsg)

// The sampled frames of one subtitle (the change test found no change from one to the next),
// read by one pool task once the segment is complete: a few of its frames, voted on
// (SubtitleSegment), and every frame given the voted reading.
struct MMFVideoDcode::Segment
{
    SubtitleSegment frames;
    // The region showed no subtitle strokes (the picture alone): a reading of nothing holds,
    // any other is voted on.
    bool withoutStrokes = false;
    // The region showed a subtitle over a busy picture, whose specks a recogniser may read into
    // the line: its readings are voted on.
    bool busyPicture = false;
    // The picture behind the subtitle moves (a later frame differs from the first): single
    // readings of its frames may differ, and they are voted on.
    bool pictureMoves = false;
    QImage firstFrame;

    // The segment before, when this one only continues its subtitle (split at kMaxFrames, no
    // change found): its reading, once published, is taken over instead of reading again. Let go
    // once taken, so that a long subtitle does not keep a chain of segments alive.
    std::shared_ptr<Segment> previous;
    // Published by the task that read the segment, whatever became of the reading; a
    // continuation waits for it.
    QMutex mutex;
    QWaitCondition readingDone;
    bool published = false;
    bool held = false;
    SubtitleSegment::Reading heldReading;

    void publish()
    {
        QMutexLocker lock(&mutex);
        if (published)
            return;
        held = frames.heldReading(&heldReading);
        published = true;
        readingDone.wakeAll();
    }
    // The reading the segment holds for all its frames, once it was read; false when none.
    bool waitForHeldReading(SubtitleSegment::Reading *reading)
    {
        QMutexLocker lock(&mutex);
        while (!published)
            readingDone.wait(&mutex);
        if (held)
            *reading = heldReading;
        return held;
    }
};

namespace {
// The canvas of a sampled frame's record: tall enough for several subtitle lines of a wide region.
constexpr int kRecordWidth = 768;
constexpr int kRecordHeight = 960;

My_sub sampleAt(qint64 time, const QStringList &texts, const QList<QRect> &boxes)
{
    My_sub sub;
    sub.time = time;
    sub.texts = texts;
    sub.flag = 1;
    sub.boxes = boxes;
    return sub;
}

// The change test and the hand-over of segments, on a thread of their own behind a short queue of
// sampled regions: the decoder decodes the next frames while a region is tested (over a busy
// picture the test of a sampled region takes about as long as decoding the frames up to the next
// one). The regions are tested in the order they came; while none waits and segments wait for
// an engine, they are offered every few milliseconds to engines that became idle. Fed and ended
// on the decoder thread.
class SampleTests
{
public:
    // `test` takes a region and its time; `idle` runs while no region waits, and says whether
    // anything still waits for it (after a test, it is asked anyway). What either throws ends the
    // stage (error()).
    SampleTests(std::function<void(const QImage &, qint64)> test, std::function<bool()> idle)
        : m_test(std::move(test)), m_idle(std::move(idle))
    {
        m_thread.reset(QThread::create([this] { run(); }));
        m_thread->start();
    }
    ~SampleTests() { finish(false); }
    SampleTests(const SampleTests &) = delete;
    SampleTests &operator=(const SampleTests &) = delete;

    // Queues a region; waits while kQueued regions wait. False once the stage has failed.
    bool push(const QImage &crop, qint64 t)
    {
        QMutexLocker lock(&m_mutex);
        while (m_queue.size() >= kQueued && !m_error)
            m_changed.wait(&m_mutex);
        if (m_error)
            return false;
        m_queue.push_back({crop, t});
        m_changed.wakeAll();
        return true;
    }
    // Tests the regions that wait (`all`), or drops them, and ends the thread.
    void finish(bool all)
    {
        if (!m_thread)
            return;
        {
            QMutexLocker lock(&m_mutex);
            m_closing = true;
            if (!all)
                m_queue.clear();
            m_changed.wakeAll();
        }
        m_thread->wait();
        m_thread.reset();
    }
    // What the test or the hand-over threw, if anything.
    std::exception_ptr error() const
    {
        QMutexLocker lock(&m_mutex);
        return m_error;
    }

private:
    static constexpr std::size_t kQueued = 8;
    struct Sample
    {
        QImage crop;  // null: no region waited
        qint64 time = 0;
    };

    void run()
    {
        bool idleWork = false;
        for (;;) {
            Sample sample;
            {
                QMutexLocker lock(&m_mutex);
                if (m_queue.empty() && !m_closing) {
                    if (idleWork)
                        m_changed.wait(&m_mutex, 5);
                    else
                        m_changed.wait(&m_mutex);
                }
                if (m_queue.empty() && m_closing)
                    return;
                if (!m_queue.empty()) {
                    sample = std::move(m_queue.front());
                    m_queue.pop_front();
                    m_changed.wakeAll();
                }
            }
            try {
                if (sample.crop.isNull()) {
                    idleWork = m_idle();
                } else {
                    m_test(sample.crop, sample.time);
                    idleWork = true;
                }
            } catch (...) {
                QMutexLocker lock(&m_mutex);
                m_error = std::current_exception();
                m_queue.clear();
                m_changed.wakeAll();
                return;
            }
        }
    }

    const std::function<void(const QImage &, qint64)> m_test;
    const std::function<bool()> m_idle;
    mutable QMutex m_mutex;
    QWaitCondition m_changed;  // a region queued or taken, or the end asked for
    std::deque<Sample> m_queue;
    bool m_closing = false;
    std::exception_ptr m_error;
    std::unique_ptr<QThread> m_thread;
};
}  // namespace

// The segments that wait for an engine, in frame order, so that decoding goes on while every
// engine is busy: the decoder reads ahead by up to a few segments per engine (each holds at most
// three regions' brightness), and a burst of changes is recognised while the next frames are
// decoded.
// The thread of the change test only (SampleTests), and the decoder thread once that has ended.
class MMFVideoDcode::ReadAhead
{
public:
    using Frame = std::shared_ptr<MMFVideoDcode::Segment>;

    explicit ReadAhead(int engines) : m_limit(qMax<qsizetype>(2 * SubtitleSegment::kMaxFrames, 4 * engines)) {}

    void push(Frame frame)
    {
        m_images += frame->frames.times().size();
        m_frames.push_back(std::move(frame));
    }
    bool isEmpty() const { return m_frames.empty(); }
    // The waiting segments hold more regions than the read-ahead allows: the decoder waits for
    // an engine.
    bool isFull() const { return m_images > m_limit; }
    Frame take()
    {
        Frame frame = std::move(m_frames.front());
        m_frames.pop_front();
        m_images -= frame->frames.times().size();
        return frame;
    }
    // A stopped run recognises nothing more than what the engines already have.
    void drop()
    {
        m_frames.clear();
        m_images = 0;
    }

private:
    std::deque<Frame> m_frames;
    qsizetype m_images = 0;
    qsizetype m_limit;
};

MMFVideoDcode::MMFVideoDcode(QObject *parent)
    : QThread(parent), m_settings(Quorvin::kSettingsOrganization, Quorvin::kSettingsApplication)
{
}

MMFVideoDcode::MMFVideoDcode(const RunParams &params, QObject *parent) : MMFVideoDcode(params, ReadingMode(), parent) {}

MMFVideoDcode::MMFVideoDcode(const RunParams &params, ReadingMode reading, QObject *parent)
    : QThread(parent), m_run(params),
      // A stored step below 0.5 would round to 0, which is then a divisor: one frame in one is the least.
      m_frameStep(qMax(1, qRound(params.frameStep))),
      // The pool's engines are PaddleOCR engines.
      m_recognises(params.engineType == PPOCR_engine), m_reading(reading),
      m_settings(Quorvin::kSettingsOrganization, Quorvin::kSettingsApplication)
{
}

MMFVideoDcode::~MMFVideoDcode()
{
    // A QThread must not be destroyed while its thread runs; the run ends by itself (at the out
    // point, the end of the file, or the task's stop flag).
    wait();
}

bool MMFVideoDcode::checkVideo()
{
    const QString &path = m_run.path;
    const Quorvin::VideoDecodingScope decoding;
    if (!decoding.ok())
        return false;
    if (!QFileInfo::exists(path)) {
        qCDebug(lcDecoder) << "The file does not exist.";
        return false;
    }
    qCDebug(lcDecoder) << "The file exists.";
    QString error;
    const bool ok = Quorvin::createVideoDecoder()->open(path, &error);
    if (!ok)
        qCDebug(lcDecoder) << error;
    return ok;
}

void MMFVideoDcode::run()
{
    // decodeVideo catches what its run throws; nothing may leave the thread in any case.
    try {
        decodeVideo();
    } catch (...) {
        qCWarning(lcDecoder) << "decoder run failed";
    }
}

bool MMFVideoDcode::makeEngines(QThreadPool &pool)
{
    {
        QMutexLocker lock(&m_poolMutex);
        if (!m_allEngines.isEmpty())
            return true;
    }
    // A stored count below 1 would leave the frame loop waiting for an engine forever.
    m_poolSize = qMax(1, m_settings.value(QLatin1String(PPOCRSetting_PPselection_MaxThreadCount), kDefaultMaxThreadCount).toInt());
    pool.setMaxThreadCount(m_poolSize);
    if (m_helpers)
        m_helpers->setMaxThreadCount(m_poolSize);
    // The engines recognise side by side: they share the cores rather than each taking all of them.
    const int sessionThreads = qMax(1, QThread::idealThreadCount() / m_poolSize);

    m_engineLoads = 0;
    if (stopRequested()) {
        // The frame loop is not entered.
        emit cancelSig(0);
        return false;
    }
    // Made here, so that they belong to this thread, which deletes them; loaded side by side on
    // the pool while the frame loop decodes the first frames, since loading is the fixed cost of
    // every run. An engine joins the idle ones once it has loaded; one that did not load takes
    // no part. A run stopped meanwhile loads no further engine: quick start and stop cycles
    // would otherwise pile up whole pools of models (and their threads) that no frame will ever
    // use.
    // The engines' weights and arenas are freed by the pool's threads at the end of the run:
    // they must go back to the system then, not stay in those threads' arenas.
    Quorvin::keepLargeBlocksReturnable();
    QList<PPOCR_onnx_strategy *> engines;
    for (int i = 0; i < m_poolSize; ++i)
        engines.append(new PPOCR_onnx_strategy(nullptr));
    // One canvas per engine for the run, refilled with each frame it reads: a frame's record
    // costs no new, zeroed canvas.
    m_canvases.clear();
    for (PPOCR_onnx_strategy *engine : engines)
        m_canvases.insert(engine, std::make_shared<OcrFrameData>(QImage(), kRecordWidth, kRecordHeight, -1));
    {
        QMutexLocker lock(&m_poolMutex);
        m_allEngines = engines;
        m_idleEngines.clear();
        m_loadsPending = int(engines.size());
        m_enginesLoaded = 0;
    }
    for (int i = 0; i < engines.size(); ++i) {
        PPOCR_onnx_strategy *engine = engines.at(i);
        pool.start([this, engine, i, sessionThreads] {
            if (!stopRequested()) {
                ++m_engineLoads;
                const Quorvin::OcrSessionThreadsScope threads(sessionThreads);
                if (!engine->loadModel())
                    qCDebug(lcDecoder) << "pool engine" << i << "not loaded:" << engine->status;
            }
            QMutexLocker lock(&m_poolMutex);
            if (engine->loaded) {
                m_idleEngines.append(engine);
                ++m_enginesLoaded;
            }
            --m_loadsPending;
            m_poolCondition.wakeAll();
        });
    }
    return true;
}

MMFVideoDcode::PoolState MMFVideoDcode::poolState(bool wait)
{
    QMutexLocker lock(&m_poolMutex);
    while (wait && m_loadsPending > 0)
        m_poolCondition.wait(&m_poolMutex);
    if (m_loadsPending > 0)
        return PoolState::Loading;
    return m_enginesLoaded > 0 ? PoolState::Ready : PoolState::NoneLoaded;
}

bool MMFVideoDcode::noEngineLoaded(bool wait)
{
    if (!m_recognises)
        return false;
    if (!m_noEngine && poolState(wait) != PoolState::NoneLoaded)
        return false;
    if (!m_noEngineReported) {
        m_noEngineReported = true;
        failNoEngineLoaded();
    }
    m_noEngine = true;
    return true;
}

void MMFVideoDcode::failNoEngineLoaded()
{
    QString status;
    {
        QMutexLocker lock(&m_poolMutex);
        status = m_allEngines.isEmpty() ? QString() : m_allEngines.first()->status;
    }
    emit enginesNotLoaded(status);
    fail(QStringLiteral("No OCR engine could be loaded: %1").arg(status.trimmed()));
}

void MMFVideoDcode::deleteEngines()
{
    QMutexLocker lock(&m_poolMutex);
    for (int i = 0; i < m_allEngines.size(); ++i) {
        qCDebug(lcDecoder) << "清理" << i;
        delete m_allEngines.at(i);
    }
    m_allEngines.clear();
    m_idleEngines.clear();
    m_busyEngines.clear();
    m_canvases.clear();
}

int MMFVideoDcode::enginesHeld()
{
    QMutexLocker lock(&m_poolMutex);
    QSet<PPOCR_onnx_strategy *> held(m_allEngines.cbegin(), m_allEngines.cend());
    held.unite(m_busyEngines);
    for (PPOCR_onnx_strategy *engine : std::as_const(m_idleEngines))
        held.insert(engine);
    return int(held.size());
}

void MMFVideoDcode::waitUntilPoolIdle()
{
    // Every engine that comes back or loads wakes the waiters.
    QMutexLocker lock(&m_poolMutex);
    while (m_loadsPending > 0 || m_idleEngines.size() < m_enginesLoaded)
        m_poolCondition.wait(&m_poolMutex);
}

PPOCR_onnx_strategy *MMFVideoDcode::takeIdleEngine()
{
    QMutexLocker lock(&m_poolMutex);
    while (m_idleEngines.isEmpty()) {
        // Every load has ended and none loaded: no engine will ever be idle.
        if (m_loadsPending == 0 && m_enginesLoaded == 0)
            return nullptr;
        m_poolCondition.wait(&m_poolMutex);
    }
    PPOCR_onnx_strategy *engine = m_idleEngines.takeFirst();
    m_busyEngines.insert(engine);
    return engine;
}

void MMFVideoDcode::returnEngine(PPOCR_onnx_strategy *engine)
{
    QMutexLocker lock(&m_poolMutex);
    m_busyEngines.remove(engine);
    m_idleEngines.append(engine);
    m_poolCondition.wakeOne();
}

void MMFVideoDcode::failWith(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        fail(tr("视频识别失败：%1").arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        fail(tr("视频识别失败"));
    }
}

void MMFVideoDcode::fail(const QString &reason)
{
    if (m_failure.isEmpty())
        m_failure = reason;
    qCWarning(lcDecoder).noquote() << reason;
}

void MMFVideoDcode::decodeVideo()
{
    m_failure.clear();
    m_recognised = 0;
    m_unrecognised = 0;
    {
        // Declared first: on every way out, the pool's tasks have ended before the engines go.
        // The helpers read further frames of a segment on engines that are idle meanwhile; they
        // are waited for by the segment's task, so they end before it.
        QThreadPool helpers;
        QThreadPool pool;
        m_helpers = &helpers;
        try {
            // Only PaddleOCR runs recognise; for any other engine type the engines would be
            // loaded (the fixed cost of a run) and never used.
            if (!m_recognises || makeEngines(pool))
                readFrames(pool, m_run.path, m_run.region);
        } catch (...) {
            failWith(std::current_exception());
        }
        // Every frame handed to the pool is recognised before the run ends.
        pool.waitForDone(-1);
        m_helpers = nullptr;
    }
    if (m_failure.isEmpty() && m_unrecognised > 0 && m_recognised == 0)
        fail(tr("抽取的%1帧画面都未能识别").arg(m_unrecognised.load()));
    if (!m_failure.isEmpty())
        emit runFailed(m_failure);
    emit completedSig();
    qCDebug(lcDecoder) << "ok...";
    qCDebug(lcDecoder) << "end...";
    m_segment.reset();
    deleteEngines();
}

void MMFVideoDcode::recogniseOnPool(QThreadPool &pool, PPOCR_onnx_strategy *engine, const QRect &region,
                                    const std::shared_ptr<Segment> &segment)
{
    pool.start([this, region, engine, segment] {
        readSegment(engine, region, *segment);
        returnEngine(engine);
    });
}

void MMFVideoDcode::readSegment(PPOCR_onnx_strategy *engine, const QRect &region, Segment &segment)
{
    SubtitleSegment &frames = segment.frames;
    // Published on every way out: a continuation of this segment waits for it.
    struct Publish
    {
        Segment &segment;
        ~Publish() { segment.publish(); }
    } publishAtEnd{segment};
    // A continuation of a subtitle read already takes that reading over. The segment before was
    // handed to the pool first, and tasks start in that order: it is being read, or was.
    if (segment.previous) {
        SubtitleSegment::Reading held;
        if (segment.previous->waitForHeldReading(&held))
            frames.reuse(held);
        segment.previous.reset();
    }
    // A first reading (of the middle frame) that holds for the whole segment (nothing over the
    // bare picture, or a clean line over a still picture) is its reading; otherwise up to three
    // are voted on, or every frame is read when they are not of one subtitle. The frame handed
    // over is read; after a stop no more.
    QHash<int, FrameReading> ahead;  // readings made before the segment asked for them
    for (;;) {
        const int i = frames.nextIndex();
        if (i < 0 || (frames.framesRead() > 0 && stopRequested()))
            break;
        const bool first = frames.framesRead() == 0;
        const bool mayHold = first && (segment.withoutStrokes || (!segment.busyPicture && !segment.pictureMoves));
        if (!ahead.contains(i)) {
            // The frames the segment will surely ask for next are read alongside, by engines
            // that are idle meanwhile: every frame a split asks for, else as many as a
            // vote needs at least (two readings). A first reading that may hold is read alone.
            QList<int> batch{i};
            if (!mayHold) {
                const QList<int> next = frames.upcoming();
                const qsizetype sure = frames.splitsIntoParts() ? next.size() : qMax(1, 2 - frames.readings());
                for (int j : next.mid(0, sure)) {
                    if (j != i && !ahead.contains(j))
                        batch.append(j);
                }
            }
            readSideBySide(engine, region, frames, batch, ahead);
        }
        const FrameReading reading = ahead.take(i);
        const bool holds = reading.recognised && first
                           && (segment.withoutStrokes ? reading.texts.isEmpty()
                                                      : !segment.busyPicture && !segment.pictureMoves
                                                            && readingSettles(frames.frameImage(i), region,
                                                                              reading.texts, reading.boxes));
        frames.addReading(reading.texts, reading.boxes, reading.recognised);
        if (holds)
            frames.finishReading();
    }
    frames.finishReading();
    segment.publish();
    const QList<qint64> times = frames.times();
    for (int i = 0; i < times.size(); ++i) {
        // A frame without a reading (not recognised, or not read after a stop) gives no sample.
        SubtitleSegment::Reading reading;
        if (!frames.readingOf(i, &reading)) {
            if (!stopRequested())
                ++m_unrecognised;
            continue;
        }
        ++m_recognised;
        emit addTextSig(sampleAt(times.at(i), reading.lines, reading.boxes));
    }
}

PPOCR_onnx_strategy *MMFVideoDcode::tryTakeIdleEngine()
{
    QMutexLocker lock(&m_poolMutex);
    if (m_idleEngines.isEmpty())
        return nullptr;
    PPOCR_onnx_strategy *engine = m_idleEngines.takeFirst();
    m_busyEngines.insert(engine);
    return engine;
}

void MMFVideoDcode::readSideBySide(PPOCR_onnx_strategy *engine, const QRect &region, const SubtitleSegment &frames,
                                   const QList<int> &batch, QHash<int, FrameReading> &readings)
{
    // The first frame on this task's own engine, each further one on an engine that is idle now;
    // those left when no engine is idle wait for their turn.
    struct Job
    {
        int index;
        QImage image;
        qint64 time;
        PPOCR_onnx_strategy *engine;
        FrameReading reading;
    };
    std::vector<Job> jobs;
    jobs.push_back({batch.first(), frames.frameImage(batch.first()), frames.frameTime(batch.first()), engine, {}});
    for (int k = 1; k < batch.size() && m_helpers && m_reading.sideBySide; ++k) {
        PPOCR_onnx_strategy *extra = tryTakeIdleEngine();
        if (!extra)
            break;
        jobs.push_back({batch[k], frames.frameImage(batch[k]), frames.frameTime(batch[k]), extra, {}});
    }
    const auto read = [this, &region](Job &job) {
        ++m_framesRecognised;
        job.reading.recognised =
            recogniseFrame(job.engine, job.image, region, job.time, job.reading.texts, job.reading.boxes);
    };
    QSemaphore helped;
    m_framesReadAlongside += int(jobs.size()) - 1;
    for (size_t k = 1; k < jobs.size(); ++k) {
        Job *job = &jobs[k];
        m_helpers->start([&read, &helped, job] {
            read(*job);
            helped.release();
        });
    }
    read(jobs.front());
    helped.acquire(int(jobs.size()) - 1);
    for (size_t k = 0; k < jobs.size(); ++k) {
        if (k > 0)
            returnEngine(jobs[k].engine);
        readings.insert(jobs[k].index, jobs[k].reading);
    }
}

bool MMFVideoDcode::readingSettles(const QImage &luma, const QRect &region, const QStringList &texts,
                                   const QList<QRect> &boxes)
{
    // Read nothing although the region shows subtitle strokes: a later frame may find the line.
    if (texts.isEmpty() || luma.isNull())
        return false;
    const QImage gray = luma.format() == QImage::Format_Grayscale8 ? luma : luma.convertToFormat(QImage::Format_Grayscale8);
    const QImage mask = SubtitleChange::subtitleMask(gray, SubtitleChange::radiusFor(gray.height()));
    const QRect area(QPoint(0, 0), gray.size());
    // The subtitle's own strokes: the bright pixels of the mask (the rest of it is their outline).
    const auto stroke = [&](int x, int y) {
        return mask.constScanLine(y)[x] != 0 && gray.constScanLine(y)[x] >= SubtitleChange::kBright;
    };
    QList<QRect> local;
    for (const QRect &box : boxes)
        local.append(box.translated(-region.topLeft()));
    const auto insideAnotherBox = [&](int k, int x, int y) {
        for (int j = 0; j < local.size(); ++j) {
            if (j != k && local[j].contains(x, y))
                return true;
        }
        return false;
    };
    const auto strokesIn = [&](int k, const QRect &rect) {
        const QRect r = rect.intersected(area);
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                if (stroke(x, y) && !insideAnotherBox(k, x, y))
                    return true;
            }
        }
        return false;
    };
    for (int k = 0; k < local.size(); ++k) {
        const QRect &box = local[k];
        // A line that runs into the region's side may go on beyond it.
        if (box.left() <= 0 || box.right() >= gray.width() - 1)
            return false;
        const QRect inside = box.intersected(area);
        if (inside.isEmpty())
            return false;
        // A line without a single stroke of a subtitle is a reading of the picture.
        if (!strokesIn(k, inside))
            return false;
        // Strokes right beside the box, or cut by the region's top or bottom: the box cuts a line.
        const int side = qMax(2, inside.height() / 8);
        if (strokesIn(k, QRect(inside.left() - side, inside.top(), side, inside.height()))
            || strokesIn(k, QRect(inside.right() + 1, inside.top(), side, inside.height())))
            return false;
        if ((inside.top() == 0 && strokesIn(k, QRect(inside.left(), 0, inside.width(), 1)))
            || (inside.bottom() == gray.height() - 1 && strokesIn(k, QRect(inside.left(), inside.bottom(), inside.width(), 1))))
            return false;
    }
    return true;
}

bool MMFVideoDcode::recogniseFrame(PPOCR_onnx_strategy *engine, const QImage &crop, const QRect &region, qint64 t,
                                   QStringList &texts, QList<QRect> &boxes)
{
    // A frame that could not be recognised is not a frame without text: it gives no sample, and is
    // counted. The engine goes back either way, so the run goes on.
    if (!engine->loaded) {
        qCWarning(lcDecoder) << "frame at" << t << "ms not recognised: engine not loaded";
        return false;
    }
    try {
        QList<QStringList> lines;
        QList<QList<QRect>> frameBoxes;
        // The engine's own canvas, refilled with this region: no fresh canvas for every frame.
        OcrFrameData *record = m_canvases.value(engine).get();
        if (!record || !record->refill(crop, t)) {
            qCWarning(lcDecoder) << "frame at" << t << "ms not recognised: no canvas for its engine";
            return false;
        }
        record->sourceRect = region;
        engine->ocrFrames({record}, lines, frameBoxes);
        texts = lines.value(0);
        boxes = frameBoxes.value(0);
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcDecoder) << "recognition of the frame at" << t << "ms failed:" << e.what();
    } catch (...) {
        qCWarning(lcDecoder) << "recognition of the frame at" << t << "ms failed";
    }
    return false;
}

void MMFVideoDcode::handOver(QThreadPool &pool, ReadAhead &waiting, bool all)
{
    const auto engineIdle = [this] {
        QMutexLocker lock(&m_poolMutex);
        return !m_idleEngines.isEmpty();
    };
    // Those an idle engine can take at once, and (blocking until an engine is free) those beyond
    // the read-ahead; all of them when `all`.
    while (!waiting.isEmpty() && (all || waiting.isFull() || engineIdle())) {
        PPOCR_onnx_strategy *engine = takeIdleEngine();
        if (!engine) {
            m_noEngine = true;
            return;
        }
        qCDebug(lcDecoder) << "获取处理对象：" << engine;
        recogniseOnPool(pool, engine, m_region, waiting.take());
    }
}

void MMFVideoDcode::closeSegment(QThreadPool &pool, ReadAhead &waiting)
{
    if (!m_segment)
        return;
    m_segment->firstFrame = QImage();
    waiting.push(std::move(m_segment));
    m_segment.reset();
    handOver(pool, waiting, false);
}

void MMFVideoDcode::offerFrame(QThreadPool &pool, ReadAhead &waiting, const QImage &crop, qint64 t)
{
    // The change test runs on every frame, so that its reference is the first frame of the
    // current segment. A frame that shows another subtitle ends the segment, which goes to be read.
    // A full segment goes on in a new one (with the same reference), which continues it: it
    // takes over its reading.
    const bool changed = m_reading.everyFrame || m_change.isNewSubtitle(crop) || !m_segment;
    if (changed || m_segment->frames.isFull()) {
        std::shared_ptr<Segment> previous = changed ? nullptr : m_segment;
        closeSegment(pool, waiting);
        m_segment = std::make_shared<Segment>();
        m_segment->previous = std::move(previous);
        // A region without strokes shows no subtitle but the picture.
        m_segment->withoutStrokes = !m_reading.everyFrame && !m_change.referenceHasStrokes();
        m_segment->busyPicture = !m_reading.everyFrame && m_change.referenceHasBusyPicture();
        m_segment->firstFrame = crop;
    } else if (!m_segment->pictureMoves) {
        m_segment->pictureMoves = SubtitleSegment::pictureMoved(m_segment->firstFrame, crop);
    }
    m_segment->frames.addFrame(t, crop);
    // Each frame alone: no later frame joins it.
    if (m_reading.everyFrame)
        closeSegment(pool, waiting);
}

bool MMFVideoDcode::findRegion(const QRect &rect, QSize frameSize)
{
    const QRect picture(QPoint(0, 0), frameSize);
    // A rectangle of negative size is no region (intersected() would turn it over). An empty
    // region would copy the whole picture: only the part of the region inside the picture is
    // recognised, and there must be one.
    m_region = rect.isValid() ? rect.intersected(picture) : QRect();
    if (m_region.isEmpty()) {
        fail(tr("识别区域（%1, %2, %3 x %4）超出了%5 x %6的画面")
                 .arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())
                 .arg(picture.width()).arg(picture.height()));
        return false;
    }
    return true;
}

void MMFVideoDcode::readFrames(QThreadPool &pool, const QString &path, const QRect &rect)
{
    const Quorvin::VideoDecodingScope decoding;
    qCDebug(lcDecoder) << (QFileInfo::exists(path) ? "The file exists." : "The file does not exist.") << path;
    std::unique_ptr<Quorvin::VideoDecoder> reader = Quorvin::createVideoDecoder();
    QString error;
    if (!decoding.ok() || !reader->open(path, &error)) {
        fail(tr("无法读取视频%1：%2").arg(path, error));
        return;
    }
    // The length of the video stream itself: a stream that ends well before the end of the range
    // (and before its own stated length) was cut short.
    const std::optional<Quorvin::VideoStreamInfo> stream = Quorvin::probeVideoStream(path);
    const qint64 streamEnd = stream && stream->durationMs > 0 ? stream->durationMs : m_run.out;

    bool regionKnown = false;
    qint64 count = 0;     // frames of the range so far
    qint64 lastTime = -1; // ms of the last frame read
    qint64 longestGap = 0;
    m_framesRecognised = 0;
    m_framesReadAlongside = 0;
    // Change detection on the region: the reference is the last frame sent to recognition.
    m_change.reset();
    m_segment.reset();
    ReadAhead waiting(m_poolSize);
    m_noEngine = false;
    m_noEngineReported = false;
    // While the engines load, frames are decoded and tested, and wait; their progress reports
    // go out once an engine is there to recognise them (none when no engine loads).
    QList<float> heldProgress;
    const auto reportHeldProgress = [&] {
        for (float value : std::as_const(heldProgress))
            emit progress_updataSig(value);
        heldProgress.clear();
    };
    const auto reportProgress = [&](float value) {
        heldProgress.append(value);
        if (!m_recognises || anyEngineLoaded())
            reportHeldProgress();
    };
    // Every frame read before the loop ends (the out point, the end or a failure) is recognised;
    // a stopped run drops the frames that wait, and when something throws they go with the run.
    bool stopped = false;
    const auto handOverAtEnd = qScopeGuard([&] {
        if (std::uncaught_exceptions() > 0)
            return;
        if (stopped || m_run.stopRequested() || noEngineLoaded(true)) {
            waiting.drop();
            m_segment.reset();
            return;
        }
        reportHeldProgress();
        try {
            // The segment the loop ended in is complete too.
            if (m_segment)
                waiting.push(std::move(m_segment));
            m_segment.reset();
            handOver(pool, waiting, true);
        } catch (...) {
            failWith(std::current_exception());
        }
    });
    // The sampled regions are tested, and the segments handed over, on a thread of their own;
    // every region queued before the loop ends is tested (and its segment read, see above), unless
    // the run was stopped or something threw.
    SampleTests tests([&](const QImage &crop, qint64 t) { offerFrame(pool, waiting, crop, t); },
                      [&] {
                          handOver(pool, waiting, false);
                          return !waiting.isEmpty();
                      });
    const auto endTests = qScopeGuard([&] {
        const bool all = std::uncaught_exceptions() == 0 && !stopped && !m_run.stopRequested();
        tests.finish(all);
        if (all) {
            if (const std::exception_ptr error = tests.error())
                failWith(error);
        }
    });
    Quorvin::VideoReadResult read = reader->readSample();
    while (read.ok && !read.endOfStream) {
        const std::optional<Quorvin::VideoMediaType> type = reader->currentMediaType();
        if (!type) {
            fail(tr("无法获取当前媒体类型"));
            return;
        }
        qCDebug(lcDecoder) << (type->subtype == Quorvin::VideoSubtype::NV12 ? "Image format: MFVideoFormat_NV12" : "Unknown image format");
        if (type->frameSize.isEmpty()) {
            fail(tr("无法获取画面尺寸"));
            return;
        }
        if (!m_run.stop)
            return;
        if (m_run.stop->load()) {
            stopped = true;
            emit cancelSig(0);
            return;
        }
        if (noEngineLoaded(false))
            return;

        const qint64 t = read.timestamp / 10000;  // 100-ns units to ms, cut toward zero
        if (read.sample) {
            if (lastTime >= 0)
                longestGap = qMax(longestGap, t - lastTime);
            lastTime = qMax(lastTime, t);
        }
        if (read.sample && t >= m_run.from) {
            if (t >= m_run.out)
                return;
            if (count % m_frameStep == 0) {
                if (m_recognises) {
                    if (!regionKnown) {
                        regionKnown = true;
                        if (!findRegion(rect, type->frameSize))
                            return;
                    }
                    // The region of the brightness plane, copied straight out of the decoded
                    // picture; the picture goes back to the decoder at once.
                    QString cropError;
                    const QImage crop = read.sample->takeLumaRegion(m_region, &cropError);
                    read.sample.reset();
                    if (crop.isNull()) {
                        fail(tr("无法锁定缓冲区：%1").arg(cropError));
                        return;
                    }
                    emit frameSampled(t);
                    if (!tests.push(crop, t))
                        std::rethrow_exception(tests.error());
                } else {
                    // Not recognised: the frame is neither converted nor copied.
                    read.sample.reset();
                }
                reportProgress(float(t - m_run.from) / float(m_run.out - m_run.from));
            }
            ++count;
        }
        read.sample.reset();
        read = reader->readSample();
    }
    if (!read.ok) {
        fail(lastTime >= 0 ? tr("读取视频在%1毫秒处失败").arg(lastTime)
                           : tr("读取视频在第一帧之前失败"));
        return;
    }
    // The end of the stream. A whole file ends within about a frame of its length; allow a
    // second, or two of the longest gaps between its frames.
    const qint64 expectedEnd = qMin(m_run.out, streamEnd);
    const qint64 slack = qMax<qint64>(1000, 2 * longestGap);
    if (lastTime + slack < expectedEnd) {
        fail(tr("视频在%1毫秒处结束，早于%2毫秒：文件不完整或已损坏")
                 .arg(qMax<qint64>(lastTime, 0))
                 .arg(expectedEnd));
    }
}
