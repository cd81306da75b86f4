#include "core/framedatarandthread.h"

#include "core/corelogging.h"

#include <QFile>
#include <QImage>
#include <QMutexLocker>
#include <QSettings>
#include <QThreadPool>
#include <QWaitCondition>

#include <exception>
#include <stdexcept>

#include "constants/constants.h"
#include "core/framecache.h"
#include "engines/ocrengine.h"

// A complete segment, read on the reader pool while the worker goes on taking frames. The worker
// reports the segments in the order they were complete, each once its reading is over.
struct FrameDataRandThread::Job
{
    SubtitleSegment segment;
    bool withoutStrokes = false;
    bool pictureMoves = false;
    // The segment before, when this one only continues its subtitle: its reading, once over, is
    // taken over instead of reading. Let go once taken.
    std::shared_ptr<Job> previous;

    QMutex mutex;
    QWaitCondition finished;
    bool done = false;      // the reading is over (whatever became of it)
    QString failure;        // the recogniser threw: the run fails with this
    bool held = false;
    SubtitleSegment::Reading heldReading;

    void publish()
    {
        QMutexLocker lock(&mutex);
        held = segment.heldReading(&heldReading);
        done = true;
        finished.wakeAll();
    }
    void waitDone()
    {
        QMutexLocker lock(&mutex);
        while (!done)
            finished.wait(&mutex);
    }
    bool isDone()
    {
        QMutexLocker lock(&mutex);
        return done;
    }
};

FrameDataRandThread::FrameDataRandThread(const RunParams &params, QObject *parent)
    : QThread(parent), m_run(params), m_cache(params.cache), m_engine(params.ocrEngine()),
      m_engineLock(params.ocrEngineLock())
{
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
    // No reading may outlive the loop: they use this worker's engines.
    if (m_readers)
        m_readers->waitForDone();
    m_jobs.clear();
    m_lastJob.reset();
    m_done = true;
    emit runFailed(failure);
    emit completedSig();
}

void FrameDataRandThread::loop()
{
    m_framesRecognised = 0;
    m_segment = SubtitleSegment();
    m_continues = false;
    m_withoutStrokes = false;
    m_jobs.clear();
    m_lastJob.reset();
    // An engine that reads side by side (the second engine, one instance per reading) reads as
    // many segments at once as the PaddleOCR pool has engines (the same setting). The PaddleOCR
    // engine of this path is one engine, held around each recognition: one segment at a time.
    int readers = 1;
    if (m_engine) {
        readers = m_engine->allowParallelReadings(
            qMax(1, Quorvin::openSettings()
                        .value(QLatin1String(PPOCRSetting_PPselection_MaxThreadCount), kDefaultMaxThreadCount)
                        .toInt()));
    }
    m_readers = std::make_unique<QThreadPool>();
    m_readers->setMaxThreadCount(readers);
    m_maxPending = readers + 2;
    while (!m_done) {
        qCDebug(lcCore) << "开始运行多线程";
        if (!m_run.stop)
            break;
        if (*m_run.stop) {
            reportAll();
            emit cancelSig(0);
            m_done = true;
            return;
        }
        if (!m_cache)
            break;
        const std::optional<FrameCache::Frame> frame = m_cache->take();
        if (!frame)
            break;  // the cache was closed: the task has ended the run
        qCDebug(lcCore) << "判断" << frame->time << m_run.out << m_cache->queueLength();
        if ((frame->path.isEmpty() && !frame->repeat) || frame->time >= m_run.out) {
            // The end marker (queued without a file), also when the media ended before `out`:
            // the segment it ends is complete.
            readSegment();
            reportAll();
            if (*m_run.stop) {
                emit cancelSig(0);
                m_done = true;
                return;
            }
            emit completedSig();
            m_done = true;
            break;
        }
        // A stored frame shows another subtitle: the segment before is complete. A repeat shows
        // the segment's subtitle; one that finds the segment full begins a new segment that
        // continues it.
        // Frames without subtitle strokes, one after another, show the picture alone: one segment.
        const bool joinsBarePicture = !frame->repeat && frame->withoutStrokes && m_withoutStrokes;
        if ((!frame->repeat && !joinsBarePicture) || m_segment.isFull() || m_segment.isEmpty()) {
            const bool continues = !m_segment.isEmpty() && (frame->repeat || joinsBarePicture);
            readSegment();
            reportReady();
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
        m_segment.addFrame(frame->time, image);
    }
    // A closed cache or a missing stop flag ends the loop: what is being read is still reported.
    reportAll();
    qCDebug(lcCore) << "多线程结束";
}

void FrameDataRandThread::readSegment()
{
    if (m_segment.isEmpty())
        return;
    auto job = std::make_shared<Job>();
    job->segment = std::move(m_segment);
    job->withoutStrokes = m_withoutStrokes;
    job->pictureMoves = m_pictureMoves;
    if (m_continues)
        job->previous = m_lastJob;
    m_lastJob = job;
    m_jobs.push_back(job);
    // Tasks start in the order they were handed over: the segment a continuation waits for is
    // being read already, or was.
    m_readers->start([this, job] {
        try {
            readJob(*job);
        } catch (const std::exception &e) {
            job->failure = tr("画面识别失败：%1").arg(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            job->failure = tr("画面识别失败");
        }
        job->publish();
    });
    m_segment = SubtitleSegment();
    m_continues = false;
    m_firstRepeat = QImage();
    m_pictureMoves = false;
}

void FrameDataRandThread::readJob(Job &job)
{
    SubtitleSegment &segment = job.segment;
    std::shared_ptr<Job> previous = std::move(job.previous);
    if (previous) {
        previous->waitDone();
        QMutexLocker lock(&previous->mutex);
        if (previous->held) {
            segment.reuse(previous->heldReading);
            return;
        }
    }
    previous.reset();
    // The first reading holds for the whole segment over a picture that stands still (the
    // recogniser reads the same pixels the same way), or when it reads nothing where no
    // subtitle stands; else up to three are voted on, or the segment splits into parts where
    // neighbouring readings are not of one subtitle. Over the picture alone, readings that
    // are not of one text are what the recogniser makes of the picture, different in every
    // frame: the frames read keep their own, and no further frame is read (the frames
    // between get nothing). After a stop no more is read.
    QImage image;
    while (segment.nextFrame(&image, nullptr) && (segment.framesRead() == 0 || !*m_run.stop)) {
        const QStringList lines = recognize(image);
        const bool holds = segment.framesRead() == 0 && (job.withoutStrokes ? lines.isEmpty() : !job.pictureMoves);
        segment.addReading(lines, {});
        if (holds || (job.withoutStrokes && segment.splitsIntoParts()))
            segment.finishReading();
    }
    segment.finishReading();
}

void FrameDataRandThread::report(Job &job)
{
    job.waitDone();
    if (!job.failure.isEmpty())
        throw std::runtime_error(job.failure.toLocal8Bit().toStdString());
    const QList<qint64> times = job.segment.times();
    for (int i = 0; i < times.size(); ++i) {
        SubtitleSegment::Reading reading;
        job.segment.readingOf(i, &reading);  // a frame not read after a stop reads nothing
        emit progress_updataSig(float(double(times.at(i) - m_run.in) / double(m_run.out - m_run.in)));
        My_sub sample;
        sample.time = times.at(i);
        sample.texts = reading.lines;
        sample.flag = 1;
        emit addTextSig(sample);
        qCDebug(lcCore) << "读出" << sample.time << "内容：" << sample.texts;
    }
}

void FrameDataRandThread::reportReady()
{
    // Those read already, in order; and, while more segments are being read than the readers
    // can take (they hold their frames' images), the oldest as soon as it is read.
    while (!m_jobs.empty() && (m_jobs.front()->isDone() || qsizetype(m_jobs.size()) > m_maxPending)) {
        const std::shared_ptr<Job> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        report(*job);
    }
}

void FrameDataRandThread::reportAll()
{
    while (!m_jobs.empty()) {
        const std::shared_ptr<Job> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        report(*job);
    }
    m_lastJob.reset();
}

QStringList FrameDataRandThread::recognize(const QImage &image)
{
    if (image.isNull())
        return {};
    ++m_framesRecognised;
    if (!m_engine)
        return {};
    const QMutexLocker lock(m_engineLock);  // does nothing without a lock
    return m_engine->read(image).lines;
}
