#include "core/my_video_suborc.h"

#include "core/corelogging.h"

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QMutex>
#include <QFileInfo>
#include <QPointer>
#include <QJsonValue>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QVideoSink>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "constants/constants.h"
#include "core/al_languageinfo.h"
#include "core/framecache.h"
#include "core/framedatarandthread.h"
#include "core/getvideothumbnail.h"
#include "core/heaptrim.h"
#include "core/lazyocrengine.h"
#include "core/taskrun.h"
#include "core/mmfvideodcode.h"
#include "core/srtqtime.h"
#include "engines/streamlists.h"
#include "core/subtitlemerger.h"
#include "core/taskrecord.h"
#include "engines/ppocr_onnx_strategy.h"
#include "engines/whisper_bin_gpu_strategy.h"
#include "engines/winocrengine.h"

namespace {

// What a deleted task leaves behind to finish: its workers that still run (already told to
// stop) and a preview being recognised, with what they use: the second OCR engine, the
// PaddleOCR engine's holder and the mutex around it. Everything goes on the GUI thread once the
// last of them has ended, so that deleting a task never waits for them. At the application's
// end (the parent) whatever still runs is waited for.
class TaskLeftovers : public QObject
{
public:
    QList<TaskRun::RetiredWorker> workers;
    QFuture<void> preview;  // valid when a preview was being recognised
    bool hasPreview = false;
    WinOcrEngine *winOcr = nullptr;
    std::shared_ptr<LazyOcrEngine> engine;
    std::shared_ptr<QMutex> mutex;

    explicit TaskLeftovers(QObject *parent) : QObject(parent) {}
    ~TaskLeftovers() override
    {
        while (!workers.isEmpty())
            TaskRun::deleteRetired(workers, 0);
        if (hasPreview)
            preview.waitForFinished();
        delete winOcr;
    }

    void start()
    {
        for (const TaskRun::RetiredWorker &worker : std::as_const(workers)) {
            // Connected before the check, so that a thread ending in between is still seen.
            QThread *thread = worker.thread;
            connect(thread, &QThread::finished, this, [this, thread] { reap(thread); }, Qt::QueuedConnection);
        }
        for (const TaskRun::RetiredWorker &worker : QList<TaskRun::RetiredWorker>(workers)) {
            if (!worker.thread->isRunning())
                reap(worker.thread);
        }
        if (hasPreview && !preview.isFinished()) {
            m_previewPending = true;
            auto *watcher = new QFutureWatcher<void>(this);
            connect(watcher, &QFutureWatcherBase::finished, this, [this] {
                m_previewPending = false;
                endIfDone();
            });
            watcher->setFuture(preview);
        }
        endIfDone();
    }

private:
    void reap(QThread *thread)
    {
        for (qsizetype i = 0; i < workers.size(); ++i) {
            if (workers[i].thread != thread)
                continue;
            TaskRun::deleteRetired(workers, i);  // its thread has finished
            break;
        }
        endIfDone();
    }
    void endIfDone()
    {
        if (!workers.isEmpty() || m_previewPending || m_ending)
            return;
        m_ending = true;
        // The last holder of the PaddleOCR engine lets go of it on a pool thread: freeing its
        // model sessions takes tens of milliseconds.
        if (engine)
            QThreadPool::globalInstance()->start([held = std::move(engine)]() mutable { held.reset(); });
        Quorvin::scheduleHeapTrim();
        deleteLater();
    }
    bool m_previewPending = false;
    bool m_ending = false;
};


int frameStepFromSettings()
{
    return Quorvin::openSettings().value(PPOCRSetting_PPselection_frameNumber_orc, kDefaultFrameNumberOrc).toInt();
}

// A thread object must never be destroyed while its thread runs (that ends the program).
// The player has settled on what the file holds: its tracks, duration and metadata can be read.
bool mediaSettled(QMediaPlayer::MediaStatus status)
{
    switch (status) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::StalledMedia:
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::BufferedMedia:
    case QMediaPlayer::EndOfMedia:
    case QMediaPlayer::InvalidMedia:
        return true;
    case QMediaPlayer::NoMedia:
    case QMediaPlayer::LoadingMedia:
        break;
    }
    return false;
}

}  // namespace

My_video_subORC::My_video_subORC(QObject *parent) : QObject(parent)
{
    m_winOcr = new WinOcrEngine;
    m_ocrEngine = std::make_shared<LazyOcrEngine>();
    m_run = new TaskRun(*this);
    connectRun();
    connect(this, &My_video_subORC::ocrEngineReady, this, &My_video_subORC::onOcrEngineReadyForPreview);
    // Once a run is over the player goes (queued: the run's own handlers may still be on the stack).
    // The heap is trimmed after every run: a decoder run frees hundreds of MiB of frames and
    // engine buffers over many threads' arenas, which the allocator would otherwise keep.
    connect(this, &My_video_subORC::completedSig, this, [this] {
        if (!m_run->isActive())
            releasePlayer();
        Quorvin::scheduleHeapTrim();
    }, Qt::QueuedConnection);
}

My_video_subORC::My_video_subORC(QUrl url) : My_video_subORC(static_cast<QObject *>(nullptr))
{
    m_record.frameNumber_orc = frameStepFromSettings();
    loadVideo(url.toLocalFile());
}

My_video_subORC::~My_video_subORC()
{
    qCDebug(lcCore) << "释放对象" << m_record.raw_path;
    emit aboutToBeDestroyed();
    m_previewPart = QImage();
    m_previewWaitsForEngine = false;
    // Every worker still running is told to stop and let go: a preview being recognised, the
    // workers of a run and of ended runs. None of them is waited for here: they finish on their
    // own, and what they use goes once the last has ended (TaskLeftovers).
    m_run->requestStop();
    // A file still queued for reading is dropped; one being read ends on its own.
    if (m_openRequest)
        m_openRequest->cancel();
    // The player goes before the run's frame cache: stopping it reports a position, and the
    // run's position handler would hand that frame to a cache already let go.
    if (m_player) {
        m_player->disconnect(this);
        m_player->disconnect(m_run);
        m_player->stop();
    }
    m_run->retireAll();
    const QFuture<void> preview = runningPreview();
    const bool previewRunning = m_previewRunning && preview.isValid() && !preview.isFinished();
    auto *app = QCoreApplication::instance();
    if (app && (previewRunning || m_run->workersWindingDown()) && QThread::currentThread() == app->thread()) {
        auto *leftovers = new TaskLeftovers(app);
        for (const TaskRun::RetiredWorker &worker : m_run->takeRetired()) {
            if (worker.companion)
                worker.companion->setParent(leftovers);  // a frame cache
            leftovers->workers.append(worker);
        }
        leftovers->preview = preview;
        leftovers->hasPreview = previewRunning;
        leftovers->winOcr = std::exchange(m_winOcr, nullptr);
        leftovers->engine = m_ocrEngine;
        leftovers->mutex = m_ppocrMutex;
        leftovers->start();
    } else {
        waitForPreview();
        m_run->waitForRetired();
    }

    delete m_player;  // its video sink with it
    delete m_winOcr;
    // A load still in flight finishes on its pool thread and deletes the engine there, unless the
    // leftovers above still hold it; one not begun is dropped.
    m_ocrEngine->abandon();
    m_ocrEngine.reset();
    m_ppocr = nullptr;
}

void My_video_subORC::loadVideo(QString path)
{
    // The PaddleOCR engine is not made here: most open tasks never run, and a load blocks for
    // hundreds of milliseconds and holds its models. The first run, preview or analysis that
    // needs it has it made on a worker (requestOcrEngine).
    m_record.raw_path = path;
    m_record.fileName = QFileInfo(path).fileName();

    // The file is read by the opening queue, a few files at a time and off this thread; the task
    // holds neither the file nor a player meanwhile. The player is made when a player-driven run
    // or a seek needs it.
    m_pendingSeek = -1;
    releasePlayer();
    if (m_openRequest)
        m_openRequest->cancel();
    m_openRequest = MediaOpenQueue::open(path, this, [this](const MediaOpenQueue::Result &result) { onOpened(result); });

    // The old speech worker may still end a stopped run: only its own stop request is set (the
    // task's belongs to its runs), and it is deleted once its thread has finished. The next one
    // is made by the first speech run: the first worker of the process loads the voice-activity
    // model, hundreds of milliseconds that opening a file should not spend on this thread.
    m_run->releaseSpeech();
}

bool My_video_subORC::relink(QUrl url)
{
    if (m_run->isActive()) {
        // The run's workers read the file and the task's engines: another file would pull them
        // from under it.
        m_record.info = tr("任务运行时不能更换文件");
        emit err(m_record.info);
        return false;
    }
    loadVideo(url.toLocalFile());
    m_fileMissing = false;
    return true;
}

void My_video_subORC::setState(int state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void My_video_subORC::setStoredState(int state)
{
    setState(state);
}

void My_video_subORC::resetTask()
{
    // A running task is stopped first: its run ends (cancelled) and the batch goes on.
    if (m_run->isActive())
        stop_slots();
    m_record.lastPosition = 0;
    m_record.samples.clear();
    m_subtitles.clear();
    m_run->setState(Ready);
    m_record.stopFlag = false;
    if (m_player)
        m_player->stop();
    // The region and the time range stay: they describe where the subtitles are, which the
    // user set with care, and a run over the whole frame of a busy picture crawls.
    m_record.progress = 0;
    m_record.frameNumber_orc = frameStepFromSettings();
    m_record.languages.clear();
    setLanguage(WinOcrEngine::userLanguageTag());
    m_record.vad = false;
    m_record.smartFilter = false;
}

QSize My_video_subORC::pictureSize() const
{
    return m_videoSize.isValid() ? m_videoSize : m_metaData.value(QMediaMetaData::Resolution).toSize();
}

bool My_video_subORC::setLanguage(QString language)
{
    m_identification.setLanguage(language);
    m_record.languages = QStringList{language};
    if (m_identification.type == WinOCR_engine)
        setWinOCRLanguage();
    return true;
}

bool My_video_subORC::setEngineType(int type)
{
    m_record.engineType = type;
    m_identification.selectType(type);
    return false;
}

void My_video_subORC::setWinOCRLanguage()
{
    const QString reply = m_winOcr->setLanguage(m_record.languages.value(0));
    if (reply != QLatin1String("ok")) {
        m_record.info = reply;
        emit err(m_record.info);
    }
}

void My_video_subORC::setVideoPosition(qlonglong time)
{
    // Loading the player's media opens the file on this thread: a FIFO or a device would block it.
    if (!m_player && !MediaOpenQueue::isOpenable(m_record.raw_path)) {
        m_record.info = QStringLiteral("File is not supported");
        emit err(m_record.info);
        return;
    }
    if (ensurePlayerMedia())
        m_player->setPosition(time);
    else
        m_pendingSeek = time;
}

void My_video_subORC::setCropRect(QRect _cropRect) { m_record.cropRect = _cropRect; }

// A new range makes the samples and the resume position of the old one meaningless.
void My_video_subORC::setInTimeRange(qlonglong timeRange_in)
{
    m_record.timeRange_in = timeRange_in;
    m_record.samples.clear();
    m_record.lastPosition = 0;
}

void My_video_subORC::setoutTimeRange(qlonglong timeRange_out)
{
    m_record.timeRange_out = timeRange_out;
    m_record.samples.clear();
    m_record.lastPosition = 0;
}

void My_video_subORC::setFrameNumber_orc(double Num) { m_record.frameNumber_orc = Num; }

void My_video_subORC::onOpened(const MediaOpenQueue::Result &result)
{
    m_openRequest.reset();
    m_thumbnail = QPixmap::fromImage(result.thumbnail);
    m_media = result.summary;
    readMediaInfo();
    m_loadedFromProject = false;
    emit loadThumbnail_ok();
}

void My_video_subORC::onMediaStatusChanged(QMediaPlayer::MediaStatus status)
{
    if (!mediaSettled(status) || (!m_run->waitsForMedia() && m_pendingSeek < 0))
        return;
    // A seek from inside the player's own status report is lost on this backend: one turn of
    // the event loop later it lands.
    QTimer::singleShot(0, this, [this, status] {
        if (!m_player)
            return;
        m_run->onMediaSettled(status);
        if (m_pendingSeek >= 0) {
            const qint64 time = m_pendingSeek;
            m_pendingSeek = -1;
            m_player->setPosition(time);
        }
    });
}

void My_video_subORC::releasePlayer()
{
    if (!m_player || m_run->usesPlayer())
        return;
    // Maybe called from inside one of the player's own reports: it goes once that has returned.
    QMediaPlayer *old = std::exchange(m_player, nullptr);
    m_videoSink = nullptr;  // the player's child
    old->disconnect(this);
    old->disconnect(m_run);
    old->stop();
    old->setSource(QUrl());
    old->deleteLater();
    m_pendingSeek = -1;
    Quorvin::scheduleHeapTrim();
}

bool My_video_subORC::ensurePlayerMedia()
{
    if (m_player)
        return mediaSettled(m_player->mediaStatus());
    m_player = new QMediaPlayer;
    m_videoSink = new QVideoSink(m_player);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &My_video_subORC::onMediaStatusChanged);
    // The player-driven path of a run.
    connect(m_player, &QMediaPlayer::positionChanged, m_run, &TaskRun::onPlayerPosition);
    connect(m_videoSink, &QVideoSink::videoFrameChanged, m_run, &TaskRun::onPlayerFrame);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, m_run, &TaskRun::onPlayerStatusForRun);
    connect(m_player, &QMediaPlayer::errorOccurred, m_run, &TaskRun::onPlayerErrorForRun);
    m_player->setSource(QUrl::fromLocalFile(m_record.raw_path));
    m_player->setVideoOutput(m_videoSink);
    return false;
}

void My_video_subORC::readMediaInfo()
{
    m_record.duration = m_media.durationMs;
    m_metaData = QMediaMetaData();
    m_metaData.insert(QMediaMetaData::Duration, m_record.duration);
    if (m_media.frameSize.isValid())
        m_metaData.insert(QMediaMetaData::Resolution, m_media.frameSize);
    const bool supported = detectTracks();
    m_identification.selectType(m_record.engineType);
    if (m_record.engineType == PPOCR_engine) {
        const QList<LanguageEntry> offered = m_identification.languagesOfSelected();
        if (!offered.isEmpty())
            setLanguage(offered.first().code);
    }
    m_videoSize = m_media.frameSize;
    if (!m_loadedFromProject) {
        if (supported)
            m_run->setState(Ready);
        if (m_record.timeRange_in == -1)
            m_record.timeRange_in = 0;
        if (m_record.timeRange_out == -1)
            m_record.timeRange_out = m_record.duration;
        m_record.cropRect = QRect(0, 0, m_videoSize.width(), m_videoSize.height());
    }
}

bool My_video_subORC::detectTracks()
{
    const bool hasAudio = m_media.hasAudio;
    const bool hasVideo = m_media.hasVideo;
    if (hasVideo) {
        m_identification.enableType(WinOCR_engine);
        m_identification.enableType(PPOCR_engine);
    }
    if (hasAudio)
        m_identification.enableType(Whisper_engine);
    if (!hasAudio && !hasVideo) {
        m_run->setState(Error);
        m_record.info = QStringLiteral("File is not supported");
        return false;
    }
    if (!hasVideo && !m_loadedFromProject) {
        m_record.engineType = Whisper_engine;
        const QString language = Quorvin::openSettings().value(WhisperSetting_model_selection_language).toString();
        m_record.languages = QStringList{language.isEmpty() ? QStringLiteral("auto") : language};
    }
    if (hasVideo && !m_loadedFromProject)
        m_record.engineType = PPOCR_engine;
    m_identification.setLanguage(m_record.languages.value(0));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Runs: the task's side; the run itself is TaskRun (taskrun.cpp)

int My_video_subORC::runEngineType() const
{
    switch (m_record.engineType) {
    case 0:
        return PPOCR_engine;  // kept in old task records
    case 3:
        return Whisper_engine;  // kept in old task records
    default:
        return m_record.engineType;
    }
}

bool My_video_subORC::canContinue() const
{
    return m_state == Ready || (m_state == Error && m_record.lastPosition > m_record.timeRange_in && m_record.lastPosition < m_record.timeRange_out);
}

void My_video_subORC::run_mian()
{
    if (!canContinue()) {
        m_record.info = tr("状态不是就绪");
        emit err(m_record.info);
        return;
    }
    m_record.stopFlag = false;  // the record's last word; the run gets a stop request of its own
    TaskRunInput input;
    input.params.path = m_record.raw_path;
    input.params.region = m_record.cropRect;
    input.params.in = m_record.timeRange_in;
    input.params.out = m_record.timeRange_out;
    input.params.frameStep = m_record.frameNumber_orc;
    input.params.engineType = runEngineType();
    input.params.language = m_record.languages.value(0);
    input.params.vad = m_record.vad;
    input.params.winOcr = m_winOcr;
    input.params.ppocr = m_ppocr;
    input.params.ppocrMutex = m_ppocrMutex.get();
    input.storedEngineType = m_record.engineType;
    input.state = m_state;
    input.resumeAt = m_record.lastPosition;
    input.samples = m_record.samples;
    input.lines = &m_subtitles;
    input.picture = pictureSize();
    input.filterWidth = m_videoSize.width();
    input.smartFilter = m_record.smartFilter;
    input.duration = m_record.duration;
    m_run->start(input);
}

// What the run says while it goes on shows at once; what it collected comes back as it ends.
void My_video_subORC::connectRun()
{
    connect(m_run, &TaskRun::stateSet, this, &My_video_subORC::setState);
    connect(m_run, &TaskRun::progressSet, this, [this](float f, bool announce) {
        m_record.progress = f;
        if (announce)
            emit progress_updata(f);
    });
    connect(m_run, &TaskRun::failureText, this, [this](const QString &text) {
        m_record.info = text;
        emit err(m_record.info);
    });
    connect(m_run, &TaskRun::notice, this, &My_video_subORC::err);
    connect(m_run, &TaskRun::positionReached, this, [this](qint64 ms) { m_record.lastPosition = ms; });
    connect(m_run, &TaskRun::questionNeeded, this, [this](TaskRun::Question question) {
        if (question == TaskRun::Question::OcrModel)
            askOcrModelQuestion();
        else
            askSpeechModelQuestion();
    });
    connect(m_run, &TaskRun::ended, this, &My_video_subORC::applyRunResult);
}

void My_video_subORC::applyRunResult(const TaskRunResult &result)
{
    m_record.lastPosition = result.resumeAt;
    if (result.samplesTaken)
        m_record.samples = result.samples;
    if (result.linesReplaced)
        m_subtitles.replace(result.lines);
    if (result.failureOver)
        m_record.info.clear();
    emit completedSig();
}

QList<My_sub> My_video_subORC::currentSamples() const
{
    return m_run->isActive() ? m_run->collectedSamples() : m_record.samples;
}

void My_video_subORC::stop_slots()
{
    m_record.stopFlag = true;  // for the record only: no worker reads it
    qCDebug(lcCore) << "点击：停止";
    m_run->stop();
}

void My_video_subORC::resetStateOnly()
{
    if (m_run->isActive())
        stop_slots();
    m_run->setState(Ready);
}

void My_video_subORC::markFinished()
{
    if (m_run->isActive())
        stop_slots();
    m_run->setState(Finished);
}

bool My_video_subORC::workersWindingDown() const
{
    return m_run->workersWindingDown();
}

// ---------------------------------------------------------------------------------------------
// Merge and filter

QList<My_sub_ok> My_video_subORC::mergeSamples(QList<My_sub> samples) const
{
    return SubtitleMerger::mergeSamples(std::move(samples));
}

QList<My_sub_ok> My_video_subORC::filterByPosition(QList<My_sub_ok> lines) const
{
    return SubtitleMerger::filterByPosition(std::move(lines), m_videoSize.width());
}

// ---------------------------------------------------------------------------------------------
// Texts. Subtitle text is user text: it is only ever concatenated, never used as a format, so a
// "%1" in a subtitle comes out as it went in.

QString My_video_subORC::exportTextOf(const My_sub_ok &line) const
{
    QString t = line.text.trimmed();
    if (!m_record.translationLanguages.isEmpty()) {
        const QString o = t;
        const QString r = line.translations.value(m_record.translationLanguages.first()).trimmed();
        switch (ExportLayout(m_record.exportMode)) {
        case ExportLayout::Raw:
            t = o;
            break;
        case ExportLayout::OnlyTranslation:
            t = r;
            break;
        case ExportLayout::TranslationBelow:
            t = o + QLatin1Char('\n') + r;
            break;
        case ExportLayout::TranslationAbove:
            t = r + QLatin1Char('\n') + o;
            break;
        default:
            t = o;
            break;
        }
    }
    // A blank line inside a cue ends the cue for every SRT reader, and the lines after it are
    // lost or taken for the next block: lines that read empty (a missing translation, an empty
    // line typed into the text) are left out.
    QString out;
    for (const QString &l : t.split(QLatin1Char('\n'))) {
        if (!l.trimmed().isEmpty())
            out += l + QLatin1Char('\n');
    }
    return out;
}

QString My_video_subORC::getExportText(bool txt) const { return txt ? getTxtText() : getSrtText(); }

namespace {

// The subtitles in order of their start (those starting together keep their list order): every
// reader shows a file so, and some drop a cue that starts before the one written above it.
QList<const My_sub_ok *> inStartOrder(const QList<My_sub_ok> &results)
{
    QList<const My_sub_ok *> ordered;
    ordered.reserve(results.size());
    for (const My_sub_ok &line : results)
        ordered.append(&line);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const My_sub_ok *a, const My_sub_ok *b) { return a->intime < b->intime; });
    return ordered;
}

// A cue every reader reads as written: both times in 0 .. 99:59:59,999 and the end after the start.
bool writableTimes(const My_sub_ok &line)
{
    return !SRTQTime::srtText(line.intime).isEmpty() && !SRTQTime::srtText(line.outtime).isEmpty()
           && line.outtime > line.intime;
}

// A time as the user reads it, hours unbounded (for times that cannot be written).
QString anyTimeText(qint64 ms)
{
    if (ms < 0)
        return ms == std::numeric_limits<qint64>::min() ? QStringLiteral("-∞") : QLatin1Char('-') + anyTimeText(-ms);
    return QStringLiteral("%1:%2:%3,%4")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

}  // namespace

QString My_video_subORC::getSrtText() const
{
    QString srt;
    int number = 1;
    for (const My_sub_ok *line : inStartOrder(results())) {
        // A cue without text (a subtitle inserted and left empty, a layout without its
        // translation) shows nothing, and a reader takes the next block for its text.
        const QString text = exportTextOf(*line);
        if (text.isEmpty())
            continue;
        // Times a reader cannot read, or reads otherwise, are never written: the exports check
        // srtExportProblem first and refuse.
        if (!writableTimes(*line))
            continue;
        srt += QString::number(number++) + QLatin1Char('\n');
        srt += SRTQTime::srtText(line->intime) + QLatin1String(" --> ") + SRTQTime::srtText(line->outtime)
               + QLatin1Char('\n');
        srt += text + QLatin1Char('\n');
    }
    return srt;
}

QString My_video_subORC::srtExportProblem() const
{
    for (const My_sub_ok *line : inStartOrder(results())) {
        if (exportTextOf(*line).isEmpty() || writableTimes(*line))
            continue;
        const QString which = QCoreApplication::translate("My_video_subORC", "字幕「%1」（%2 --> %3）")
                                  .arg(line->text.trimmed().left(30), anyTimeText(line->intime),
                                       anyTimeText(line->outtime));
        if (line->outtime <= line->intime)
            return QCoreApplication::translate("My_video_subORC", "%1的结束时间不晚于开始时间，SRT 不能这样写。请先改正它的时间。")
                .arg(which);
        return QCoreApplication::translate("My_video_subORC", "%1的时间超出 00:00:00,000 到 99:59:59,999，SRT 写不下。请先改正它的时间。")
            .arg(which);
    }
    return QString();
}

QString My_video_subORC::getTxtText() const
{
    QString txt;
    for (const My_sub_ok *line : inStartOrder(results()))
        txt += exportTextOf(*line);
    return txt;
}

QString My_video_subORC::getInfoText() const
{
    static const QString kFormat = QStringLiteral("hh:mm:ss");
    QString text = QLatin1String("TimeRange: ") + SRTQTime(m_record.timeRange_in).toString(kFormat) + QLatin1String("<->")
                   + SRTQTime(m_record.timeRange_out).toString(kFormat) + QLatin1Char('\n');
    text += QLatin1String("Languages: ") + m_record.languages.value(0) + QLatin1String(" ") + QLatin1String(" Type: ")
            + QString::number(m_identification.type) + QLatin1Char('\n');
    if (!m_identification.isSpeech) {
        text += QLatin1String("Frame_rate: ") + QString::number(m_record.frameNumber_orc, 'f', 2) + QLatin1Char('\n');
        // In 64 bits: QRect's own int arithmetic overflows on a region that spans the int range.
        const qint64 width = qint64(m_record.cropRect.right()) - m_record.cropRect.left() + 1;
        const qint64 height = qint64(m_record.cropRect.bottom()) - m_record.cropRect.top() + 1;
        text += QLatin1String("cropRect: ") + QString::number(m_record.cropRect.x()) + QLatin1Char(',')
                + QString::number(m_record.cropRect.y()) + QLatin1Char(',') + QString::number(width) + QLatin1Char(',')
                + QString::number(height) + QLatin1Char('\n');
    }
    return text;
}

QPixmap My_video_subORC::getThumbnail() const { return m_thumbnail; }

void My_video_subORC::setExportMode(int mode) { m_record.exportMode = mode; }

void My_video_subORC::addTranslationLanguage(QString code)
{
    m_record.translationLanguages.removeOne(code);
    m_record.translationLanguages.prepend(code);
}

QJsonObject My_video_subORC::getTextJson() const
{
    QJsonObject payload;
    for (qsizetype i = 0; i < results().size(); ++i)
        payload.insert(QString::number(i), results().at(i).text.trimmed());
    return payload;
}

void My_video_subORC::setTranslation(QString language, QJsonObject texts)
{
    m_subtitles.setTranslations(language, texts);
}

QString My_video_subORC::getTranslationInfo() const
{
    if (m_record.translationLanguages.isEmpty())
        return QString();
    const Al_LanguageInfo &table = Al_LanguageInfo::instance();
    QString text = table.findByCode(m_record.sourceLanguage).shownName() + QLatin1String(" -> ")
                   + table.findByCode(m_record.translationLanguages.first()).shownName() + QLatin1Char('\n');
    // The service counts each line with the anchor that marks its place.
    qsizetype count = 0;
    for (qsizetype i = 0; i < results().size(); ++i)
        count += results().at(i).text.size() + (QLatin1String("<a id=") + QString::number(i) + QLatin1String("></a>")).size();
    text += tr("原文字数统计: ") + QString::number(count) + QLatin1Char('\n');
    return text;
}

// ---------------------------------------------------------------------------------------------
// Task record

void Quorvin::writeTaskRecord(QDataStream &out, const TaskRecord &record, int state, const QList<My_sub_ok> &lines)
{
    out << qint16(TaskRecord::kVersion) << record.raw_path << record.fileName << record.timeRange_in
        << record.timeRange_out << record.lastPosition;
    out << record.progress;  // a float, written in the stream's double precision (8 bytes)
    out << record.outputPath << record.duration << qint32(state) << record.frameNumber_orc << record.info
        << record.languages << record.cropRect << record.samples << lines << record.stopFlag
        << qint32(record.engineType) << record.isMultilingualTr << record.sourceLanguage << record.translationLanguages
        << qint32(record.exportMode) << record.reservedBytes << record.vad << record.smartFilter;
}

QDataStream &operator<<(QDataStream &out, const My_video_subORC &task)
{
    // The samples as they are now: a running run's own collection, which it hands back as it ends.
    TaskRecord record = task.record();
    record.samples = task.currentSamples();
    Quorvin::writeTaskRecord(out, record, task.state(), task.results());
    return out;
}

namespace {

// Bounds of what a task record may hold. Far beyond any real value, but small enough that the
// arithmetic done later on the values (frame intervals, box centres) cannot overflow.
constexpr qint64 kMaxRecordTimeMs = qint64(1) << 40;  // about 35 years
constexpr int kMaxRecordCoordinate = 1 << 24;          // pixels, for regions and text boxes
constexpr double kMinFrameStep = 1.0;
constexpr double kMaxFrameStep = 1000.0;

bool timeInRange(qint64 ms) { return ms >= -kMaxRecordTimeMs && ms <= kMaxRecordTimeMs; }
bool pointInRange(qint64 ms) { return ms >= 0 && ms <= kMaxRecordTimeMs; }
bool coordinateInRange(int c) { return c >= -kMaxRecordCoordinate && c <= kMaxRecordCoordinate; }
bool rectInRange(const QRect &r)
{
    return coordinateInRange(r.left()) && coordinateInRange(r.top()) && coordinateInRange(r.right())
           && coordinateInRange(r.bottom());
}
bool samplesInRange(const QList<My_sub> &samples)
{
    for (const My_sub &s : samples) {
        if (!timeInRange(s.time) || !std::all_of(s.boxes.cbegin(), s.boxes.cend(), rectInRange))
            return false;
    }
    return true;
}

// Checks the values of a task record just read and puts every bad one back to a safe value, so
// that even a caller that ignores the verdict never runs with them. Returns false when anything
// had to be put right: the record is damaged.
bool repairTaskRecord(qint16 version, TaskRecord &record, int &state, QList<My_sub_ok> &lines)
{
    bool intact = version >= 1 && version <= TaskRecord::kVersion;
    if (record.raw_path.isEmpty())
        intact = false;
    if (state < My_video_subORC::New || state > My_video_subORC::Cancelled) {
        state = My_video_subORC::Error;
        intact = false;
    }
    // The frame step becomes the player's playback rate and the decoder's frame stride.
    if (!std::isfinite(record.frameNumber_orc) || record.frameNumber_orc < kMinFrameStep
        || record.frameNumber_orc > kMaxFrameStep) {
        record.frameNumber_orc = std::isfinite(record.frameNumber_orc)
                                     ? std::clamp(record.frameNumber_orc, kMinFrameStep, kMaxFrameStep)
                                     : double(kDefaultFrameNumberOrc);
        intact = false;
    }
    if (!(record.progress >= 0.0f && record.progress <= 1.0f)) {  // NaN fails both
        record.progress = record.progress > 1.0f ? 1.0f : 0.0f;
        intact = false;
    }
    // In and out points: -1 means "not set yet"; set points lie on the timeline, in before out.
    for (qint64 *point : {&record.timeRange_in, &record.timeRange_out}) {
        if (*point != -1 && !pointInRange(*point)) {
            *point = -1;
            intact = false;
        }
    }
    if (record.timeRange_in >= 0 && record.timeRange_out >= 0 && record.timeRange_in > record.timeRange_out) {
        record.timeRange_out = record.timeRange_in;
        intact = false;
    }
    for (qint64 *value : {&record.lastPosition, &record.duration}) {
        if (!pointInRange(*value)) {
            *value = 0;
            intact = false;
        }
    }
    // The region: the default null rectangle, or one whose arithmetic stays inside int.
    if (!rectInRange(record.cropRect)) {
        record.cropRect = QRect();
        intact = false;
    }
    if (record.engineType < 0 || record.engineType > PPOCR_engine) {
        record.engineType = PPOCR_engine;
        intact = false;
    }
    if (record.exportMode < int(ExportLayout::Raw) || record.exportMode > int(ExportLayout::TranslationAbove)) {
        record.exportMode = 0;
        intact = false;
    }
    bool linesInRange = samplesInRange(record.samples);
    for (const My_sub_ok &line : std::as_const(lines))
        linesInRange = linesInRange && timeInRange(line.intime) && timeInRange(line.outtime) && samplesInRange(line.list);
    if (!linesInRange) {
        record.samples.clear();
        lines.clear();
        intact = false;
    }
    return intact;
}

}  // namespace

bool Quorvin::readTaskRecord(QDataStream &in, TaskRecord &record, int &state, QList<My_sub_ok> &lines)
{
    qint16 version = 0;
    in >> version;
    qint32 storedState = 0;
    bool stop = false;
    qint32 engineType = 0;
    lines.clear();
    in >> record.raw_path >> record.fileName >> record.timeRange_in >> record.timeRange_out >> record.lastPosition
        >> record.progress >> record.outputPath >> record.duration >> storedState >> record.frameNumber_orc
        >> record.info;
    Quorvin::readList(in, record.languages);  // lists: their counts are not taken on trust
    in >> record.cropRect >> record.samples >> lines >> stop >> engineType;
    // A project saved during a batch holds its running task as running: no run goes on once it
    // is read, and the batch runner starts only ready tasks. It continues from where it was.
    state = storedState == My_video_subORC::Running ? My_video_subORC::Ready : storedState;
    record.stopFlag = stop;
    record.engineType = engineType;
    if (version > 2) {
        qint32 exportMode = 0;
        in >> record.isMultilingualTr >> record.sourceLanguage;
        Quorvin::readList(in, record.translationLanguages);
        in >> exportMode;
        record.exportMode = exportMode;
    }
    if (version > 3)
        in >> record.reservedBytes;
    if (version > 4)
        in >> record.vad >> record.smartFilter;
    if (!repairTaskRecord(version, record, state, lines))
        in.setStatus(QDataStream::ReadCorruptData);  // kept as it is when the data ended early
    return in.status() == QDataStream::Ok;
}

bool Quorvin::readTaskRecord(QDataStream &in, My_video_subORC &task)
{
    TaskRecord &record = task.record();
    int state = My_video_subORC::New;
    QList<My_sub_ok> lines;
    const bool intact = readTaskRecord(in, record, state, lines);
    task.subtitles().replace(lines);
    task.setStoredState(intact ? state : int(My_video_subORC::Error));
    if (!intact)
        record.info = My_video_subORC::tr("任务记录已损坏");
    return intact;
}

QDataStream &operator>>(QDataStream &in, My_video_subORC &task)
{
    if (Quorvin::readTaskRecord(in, task)) {
        task.setLoadedFromProject(true);
        task.loadVideo(task.record().raw_path);
    }
    return in;
}

QDebug operator<<(QDebug dbg, const My_video_subORC &task)
{
    QDebugStateSaver saver(dbg);
    dbg << "raw_path:" << task.record().raw_path << "duration:" << task.record().duration << "info:" << task.record().info;
    return dbg;
}
