// Runs of a task: the dispatch by engine type, the player-driven frame path's position handler,
// the handlers of the workers' reports, stop, completion, the model questions and the preview.
// Everything here runs on the GUI thread; the workers report through queued signals.

#include "core/my_video_suborc.h"

#include "core/corelogging.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QMutexLocker>
#include <QPainter>
#include <QPen>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <type_traits>
#include <utility>
#include <vector>

#include "constants/constants.h"
#include "core/decodedframesource.h"
#include "core/framecache.h"
#include "core/heaptrim.h"
#include "core/framedatarandthread.h"
#include "core/lazyocrengine.h"
#include "core/mmfvideodcode.h"
#include "core/userquestion.h"
#include "engines/enumidentification_engine.h"
#include "engines/ocrframedata.h"
#include "engines/ppocr_onnx_strategy.h"
#include "engines/whisper_bin_gpu_strategy.h"
#include "engines/winocrengine.h"

namespace {
// The part `region` of `image`, cut to the image; null when they do not overlap (QImage::copy of
// an empty rectangle would give the whole image).
QImage partOf(const QImage &image, const QRect &region)
{
    const QRect r = region.intersected(image.rect());
    return r.isEmpty() ? QImage() : image.copy(r);
}

// Why `region` shows nothing of a picture of size `picture`, where it does not; empty otherwise,
// and when the size is not known. Such a region would "recognise" nothing, or the whole frame.
QString regionOutsidePicture(const QRect &region, const QSize &picture)
{
    if (!picture.isValid() || (region.isValid() && !region.intersected(QRect(QPoint(0, 0), picture)).isEmpty()))
        return QString();
    return My_video_subORC::tr("识别区域（%1, %2, %3 x %4）超出了%5 x %6的画面")
        .arg(region.x()).arg(region.y()).arg(region.width()).arg(region.height())
        .arg(picture.width()).arg(picture.height());
}

// A time of the video as hh:mm:ss (whole seconds; hours go on past a day).
QString clockText(qint64 ms)
{
    const qint64 seconds = qMax<qint64>(ms, 0) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// A run that cannot start reports its end this long after asking its question, never from
// inside run_mian: the batch runner waits for completedSig only once run_mian has returned.
constexpr int kFailedRunCompletionDelayMs = 500;
// A first frame farther than this from where the run's seek went was shown before the seek.
constexpr qint64 kStaleFrameMs = 1000;
// How far before the end of its range a player may stop without the run counting as cut short.
constexpr qint64 kEarlyEndSlackMs = 1000;
// The canvas of the preview's OCR frame record.
constexpr int kPreviewRecordWidth = 960;
constexpr int kPreviewRecordHeight = 768;
}  // namespace

// The worker's signals arrive queued; only the run that made it takes them. The three workers
// report progress and failure alike; the two recognition workers (the player path's frame worker
// and the decoder) send samples and say when they end or were stopped, the speech worker hands
// over its lines once.
template <typename Worker>
void My_video_subORC::connectRunWorker(Worker *worker, quint64 run)
{
    connect(worker, &Worker::progress_updataSig, this, [this, run](float f) {
        if (isCurrentRun(run))
            onRunProgress(f);
    });
    if constexpr (std::is_same_v<Worker, Whisper_bin_GPU_strategy>) {
        connect(worker, &Worker::failed, this, [this, run](const QString &text) {
            if (isCurrentRun(run))
                failRun(text);
        });
        connect(worker, &Worker::finished, this, [this, run](const QList<My_sub_ok> &lines) {
            if (isCurrentRun(run))
                onSpeechFinished(lines);
        });
    } else {
        connect(worker, &Worker::addTextSig, this, [this, run](const My_sub &sample) {
            if (isCurrentRun(run))
                onRunSample(sample);
        });
        connect(worker, &Worker::runFailed, this, [this, run](const QString &reason) {
            if (isCurrentRun(run))
                failRun(reason);
        });
        connect(worker, &Worker::completedSig, this, [this, run] {
            if (!isCurrentRun(run))
                return;
            if constexpr (std::is_same_v<Worker, FrameDataRandThread>)
                onFrameWorkerCompleted();
            else
                endRun();
        });
        connect(worker, &Worker::cancelSig, this, [this, run](qlonglong position) {
            if (!isCurrentRun(run))
                return;
            qCDebug(lcCore) << "取消";
            setState(Cancelled);
            lastPosition = position;
            endRun();
        });
    }
}

// ---------------------------------------------------------------------------------------------
// The run's phase

My_video_subORC::RunPath My_video_subORC::pathOf(RunPhase phase)
{
    switch (phase) {
    case RunPhase::WaitingForEngine:
    case RunPhase::Decoding:
        return RunPath::Decoder;
    case RunPhase::Reading:
        return RunPath::Frames;
    case RunPhase::WaitingForMedia:
    case RunPhase::Playing:
    case RunPhase::EndMarked:
        return RunPath::Player;
    case RunPhase::Transcribing:
        return RunPath::Speech;
    case RunPhase::Idle:
    case RunPhase::Failing:
        break;
    }
    return RunPath::None;
}

// A run goes forward only: from Idle to the phase its path starts in (through a wait for the
// engine or the media, where it has one), on to the end marker on the player path, and back to
// Idle once, from any phase, in endRun. A PaddleOCR run whose file the decoder cannot read goes
// over to the player path.
void My_video_subORC::enterPhase(RunPhase next)
{
    const auto allowed = [this, next] {
        switch (m_phase) {
        case RunPhase::Idle:
            return next != RunPhase::Idle && next != RunPhase::EndMarked;
        case RunPhase::WaitingForEngine:
            return next == RunPhase::Decoding || next == RunPhase::WaitingForMedia || next == RunPhase::Playing
                   || next == RunPhase::Failing || next == RunPhase::Idle;
        case RunPhase::Reading:
            // A file the decoder cannot open is played instead, when it may be opened at all.
            return next == RunPhase::WaitingForMedia || next == RunPhase::Playing || next == RunPhase::Failing
                   || next == RunPhase::Idle;
        case RunPhase::WaitingForMedia:
            return next == RunPhase::Playing || next == RunPhase::EndMarked || next == RunPhase::Idle;
        case RunPhase::Playing:
            return next == RunPhase::EndMarked || next == RunPhase::Idle;
        case RunPhase::Decoding:
            // The decoder's engines could not load the model: the run fails as one that could
            // not start.
            return next == RunPhase::Failing || next == RunPhase::Idle;
        case RunPhase::Failing:
        case RunPhase::EndMarked:
        case RunPhase::Transcribing:
            return next == RunPhase::Idle;
        }
        return false;
    };
    // A fault of this class, never of the user's doing: said, and the phase is taken all the same.
    if (!allowed())
        qCWarning(lcCore) << "run" << m_runNumber << "went from phase" << int(m_phase) << "to" << int(next);
    m_phase = next;
}

int My_video_subORC::runEngineType() const
{
    switch (engineType) {
    case 0:
        return PPOCR_engine;  // kept in old task records
    case 3:
        return Whisper_engine;  // kept in old task records
    default:
        return engineType;
    }
}

bool My_video_subORC::canContinue() const
{
    return m_state == Ready || (m_state == Error && lastPosition > timeRange_in && lastPosition < timeRange_out);
}

void My_video_subORC::run_mian()
{
    if (!canContinue()) {
        info = tr("状态不是就绪");
        emit err(info);
        return;
    }
    stopFlag = false;
    endFrameWorker();
    // A decoder still draining the pool of a stopped run goes on by itself; this run gets its own.
    if (decoder) {
        retire(decoder, nullptr, m_runStop);
        decoder = nullptr;
    }

    ++m_runNumber;
    m_runStop = std::make_shared<std::atomic_bool>(false);

    const int type = runEngineType();
    // Whatever reads the file opens it on this thread or blocks on it: a FIFO or a device is not
    // opened at all. (A file that is gone is left to the paths, which tell why.)
    if (QFileInfo::exists(raw_path) && !MediaOpenQueue::isOpenable(raw_path)) {
        failStartingRun(QStringLiteral("File is not supported"), 0);
        return;
    }
    if (type == WinOCR_engine || type == PPOCR_engine) {
        beginOcrRun();
        const QString outside = regionOutsidePicture(cropRect, pictureSize());
        if (!outside.isEmpty()) {
            failStartingRun(outside, 0);
            return;
        }
    }
    switch (type) {
    case WinOCR_engine:
        setWinOCRLanguage();
        startFramePath();
        break;
    case Whisper_engine:
        startSpeechRun();
        break;
    case PPOCR_engine:
        startDecoderRun();
        break;
    default:
        // Nothing could ever complete such a run, and the batch runner would wait for it forever.
        failStartingRun(tr("未知的识别引擎类型：%1").arg(engineType), kFailedRunCompletionDelayMs);
        break;
    }
}

void My_video_subORC::failStartingRun(const QString &text, int delayMs, void (My_video_subORC::*question)())
{
    enterPhase(RunPhase::Failing);
    setState(Error);
    info = text;
    emit err(info);
    // The run ends only once the question has been answered.
    if (question)
        (this->*question)();
    const quint64 run = m_runNumber;
    QTimer::singleShot(delayMs, this, [this, run] {
        if (isCurrentRun(run))
            endRun();
    });
}

qint64 My_video_subORC::beginOcrRun()
{
    const bool resume = lastPosition > timeRange_in && lastPosition < timeRange_out;
    m_runFrom = resume ? lastPosition : timeRange_in;
    if (resume) {
        const qint64 from = m_runFrom;
        samples.removeIf([from](const My_sub &sample) { return sample.time >= from; });
    } else {
        samples.clear();
        lastPosition = 0;
    }
    m_reached = m_runFrom;
    m_readFailure.clear();
    return m_runFrom;
}

void My_video_subORC::failRun(const QString &text)
{
    if (m_phase == RunPhase::Idle)
        return;
    setState(Error);
    const RunPath path = pathOf(m_phase);
    if (path == RunPath::Speech || path == RunPath::None) {
        info = text;
    } else {
        // What the run read stays (endRun merges it); the next run goes on from where it stopped.
        lastPosition = m_reached;
        info = tr("在 %1 处停止：%2").arg(clockText(m_reached), text);
    }
    emit err(info);
    endRun();
}

void My_video_subORC::onFrameWorkerCompleted()
{
    if (m_readFailure.isEmpty())
        endRun();
    else
        failRun(m_readFailure);
}

// The frames read so far are recognised first (the end marker goes behind them); then the run
// fails with the reason. The player stalls or errs on a busy machine as well as on a damaged file,
// and this path is taken only for a file the decoder cannot read: it says no more than that.
void My_video_subORC::failPlayback(const QString &detail)
{
    if (m_phase == RunPhase::EndMarked || !frameCache) {
        failRun(detail.isEmpty() ? tr("播放被中断") : tr("播放被中断：%1").arg(detail));
        return;
    }
    m_readFailure = detail.isEmpty() ? tr("播放被中断") : tr("播放被中断：%1").arg(detail);
    if (player->playbackState() == QMediaPlayer::PlayingState)
        player->pause();
    pushEndMarker(qMax(m_lastFrameTime, timeRange_out) + 50);
}

void My_video_subORC::stop_slots()
{
    stopFlag = true;
    qCDebug(lcCore) << "点击：" << stopFlag.load();
    if (m_phase == RunPhase::Idle)
        return;
    // The run ends now; endRun tells its workers to stop, and they wind down on their own.
    if (m_state == Running) {
        qCDebug(lcCore) << "取消";
        setState(Cancelled);
        // The frame paths resume from the in point next time.
        const RunPath path = pathOf(m_phase);
        if (path == RunPath::Player || path == RunPath::Decoder || path == RunPath::Frames)
            lastPosition = 0;
    }
    endRun();
}

void My_video_subORC::resetStateOnly()
{
    if (m_phase != RunPhase::Idle)
        stop_slots();
    setState(Ready);
}

void My_video_subORC::markFinished()
{
    if (m_phase != RunPhase::Idle)
        stop_slots();
    setState(Finished);
}

// ---------------------------------------------------------------------------------------------
// Starting the three paths

bool My_video_subORC::makeFrameWorker()
{
    const quint64 run = m_runNumber;
    frameCache = new FrameCache(this);
    if (!frameCache->isUsable()) {
        failStartingRun(frameCache->errorString(), 0);
        return false;
    }
    frameThread = new FrameDataRandThread;
    frameThread->in = timeRange_in;
    frameThread->out = timeRange_out;
    frameThread->stopFlag = m_runStop.get();
    frameThread->cache = frameCache;
    frameThread->winOcr = winOcr;
    frameThread->ppocr = ppocr;
    frameThread->ppocrMutex = &ppocrMutex;
    frameThread->engineType = runEngineType();
    connectRunWorker(frameThread, run);
    // Emitted on the thread that stores the first frame: the decoding thread, or this one.
    connect(frameCache, &FrameCache::runSignal, this, [this, run] {
        if (isCurrentRun(run))
            onFrameCacheRun();
    });
    return true;
}

// The second engine's frames come decoded from the file, in order, at the speed the engine
// reads them: the same frames whatever else the machine does. Only a file the decoder cannot
// open goes through the task's player.
void My_video_subORC::startFramePath()
{
    if (!makeFrameWorker())
        return;
    const quint64 run = m_runNumber;
    setState(Running);
    enterPhase(RunPhase::Reading);
    frameSource = new DecodedFrameSource;
    frameSource->path = raw_path;
    frameSource->region = cropRect;
    frameSource->from = m_runFrom;
    frameSource->out = timeRange_out;
    frameSource->cache = frameCache;
    frameSource->stopFlag = m_runStop.get();
    connect(frameSource, &DecodedFrameSource::cannotOpen, this, [this, run](const QString &reason) {
        if (!isCurrentRun(run))
            return;
        qCDebug(lcCore) << "the decoder cannot open the file, the player reads it:" << reason;
        startPlayerOnFrameWorker();
    });
    connect(frameSource, &DecodedFrameSource::readFailed, this, [this, run](const QString &reason) {
        if (isCurrentRun(run))
            m_readFailure = reason;
    });
    frameSource->start();
}

// A PaddleOCR run on a file the decoder cannot read.
void My_video_subORC::startPlayerPath()
{
    if (!makeFrameWorker())
        return;
    setState(Running);
    startPlayerOnFrameWorker();
}

void My_video_subORC::startPlayerOnFrameWorker()
{
    // Setting the player's source opens the file on this thread (a loaded player has it open).
    if (!player && !MediaOpenQueue::isOpenable(raw_path)) {
        failStartingRun(QStringLiteral("File is not supported"), 0);
        return;
    }
    // The player's media was let go after opening: it plays once it has loaded again.
    if (!ensurePlayerMedia()) {
        enterPhase(RunPhase::WaitingForMedia);
        return;
    }
    startPlayback();
}

void My_video_subORC::startPlayback()
{
    enterPhase(RunPhase::Playing);
    m_lastFrameTime = -1;
    player->setPosition(m_runFrom);
    player->setPlaybackRate(frameNumber_orc);
    player->play();
}

void My_video_subORC::startDecoderRun()
{
    // The decoder loads the model into engines of its own: the run looks only at the model's
    // files here, so that it loads no engine it would not use. A model that is there but does
    // not load fails the run when the decoder's engines fail to load it.
    const QString missing =
        PPOCR_onnx_strategy::missingModelFiles(PPOCR_onnx_strategy::modelFiles(Quorvin::openSettings()));
    if (!missing.isEmpty()) {
        failStartingRun(missing, kFailedRunCompletionDelayMs, &My_video_subORC::askOcrModelQuestion);
        return;
    }
    const quint64 run = m_runNumber;
    // One decoder per run: its fields belong to its thread until the run has drained its pool,
    // and a stopped run may still be draining when the next one starts.
    decoder = new MMFVideoDcode;
    // Connected first, so that it is handled before the decoder's failure and end reports.
    connect(decoder, &MMFVideoDcode::enginesNotLoaded, this, [this, run](const QString &status) {
        if (!isCurrentRun(run))
            return;
        // The run ends once the question is answered: what the decoder still reports belongs to
        // the run's old number and is dropped.
        retire(decoder, nullptr, m_runStop);
        decoder = nullptr;
        ++m_runNumber;
        failStartingRun(status, kFailedRunCompletionDelayMs, &My_video_subORC::askOcrModelQuestion);
    });
    connectRunWorker(decoder, run);
    decoder->inTime = m_runFrom;
    decoder->outTime = timeRange_out;
    decoder->stopFlag = m_runStop.get();
    decoder->engineType = PPOCR_engine;
    if (decoder->checkVideo(raw_path, cropRect, frameNumber_orc)) {
        enterPhase(RunPhase::Decoding);
        setState(Running);
        progress = 0.01f;
        emit progress_updata(0.01f);
        decoder->start();
        return;
    }
    // The file is gone or cannot be decoded here: the task's player reads it instead, with the
    // task's own engine.
    if (!requestOcrEngine()) {
        // The engine loads on a worker; the run counts as running meanwhile (a stop ends it as
        // cancelled) and goes on when the load has ended.
        setState(Running);
        enterPhase(RunPhase::WaitingForEngine);
        return;
    }
    continueDecoderRun();
}

void My_video_subORC::continueDecoderRun()
{
    if (!ppocr || !ppocr->loaded) {
        failStartingRun(ppocr ? ppocr->status : QString(), kFailedRunCompletionDelayMs,
                        &My_video_subORC::askOcrModelQuestion);
        return;
    }
    startPlayerPath();
}

void My_video_subORC::startSpeechRun()
{
    // The worker may still be ending a stopped run: this run gets a worker of its own.
    if (speech && speech->isRunning()) {
        retire(speech, nullptr, m_speechStop);
        speech = nullptr;
    }
    if (!speech)
        speech = new Whisper_bin_GPU_strategy;
    m_speechStop = m_runStop;
    speech->init(raw_path, timeRange_in, timeRange_out, m_runStop.get(), languages.value(0));
    speech->vad = vad;
    if (!speech->isModelLoaded()) {
        failStartingRun(speech->modelFailure().isEmpty() ? QStringLiteral("load Model failed") : speech->modelFailure(),
                        kFailedRunCompletionDelayMs, &My_video_subORC::askSpeechModelQuestion);
        return;
    }
    enterPhase(RunPhase::Transcribing);
    setState(Running);
    progress = 0.01f;
    emit progress_updata(0.01f);
    // The worker serves every speech run of the task: only this run's reports reach the task.
    disconnect(speech, nullptr, this, nullptr);
    connectRunWorker(speech, m_runNumber);
    speech->start();
}

// ---------------------------------------------------------------------------------------------
// The PaddleOCR engine, made on first need

// A failed load (a model not configured yet, or broken) is not kept for good: the next need
// loads again with the settings of then. The failed engine stays with the holder, since a user
// may still hold it.
void My_video_subORC::retryFailedOcrEngine()
{
    adoptOcrEngine();
    if (!ppocr || ppocr->loaded || !m_ocrEngine->forgetFailedEngine())
        return;
    ppocr = nullptr;
    if (m_ocrEngineWatcher) {
        m_ocrEngineWatcher->disconnect(this);
        m_ocrEngineWatcher->deleteLater();
        m_ocrEngineWatcher = nullptr;
    }
}

bool My_video_subORC::requestOcrEngine()
{
    retryFailedOcrEngine();
    if (ppocr)
        return true;
    if (!m_ocrEngineWatcher) {
        m_ocrEngineWatcher = new QFutureWatcher<void>(this);
        connect(m_ocrEngineWatcher, &QFutureWatcherBase::finished, this, &My_video_subORC::onOcrEngineLoaded);
        // The pool thread holds the holder: should the task go meanwhile, the load ends there
        // and the engine is deleted with the holder.
        const std::shared_ptr<LazyOcrEngine> holder = m_ocrEngine;
        m_ocrEngineWatcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [holder] { holder->engine(); }));
    }
    return false;
}

bool My_video_subORC::isOcrEngineReady() const
{
    return ppocr != nullptr || m_ocrEngine->isReady();
}

PPOCR_onnx_strategy *My_video_subORC::waitForOcrEngine()
{
    retryFailedOcrEngine();
    // Makes the engine here when no worker has begun, else waits for the worker's load.
    m_ocrEngine->engine();
    adoptOcrEngine();
    return ppocr;
}

// The engine is set once and kept for the task's life, unless its load failed.
void My_video_subORC::adoptOcrEngine()
{
    if (!ppocr)
        ppocr = m_ocrEngine->engineIfReady();
}

void My_video_subORC::onOcrEngineLoaded()
{
    adoptOcrEngine();
    emit ocrEngineReady();
    // A stopped run has ended already; a run started since waits in its own right.
    if (m_phase == RunPhase::WaitingForEngine)
        continueDecoderRun();
}

// ---------------------------------------------------------------------------------------------
// The player-driven frame path

void My_video_subORC::onPlayerPosition(qint64 pos)
{
    qCDebug(lcCore) << "time:" << pos;
    // Only the second OCR engine has a language to set here; for any other engine it would only
    // write its refusal over the task's text.
    if (runEngineType() == WinOCR_engine && !winOcr->hasRecognizer())
        setWinOCRLanguage();
    if (pathOf(m_phase) != RunPath::Player) {
        // The task's player never plays outside a run; a stopped run has already ended.
        if (player->playbackState() == QMediaPlayer::PlayingState)
            player->pause();
        return;
    }
    if (pos < timeRange_in)
        return;
    progress = float(double(pos - timeRange_in) / double(timeRange_out - timeRange_in));
    if (pos > timeRange_out || pos == duration) {
        if (player->playbackState() == QMediaPlayer::PlayingState)
            player->pause();
        qCDebug(lcCore) << "结束";
        pushEndMarker(pos + 50);
        return;
    }
    // The frames themselves come through onPlayerFrame; a sink that has shown none yet is reported.
    if (!videoSink->videoFrame().isValid()) {
        const QString retry = tr("为获取图像数据正在重试...");
        qCDebug(lcCore) << retry;
        emit err(retry);
    }
}

// The frames of a run come from the sink as the player shows them, not from the position
// reports: those come every 100 ms or so of the clock, that is every 300 to 400 ms of the video at
// playback rates 3 and 4, and which frames they met changed from run to run, and with them the
// readings of a short subtitle and the vote between readings that differ by a letter. The sink
// gets nearly every frame at any rate: the first frame of every kRepeatSpacingMs of the video
// is taken, at the frame's own time, so that two runs of one clip offer the recogniser the same
// frames. (A position report also lags or leads the frame shown by up to two frames.)
void My_video_subORC::onPlayerFrame(const QVideoFrame &frame)
{
    if (m_phase != RunPhase::Playing || !frameCache || !frame.isValid())
        return;
    const qint64 time = frame.startTime() >= 0 ? frame.startTime() / 1000 : player->position();
    // Before the in point, or at the out point and after (the worker takes a frame there for the
    // end). The run's first frame lies where its seek went: one far from there was shown before the
    // seek. (Later frames may come well after the player has gone on, on a busy GUI thread.)
    if (time < timeRange_in || time >= timeRange_out || time <= m_lastFrameTime)
        return;
    if (m_lastFrameTime < 0 && qAbs(time - m_runFrom) > kStaleFrameMs)
        return;
    const qint64 slot = time / FrameCache::kRepeatSpacingMs;
    if (m_lastFrameTime >= 0 && slot == m_lastFrameTime / FrameCache::kRepeatSpacingMs)
        return;
    const QImage part = partOf(frame.toImage(), cropRect);
    if (part.width() <= 0 || part.height() <= 0)
        return;
    m_lastFrameTime = time;
    qCDebug(lcCore) << "frame" << time << "at position" << player->position();
    if (!frameCache->push(part, time))
        failRun(frameCache->errorString());
}

// Players often stop a little short of the media's end, without reporting a position past the
// out point or equal to the duration; the end of the media ends the run all the same.
void My_video_subORC::onPlayerStatusForRun(QMediaPlayer::MediaStatus status)
{
    if (status != QMediaPlayer::EndOfMedia || pathOf(m_phase) != RunPath::Player || m_phase == RunPhase::EndMarked)
        return;
    // Far before the end of the range (and of the media), the end means a file cut short or
    // damaged, not a range read to its end.
    const qint64 position = player->position();
    const qint64 expectedEnd = duration > 0 ? qMin(timeRange_out, duration) : timeRange_out;
    if (position + kEarlyEndSlackMs < expectedEnd) {
        qCDebug(lcCore) << "the player ended at" << position << "ms, before" << expectedEnd << "ms";
        failPlayback(QString());
        return;
    }
    qCDebug(lcCore) << "结束";
    pushEndMarker(qMax(position, timeRange_out) + 50);
}

// The player cannot go on (the file went away, or the machine was too busy for it): the run
// fails with its text, keeping what was read.
void My_video_subORC::onPlayerErrorForRun(QMediaPlayer::Error error, const QString &text)
{
    if (error == QMediaPlayer::NoError || pathOf(m_phase) != RunPath::Player)
        return;
    failPlayback(text.isEmpty() ? player->errorString() : text);
}

void My_video_subORC::pushEndMarker(qint64 time)
{
    if (m_phase == RunPhase::EndMarked || !frameCache)
        return;
    enterPhase(RunPhase::EndMarked);
    if (!frameCache->pushEnd(time))
        failRun(frameCache->errorString());
}

void My_video_subORC::onFrameCacheRun()
{
    progress = 0.01f;
    emit progress_updata(0.01f);
    if (frameThread && !frameThread->isRunning())
        frameThread->start();
}

// ---------------------------------------------------------------------------------------------
// Reports of the workers

void My_video_subORC::onRunProgress(float f)
{
    progress = f;
    emit progress_updata(f);
}

void My_video_subORC::onRunSample(My_sub sample)
{
    samples.append(sample);
    // Where the run has read to: a project saved now continues from here when it is opened.
    m_reached = qMax(m_reached, sample.time);
    lastPosition = m_reached;
}

// A failure has ended the run before its (empty) list arrives, so the lines here are a result.
void My_video_subORC::onSpeechFinished(QList<My_sub_ok> lines)
{
    qCDebug(lcCore) << "完成GPU";
    for (My_sub_ok &line : lines) {
        line.intime += timeRange_in;
        line.outtime += timeRange_in;
    }
    results = lines;
    endRun();
}

void My_video_subORC::endRun()
{
    if (m_phase == RunPhase::Idle)
        return;  // every run ends once
    const RunPath path = pathOf(m_phase);
    enterPhase(RunPhase::Idle);
    // Whatever of the run still works stops; a run that ended normally has nothing left to stop.
    if (m_runStop)
        *m_runStop = true;
    const int s = m_state;
    if (s == Running)
        setState(Finished);
    if ((s == Running || s == Finished) && path != RunPath::Speech) {
        results = mergeSamples(samples);
        if (smartFilter)
            results = filterByPosition(results);
        lastPosition = 0;  // the whole range was read
    } else if (s == Error && path != RunPath::Speech && runEngineType() != Whisper_engine && !samples.isEmpty()) {
        // A run that failed part-way keeps what it read. The lines of an earlier run give way
        // only to at least one subtitle.
        QList<My_sub_ok> lines = mergeSamples(samples);
        if (smartFilter)
            lines = filterByPosition(lines);
        const bool anySubtitle = std::any_of(lines.cbegin(), lines.cend(),
                                             [](const My_sub_ok &line) { return !line.text.trimmed().isEmpty(); });
        if (anySubtitle)
            results = lines;
    }
    if (path == RunPath::Player && player && player->playbackState() == QMediaPlayer::PlayingState)
        player->pause();
    if (path == RunPath::Speech)
        disconnect(speech, nullptr, this, nullptr);
    endFrameWorker();
    // The decoder drains its pool and deletes its engines after its end; it is deleted once its
    // thread has finished.
    if (decoder) {
        retire(decoder, nullptr, m_runStop);
        decoder = nullptr;
    }
    emit completedSig();
}

void My_video_subORC::retire(QThread *thread, QObject *companion, std::shared_ptr<std::atomic_bool> stop,
                             bool reapIfFinished)
{
    if (!thread)
        return;
    if (stop)
        *stop = true;
    thread->disconnect(this);
    if (companion)
        companion->disconnect(this);
    m_retired.append({thread, companion, stop});
    // Connected before the check, so that a thread ending in between is still reaped.
    connect(thread, &QThread::finished, this, [this, thread] { reap(thread); }, Qt::QueuedConnection);
    if (reapIfFinished && !thread->isRunning())
        reap(thread);
}

bool My_video_subORC::workersWindingDown() const
{
    // The speech worker is kept for the next run; once its run has ended it only winds down.
    const bool speechEnding = speech && speech->isRunning() && pathOf(m_phase) != RunPath::Speech;
    return !m_retired.isEmpty() || speechEnding;
}

bool My_video_subORC::isRetiredCompanion(QObject *companion) const
{
    return companion && std::any_of(m_retired.cbegin(), m_retired.cend(),
                                    [companion](const RetiredWorker &w) { return w.companion == companion; });
}

void My_video_subORC::reap(QThread *thread)
{
    for (qsizetype i = 0; i < m_retired.size(); ++i) {
        if (m_retired[i].thread != thread)
            continue;
        const RetiredWorker worker = m_retired.takeAt(i);
        worker.thread->wait();  // returns at once: the thread has finished
        delete worker.thread;
        // A frame cache (its folder goes with it), once neither of its run's threads uses it.
        if (!isRetiredCompanion(worker.companion))
            delete worker.companion;
        Quorvin::scheduleHeapTrim();  // a decoder has freed its engines and frames
        return;
    }
}

// The frame worker of the active run: told to end (end flag, cache closed, so that a wait for a
// frame ends) and deleted with its cache once its thread has finished.
void My_video_subORC::endFrameWorker()
{
    if (frameThread)
        frameThread->done = true;
    if (frameCache) {
        frameCache->disconnect(this);
        frameCache->close();
    }
    if (frameThread || frameSource) {
        // Both threads poll the run's stop request and use the cache: these live as long as the
        // last of them. Both are listed before either is reaped.
        retire(frameThread, frameCache, m_runStop, false);
        retire(frameSource, frameCache, m_runStop, false);
        for (QThread *thread : {static_cast<QThread *>(frameThread), static_cast<QThread *>(frameSource)}) {
            if (thread && !thread->isRunning())
                reap(thread);
        }
    } else {
        delete frameCache;
    }
    frameThread = nullptr;
    frameSource = nullptr;
    frameCache = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The questions that offer the model settings

void My_video_subORC::askOcrModelQuestion()
{
    const QString title = tr("PaddleOCR模型(光学识别)") + tr("未配置好");
    UserQuestion question;
    question.title = title;
    question.text = title + QLatin1Char('\n') + tr("配置完成重新添加文件") + QLatin1Char('\n') + tr("是否去配置");
    question.okText = tr("去配置");
    question.cancelText = tr("取消");
    question.settingsKind = UserQuestion::OcrModelSettings;
    Quorvin::askUserQuestion(question);
}

void My_video_subORC::askSpeechModelQuestion()
{
    const QString title = tr("Whisper模型(声学识别)") + tr("未配置好");
    UserQuestion question;
    question.title = title;
    question.text = title + QLatin1Char('\n') + tr("是否去配置");
    question.okText = tr("去配置");
    question.cancelText = tr("取消");
    question.settingsKind = UserQuestion::SpeechModelSettings;
    Quorvin::askUserQuestion(question);
}

// ---------------------------------------------------------------------------------------------
// Preview of one frame

// What the preview recognised in a part of a frame: the lines and the part with red boxes around
// the PaddleOCR items.
struct My_video_subORC::PreviewResult
{
    bool ok = false;
    QStringList lines;
    QImage image;
    QString error;
};

namespace {

using PreviewOutcome = My_video_subORC::PreviewResult;

// Any thread; the PaddleOCR engine is used under `mutex`.
PreviewOutcome recognisePreviewPart(QImage part, int type, PPOCR_onnx_strategy *engine, QMutex *mutex,
                                    WinOcrEngine *secondEngine)
{
    PreviewOutcome outcome;
    try {
        if (type == WinOCR_engine) {
            outcome.lines = secondEngine->recognize(part);
        } else {
            part = part.convertToFormat(QImage::Format_ARGB32);
            OcrFrameData record(part, kPreviewRecordWidth, kPreviewRecordHeight, -1);
            QList<QStringList> texts;
            QList<QList<QRect>> boxes;
            {
                QMutexLocker lock(mutex);
                engine->ocrFrames(std::vector<OcrFrameData *>{&record}, texts, boxes);
            }
            outcome.lines = texts.value(0);
            QPainter painter(&part);
            painter.setPen(QPen(Qt::red, 3));
            for (const QRect &box : boxes.value(0))
                painter.drawRect(box);
        }
        outcome.ok = true;
    } catch (const std::exception &e) {
        outcome.error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        outcome.error = My_video_subORC::tr("预览失败");
    }
    outcome.image = part;
    return outcome;
}

QString linesText(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1Char('\n');
    return text;
}

}  // namespace

void My_video_subORC::requestPreview(const QImage &frame)
{
    const QImage part = partOf(frame, cropRect);
    if (part.width() <= 0 || part.height() <= 0) {
        info = tr("为获取图像数据正在重试...");
        emit err(info);
        emit previewFailed(info);
        return;
    }
    // A frame asked for while another is recognised replaces any that waits; it is taken when
    // the running one has ended.
    m_previewPart = part;
    if (!m_previewRunning)
        startPreview();
}

void My_video_subORC::startPreview(bool engineJustLoaded)
{
    if (m_previewPart.isNull() || m_previewRunning)
        return;
    const int type = runEngineType();
    if (type == PPOCR_engine) {
        // Right after a load this preview asked for, a failure is reported, not loaded again.
        if (engineJustLoaded) {
            adoptOcrEngine();
        } else if (!requestOcrEngine()) {
            m_previewWaitsForEngine = true;  // goes on at ocrEngineReady
            return;
        }
        if (!ppocr || !ppocr->loaded) {
            m_previewPart = QImage();
            info = ppocr ? ppocr->status.trimmed() : QString();
            emit err(info);
            askOcrModelQuestion();
            emit previewFailed(info);
            return;
        }
    } else if (type != WinOCR_engine) {
        m_previewPart = QImage();
        emit previewFailed(tr("语音任务没有可预览的画面"));
        return;
    }
    if (!m_previewWatcher) {
        m_previewWatcher = new QFutureWatcher<PreviewResult>(this);
        connect(m_previewWatcher, &QFutureWatcherBase::finished, this, &My_video_subORC::onPreviewFinished);
    }
    m_previewRunning = true;
    const QImage part = std::exchange(m_previewPart, QImage());
    PPOCR_onnx_strategy *engine = ppocr;
    QMutex *mutex = &ppocrMutex;
    WinOcrEngine *secondEngine = winOcr;
    // The destructor waits for this: the engine, the mutex and the second engine outlive it.
    m_previewWatcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [=] {
        return recognisePreviewPart(part, type, engine, mutex, secondEngine);
    }));
}

void My_video_subORC::onPreviewFinished()
{
    m_previewRunning = false;
    const PreviewResult outcome = m_previewWatcher->result();
    if (outcome.ok) {
        emit previewReady(linesText(outcome.lines), outcome.image);
    } else {
        info = outcome.error;
        emit err(info);
        emit previewFailed(info);
    }
    startPreview();
}

void My_video_subORC::onOcrEngineReadyForPreview()
{
    if (!m_previewWaitsForEngine)
        return;
    m_previewWaitsForEngine = false;
    startPreview(true);
}

void My_video_subORC::waitForPreview()
{
    m_previewPart = QImage();
    m_previewWaitsForEngine = false;
    if (m_previewWatcher)
        m_previewWatcher->waitForFinished();
}

QFuture<void> My_video_subORC::runningPreview() const
{
    if (!m_previewWatcher || m_previewWatcher->isFinished())
        return QFuture<void>();
    return QFuture<void>(m_previewWatcher->future());
}

bool My_video_subORC::preview_ORC_V2(QImage *rawimage, QString *outText, QImage *outimage)
{
    QImage part;
    if (rawimage)
        part = partOf(*rawimage, cropRect);
    if (part.width() <= 0 || part.height() <= 0) {
        info = tr("为获取图像数据正在重试...");
        emit err(info);
        return false;
    }
    qCDebug(lcCore) << part.width() << cropRect;

    QStringList lines;
    const int type = runEngineType();
    if (type == WinOCR_engine) {
        lines = winOcr->recognize(part);
    } else if (type == PPOCR_engine) {
        // The preview answers at once: it waits for the engine if it is still loading (a window
        // asks for it ahead with requestOcrEngine).
        waitForOcrEngine();
        if (!ppocr || !ppocr->loaded) {
            askOcrModelQuestion();
            return false;
        }
        const PreviewOutcome outcome = recognisePreviewPart(part, type, ppocr, &ppocrMutex, winOcr);
        if (!outcome.ok) {
            info = outcome.error;
            emit err(info);
        }
        lines = outcome.lines;
        part = outcome.image;
    }

    QString text;
    for (const QString &line : lines)
        text += line + QLatin1Char('\n');
    if (outText)
        *outText = text;
    if (outimage)
        *outimage = part;
    return true;
}
