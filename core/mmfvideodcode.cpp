#include "core/mmfvideodcode.h"

#include "app/constants.h"
#include "core/subtitlechange.h"
#include "engines/ocrsessionthreads.h"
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

// A recognised frame and the later sampled frames whose region showed the same subtitle: they all
// get its result, each with its own time. The pool task that recognises the frame and the decoder
// thread that adds the later ones share it.
struct MMFVideoDcode::SameSubtitle
{
    QMutex mutex;
    bool done = false;        // the recognition has ended
    bool recognised = false;  // ... and succeeded
    QStringList texts;
    QList<QRect> boxes;
    QList<qint64> laterTimes;  // frames added before the recognition ended
    // The region showed no strokes: when the picture alone read as text, every later frame is
    // recognised itself (with the crops kept here until then), since such a reading changes
    // with the picture; when it read as nothing, the later frames take that over.
    bool withoutStrokes = false;
    QList<QImage> laterCrops;  // the later frames' regions, while withoutStrokes and not done
};

namespace {
// The canvas of a sampled frame's record: tall enough for several subtitle lines of a wide region.
constexpr int kRecordWidth = 768;
constexpr int kRecordHeight = 960;
constexpr int kPaddleOcrEngine = 4;

using SameSubtitle = MMFVideoDcode::SameSubtitle;

My_sub sampleAt(qint64 time, const SameSubtitle &result)
{
    My_sub sub;
    sub.time = time;
    sub.texts = result.texts;
    sub.flag = 1;
    sub.boxes = result.boxes;
    return sub;
}
}  // namespace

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

    // Made here, so that they belong to this thread, which deletes them; loaded side by side on
    // the pool, since loading is the fixed cost of every run.
    QList<PPOCR_onnx_strategy *> engines;
    for (int i = 0; i < poolSize; ++i)
        engines.append(new PPOCR_onnx_strategy(nullptr));
    for (int i = 0; i < poolSize; ++i) {
        PPOCR_onnx_strategy *engine = engines.at(i);
        pool.start([engine, i, sessionThreads] {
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
            fail(QStringLiteral("Video recognition failed: %1").arg(QString::fromLocal8Bit(e.what())));
        } catch (...) {
            fail(QStringLiteral("Video recognition failed"));
        }
        // Every frame handed to the pool is recognised before the run ends.
        pool.waitForDone(-1);
    }
    if (m_failure.isEmpty() && m_unrecognised > 0 && m_recognised == 0)
        fail(QStringLiteral("None of the %1 sampled frames could be recognised").arg(m_unrecognised.load()));
    if (!m_failure.isEmpty())
        emit runFailed(m_failure);
    emit completedSig();
    qCDebug(lcDecoder) << "ok...";
    qCDebug(lcDecoder) << "end...";
    deleteEngines();
}

void MMFVideoDcode::recogniseOnPool(QThreadPool &pool, PPOCR_onnx_strategy *engine, const QImage &crop, const QRect &region,
                                    qint64 t, const std::shared_ptr<SameSubtitle> &group)
{
    pool.start([this, crop, region, t, engine, group] {
        QStringList texts;
        QList<QRect> boxes;
        const bool recognised = recogniseFrame(engine, crop, region, t, texts, boxes);
        QList<qint64> later;
        QList<QImage> laterCrops;
        bool readEach = false;
        {
            QMutexLocker lock(&group->mutex);
            group->done = true;
            group->recognised = recognised;
            group->texts = texts;
            group->boxes = boxes;
            later.swap(group->laterTimes);
            laterCrops.swap(group->laterCrops);
            readEach = group->withoutStrokes && recognised && !texts.isEmpty();
        }
        if (recognised) {
            ++m_recognised;
            emit addTextSig(sampleAt(t, *group));
        } else {
            ++m_unrecognised;
        }
        if (readEach) {
            // The picture alone read as text: each later frame is read itself, on this engine.
            for (int i = 0; i < later.size() && i < laterCrops.size(); ++i) {
                SameSubtitle own;
                ++framesRecognised;
                own.recognised = recogniseFrame(engine, laterCrops.at(i), region, later.at(i), own.texts, own.boxes);
                if (own.recognised) {
                    ++m_recognised;
                    emit addTextSig(sampleAt(later.at(i), own));
                } else {
                    ++m_unrecognised;
                }
            }
        } else if (recognised) {
            m_recognised += int(later.size());
            for (qint64 time : std::as_const(later))
                emit addTextSig(sampleAt(time, *group));
        } else {
            m_unrecognised += int(later.size());
        }
        returnEngine(engine);
    });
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

void MMFVideoDcode::readFrames(QThreadPool &pool, const QString &path, const QRect &rect)
{
    const Quorvin::VideoDecodingScope decoding;
    qCDebug(lcDecoder) << (QFileInfo::exists(path) ? "The file exists." : "The file does not exist.") << path;
    std::unique_ptr<Quorvin::VideoDecoder> reader = Quorvin::createVideoDecoder();
    QString error;
    if (!decoding.ok() || !reader->open(path, &error)) {
        fail(QStringLiteral("Cannot read the video %1: %2").arg(path, error));
        return;
    }
    // The length of the video stream itself: a stream that ends well before the end of the range
    // (and before its own stated length) was cut short.
    const std::optional<Quorvin::VideoStreamInfo> stream = Quorvin::probeVideoStream(path);
    const qint64 streamEnd = stream && stream->durationMs > 0 ? stream->durationMs : outTime;

    QRect region;         // `rect` within the picture, known with the first frame's size
    bool regionKnown = false;
    qint64 count = 0;     // frames of the range so far
    qint64 lastTime = -1; // ms of the last frame read
    qint64 longestGap = 0;
    framesRecognised = 0;
    // Change detection on the region: the reference is the last frame sent to recognition.
    SubtitleChange change;
    std::shared_ptr<SameSubtitle> lastRecognised;

    // Frames to recognise wait here (in frame order) until an engine is idle, so that decoding
    // goes on while every engine is busy: the decoder keeps reading ahead by up to a few frames
    // per engine (each holds only its region's brightness), and a burst of changes is recognised
    // while the next frames are being decoded. Decoder thread only.
    struct WaitingFrame
    {
        QImage crop;
        qint64 time;
        std::shared_ptr<SameSubtitle> group;
    };
    std::deque<WaitingFrame> waiting;
    const size_t readAhead = size_t(qMax(2, 4 * poolSize));
    auto engineIdle = [this] {
        QMutexLocker lock(&poolMutex);
        return !idleEngines.isEmpty();
    };
    // Hands waiting frames to the pool: those an idle engine can take at once, and (blocking until
    // an engine is free) those beyond the read-ahead; all of them when `all`.
    auto handOver = [&](bool all) {
        while (!waiting.empty() && (all || waiting.size() > readAhead || engineIdle())) {
            PPOCR_onnx_strategy *engine = takeIdleEngine();
            qCDebug(lcDecoder) << "获取处理对象：" << engine;
            WaitingFrame frame = std::move(waiting.front());
            waiting.pop_front();
            ++framesRecognised;
            recogniseOnPool(pool, engine, frame.crop, region, frame.time, frame.group);
        }
    };
    // Every frame read before the loop ends (the out point, the end, a stop or a failure) is
    // recognised; when something throws, the frames not yet handed over are dropped with the run.
    struct HandOverAtEnd
    {
        std::function<void()> handOverAll;
        ~HandOverAtEnd()
        {
            if (std::uncaught_exceptions() == 0)
                handOverAll();
        }
    } handOverAtEnd{[&] {
        try {
            handOver(true);
        } catch (const std::exception &e) {
            fail(QStringLiteral("Video recognition failed: %1").arg(QString::fromLocal8Bit(e.what())));
        } catch (...) {
            fail(QStringLiteral("Video recognition failed"));
        }
    }};
    Quorvin::VideoReadResult read = reader->readSample();
    while (read.ok && !read.endOfStream) {
        const std::optional<Quorvin::VideoMediaType> type = reader->currentMediaType();
        if (!type) {
            fail(QStringLiteral("Failed to get current media type"));
            return;
        }
        qCDebug(lcDecoder) << (type->subtype == Quorvin::VideoSubtype::NV12 ? "Image format: MFVideoFormat_NV12" : "Unknown image format");
        if (type->frameSize.isEmpty()) {
            fail(QStringLiteral("Failed to get frame size"));
            return;
        }
        if (!stopFlag)
            return;
        if (stopFlag->load()) {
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
                    // An empty region would copy the whole picture: only the part of the region
                    // inside the picture is recognised, and there must be one.
                    const QRect picture(QPoint(0, 0), type->frameSize);
                    if (!regionKnown) {
                        regionKnown = true;
                        // A rectangle of negative size is no region (intersected() would turn it over).
                        region = rect.isValid() ? rect.intersected(picture) : QRect();
                        if (region.isEmpty()) {
                            fail(QStringLiteral("The recognition region (%1, %2, %3 x %4) lies outside the picture of %5 x %6")
                                     .arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())
                                     .arg(picture.width()).arg(picture.height()));
                            return;
                        }
                    }
                    // The region of the brightness plane, copied straight out of the decoded
                    // picture; the picture goes back to the decoder at once.
                    QString cropError;
                    const QImage crop = read.sample->takeLumaRegion(region, &cropError);
                    read.sample.reset();
                    if (crop.isNull()) {
                        fail(QStringLiteral("Failed to lock buffer: %1").arg(cropError));
                        return;
                    }

                    bool newSubtitle = true;
                    if (!recogniseEveryFrame)
                        newSubtitle = change.isNewSubtitle(crop) || !lastRecognised;
                    if (!newSubtitle) {
                        QMutexLocker lock(&lastRecognised->mutex);
                        if (!lastRecognised->done) {
                            lastRecognised->laterTimes.append(t);
                            // Kept until the recognition tells whether the picture alone read as text.
                            if (lastRecognised->withoutStrokes)
                                lastRecognised->laterCrops.append(crop);
                        } else if (lastRecognised->withoutStrokes && lastRecognised->recognised
                                   && !lastRecognised->texts.isEmpty()) {
                            newSubtitle = true;  // text read into the picture: this frame is read itself
                        } else if (lastRecognised->recognised) {
                            ++m_recognised;
                            emit addTextSig(sampleAt(t, *lastRecognised));
                        } else {
                            // A frame whose recognition failed gave no sample; nor do its equals.
                            ++m_unrecognised;
                        }
                    }
                    if (newSubtitle) {
                        lastRecognised = std::make_shared<SameSubtitle>();
                        // A region without strokes shows no subtitle but the picture; what a
                        // recogniser reads into a picture changes with it.
                        lastRecognised->withoutStrokes = !recogniseEveryFrame && !change.referenceHasStrokes();
                        waiting.push_back(WaitingFrame{crop, t, lastRecognised});
                        handOver(false);
                    }
                } else {
                    // Not recognised: the frame is neither converted nor copied.
                    read.sample.reset();
                }
                emit progress_updataSig(float(t - inTime) / float(outTime - inTime));
            }
            ++count;
        }
        read.sample.reset();
        handOver(false);
        read = reader->readSample();
    }
    if (!read.ok) {
        fail(lastTime >= 0 ? QStringLiteral("Reading the video failed after %1 ms").arg(lastTime)
                           : QStringLiteral("Reading the video failed before its first frame"));
        return;
    }
    // The end of the stream. A whole file ends within about a frame of its length; allow a
    // second, or two of the longest gaps between its frames.
    const qint64 expectedEnd = qMin(outTime, streamEnd);
    const qint64 slack = qMax<qint64>(1000, 2 * longestGap);
    if (lastTime + slack < expectedEnd) {
        fail(QStringLiteral("The video ends at %1 ms, before %2 ms: the file is cut short or damaged")
                 .arg(qMax<qint64>(lastTime, 0))
                 .arg(expectedEnd));
    }
}
