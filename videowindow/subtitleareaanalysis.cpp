#include "videowindow/subtitleareaanalysis.h"

#include <QDeadlineTimer>
#include <QFutureWatcher>
#include <QMediaPlayer>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator64>
#include <QThreadPool>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWaitCondition>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <exception>
#include <vector>

#include "core/lazyocrengine.h"
#include "core/my_video_suborc.h"
#include "engines/ocrframedata.h"
#include "engines/ppocr_onnx_strategy.h"
#include "engines/textdetector.h"
#include "videowindow/subtitleareasteps.h"
#include "videowindow/videowindowlogging.h"

namespace {
// Canvas of the detector's batch path for one sampled frame (width x height).
constexpr int kCanvasWidth = 960;
constexpr int kCanvasHeight = 768;
// Longest wait of the worker for the GUI thread's answer to one capture request. The GUI thread
// answers within the capture limit; this only keeps a worker from hanging on a stalled loop.
constexpr int kAnswerTimeoutMs = 15000;
}  // namespace

// Shared by the GUI thread and the worker; it lives as long as either holds it.
struct SubtitleAreaAnalysis::Shared
{
    std::atomic_bool cancelled{false};
    QMutex mutex;
    QWaitCondition answered;
    quint64 request = 0;   // the worker's latest capture request
    quint64 answer = 0;    // the request `image` answers
    QImage image;
    // The task's engine holder and the engine's guard, taken on the GUI thread when the analysis
    // starts. The worker has the engine made (or waits for its load) before its first sample.
    std::shared_ptr<LazyOcrEngine> engineHolder;
    PPOCR_onnx_strategy *engine = nullptr;  // worker only
    QMutex *engineMutex = nullptr;
};

SubtitleAreaAnalysis::SubtitleAreaAnalysis(My_video_subORC *task, QMediaPlayer *player, QVideoSink *sink, QObject *parent)
    : QObject(parent), m_task(task), m_player(player), m_sink(sink)
{
    m_captureTimer.setSingleShot(true);
    m_captureTimer.setInterval(kCaptureTimeoutMs);
    connect(&m_captureTimer, &QTimer::timeout, this, &SubtitleAreaAnalysis::finishCapture);
}

SubtitleAreaAnalysis::~SubtitleAreaAnalysis()
{
    cancelAndWait();
}

bool SubtitleAreaAnalysis::isRunning() const
{
    return m_watcher != nullptr;
}

bool SubtitleAreaAnalysis::start()
{
    if (isRunning() || !m_task || !m_player || !m_sink)
        return false;
    m_duration = m_player->duration();
    m_shared = std::make_shared<Shared>();
    m_shared->engineHolder = m_task->ocrEngineHolder();
    m_shared->engineMutex = &m_task->ppocrMutex;
    // Loaded on a pool thread, so that the task gets its engine even when this worker has to wait
    // for a pool thread; whichever comes first makes it.
    m_task->requestOcrEngine();
    m_watcher = new QFutureWatcher<Result>(this);
    connect(m_watcher, &QFutureWatcherBase::finished, this, &SubtitleAreaAnalysis::onWatcherFinished);
    m_watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [this] { return runWorker(); }));
    return true;
}

void SubtitleAreaAnalysis::cancel()
{
    const std::shared_ptr<Shared> shared = m_shared;
    if (!shared)
        return;
    QMutexLocker lock(&shared->mutex);
    shared->cancelled = true;
    shared->answered.wakeAll();
}

void SubtitleAreaAnalysis::cancelAndWait()
{
    if (!m_watcher)
        return;
    cancel();
    QFutureWatcher<Result> *watcher = m_watcher;
    m_watcher = nullptr;
    watcher->disconnect(this);
    // The worker may be waiting for a capture that this thread would carry out; cancel() has
    // woken it, and it leaves before its next sample.
    watcher->waitForFinished();
    delete watcher;
    if (m_capturing) {
        m_capturing = false;
        disconnect(m_frameConnection);
        m_captureTimer.stop();
    }
    m_shared.reset();
}

QString SubtitleAreaAnalysis::outcomeText(Outcome outcome, const QString &detail)
{
    QString text;
    switch (outcome) {
    case Outcome::Found:
        return QString();
    case Outcome::Cancelled:
        text = tr("分析已取消，识别区域保持不变。");
        break;
    case Outcome::NotFound:
        text = tr("没有找到位置固定的字幕，识别区域保持不变。");
        break;
    case Outcome::Failed:
        text = tr("分析字幕位置失败，识别区域保持不变。");
        break;
    }
    if (!detail.trimmed().isEmpty())
        text += QLatin1Char('\n') + detail.trimmed();
    return text;
}

QList<qint64> SubtitleAreaAnalysis::sampleTimes(qint64 durationMs, const std::function<quint64(quint64)> &draw)
{
    qint64 step = durationMs / kSampleCount;
    if (step == 0 && durationMs > 0)
        step = 1;
    const qint64 m = std::max<qint64>(step / 2, 10);
    QList<qint64> times;
    for (int i = 0; i < kSampleCount; ++i) {
        const qint64 r = qint64(draw(quint64(2 * m)));
        qint64 t = step * i + r - m;
        if (t < 0)
            t = 0;
        if (t >= durationMs)
            t = durationMs - 1;
        times.append(t);
    }
    return times;
}

QRect SubtitleAreaAnalysis::findSubtitleArea(const std::function<bool()> &isCancelled,
                                             const std::function<void(int, int, const QString &)> &progress)
{
    const std::shared_ptr<Shared> shared = m_shared;
    if (!shared)
        return QRect();
    const qint64 d = m_duration;
    qint64 step = d / kSampleCount;
    if (step == 0 && d > 0) {
        step = 1;
        qCWarning(lcVideoWindow) << "视频时长过短，每帧间隔不足1ms。将尝试每隔1ms取帧。";
    }
    const qint64 m = std::max<qint64>(step / 2, 10);
    QSize frameSize(0, 0);
    QList<BoxSample> samples;

    for (int i = 0; i < kSampleCount; ++i) {
        if (isCancelled())
            break;
        const int p = int(double(i) / kSampleCount * 100.0 - 2.0);
        progress(p, 0, QString());

        const qint64 r = qint64(QRandomGenerator64::global()->bounded(quint64(2 * m + 1)));
        qint64 t = step * i + r - m;
        if (t < 0)
            t = 0;
        if (t >= d)
            t = d - 1;

        QImage image = capture(t);
        if (image.isNull()) {
            if (!isCancelled())
                qCWarning(lcVideoWindow) << "同步捕获: 在时间点" << t << "ms 无法获取有效帧。";
            continue;
        }
        image = image.convertToFormat(QImage::Format_ARGB32);
        frameSize = image.size();
        OcrFrameData record(image, kCanvasWidth, kCanvasHeight, -1);
        std::vector<std::vector<QRect>> found;
        {
            QMutexLocker lock(shared->engineMutex);
            if (!shared->engine || !shared->engine->detector)
                break;
            found = shared->engine->detector->detectBatch(std::vector<OcrFrameData *>{&record});
        }
        if (found.empty())
            continue;
        BoxSample sample;
        sample.time = t;
        for (const QRect &box : found.front())
            sample.boxes.append(record.mapToSource(box));
        samples.append(sample);
    }

    // A logo or watermark stays through every sample and would be counted once per group.
    const QList<BoxGroup> groups = groupBoxSamples(withoutStaticBoxes(samples, 0.6, 0.9), 0.6, 3);
    const QRect box = dominantBox(groups, 5);
    const QRect region = subtitleRegion(groups, box, 2.5, frameSize);
    progress(100, 0, QString());
    return region;
}

SubtitleAreaAnalysis::Result SubtitleAreaAnalysis::runWorker()
{
    Result result;
    const std::shared_ptr<Shared> shared = m_shared;
    try {
        // Blocks this pool thread for up to one load, never the GUI thread.
        shared->engine = shared->engineHolder->engine();
        {
            QMutexLocker lock(shared->engineMutex);
            if (!shared->engine || !shared->engine->loaded || !shared->engine->detector) {
                result.outcome = Outcome::Failed;
                result.message = shared->engine ? shared->engine->status : QString();
                return result;
            }
        }
        const QRect region = findSubtitleArea([shared] { return shared->cancelled.load(); },
                                              [this, shared](int value, int, const QString &) {
                                                  // The first sample reports -2, which a
                                                  // progress range of 0..100 ignores.
                                                  if (value < 0 || value > 99 || shared->cancelled)
                                                      return;
                                                  QMetaObject::invokeMethod(
                                                      this, [this, value] { emit progressChanged(value); },
                                                      Qt::QueuedConnection);
                                              });
        if (shared->cancelled)
            result.outcome = Outcome::Cancelled;
        else if (region.isEmpty())
            result.outcome = Outcome::NotFound;
        else
            result.outcome = Outcome::Found;
        result.region = region;
    } catch (const std::exception &e) {
        result.outcome = Outcome::Failed;
        result.message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        result.outcome = Outcome::Failed;
    }
    return result;
}

QImage SubtitleAreaAnalysis::capture(qint64 time)
{
    const std::shared_ptr<Shared> shared = m_shared;
    quint64 request = 0;
    {
        QMutexLocker lock(&shared->mutex);
        if (shared->cancelled)
            return QImage();
        request = ++shared->request;
    }
    // `this` outlives the worker (the destructor waits for it); should the object be gone before
    // the queued call runs, Qt drops the call with it.
    QMetaObject::invokeMethod(this, [this, time, request] { startCapture(time, request); }, Qt::QueuedConnection);
    QMutexLocker lock(&shared->mutex);
    QDeadlineTimer deadline(kAnswerTimeoutMs);
    while (shared->answer != request && !shared->cancelled) {
        if (!shared->answered.wait(&shared->mutex, deadline))
            break;
    }
    if (shared->answer != request)
        return QImage();
    QImage image = std::move(shared->image);
    shared->image = QImage();
    return image;
}

void SubtitleAreaAnalysis::startCapture(qint64 time, quint64 request)
{
    const std::shared_ptr<Shared> shared = m_shared;
    if (!shared)
        return;  // the analysis was ended; the player is not touched again
    if (shared->cancelled || !m_player || !m_sink) {
        QMutexLocker lock(&shared->mutex);
        shared->answer = request;
        shared->image = QImage();
        shared->answered.wakeAll();
        return;
    }
    m_capturing = true;
    m_captureRequest = request;
    m_frameConnection = connect(m_sink, &QVideoSink::videoFrameChanged, this, &SubtitleAreaAnalysis::finishCapture,
                                Qt::QueuedConnection);
    m_captureTimer.start();
    // A stopped player (at the end of the file, say) shows no frame for a seek; a paused one does.
    if (m_player->playbackState() == QMediaPlayer::StoppedState)
        m_player->pause();
    m_player->setPosition(time);
}

void SubtitleAreaAnalysis::finishCapture()
{
    if (!m_capturing)
        return;
    m_capturing = false;
    disconnect(m_frameConnection);
    m_captureTimer.stop();
    QImage image;
    if (m_sink) {
        const QVideoFrame frame = m_sink->videoFrame();
        if (frame.isValid())
            image = frame.toImage().copy();
    }
    const std::shared_ptr<Shared> shared = m_shared;
    if (!shared)
        return;
    QMutexLocker lock(&shared->mutex);
    shared->answer = m_captureRequest;
    shared->image = image;
    shared->answered.wakeAll();
}

void SubtitleAreaAnalysis::onWatcherFinished()
{
    QFutureWatcher<Result> *watcher = m_watcher;
    if (!watcher)
        return;
    m_watcher = nullptr;
    Result result;
    if (watcher->future().resultCount() > 0)
        result = watcher->result();
    watcher->deleteLater();
    if (m_capturing) {
        m_capturing = false;
        disconnect(m_frameConnection);
        m_captureTimer.stop();
    }
    const bool cancelled = m_shared && m_shared->cancelled;
    m_shared.reset();
    if (cancelled && result.outcome != Outcome::Failed)
        result.outcome = Outcome::Cancelled;
    emit finished(result.outcome, result.region, result.message);
}
