#include "core/framedatarandthread.h"

#include "core/corelogging.h"

#include <QFile>
#include <QImage>
#include <QMutexLocker>

#include <exception>

#include "core/framecache.h"
#include "engines/enumidentification_engine.h"
#include "engines/ppocr_onnx_strategy.h"
#include "engines/winocrengine.h"

FrameDataRandThread::FrameDataRandThread(QObject *parent) : QThread(parent) {}

FrameDataRandThread::FrameDataRandThread(const RunParams &params, QObject *parent) : QThread(parent)
{
    cache = params.cache;
    winOcr = params.winOcr;
    ppocr = params.ppocr;
    ppocrMutex = params.ppocrMutex;
    engineType = params.engineType;
    in = params.in;
    out = params.out;
    stopFlag = params.stop;
}

FrameDataRandThread::~FrameDataRandThread()
{
    qCDebug(lcCore) << "删除FrameDataRandThread";
}

void FrameDataRandThread::run()
{
    // Nothing may leave the thread. A failed loop still ends the run, as a failure, so that the
    // task neither waits for an end marker that will never be taken nor takes a part for the whole.
    QString failure;
    try {
        loop();
        return;
    } catch (const std::exception &e) {
        failure = tr("画面识别失败：%1").arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        failure = tr("画面识别失败");
    }
    qCWarning(lcCore).noquote() << failure;
    done = true;
    emit runFailed(failure);
    emit completedSig();
}

void FrameDataRandThread::loop()
{
    framesRecognised = 0;
    m_segment = SubtitleSegment();
    m_continues = false;
    m_withoutStrokes = false;
    m_lastHeld = false;
    while (!done) {
        qCDebug(lcCore) << "开始运行多线程";
        if (!stopFlag)
            break;
        if (*stopFlag) {
            emit cancelSig(0);
            done = true;
            return;
        }
        if (!cache)
            break;
        const std::optional<FrameCache::Frame> frame = cache->take();
        if (!frame)
            break;  // the cache was closed: the task has ended the run
        qCDebug(lcCore) << "判断" << frame->time << out << cache->queueLength();
        if ((frame->path.isEmpty() && !frame->repeat) || frame->time >= out) {
            // The end marker (queued without a file), also when the media ended before `out`:
            // the segment it ends is complete.
            reportSegment();
            if (*stopFlag) {
                emit cancelSig(0);
                done = true;
                return;
            }
            emit completedSig();
            done = true;
            break;
        }
        // A stored frame shows another subtitle: the segment before is complete. A repeat shows
        // the segment's subtitle; one that finds the segment full begins a new segment that
        // continues it.
        // Frames without subtitle strokes, one after another, show the picture alone: one segment.
        const bool joinsBarePicture = !frame->repeat && frame->withoutStrokes && m_withoutStrokes;
        if ((!frame->repeat && !joinsBarePicture) || m_segment.isFull() || m_segment.isEmpty()) {
            const bool continues = !m_segment.isEmpty() && (frame->repeat || joinsBarePicture);
            reportSegment();
            m_continues = continues;
            m_withoutStrokes = !frame->repeat && frame->withoutStrokes;
        }
        QImage image;
        if (frame->repeat) {
            image = frame->image.convertToFormat(QImage::Format_Grayscale8);
            if (m_firstRepeat.isNull())
                m_firstRepeat = image;
            else if (!m_pictureMoves)
                m_pictureMoves = SubtitleSegment::pictureMoved(m_firstRepeat, image);
        } else {
            image = QImage(frame->path);  // a file that cannot be read gives an empty image
            QFile::remove(frame->path);
        }
        // A continuation that takes over a reading needs no image.
        m_segment.addFrame(frame->time, m_continues && m_lastHeld ? QImage() : image);
    }
    qCDebug(lcCore) << "多线程结束";
}

void FrameDataRandThread::reportSegment()
{
    if (m_segment.isEmpty())
        return;
    if (m_continues && m_lastHeld) {
        m_segment.reuse(m_lastReading);
    } else {
        // The first reading holds for the whole segment over a picture that stands still (the
        // recogniser reads the same pixels the same way), or when it reads nothing where no
        // subtitle stands; else up to three are voted on, or every frame is read when they are
        // not of one subtitle. Over the picture alone, readings that are not of one text are
        // what the recogniser makes of the picture, different in every frame: the frames read
        // keep their own, and no further frame is read (it reads nothing). After a stop no more
        // is read.
        QImage image;
        while (m_segment.nextFrame(&image, nullptr) && (m_segment.framesRead() == 0 || !*stopFlag)) {
            const QStringList lines = recognize(image);
            const bool holds = m_segment.framesRead() == 0 && (m_withoutStrokes ? lines.isEmpty() : !m_pictureMoves);
            m_segment.addReading(lines, {});
            if (holds || (m_withoutStrokes && m_segment.readsEachFrame()))
                m_segment.finishReading();
        }
    }
    m_segment.finishReading();
    m_lastHeld = m_segment.heldReading(&m_lastReading);
    const QList<qint64> times = m_segment.times();
    for (int i = 0; i < times.size(); ++i) {
        SubtitleSegment::Reading reading;
        m_segment.readingOf(i, &reading);  // a frame not read after a stop reads nothing
        emit progress_updataSig(float(double(times.at(i) - in) / double(out - in)));
        My_sub sample;
        sample.time = times.at(i);
        sample.texts = reading.lines;
        sample.flag = 1;
        emit addTextSig(sample);
        qCDebug(lcCore) << "读出" << sample.time << "内容：" << sample.texts;
    }
    m_segment = SubtitleSegment();
    m_continues = false;
    m_firstRepeat = QImage();
    m_pictureMoves = false;
}

QStringList FrameDataRandThread::recognize(const QImage &image)
{
    if (image.isNull())
        return {};
    ++framesRecognised;
    if (engineType == WinOCR_engine && winOcr)
        return winOcr->recognize(image);
    if (engineType == PPOCR_engine && ppocr) {
        if (ppocrMutex) {
            QMutexLocker lock(ppocrMutex);
            return ppocr->ocrImageLines(image);
        }
        return ppocr->ocrImageLines(image);
    }
    return {};
}
