#include "core/mmfvideodcode.h"

#include "constants/constants.h"
#include "core/subtitlechange.h"
#include "engines/ocrsessionthreads.h"
#include "engines/enumidentification_engine.h"
#include "engines/ppocr_onnx_strategy.h"
#include "platform/videodecoder.h"
#include "platform/videostreamprobe.h"

#include <QDebug>
#include <QFileInfo>
#include <QImage>
#include <QLoggingCategory>
#include <QThreadPool>

#include <deque>
#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

// The decoder's diagnostics (one line per frame and more), in a category of their own so that they
// can be switched off with the logging rules.
Q_LOGGING_CATEGORY(lcDecoder, "quorvin.decoder", QtWarningMsg)

// A reading of one frame's region and the later sampled frames whose region showed the same
// subtitle. The pool task that reads the frame and the decoder thread that adds the later frames
// share it. The later frames take over the reading, each with its own time, once the reading is
// settled (settles()); until then each is read itself, on the engine that read the frame, and the
// first reading that settles (or that a frame reads again) is taken over by the rest.
struct MMFVideoDcode::SameSubtitle
{
    // What becomes of a later frame that shows the same subtitle.
    enum class Later {
        Wait,        // the reading is still going on: the frame joins the later frames
        TakeOver,    // it gets the reading with its own time
        ReadItself,  // the reading is unsettled: the frame is read itself
        Drop,        // the frame could not be recognised: its equals give no sample either
    };

    // The take-over rule, the one place that decides it: for a frame that comes while the
    // reading goes on, Wait; then what the ended reading allows. Under `mutex`.
    Later forLaterFrame() const { return done ? afterReading() : Later::Wait; }
    // What the reading as it stands allows a later frame. Under `mutex`.
    Later afterReading() const
    {
        if (!recognised)
            return Later::Drop;
        return settled ? Later::TakeOver : Later::ReadItself;
    }

    QMutex mutex;
    bool done = false;        // the reading (and that of the later frames read themselves) has ended
    bool recognised = false;  // ... and succeeded
    bool settled = false;     // ... and later frames would read the same
    QStringList texts;
    QList<QRect> boxes;
    // Frames added while the reading went on, with their regions (for those that are read
    // themselves).
    QList<qint64> laterTimes;
    QList<QImage> laterCrops;
    // The region showed no subtitle strokes (the picture alone): what it reads as text changes
    // with the picture.
    bool withoutStrokes = false;
    // The region showed a subtitle over a busy picture, whose specks a recogniser may read into
    // the line: the reading holds once a later frame reads the same.
    bool busyPicture = false;
    // The reading of the frame before, when it did not settle: a frame that reads the same again
    // has a settled reading.
    bool hasPrevious = false;
    QStringList previousTexts;
};

namespace {
// The canvas of a sampled frame's record: tall enough for several subtitle lines of a wide region.
constexpr int kRecordWidth = 768;
constexpr int kRecordHeight = 960;
constexpr int kPaddleOcrEngine = PPOCR_engine;

using SameSubtitle = MMFVideoDcode::SameSubtitle;

My_sub sampleAt(qint64 time, const QStringList &texts, const QList<QRect> &boxes)
{
    My_sub sub;
    sub.time = time;
    sub.texts = texts;
    sub.flag = 1;
    sub.boxes = boxes;
    return sub;
}

}  // namespace

// The regions that wait for an engine, in frame order, so that decoding goes on while every
// engine is busy: the decoder reads ahead by up to a few regions per engine (each holds only its
// region's brightness), and a burst of changes is recognised while the next frames are decoded.
// Decoder thread only.
class MMFVideoDcode::ReadAhead
{
public:
    struct Frame
    {
        QImage crop;
        qint64 time = 0;
        std::shared_ptr<MMFVideoDcode::SameSubtitle> reading;
    };

    explicit ReadAhead(int engines) : m_limit(size_t(qMax(2, 4 * engines))) {}

    void push(Frame frame) { m_frames.push_back(std::move(frame)); }
    bool isEmpty() const { return m_frames.empty(); }
    // More regions wait than the read-ahead allows: the decoder waits for an engine.
    bool isFull() const { return m_frames.size() > m_limit; }
    Frame take()
    {
        Frame frame = std::move(m_frames.front());
        m_frames.pop_front();
        return frame;
    }
    // A stopped run recognises nothing more than what the engines already have.
    void drop() { m_frames.clear(); }

private:
    std::deque<Frame> m_frames;
    size_t m_limit;
};

MMFVideoDcode::MMFVideoDcode(QObject *parent)
    : QThread(parent), settings(Quorvin::kSettingsOrganization, Quorvin::kSettingsApplication)
{
}

MMFVideoDcode::~MMFVideoDcode()
{
    // A QThread must not be destroyed while its thread runs; the run ends by itself (at the out
    // point, the end of the file, or the task's stop flag).
    wait();
}

bool MMFVideoDcode::checkVideo(QString path, QRect rect, double frameStep)
{
    this->path = path;
    this->rect = rect;
    // A stored step below 0.5 would round to 0, which is then a divisor: one frame in one is the least.
    this->frameStep = qMax(1, qRound(frameStep));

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
        decodeVideo(path, rect);
    } catch (...) {
        qCWarning(lcDecoder) << "decoder run failed";
    }
}

bool MMFVideoDcode::makeEngines(QThreadPool &pool)
{
    {
        QMutexLocker lock(&poolMutex);
        if (!allEngines.isEmpty())
            return true;
    }
    // A stored count below 1 would leave the frame loop waiting for an engine forever.
    poolSize = qMax(1, settings.value(QLatin1String(PPOCRSetting_PPselection_MaxThreadCount), kDefaultMaxThreadCount).toInt());
    pool.setMaxThreadCount(poolSize);
    // The engines recognise side by side: they share the cores rather than each taking all of them.
    const int sessionThreads = qMax(1, QThread::idealThreadCount() / poolSize);

    engineLoads = 0;
    // Made here, so that they belong to this thread, which deletes them; loaded side by side on
    // the pool, since loading is the fixed cost of every run. A run stopped meanwhile loads no
    // further engine: quick start and stop cycles would otherwise pile up whole pools of models
    // (and their threads) that no frame will ever use.
    QList<PPOCR_onnx_strategy *> engines;
    if (!stopRequested()) {
        for (int i = 0; i < poolSize; ++i)
            engines.append(new PPOCR_onnx_strategy(nullptr));
    }
    for (int i = 0; i < engines.size(); ++i) {
        PPOCR_onnx_strategy *engine = engines.at(i);
        pool.start([this, engine, i, sessionThreads] {
            if (stopRequested())
                return;
            ++engineLoads;
            const Quorvin::OcrSessionThreadsScope threads(sessionThreads);
            if (!engine->loadModel())
                qCDebug(lcDecoder) << "pool engine" << i << "not loaded:" << engine->status;
        });
    }
    pool.waitForDone(-1);

    {
        QMutexLocker lock(&poolMutex);
        allEngines = engines;
        idleEngines = engines;
    }
    if (stopRequested()) {
        // Deleted with the run's end, loaded or not; the frame loop is not entered.
        emit cancelSig(0);
        return false;
    }
    // Engines that did not load cannot recognise a single frame: the run would only report an
    // empty result.
    for (PPOCR_onnx_strategy *engine : engines) {
        if (engine->loaded)
            return true;
    }
    const QString status = engines.isEmpty() ? QString() : engines.first()->status;
    emit enginesNotLoaded(status);
    fail(QStringLiteral("No OCR engine could be loaded: %1").arg(status.trimmed()));
    return false;
}

void MMFVideoDcode::deleteEngines()
{
    QMutexLocker lock(&poolMutex);
    for (int i = 0; i < allEngines.size(); ++i) {
        qCDebug(lcDecoder) << "清理" << i;
        delete allEngines.at(i);
    }
    allEngines.clear();
    idleEngines.clear();
    busyEngines.clear();
}

PPOCR_onnx_strategy *MMFVideoDcode::takeIdleEngine()
{
    QMutexLocker lock(&poolMutex);
    while (idleEngines.isEmpty())
        poolCondition.wait(&poolMutex);
    PPOCR_onnx_strategy *engine = idleEngines.takeFirst();
    busyEngines.insert(engine);
    return engine;
}

void MMFVideoDcode::returnEngine(PPOCR_onnx_strategy *engine)
{
    QMutexLocker lock(&poolMutex);
    busyEngines.remove(engine);
    idleEngines.append(engine);
    poolCondition.wakeOne();
}

void MMFVideoDcode::fail(const QString &reason)
{
    if (m_failure.isEmpty())
        m_failure = reason;
    qCWarning(lcDecoder).noquote() << reason;
}

void MMFVideoDcode::decodeVideo(QString path, QRect rect)
{
    m_failure.clear();
    m_recognised = 0;
    m_unrecognised = 0;
    {
        // Declared first: on every way out, the pool's tasks have ended before the engines go.
        QThreadPool pool;
        try {
            // Only PaddleOCR runs recognise; for any other engine type the engines would be
            // loaded (the fixed cost of a run) and never used.
            if (engineType != kPaddleOcrEngine || makeEngines(pool))
                readFrames(pool, path, rect);
        } catch (const std::exception &e) {
            fail(tr("视频识别失败：%1").arg(QString::fromLocal8Bit(e.what())));
        } catch (...) {
            fail(tr("视频识别失败"));
        }
        // Every frame handed to the pool is recognised before the run ends.
        pool.waitForDone(-1);
    }
    if (m_failure.isEmpty() && m_unrecognised > 0 && m_recognised == 0)
        fail(tr("抽取的%1帧画面都未能识别").arg(m_unrecognised.load()));
    if (!m_failure.isEmpty())
        emit runFailed(m_failure);
    emit completedSig();
    qCDebug(lcDecoder) << "ok...";
    qCDebug(lcDecoder) << "end...";
    m_lastReading.reset();
    deleteEngines();
}

void MMFVideoDcode::recogniseOnPool(QThreadPool &pool, PPOCR_onnx_strategy *engine, const QImage &crop, const QRect &region,
                                    qint64 t, const std::shared_ptr<SameSubtitle> &reading)
{
    pool.start([this, crop, region, t, engine, reading] {
        readUntilSettled(engine, crop, region, t, *reading);
        returnEngine(engine);
    });
}

void MMFVideoDcode::reportReading(qint64 t, bool recognised, const QStringList &texts, const QList<QRect> &boxes)
{
    if (recognised) {
        ++m_recognised;
        emit addTextSig(sampleAt(t, texts, boxes));
    } else {
        ++m_unrecognised;
    }
}

void MMFVideoDcode::readUntilSettled(PPOCR_onnx_strategy *engine, const QImage &crop, const QRect &region, qint64 t,
                                     SameSubtitle &reading)
{
    bool withoutStrokes = false;
    bool busyPicture = false;
    QStringList previous;
    bool hasPrevious = false;
    {
        QMutexLocker lock(&reading.mutex);
        withoutStrokes = reading.withoutStrokes;
        busyPicture = reading.busyPicture;
        hasPrevious = reading.hasPrevious;
        previous = reading.previousTexts;
    }
    QStringList texts;
    QList<QRect> boxes;
    bool recognised = recogniseFrame(engine, crop, region, t, texts, boxes);
    // A frame that reads what the frame before it read has a settled reading, unless the region
    // shows the picture alone (whose readings change with it).
    const auto settledAfter = [&](const QImage &luma) {
        if (!recognised)
            return false;
        if (withoutStrokes)
            return texts.isEmpty();
        return (hasPrevious && texts == previous) || (!busyPicture && readingSettles(luma, region, texts, boxes));
    };
    bool settled = settledAfter(crop);
    reportReading(t, recognised, texts, boxes);

    for (;;) {
        QList<qint64> times;
        QImage laterCrop;
        {
            QMutexLocker lock(&reading.mutex);
            reading.recognised = recognised;
            reading.settled = settled;
            reading.texts = texts;
            reading.boxes = boxes;
            if (reading.laterTimes.isEmpty()) {
                reading.done = true;
                return;
            }
            const SameSubtitle::Later later = reading.afterReading();
            if (later == SameSubtitle::Later::ReadItself) {
                times.append(reading.laterTimes.takeFirst());
                laterCrop = reading.laterCrops.isEmpty() ? QImage() : reading.laterCrops.takeFirst();
            } else {
                times.swap(reading.laterTimes);
                reading.laterCrops.clear();
                if (later == SameSubtitle::Later::Drop) {
                    m_unrecognised += int(times.size());
                    continue;
                }
                m_recognised += int(times.size());
                for (qint64 time : std::as_const(times))
                    emit addTextSig(sampleAt(time, texts, boxes));
                continue;
            }
        }
        // The reading did not settle: the next frame is read itself. A stopped run reads no more.
        if (stopFlag && stopFlag->load())
            continue;
        hasPrevious = true;
        previous = texts;
        texts.clear();
        boxes.clear();
        ++framesRecognised;
        recognised = recogniseFrame(engine, laterCrop, region, times.first(), texts, boxes);
        settled = settledAfter(laterCrop);
        reportReading(times.first(), recognised, texts, boxes);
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
        OcrFrameData record(crop.convertToFormat(QImage::Format_RGB32), kRecordWidth, kRecordHeight, t);
        record.sourceRect = region;
        engine->ocrFrames({&record}, lines, frameBoxes);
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
        QMutexLocker lock(&poolMutex);
        return !idleEngines.isEmpty();
    };
    // Those an idle engine can take at once, and (blocking until an engine is free) those beyond
    // the read-ahead; all of them when `all`.
    while (!waiting.isEmpty() && (all || waiting.isFull() || engineIdle())) {
        PPOCR_onnx_strategy *engine = takeIdleEngine();
        qCDebug(lcDecoder) << "获取处理对象：" << engine;
        ReadAhead::Frame frame = waiting.take();
        ++framesRecognised;
        recogniseOnPool(pool, engine, frame.crop, m_region, frame.time, frame.reading);
    }
}

void MMFVideoDcode::offerFrame(QThreadPool &pool, ReadAhead &waiting, const QImage &crop, qint64 t)
{
    // The change test runs on every frame, so that its reference is the last frame read.
    bool readItself = recogniseEveryFrame || m_change.isNewSubtitle(crop) || !m_lastReading;
    std::shared_ptr<SameSubtitle> previous;
    if (!readItself) {
        QMutexLocker lock(&m_lastReading->mutex);
        switch (m_lastReading->forLaterFrame()) {
        case SameSubtitle::Later::Wait:
            m_lastReading->laterTimes.append(t);
            m_lastReading->laterCrops.append(crop);  // in case the reading does not settle
            break;
        case SameSubtitle::Later::TakeOver:
            ++m_recognised;
            emit addTextSig(sampleAt(t, m_lastReading->texts, m_lastReading->boxes));
            break;
        case SameSubtitle::Later::Drop:
            ++m_unrecognised;
            break;
        case SameSubtitle::Later::ReadItself:
            readItself = true;
            previous = m_lastReading;
            break;
        }
    }
    if (!readItself)
        return;
    auto reading = std::make_shared<SameSubtitle>();
    // A region without strokes shows no subtitle but the picture.
    reading->withoutStrokes = !recogniseEveryFrame && !m_change.referenceHasStrokes();
    reading->busyPicture = !recogniseEveryFrame && m_change.referenceHasBusyPicture();
    if (previous) {
        // The same subtitle as the unsettled reading before: reading it the same again settles it.
        QMutexLocker lock(&previous->mutex);
        reading->hasPrevious = true;
        reading->previousTexts = previous->texts;
    }
    m_lastReading = reading;
    waiting.push(ReadAhead::Frame{crop, t, reading});
    handOver(pool, waiting, false);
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
    const qint64 streamEnd = stream && stream->durationMs > 0 ? stream->durationMs : outTime;

    bool regionKnown = false;
    qint64 count = 0;     // frames of the range so far
    qint64 lastTime = -1; // ms of the last frame read
    qint64 longestGap = 0;
    framesRecognised = 0;
    // Change detection on the region: the reference is the last frame sent to recognition.
    m_change.reset();
    m_lastReading.reset();
    ReadAhead waiting(poolSize);
    // Every frame read before the loop ends (the out point, the end or a failure) is recognised;
    // a stopped run drops the frames that wait, and when something throws they go with the run.
    bool stopped = false;
    struct HandOverAtEnd
    {
        std::function<void()> handOverAll;
        ~HandOverAtEnd()
        {
            if (std::uncaught_exceptions() == 0)
                handOverAll();
        }
    } handOverAtEnd{[&] {
        if (stopped || (stopFlag && stopFlag->load())) {
            waiting.drop();
            return;
        }
        try {
            handOver(pool, waiting, true);
        } catch (const std::exception &e) {
            fail(tr("视频识别失败：%1").arg(QString::fromLocal8Bit(e.what())));
        } catch (...) {
            fail(tr("视频识别失败"));
        }
    }};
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
        if (!stopFlag)
            return;
        if (stopFlag->load()) {
            stopped = true;
            emit cancelSig(0);
            return;
        }

        const qint64 t = read.timestamp / 10000;  // 100-ns units to ms, cut toward zero
        if (read.sample) {
            if (lastTime >= 0)
                longestGap = qMax(longestGap, t - lastTime);
            lastTime = qMax(lastTime, t);
        }
        if (read.sample && t >= inTime) {
            if (t >= outTime)
                return;
            if (count % frameStep == 0) {
                if (engineType == kPaddleOcrEngine) {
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
                    offerFrame(pool, waiting, crop, t);
                } else {
                    // Not recognised: the frame is neither converted nor copied.
                    read.sample.reset();
                }
                emit progress_updataSig(float(t - inTime) / float(outTime - inTime));
            }
            ++count;
        }
        read.sample.reset();
        handOver(pool, waiting, false);
        read = reader->readSample();
    }
    if (!read.ok) {
        fail(lastTime >= 0 ? tr("读取视频在%1毫秒处失败").arg(lastTime)
                           : tr("读取视频在第一帧之前失败"));
        return;
    }
    // The end of the stream. A whole file ends within about a frame of its length; allow a
    // second, or two of the longest gaps between its frames.
    const qint64 expectedEnd = qMin(outTime, streamEnd);
    const qint64 slack = qMax<qint64>(1000, 2 * longestGap);
    if (lastTime + slack < expectedEnd) {
        fail(tr("视频在%1毫秒处结束，早于%2毫秒：文件不完整或已损坏")
                 .arg(qMax<qint64>(lastTime, 0))
                 .arg(expectedEnd));
    }
}
