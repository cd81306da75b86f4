// The run of a task: the dispatch by engine type, the three paths, the player-driven frame path's
// handlers, the handlers of the workers' reports, stop, the end of a run, and the workers that
// wind down after it. Everything here runs on the GUI thread; the workers report through queued
// signals.

#include "core/taskrun.h"

#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <type_traits>

#include "constants/constants.h"
#include "core/corelogging.h"
#include "core/decodedframesource.h"
#include "core/framecache.h"
#include "core/framedatarandthread.h"
#include "core/heaptrim.h"
#include "core/mediaopenqueue.h"
#include "core/mmfvideodcode.h"
#include "core/my_video_suborc.h"
#include "core/subtitlemerger.h"
#include "core/videoframeconverter.h"
#include "engines/enumidentification_engine.h"
#include "engines/ppocr_onnx_strategy.h"
#include "engines/whisper_bin_gpu_strategy.h"
#include "engines/winocrengine.h"

namespace {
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
// The progress a run reports as soon as its workers start, before any frame has been read.
constexpr float kStartedProgress = 0.01f;
// A first frame farther than this from where the run's seek went was shown before the seek.
constexpr qint64 kStaleFrameMs = 1000;
// How far before the end of its range a player may stop without the run counting as cut short.
constexpr qint64 kEarlyEndSlackMs = 1000;
// A line that ended at most this long before the first line a resumed run read, with the same
// text, is the same subtitle cut by the failure.
constexpr qint64 kResumeJoinGapMs = 1000;
}  // namespace

QImage TaskRun::partOf(const QImage &image, const QRect &region)
{
    const QRect r = region.intersected(image.rect());
    return r.isEmpty() ? QImage() : image.copy(r);
}

TaskRun::TaskRun(My_video_subORC &task) : QObject(&task), m_task(task) {}

TaskRun::~TaskRun() = default;

void TaskRun::setState(int state)
{
    m_state = state;
    emit stateSet(state);
}

// ---------------------------------------------------------------------------------------------
// Starting and stopping

QMediaPlayer *TaskRun::player() const
{
    return m_task.player();
}

void TaskRun::setLastPosition(qint64 ms)
{
    m_lastPosition = ms;
    emit positionReached(ms);
}

QString TaskRun::frameFolder() const
{
    return m_frameCache ? m_frameCache->folderPath() : QString();
}

void TaskRun::start(const TaskRunInput &input)
{
    m_input = input;
    m_params = input.params;
    m_state = input.state;
    m_samples = input.samples;
    m_lastPosition = input.resumeAt;
    m_linesReplaced = false;
    m_lines.clear();
    endFrameWorker();
    // A decoder still draining the pool of a stopped run goes on by itself; this run gets its own.
    if (m_decoder) {
        retire(m_decoder, nullptr, m_stop);
        m_decoder = nullptr;
    }

    ++m_runNumber;
    m_stop = std::make_shared<std::atomic_bool>(false);
    m_runSamples = 0;
    m_runReadSubtitle = false;
    m_awaited.clear();

    // Whatever reads the file opens it on this thread or blocks on it: a FIFO or a device is not
    // opened at all. (A file that is gone is left to the paths, which tell why.)
    if (QFileInfo::exists(m_params.path) && !MediaOpenQueue::isOpenable(m_params.path)) {
        failStartingRun(QStringLiteral("File is not supported"), 0);
        return;
    }
    m_params.stop = m_stop.get();
    // The engine type chooses the run's path and the workers it makes.
    switch (m_params.engineType) {
    case WinOCR_engine:
        if (!prepareOcrRun())
            return;
        m_task.setWinOCRLanguage();
        startFramePath();
        break;
    case Whisper_engine:
        startSpeechRun();
        break;
    case PPOCR_engine:
        if (!prepareOcrRun())
            return;
        startDecoderRun();
        break;
    default:
        // Nothing could ever complete such a run, and the batch runner would wait for it forever.
        failStartingRun(My_video_subORC::tr("未知的识别引擎类型：%1").arg(m_input.storedEngineType), kFailedRunCompletionDelayMs);
        break;
    }
}

void TaskRun::stop()
{
    if (m_phase == RunPhase::Idle)
        return;
    // The run ends now; endRun tells its workers to stop, and they wind down on their own.
    if (m_state == My_video_subORC::Running) {
        qCDebug(lcCore) << "取消";
        setState(My_video_subORC::Cancelled);
        // The frame paths resume from the in point next time.
        const RunPath path = pathOf(m_phase);
        if (path == RunPath::Player || path == RunPath::Decoder || path == RunPath::Frames)
            setLastPosition(0);
    }
    endRun();
}

void TaskRun::onMediaSettled(QMediaPlayer::MediaStatus status)
{
    if (m_phase != RunPhase::WaitingForMedia)
        return;
    if (status == QMediaPlayer::InvalidMedia)
        failRun(player()->errorString().isEmpty() ? My_video_subORC::tr("文件无法播放") : player()->errorString());
    else
        startPlayback();
}

void TaskRun::onOcrEngineLoaded()
{
    // A stopped run has ended already; a run started since waits in its own right.
    if (m_phase == RunPhase::WaitingForEngine)
        continueDecoderRun();
}

void TaskRun::releaseSpeech()
{
    if (!m_speech)
        return;
    disconnect(m_speech, nullptr, this, nullptr);
    retire(m_speech, nullptr, m_speechRunStop);
    m_speechRunStop.reset();
    m_speech = nullptr;
}

void TaskRun::requestStop()
{
    if (m_stop)
        *m_stop = true;
    if (m_speechRunStop)
        *m_speechRunStop = true;
}

void TaskRun::retireAll()
{
    if (m_speech) {
        retire(m_speech, nullptr, m_speechRunStop);
        m_speech = nullptr;
    }
    endFrameWorker();
    if (m_decoder) {
        retire(m_decoder, nullptr, m_stop);
        m_decoder = nullptr;
    }
}

QList<TaskRun::RetiredWorker> TaskRun::takeRetired()
{
    for (const RetiredWorker &worker : std::as_const(m_retired)) {
        worker.thread->disconnect(this);
        if (worker.companion)
            worker.companion->setParent(nullptr);  // a frame cache is a child of the run
    }
    return std::exchange(m_retired, {});
}

void TaskRun::waitForRetired()
{
    while (!m_retired.isEmpty())
        deleteRetired(m_retired, 0);  // a decoder drains its pool first
}

void TaskRun::deleteRetired(QList<RetiredWorker> &workers, qsizetype index)
{
    const RetiredWorker worker = workers.takeAt(index);
    worker.thread->wait();
    delete worker.thread;
    const bool shared = worker.companion && std::any_of(workers.cbegin(), workers.cend(), [&worker](const RetiredWorker &w) {
                            return w.companion == worker.companion;
                        });
    if (!shared)
        delete worker.companion;  // a frame cache: its folder goes with it
}

// ---------------------------------------------------------------------------------------------
// The run's workers and phases

// The worker's signals arrive queued; only the run that made it takes them. The three workers
// report progress and failure alike; the two recognition workers (the player path's frame worker
// and the decoder) send samples and say when they end or were stopped, the speech worker hands
// over its lines once.
template <typename Worker>
void TaskRun::connectRunWorker(Worker *worker, quint64 run)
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
            setState(My_video_subORC::Cancelled);
            setLastPosition(position);
            endRun();
        });
    }
}

TaskRun::RunPath TaskRun::pathOf(RunPhase phase)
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
void TaskRun::enterPhase(RunPhase next)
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

void TaskRun::failStartingRun(const QString &text, int delayMs, std::optional<Question> question)
{
    enterPhase(RunPhase::Failing);
    setState(My_video_subORC::Error);
    emit failureText(text);
    // The run ends only once the question has been answered.
    if (question)
        emit questionNeeded(*question);
    const quint64 run = m_runNumber;
    QTimer::singleShot(delayMs, this, [this, run] {
        if (isCurrentRun(run))
            endRun();
    });
}

bool TaskRun::prepareOcrRun()
{
    beginOcrRun();
    const QString outside = regionOutsidePicture(m_params.region, m_input.picture);
    if (!outside.isEmpty()) {
        failStartingRun(outside, 0);
        return false;
    }
    m_params.from = m_runFrom;
    return true;
}

qint64 TaskRun::beginOcrRun()
{
    m_resumes = m_input.resumeAt > m_params.in && m_input.resumeAt < m_params.out;
    m_runFrom = m_resumes ? m_input.resumeAt : m_params.in;
    // A failed run that read a subtitle left its lines in the task: those before the resume
    // position stand for its samples there. (A project saved during a run holds the samples
    // only: the lines are then merged from all of them.)
    m_linesHoldCarried = false;
    if (m_resumes && m_state == My_video_subORC::Error) {
        const qint64 from = m_runFrom;
        m_linesHoldCarried = std::any_of(m_samples.cbegin(), m_samples.cend(), [from](const My_sub &sample) {
            return sample.time < from && std::any_of(sample.texts.cbegin(), sample.texts.cend(),
                                                     [](const QString &text) { return !text.trimmed().isEmpty(); });
        });
    }
    m_reached = m_runFrom;
    m_latestSample = m_runFrom;
    m_awaited.clear();
    m_readFailure.clear();
    return m_runFrom;
}

QList<My_sub_ok> TaskRun::linesOfRun() const
{
    const auto merged = [this](const QList<My_sub> &samples) {
        QList<My_sub_ok> lines = SubtitleMerger::mergeSamples(samples);
        return m_input.smartFilter ? SubtitleMerger::filterByPosition(lines, m_input.filterWidth) : lines;
    };
    if (!m_linesHoldCarried)
        return merged(m_samples);
    // The lines before the resume position are what the failed run read, as the user may have
    // edited them since: they stay, and only what this run read is merged after them.
    const qint64 from = m_runFrom;
    QList<My_sub_ok> lines;
    for (const My_sub_ok &line : m_input.lines->lines()) {
        if (line.intime < from)
            lines.append(line);
    }
    QList<My_sub> read;
    for (const My_sub &sample : std::as_const(m_samples)) {
        if (sample.time >= from)
            read.append(sample);
    }
    QList<My_sub_ok> fresh = merged(read);
    if (fresh.isEmpty())
        return m_input.lines->lines();  // nothing new was read: the lines stay as they are
    // A subtitle shown across the resume position was cut there by the failure: its two halves
    // are one line again.
    if (!lines.isEmpty() && !fresh.isEmpty() && lines.last().text.trimmed() == fresh.first().text.trimmed()
        && fresh.first().intime - lines.last().outtime <= kResumeJoinGapMs) {
        lines.last().outtime = qMax(lines.last().outtime, fresh.first().outtime);
        fresh.removeFirst();
    }
    return lines + fresh;
}

void TaskRun::takeOverSamples()
{
    if (m_resumes) {
        const qint64 from = m_runFrom;
        m_samples.removeIf([from](const My_sub &sample) { return sample.time >= from; });
    } else {
        m_samples.clear();
    }
}

void TaskRun::failRun(const QString &text)
{
    if (m_phase == RunPhase::Idle)
        return;
    setState(My_video_subORC::Error);
    const RunPath path = pathOf(m_phase);
    if (path == RunPath::Speech || path == RunPath::None) {
        emit failureText(text);
    } else {
        // What the run read stays (endRun merges it); the next run goes on from where it stopped.
        setLastPosition(m_reached);
        emit failureText(My_video_subORC::tr("在 %1 处停止：%2").arg(clockText(m_reached), text));
    }
    endRun();
}

void TaskRun::onFrameWorkerCompleted()
{
    if (m_readFailure.isEmpty())
        endRun();
    else
        failRun(m_readFailure);
}

// The frames read so far are recognised first (the end marker goes behind them); then the run
// fails with the reason. The player stalls or errs on a busy machine as well as on a damaged file,
// and this path is taken only for a file the decoder cannot read: it says no more than that.
void TaskRun::failPlayback(const QString &detail)
{
    if (m_phase == RunPhase::EndMarked || !m_frameCache) {
        failRun(detail.isEmpty() ? My_video_subORC::tr("播放被中断") : My_video_subORC::tr("播放被中断：%1").arg(detail));
        return;
    }
    m_readFailure = detail.isEmpty() ? My_video_subORC::tr("播放被中断") : My_video_subORC::tr("播放被中断：%1").arg(detail);
    if (player()->playbackState() == QMediaPlayer::PlayingState)
        player()->pause();
    pushEndMarker(qMax(m_lastFrameTime, m_params.out) + FrameCache::kEndMarkerAfterMs);
}

bool TaskRun::makeFrameWorker()
{
    const quint64 run = m_runNumber;
    m_frameCache = new FrameCache(this);
    if (!m_frameCache->isUsable()) {
        failStartingRun(m_frameCache->errorString(), 0);
        return false;
    }
    // The cache is made here, and the task's engine may have loaded since the run began.
    m_params.cache = m_frameCache;
    m_params.ppocr = m_task.ppocr();
    m_frameThread = new FrameDataRandThread(m_params);
    connectRunWorker(m_frameThread, run);
    // Emitted on the thread that stores the first frame: the decoding thread, or this one.
    connect(m_frameCache, &FrameCache::runSignal, this, [this, run] {
        if (isCurrentRun(run))
            onFrameCacheRun();
    });
    return true;
}

// The second engine's frames come decoded from the file, in order, at the speed the engine
// reads them: the same frames whatever else the machine does. Only a file the decoder cannot
// open goes through the task's player.
void TaskRun::startFramePath()
{
    if (!makeFrameWorker())
        return;
    const quint64 run = m_runNumber;
    setState(My_video_subORC::Running);
    enterPhase(RunPhase::Reading);
    m_frameSource = new DecodedFrameSource(m_params);
    connect(m_frameSource, &DecodedFrameSource::cannotOpen, this, [this, run](const QString &reason) {
        if (!isCurrentRun(run))
            return;
        qCDebug(lcCore) << "the decoder cannot open the file, the player reads it:" << reason;
        startPlayerOnFrameWorker();
    });
    connect(m_frameSource, &DecodedFrameSource::readFailed, this, [this, run](const QString &reason) {
        if (isCurrentRun(run))
            m_readFailure = reason;
    });
    m_frameSource->start();
}

// A PaddleOCR run on a file the decoder cannot read.
void TaskRun::startPlayerPath()
{
    if (!makeFrameWorker())
        return;
    setState(My_video_subORC::Running);
    startPlayerOnFrameWorker();
}

void TaskRun::startPlayerOnFrameWorker()
{
    // Setting the player's source opens the file on this thread (a loaded player has it open).
    if (!player() && !MediaOpenQueue::isOpenable(m_params.path)) {
        failStartingRun(QStringLiteral("File is not supported"), 0);
        return;
    }
    // The player's media was let go after opening: it plays once it has loaded again.
    if (!m_task.ensurePlayerMedia()) {
        enterPhase(RunPhase::WaitingForMedia);
        return;
    }
    startPlayback();
}

void TaskRun::startPlayback()
{
    enterPhase(RunPhase::Playing);
    m_lastFrameTime = -1;
    player()->setPosition(m_runFrom);
    player()->setPlaybackRate(m_params.frameStep);
    player()->play();
}

void TaskRun::startDecoderRun()
{
    // The decoder loads the model into engines of its own: the run looks only at the model's
    // files here, so that it loads no engine it would not use. A model that is there but does
    // not load fails the run when the decoder's engines fail to load it.
    const QString missing =
        PPOCR_onnx_strategy::missingModelFiles(PPOCR_onnx_strategy::modelFiles(Quorvin::openSettings()));
    if (!missing.isEmpty()) {
        failStartingRun(missing, kFailedRunCompletionDelayMs, Question::OcrModel);
        return;
    }
    const quint64 run = m_runNumber;
    // One decoder per run: its fields belong to its thread until the run has drained its pool,
    // and a stopped run may still be draining when the next one starts.
    m_decoder = new MMFVideoDcode(m_params);
    // Connected first, so that it is handled before the decoder's failure and end reports.
    connect(m_decoder, &MMFVideoDcode::enginesNotLoaded, this, [this, run](const QString &status) {
        if (!isCurrentRun(run))
            return;
        // The run ends once the question is answered: what the decoder still reports belongs to
        // the run's old number and is dropped.
        retire(m_decoder, nullptr, m_stop);
        m_decoder = nullptr;
        ++m_runNumber;
        failStartingRun(status, kFailedRunCompletionDelayMs, Question::OcrModel);
    });
    connectRunWorker(m_decoder, run);
    connect(m_decoder, &MMFVideoDcode::frameSampled, this, [this, run](qint64 time) {
        if (isCurrentRun(run))
            onFrameSampled(time);
    });
    if (m_decoder->checkVideo()) {
        enterPhase(RunPhase::Decoding);
        setState(My_video_subORC::Running);
        emit progressSet(kStartedProgress, true);
        m_decoder->start();
        return;
    }
    // The file is gone or cannot be decoded here: the task's player reads it instead, with the
    // task's own engine.
    if (!m_task.requestOcrEngine()) {
        // The engine loads on a worker; the run counts as running meanwhile (a stop ends it as
        // cancelled) and goes on when the load has ended.
        setState(My_video_subORC::Running);
        enterPhase(RunPhase::WaitingForEngine);
        return;
    }
    continueDecoderRun();
}

void TaskRun::continueDecoderRun()
{
    if (!m_task.ppocr() || !m_task.ppocr()->loaded) {
        failStartingRun(m_task.ppocr() ? m_task.ppocr()->status : QString(), kFailedRunCompletionDelayMs,
                        Question::OcrModel);
        return;
    }
    startPlayerPath();
}

void TaskRun::startSpeechRun()
{
    // The worker may still be ending a stopped run: this run gets a worker of its own.
    if (m_speech && m_speech->isRunning()) {
        retire(m_speech, nullptr, m_speechRunStop);
        m_speech = nullptr;
    }
    if (!m_speech)
        m_speech = new Whisper_bin_GPU_strategy;
    m_speechRunStop = m_stop;
    m_speech->init(m_params.path, m_params.in, m_params.out, m_params.stop, m_params.language);
    m_speech->setVoiceActivityDetection(m_params.vad);
    if (!m_speech->isModelLoaded()) {
        failStartingRun(m_speech->modelFailure().isEmpty() ? QStringLiteral("load Model failed") : m_speech->modelFailure(),
                        kFailedRunCompletionDelayMs, Question::SpeechModel);
        return;
    }
    enterPhase(RunPhase::Transcribing);
    setState(My_video_subORC::Running);
    emit progressSet(kStartedProgress, true);
    // The worker serves every speech run of the task: only this run's reports reach the task.
    disconnect(m_speech, nullptr, this, nullptr);
    connectRunWorker(m_speech, m_runNumber);
    m_speech->start();
}

void TaskRun::onPlayerPosition(qint64 pos)
{
    qCDebug(lcCore) << "time:" << pos;
    // Only the second OCR engine has a language to set here; for any other engine it would only
    // write its refusal over the task's text.
    if (m_task.runEngineType() == WinOCR_engine && !m_task.winOcr()->hasRecognizer())
        m_task.setWinOCRLanguage();
    if (pathOf(m_phase) != RunPath::Player) {
        // The task's player never plays outside a run; a stopped run has already ended.
        if (player()->playbackState() == QMediaPlayer::PlayingState)
            player()->pause();
        return;
    }
    if (pos < m_params.in)
        return;
    emit progressSet(float(double(pos - m_params.in) / double(m_params.out - m_params.in)), false);
    if (pos > m_params.out || pos == m_input.duration) {
        if (player()->playbackState() == QMediaPlayer::PlayingState)
            player()->pause();
        qCDebug(lcCore) << "结束";
        pushEndMarker(pos + FrameCache::kEndMarkerAfterMs);
        return;
    }
    // The frames themselves come through onPlayerFrame; a sink that has shown none yet is reported.
    if (!m_task.videoSink()->videoFrame().isValid()) {
        const QString retry = My_video_subORC::tr("为获取图像数据正在重试...");
        qCDebug(lcCore) << retry;
        emit notice(retry);
    }
}

// The frames of a run come from the sink as the player shows them, not from the position
// reports: those come every 100 ms or so of the clock, that is every 300 to 400 ms of the video at
// playback rates 3 and 4, and which frames they met changed from run to run, and with them the
// readings of a short subtitle and the vote between readings that differ by a letter. The sink
// gets nearly every frame at any rate: the first frame of every kRepeatSpacingMs of the video
// is taken, at the frame's own time, so that two runs of one clip offer the recogniser the same
// frames. (A position report also lags or leads the frame shown by up to two frames.)
void TaskRun::onPlayerFrame(const QVideoFrame &frame)
{
    if (m_phase != RunPhase::Playing || !m_frameCache || !frame.isValid())
        return;
    const qint64 time = frame.startTime() >= 0 ? frame.startTime() / 1000 : player()->position();
    // Before the in point, or at the out point and after (the worker takes a frame there for the
    // end). The run's first frame lies where its seek went: one far from there was shown before the
    // seek. (Later frames may come well after the player has gone on, on a busy GUI thread.)
    if (time < m_params.in || time >= m_params.out || time <= m_lastFrameTime)
        return;
    if (m_lastFrameTime < 0 && qAbs(time - m_runFrom) > kStaleFrameMs)
        return;
    const qint64 slot = time / FrameCache::kRepeatSpacingMs;
    if (m_lastFrameTime >= 0 && slot == m_lastFrameTime / FrameCache::kRepeatSpacingMs)
        return;
    // Converted by the program, not by QVideoFrame::toImage: see videoframeconverter.h.
    const QImage part = partOf(VideoFrameConverter::convert(frame), m_params.region);
    if (part.width() <= 0 || part.height() <= 0)
        return;
    m_lastFrameTime = time;
    qCDebug(lcCore) << "frame" << time << "at position" << player()->position();
    if (!m_frameCache->push(part, time))
        failRun(m_frameCache->errorString());
}

// Players often stop a little short of the media's end, without reporting a position past the
// out point or equal to the duration; the end of the media ends the run all the same.
void TaskRun::onPlayerStatusForRun(QMediaPlayer::MediaStatus status)
{
    if (status != QMediaPlayer::EndOfMedia || pathOf(m_phase) != RunPath::Player || m_phase == RunPhase::EndMarked)
        return;
    // Far before the end of the range (and of the media), the end means a file cut short or
    // damaged, not a range read to its end.
    const qint64 position = player()->position();
    const qint64 expectedEnd = m_input.duration > 0 ? qMin(m_params.out, m_input.duration) : m_params.out;
    if (position + kEarlyEndSlackMs < expectedEnd) {
        qCDebug(lcCore) << "the player ended at" << position << "ms, before" << expectedEnd << "ms";
        failPlayback(QString());
        return;
    }
    qCDebug(lcCore) << "结束";
    pushEndMarker(qMax(position, m_params.out) + FrameCache::kEndMarkerAfterMs);
}

// The player cannot go on (the file went away, or the machine was too busy for it): the run
// fails with its text, keeping what was read.
void TaskRun::onPlayerErrorForRun(QMediaPlayer::Error error, const QString &text)
{
    if (error == QMediaPlayer::NoError || pathOf(m_phase) != RunPath::Player)
        return;
    failPlayback(text.isEmpty() ? player()->errorString() : text);
}

void TaskRun::pushEndMarker(qint64 time)
{
    if (m_phase == RunPhase::EndMarked || !m_frameCache)
        return;
    enterPhase(RunPhase::EndMarked);
    if (!m_frameCache->pushEnd(time))
        failRun(m_frameCache->errorString());
}

void TaskRun::onFrameCacheRun()
{
    emit progressSet(kStartedProgress, true);
    if (m_frameThread && !m_frameThread->isRunning())
        m_frameThread->start();
}

void TaskRun::onRunProgress(float f)
{
    emit progressSet(f, true);
}

void TaskRun::onRunSample(My_sub sample)
{
    if (m_runSamples++ == 0)
        takeOverSamples();
    if (!m_runReadSubtitle)
        m_runReadSubtitle = std::any_of(sample.texts.cbegin(), sample.texts.cend(),
                                        [](const QString &text) { return !text.trimmed().isEmpty(); });
    m_samples.append(sample);
    m_latestSample = qMax(m_latestSample, sample.time);
    auto awaited = m_awaited.find(sample.time);
    if (awaited != m_awaited.end() && --awaited.value() <= 0)
        m_awaited.erase(awaited);
    // Where the run has read to: a project saved now continues from here when it is opened.
    updateReached();
    setLastPosition(m_reached);
}

void TaskRun::onFrameSampled(qint64 time)
{
    ++m_awaited[time];
    updateReached();
    // Written only once the run has a sample of its own: until then the task is as it was.
    if (m_runSamples > 0)
        setLastPosition(m_reached);
}

void TaskRun::updateReached()
{
    // A sample later than a frame still being read is read again after a resume from here.
    m_reached = m_awaited.isEmpty() ? m_latestSample : qMin(m_latestSample, m_awaited.firstKey());
    m_reached = qMax(m_reached, m_runFrom);
}

// A failure has ended the run before its (empty) list arrives, so the lines here are a result.
void TaskRun::onSpeechFinished(QList<My_sub_ok> lines)
{
    qCDebug(lcCore) << "完成GPU";
    for (My_sub_ok &line : lines) {
        line.intime += m_params.in;
        line.outtime += m_params.in;
    }
    m_linesReplaced = true;
    m_lines = lines;
    endRun();
}

void TaskRun::endRun()
{
    if (m_phase == RunPhase::Idle)
        return;  // every run ends once
    const RunPath path = pathOf(m_phase);
    enterPhase(RunPhase::Idle);
    // Whatever of the run still works stops; a run that ended normally has nothing left to stop.
    if (m_stop)
        *m_stop = true;
    const int s = m_state;
    if (s == My_video_subORC::Running)
        setState(My_video_subORC::Finished);
    // Only what this run read is merged (with the samples before its resume position, which it
    // continues): a run that received nothing, refused or failing before its first frame, leaves
    // the task's lines as they are, edits and all. A failed run's lines give way only to at
    // least one subtitle.
    // (Only the workers of the OCR paths send samples: a speech run hands back its own lines.)
    const bool completed = s == My_video_subORC::Running || s == My_video_subORC::Finished;
    if (m_runSamples > 0 && (completed || (s == My_video_subORC::Error && m_runReadSubtitle))) {
        const QList<My_sub_ok> lines = linesOfRun();
        const bool anySubtitle = std::any_of(lines.cbegin(), lines.cend(),
                                             [](const My_sub_ok &line) { return !line.text.trimmed().isEmpty(); });
        if (completed || anySubtitle) {
            m_linesReplaced = true;
            m_lines = lines;
        }
    }
    TaskRunResult result;
    if (completed && path != RunPath::None) {
        setLastPosition(0);  // the whole range was read
        // A run that continued a failed one has read the rest: the failure is over.
        result.failureOver = true;
    }
    if (path == RunPath::Player && player() && player()->playbackState() == QMediaPlayer::PlayingState)
        player()->pause();
    if (path == RunPath::Speech)
        disconnect(m_speech, nullptr, this, nullptr);
    endFrameWorker();
    // The decoder drains its pool and deletes its engines after its end; it is deleted once its
    // thread has finished.
    if (m_decoder) {
        retire(m_decoder, nullptr, m_stop);
        m_decoder = nullptr;
    }
    result.state = m_state;
    result.resumeAt = m_lastPosition;
    result.samplesTaken = m_runSamples > 0;
    if (result.samplesTaken)
        result.samples = m_samples;
    result.linesReplaced = std::exchange(m_linesReplaced, false);
    result.lines = std::exchange(m_lines, {});
    emit ended(result);
}

void TaskRun::retire(QThread *thread, QObject *companion, std::shared_ptr<std::atomic_bool> stop,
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

bool TaskRun::workersWindingDown() const
{
    // The speech worker is kept for the next run; once its run has ended it only winds down.
    const bool speechEnding = m_speech && m_speech->isRunning() && pathOf(m_phase) != RunPath::Speech;
    return !m_retired.isEmpty() || speechEnding;
}

void TaskRun::reap(QThread *thread)
{
    for (qsizetype i = 0; i < m_retired.size(); ++i) {
        if (m_retired[i].thread != thread)
            continue;
        deleteRetired(m_retired, i);  // its thread has finished
        Quorvin::scheduleHeapTrim();  // a decoder has freed its engines and frames
        return;
    }
}

// The frame worker of the active run: told to end (end flag, cache closed, so that a wait for a
// frame ends) and deleted with its cache once its thread has finished.
void TaskRun::endFrameWorker()
{
    if (m_frameCache) {
        m_frameCache->disconnect(this);
        m_frameCache->close();
    }
    if (m_frameThread || m_frameSource) {
        // Both threads poll the run's stop request and use the cache: these live as long as the
        // last of them. Both are listed before either is reaped.
        retire(m_frameThread, m_frameCache, m_stop, false);
        retire(m_frameSource, m_frameCache, m_stop, false);
        for (QThread *thread : {static_cast<QThread *>(m_frameThread), static_cast<QThread *>(m_frameSource)}) {
            if (thread && !thread->isRunning())
                reap(thread);
        }
    } else {
        delete m_frameCache;
    }
    m_frameThread = nullptr;
    m_frameSource = nullptr;
    m_frameCache = nullptr;
}
