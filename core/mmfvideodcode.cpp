#include "core/mmfvideodcode.h"

#include "app/constants.h"
#include "core/subtitlechange.h"
#include "engines/ocrsessionthreads.h"
#include "engines/ppocr_onnx_strategy.h"
#include "platform/videodecoder.h"

#include <QDebug>
#include <QFileInfo>
#include <QImage>
#include <QLoggingCategory>
#include <QThreadPool>

#include <exception>
#include <iostream>
#include <memory>
#include <vector>

// The decoder's diagnostics (one line per frame and more), in a category of their own so that they
// can be switched off with the logging rules.
Q_LOGGING_CATEGORY(lcDecoder, "quorvin.decoder")

namespace {
// The canvas of a sampled frame's record: tall enough for several subtitle lines of a wide region.
constexpr int kRecordWidth = 768;
constexpr int kRecordHeight = 960;
constexpr int kPaddleOcrEngine = 4;

// A recognised frame and the later sampled frames whose region showed the same subtitle: they all
// get its result, each with its own time. The pool task that recognises the frame and the decoder
// thread that adds the later ones share it.
struct SameSubtitle
{
    QMutex mutex;
    bool done = false;        // the recognition has ended
    bool recognised = false;  // ... and succeeded
    QStringList texts;
    QList<QRect> boxes;
    QList<qint64> laterTimes;  // frames added before the recognition ended
};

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
    // Nothing may escape the thread: a failure ends the run like a failed read.
    try {
        decodeVideo(path, rect);
    } catch (const std::exception &e) {
        qCWarning(lcDecoder) << "decoder run failed:" << e.what();
    } catch (...) {
        qCWarning(lcDecoder) << "decoder run failed";
    }
}

void MMFVideoDcode::makeEngines(QThreadPool &pool)
{
    {
        QMutexLocker lock(&poolMutex);
        if (!allEngines.isEmpty())
            return;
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

    QMutexLocker lock(&poolMutex);
    allEngines = engines;
    idleEngines = engines;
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

void MMFVideoDcode::decodeVideo(QString path, QRect rect)
{
    QThreadPool pool;
    // Only PaddleOCR runs recognise; for any other engine type the engines would be loaded (the
    // fixed cost of a run) and never used.
    if (engineType == kPaddleOcrEngine)
        makeEngines(pool);

    {
        const Quorvin::VideoDecodingScope decoding;
        qCDebug(lcDecoder) << (QFileInfo::exists(path) ? "The file exists." : "The file does not exist.") << path;
        std::unique_ptr<Quorvin::VideoDecoder> reader = Quorvin::createVideoDecoder();
        QString error;
        if (!decoding.ok() || !reader->open(path, &error)) {
            // No frame is read; the run still ends with completedSig.
            qCDebug(lcDecoder) << "cannot read the video:" << error;
            reader.reset();
        }

        qint64 count = 0;
        framesRecognised = 0;
        // Change detection on the region: the reference is the last frame sent to recognition.
        SubtitleChange change;
        std::shared_ptr<SameSubtitle> lastRecognised;
        Quorvin::VideoReadResult read = reader ? reader->readSample() : Quorvin::VideoReadResult{};
        while (reader && read.ok && !read.endOfStream) {
            const std::optional<Quorvin::VideoMediaType> type = reader->currentMediaType();
            if (!type) {
                qCDebug(lcDecoder) << "Failed to get current media type";
                break;
            }
            qCDebug(lcDecoder) << (type->subtype == Quorvin::VideoSubtype::NV12 ? "Image format: MFVideoFormat_NV12" : "Unknown image format");
            if (type->frameSize.isEmpty()) {
                qCDebug(lcDecoder) << "Failed to get frame size";
                break;
            }
            if (!stopFlag)
                break;
            if (stopFlag->load()) {
                emit cancelSig(0);
                break;
            }

            const qint64 t = read.timestamp / 10000;  // 100-ns units to ms, cut toward zero
            if (read.sample && t >= inTime) {
                if (t >= outTime)
                    break;
                if (count % frameStep == 0) {
                    QString lockError;
                    const std::optional<Quorvin::LockedVideoBuffer> buffer = read.sample->lock(&lockError);
                    if (!buffer) {
                        qCDebug(lcDecoder) << "Failed to lock buffer" << lockError;
                        break;
                    }
                    qCDebug(lcDecoder) << "log" << buffer->length << qint64(type->frameSize.width()) * type->frameSize.height() * 4;

                    if (engineType == kPaddleOcrEngine) {
                        // The region of the brightness plane of the NV12 buffer, viewed in place
                        // with the buffer's real row length (rows are not padded to 4 bytes) and
                        // copied out; the decoded frame goes back to the decoder at once.
                        const QImage region = QImage(buffer->data, buffer->size.width(), buffer->size.height(),
                                                     buffer->stride, QImage::Format_Grayscale8)
                                                  .copy(rect);
                        read.sample->unlock();
                        read.sample.reset();

                        bool newSubtitle = true;
                        if (!recogniseEveryFrame)
                            newSubtitle = change.isNewSubtitle(region) || !lastRecognised;
                        if (!newSubtitle) {
                            QMutexLocker lock(&lastRecognised->mutex);
                            if (!lastRecognised->done)
                                lastRecognised->laterTimes.append(t);
                            else if (lastRecognised->recognised)
                                emit addTextSig(sampleAt(t, *lastRecognised));
                            // A frame whose recognition failed gave no sample; nor do its equals.
                        } else {
                            lastRecognised = std::make_shared<SameSubtitle>();
                            PPOCR_onnx_strategy *engine = takeIdleEngine();
                            qCDebug(lcDecoder) << "获取处理对象：" << engine;
                            ++framesRecognised;
                            pool.start([this, region, rect, t, engine, group = lastRecognised] {
                                QList<QStringList> texts;
                                QList<QList<QRect>> boxes;
                                bool recognised = false;
                                // A frame that could not be recognised is not a frame without
                                // text: it gives no sample. The engine goes back either way, so
                                // the run goes on.
                                if (engine->loaded) {
                                    try {
                                        OcrFrameData record(region.convertToFormat(QImage::Format_RGB32), kRecordWidth,
                                                            kRecordHeight, t);
                                        record.sourceRect = rect;
                                        engine->ocrFrames({&record}, texts, boxes);
                                        recognised = true;
                                    } catch (const std::exception &e) {
                                        qCWarning(lcDecoder) << "recognition of the frame at" << t << "ms failed:" << e.what();
                                    } catch (...) {
                                        qCWarning(lcDecoder) << "recognition of the frame at" << t << "ms failed";
                                    }
                                } else {
                                    qCWarning(lcDecoder) << "frame at" << t << "ms not recognised: engine not loaded";
                                }
                                returnEngine(engine);
                                QList<qint64> later;
                                {
                                    QMutexLocker lock(&group->mutex);
                                    group->done = true;
                                    group->recognised = recognised;
                                    group->texts = texts.value(0);
                                    group->boxes = boxes.value(0);
                                    later.swap(group->laterTimes);
                                }
                                if (recognised) {
                                    emit addTextSig(sampleAt(t, *group));
                                    for (qint64 time : std::as_const(later))
                                        emit addTextSig(sampleAt(time, *group));
                                }
                            });
                        }
                    } else {
                        read.sample->unlock();
                        read.sample.reset();
                    }
                    emit progress_updataSig(float(t - inTime) / float(outTime - inTime));
                }
                ++count;
            }
            read.sample.reset();
            read = reader->readSample();
        }
        if (reader && !read.ok)
            qCDebug(lcDecoder) << "reading the next frame failed";

        pool.waitForDone(-1);
        emit completedSig();
        read.sample.reset();
        reader.reset();
    }
    qCDebug(lcDecoder) << "ok...";
    qCDebug(lcDecoder) << "end...";
    deleteEngines();
}
