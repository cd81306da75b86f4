/*
 * Runs the subtitle-area analysis of a task off the GUI thread. start() copies the task's path,
 * engine holder and engine mutex into a fresh Shared block, asks the task to load its engine, and
 * hands runWorker to the global pool under a QFutureWatcher. The worker decodes frames at
 * sampleTimes with its own grabber, runs the detector on each one under the engine mutex, and
 * passes the boxes, mapped back to frame pixels, to chooseSubtitleBand. The watcher's finished
 * reaches onWatcherFinished on the GUI thread, which emits finished once. cancel only sets a flag
 * that the worker checks between samples.
 */
#include "core/subtitleareaanalysis.h"

#include <QFutureWatcher>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator64>
#include <QThreadPool>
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
#include "platform/videoframegrabber.h"
#include "core/subtitleareasteps.h"
#include "core/corelogging.h"

namespace {
// Canvas of the detector's batch path for one sampled frame (width x height).
constexpr int kCanvasWidth = 960;
constexpr int kCanvasHeight = 768;
}  // namespace

// Shared by the GUI thread and the worker; it lives as long as either holds it.
struct SubtitleAreaAnalysis::Shared
{
    // Written by cancel on the GUI thread and read by the worker and its progress callback, hence
    // atomic.
    std::atomic_bool cancelled{false};
    QString path;  // the task's file, read when the analysis starts
    // The task's engine holder and the engine's guard, taken on the GUI thread when the analysis
    // starts. The worker has the engine made (or waits for its load) before its first sample.
    std::shared_ptr<LazyOcrEngine> engineHolder;
    QMutex *engineMutex = nullptr;
};

SubtitleAreaAnalysis::SubtitleAreaAnalysis(My_video_subORC *task, QObject *parent)
    : QObject(parent), m_task(task)
{
}

SubtitleAreaAnalysis::~SubtitleAreaAnalysis()
{
    cancelAndWait();
}

bool SubtitleAreaAnalysis::isRunning() const
{
    // Both onWatcherFinished and cancelAndWait clear the watcher first, so a slot connected to
    // finished may call start() again.
    return m_watcher != nullptr;
}

bool SubtitleAreaAnalysis::start()
{
    if (isRunning() || !m_task)
        return false;
    // Each run gets its own block, so an earlier run's cancelled flag never reaches this one while
    // that worker still holds its copy.
    m_shared = std::make_shared<Shared>();
    m_shared->path = m_task->record().raw_path;
    m_shared->engineHolder = m_task->ocrEngineHolder();
    m_shared->engineMutex = &m_task->ppocrMutex();
    // Loaded on a pool thread, so that the task gets its engine even when this worker has to wait
    // for a pool thread; whichever comes first makes it.
    m_task->requestOcrEngine();
    m_watcher = new QFutureWatcher<Result>(this);
    connect(m_watcher, &QFutureWatcherBase::finished, this, &SubtitleAreaAnalysis::onWatcherFinished);
    const std::shared_ptr<Shared> shared = m_shared;
    // The worker gets copies of the shared block and a guarded pointer, never `this`, so it can
    // outlive the object without touching freed members.
    const QPointer<SubtitleAreaAnalysis> self(this);
    m_watcher->setFuture(
        QtConcurrent::run(QThreadPool::globalInstance(), [shared, self] { return runWorker(shared, self); }));
    return true;
}

void SubtitleAreaAnalysis::cancel()
{
    if (const std::shared_ptr<Shared> shared = m_shared)
        shared->cancelled = true;
}

void SubtitleAreaAnalysis::cancelAndWait()
{
    if (!m_watcher)
        return;
    cancel();
    QFutureWatcher<Result> *watcher = m_watcher;
    m_watcher = nullptr;
    // Disconnected before the wait, so no finished is emitted for a run ended this way.
    watcher->disconnect(this);
    // The worker stops before its next sample: at most one decode and one detection.
    watcher->waitForFinished();
    delete watcher;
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
    case Outcome::Unclear:
        text = tr("找到的文字中没有明显是字幕的，识别区域保持不变。请手动框选字幕区域。");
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
    // Example: durationMs 4000 gives step 100 and m 50, so sample i falls in 100*i-50 .. 100*i+50
    // before clamping to 0 .. 3999. With durationMs 20 the step is raised to 1 and m stays at its
    // floor of 10.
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

SubtitleAreaAnalysis::Result SubtitleAreaAnalysis::runWorker(const std::shared_ptr<Shared> &shared,
                                                             QPointer<SubtitleAreaAnalysis> self)
{
    Result result;
    // Progress goes to the object on its own thread; a call that arrives after it has gone is
    // dropped with it.
    const auto progress = [&shared, self](int value) {
        // Values outside 0..99 are dropped, so the first sample's -2 never reaches the GUI.
        if (value < 0 || value > 99 || shared->cancelled || !self)
            return;
        QMetaObject::invokeMethod(
            self.data(), [self, value] { if (self) emit self->progressChanged(value); }, Qt::QueuedConnection);
    };
    try {
        // Blocks this pool thread for up to one load, never the GUI thread.
        PPOCR_onnx_strategy *engine = shared->engineHolder->engine();
        {
            // The preview and a run's frame worker use the same engine, so its state is read under
            // the shared guard.
            QMutexLocker lock(shared->engineMutex);
            if (!engine || !engine->loaded || !engine->detector) {
                result.outcome = Outcome::Failed;
                // The engine's own status text becomes the reason shown to the user.
                result.message = engine ? engine->status : QString();
                return result;
            }
        }
        Quorvin::VideoFrameGrabber grabber;
        QString error;
        if (!grabber.open(shared->path, &error)) {
            result.outcome = Outcome::Failed;
            result.message = tr("无法读取视频文件：%1").arg(shared->path);
            qCWarning(lcCore) << "字幕区域分析:" << error;
            return result;
        }
        const qint64 d = grabber.durationMs();
        if (d / kSampleCount == 0 && d > 0)
            qCWarning(lcCore) << "视频时长过短，每帧间隔不足1ms。将尝试每隔1ms取帧。";
        const QList<qint64> times = sampleTimes(
            d, [](quint64 upper) { return QRandomGenerator64::global()->bounded(upper + 1); });

        QSize frameSize;
        QList<BoxSample> samples;
        for (int i = 0; i < times.size(); ++i) {
            if (shared->cancelled)
                break;
            // Example: i 20 gives 20/40*100-2 = 48, and i 39 gives 95.
            progress(int(double(i) / kSampleCount * 100.0 - 2.0));
            const qint64 t = times.at(i);
            QImage image = grabber.frameAt(t);
            if (image.isNull()) {
                qCWarning(lcCore) << "字幕区域分析: 在时间点" << t << "ms 无法获取有效帧。";
                // A frame that fails to decode only leaves fewer samples. frameSize keeps the size
                // of the last good frame.
                continue;
            }
            image = image.convertToFormat(QImage::Format_ARGB32);
            frameSize = image.size();
            OcrFrameData record(image, kCanvasWidth, kCanvasHeight, -1);
            std::vector<std::vector<QRect>> found;
            {
                QMutexLocker lock(shared->engineMutex);
                found = engine->detector->detectBatch(std::vector<OcrFrameData *>{&record});
            }
            // An empty outer list drops the frame. A frame whose box list is empty still joins the
            // samples, as a sample without text.
            if (found.empty())
                continue;
            BoxSample sample;
            sample.time = t;
            for (const QRect &box : found.front())
                sample.boxes.append(record.mapToSource(box));
            qCDebug(lcCore) << "字幕区域分析:" << t << "ms" << sample.boxes;
            samples.append(sample);
        }
        // A cancel that arrives after the last sample still yields Cancelled rather than a
        // verdict.
        if (shared->cancelled) {
            result.outcome = Outcome::Cancelled;
            return result;
        }
        // If no frame decoded, frameSize is empty and the choice keeps its NoText default, which
        // is reported as NotFound.
        const SubtitleBandChoice choice = chooseSubtitleBand(samples, frameSize);
        qCDebug(lcCore) << "字幕区域分析: 候选" << choice.candidates << "区域" << choice.region;
        switch (choice.verdict) {
        case SubtitleBandChoice::Verdict::Found:
            result.outcome = Outcome::Found;
            result.region = choice.region;
            break;
        case SubtitleBandChoice::Verdict::Unclear:
            result.outcome = Outcome::Unclear;
            break;
        case SubtitleBandChoice::Verdict::NoText:
            result.outcome = Outcome::NotFound;
            break;
        }
    } catch (const std::exception &e) {
        result.outcome = Outcome::Failed;
        result.message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        result.outcome = Outcome::Failed;
    }
    return result;
}

void SubtitleAreaAnalysis::onWatcherFinished()
{
    QFutureWatcher<Result> *watcher = m_watcher;
    if (!watcher)
        return;
    m_watcher = nullptr;
    Result result;
    // A future that holds no result leaves the default outcome, Failed.
    if (watcher->future().resultCount() > 0)
        result = watcher->result();
    // Deleted later, because this slot runs inside the watcher's own signal.
    watcher->deleteLater();
    const bool cancelled = m_shared && m_shared->cancelled;
    m_shared.reset();
    // A cancel that raced with the end turns even Found into Cancelled, while Failed keeps its
    // reason.
    if (cancelled && result.outcome != Outcome::Failed)
        result.outcome = Outcome::Cancelled;
    emit finished(result.outcome, result.region, result.message);
}
