#include "core/my_video_suborc.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QJsonValue>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QVideoSink>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>

#include "app/constants.h"
#include "core/al_languageinfo.h"
#include "core/framecache.h"
#include "core/framedatarandthread.h"
#include "core/getvideothumbnail.h"
#include "core/lazyocrengine.h"
#include "core/mmfvideodcode.h"
#include "core/srtqtime.h"
#include "core/streamlists.h"
#include "core/subtitlemerger.h"
#include "core/taskrecord.h"
#include "engines/ppocr_onnx_strategy.h"
#include "engines/whisper_bin_gpu_strategy.h"
#include "engines/winocrengine.h"
#include "platform/mediaprobe.h"
#include "platform/videostreamprobe.h"

namespace {

int frameStepFromSettings()
{
    return Quorvin::openSettings().value(PPOCRSetting_PPselection_frameNumber_orc, kDefaultFrameNumberOrc).toInt();
}

// A thread object must never be destroyed while its thread runs (that ends the program).
void waitFor(QThread *thread)
{
    if (thread && thread->isRunning())
        thread->wait();
}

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

// A released player pipeline leaves the memory it freed in the allocator's arenas, where it
// would stay: once releases have calmed down, it is handed back to the system, on a pool thread
// (a trim walks every arena and may take a while on a large heap). GUI thread.
void scheduleHeapTrim()
{
#ifdef __GLIBC__
    static QPointer<QTimer> timer;
    if (!timer) {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        timer = new QTimer(app);
        timer->setSingleShot(true);
        timer->setInterval(1000);
        QObject::connect(timer, &QTimer::timeout, [] { QThreadPool::globalInstance()->start([] { malloc_trim(0); }); });
    }
    timer->start();
#endif
}

}  // namespace

My_video_subORC::My_video_subORC(QObject *parent) : QObject(parent)
{
    player = new QMediaPlayer;
    videoSink = new QVideoSink;
    winOcr = new WinOcrEngine;
    m_ocrEngine = std::make_shared<LazyOcrEngine>();
    connect(player, &QMediaPlayer::mediaStatusChanged, this, &My_video_subORC::onMediaStatusChanged);
}

My_video_subORC::My_video_subORC(QUrl url) : My_video_subORC(static_cast<QObject *>(nullptr))
{
    frameNumber_orc = frameStepFromSettings();
    loadVideo(url.toLocalFile());
}

My_video_subORC::~My_video_subORC()
{
    qDebug() << "释放对象" << raw_path;
    emit aboutToBeDestroyed();
    // Every worker still running is told to stop and waited for, so that no thread object is
    // destroyed with its thread running.
    stopFlag = true;
    if (m_runStop)
        *m_runStop = true;
    if (m_speechStop)
        *m_speechStop = true;
    // A thumbnail worker may wait up to seconds for its player: it is asked to end and left to
    // delete itself, so that removing a task just added does not freeze the window.
    const QList<GetVideoThumbnail *> thumbnailWorkers = findChildren<GetVideoThumbnail *>(Qt::FindDirectChildrenOnly);
    for (GetVideoThumbnail *worker : thumbnailWorkers) {
        worker->disconnect(this);
        worker->requestInterruption();
        worker->setParent(nullptr);
        connect(worker, &QThread::finished, worker, &QObject::deleteLater);
        if (worker->isFinished())
            worker->deleteLater();
    }
    // The player goes before the run's frame cache: stopping it reports a position, and the
    // run's position handler would hand that frame to a cache already let go.
    if (player) {
        player->disconnect(this);
        player->stop();
    }
    waitFor(speech);
    endFrameWorker();
    for (const RetiredWorker &worker : std::as_const(m_retired)) {
        if (worker.stop)
            *worker.stop = true;
    }
    while (!m_retired.isEmpty()) {
        const RetiredWorker worker = m_retired.takeFirst();
        worker.thread->wait();  // a decoder drains its pool first
        delete worker.thread;
        delete worker.companion;
    }
    delete decoder;
    decoder = nullptr;

    delete player;
    delete videoSink;
    delete speech;
    delete winOcr;
    // Every user of the engine has ended above (the analysis on aboutToBeDestroyed, the frame
    // workers waited for). A load still in flight finishes on its pool thread and deletes the
    // engine there; one not begun is dropped.
    m_ocrEngine->abandon();
    m_ocrEngine.reset();
    ppocr = nullptr;
}

void My_video_subORC::loadVideo(QString path)
{
    // The PaddleOCR engine is not made here: most open tasks never run, and a load blocks for
    // hundreds of milliseconds and holds its models. The first run, preview or analysis that
    // needs it has it made on a worker (requestOcrEngine).
    raw_path = path;
    fileName = QFileInfo(path).fileName();

    m_waitingForMedia = false;
    m_playerReleased = false;
    m_pendingSeek = -1;
    delete m_openedFile;
    m_openedFile = new QFile(path, this);
    if (!m_openedFile->open(QIODevice::ReadOnly)) {
        delete m_openedFile;
        m_openedFile = nullptr;
    }
    player->setSource(QUrl::fromLocalFile(path));
    player->setVideoOutput(videoSink);
    // Once per task, however often a file is opened: the player-driven path of a run.
    connect(player, &QMediaPlayer::positionChanged, this, &My_video_subORC::onPlayerPosition, Qt::UniqueConnection);
    connect(player, &QMediaPlayer::mediaStatusChanged, this, &My_video_subORC::onPlayerStatusForRun,
            Qt::UniqueConnection);
    connect(player, &QMediaPlayer::errorOccurred, this, &My_video_subORC::onPlayerErrorForRun, Qt::UniqueConnection);

    auto *thumbnailWorker = new GetVideoThumbnail(this);
    thumbnailWorker->setUrl(QUrl::fromLocalFile(path));
    connect(thumbnailWorker, &GetVideoThumbnail::outImageSig, this, &My_video_subORC::onThumbnail,
            Qt::QueuedConnection);
    connect(thumbnailWorker, &QThread::finished, thumbnailWorker, &QObject::deleteLater);
    thumbnailWorker->start();

    // The old speech worker may still end a stopped run: only its own stop request is set (the
    // task's belongs to its runs), and it is deleted once its thread has finished.
    if (speech) {
        disconnect(speech, nullptr, this, nullptr);
        retire(speech, nullptr, m_speechStop);
        m_speechStop.reset();
    }
    speech = new Whisper_bin_GPU_strategy;
}

bool My_video_subORC::relink(QUrl url)
{
    if (m_phase != RunPhase::Idle) {
        // The run's workers read the file and the task's engines: another file would pull them
        // from under it.
        info = tr("The file cannot be changed while the task runs");
        emit err(info);
        return false;
    }
    loadVideo(url.toLocalFile());
    fileMissing = false;
    return true;
}

void My_video_subORC::resetTask()
{
    // A running task is stopped first: its run ends (cancelled) and the batch goes on.
    if (m_phase != RunPhase::Idle)
        stop_slots();
    lastPosition = 0;
    samples.clear();
    results.clear();
    state = Ready;
    stopFlag = false;
    player->stop();
    timeRange_in = 0;
    timeRange_out = duration;
    progress = 0;
    frameNumber_orc = frameStepFromSettings();
    languages.clear();
    setLanguage(WinOcrEngine::userLanguageTag());
    const QSize size = pictureSize();
    cropRect = QRect(0, 0, size.width(), size.height());
    vad = false;
    smartFilter = false;
}

QSize My_video_subORC::pictureSize() const
{
    return videoSize.isValid() ? videoSize : metaData.value(QMediaMetaData::Resolution).toSize();
}

bool My_video_subORC::setLanguage(QString language)
{
    identification.setLanguage(language);
    languages = QStringList{language};
    if (identification.type == WinOCR_engine)
        setWinOCRLanguage();
    return true;
}

bool My_video_subORC::setEngineType(int type)
{
    engineType = type;
    identification.selectType(type);
    return false;
}

void My_video_subORC::setWinOCRLanguage()
{
    const QString reply = winOcr->setLanguage(languages.value(0));
    if (reply != QLatin1String("ok")) {
        info = reply;
        emit err(info);
    }
}

void My_video_subORC::setVideoPosition(qlonglong time)
{
    if (ensurePlayerMedia())
        player->setPosition(time);
    else
        m_pendingSeek = time;
}

void My_video_subORC::setCropRect(QRect _cropRect) { cropRect = _cropRect; }

// A new range makes the samples and the resume position of the old one meaningless.
void My_video_subORC::setInTimeRange(qlonglong timeRange_in)
{
    this->timeRange_in = timeRange_in;
    samples.clear();
    lastPosition = 0;
}

void My_video_subORC::setoutTimeRange(qlonglong timeRange_out)
{
    this->timeRange_out = timeRange_out;
    samples.clear();
    lastPosition = 0;
}

void My_video_subORC::setFrameNumber_orc(double Num) { frameNumber_orc = Num; }

void My_video_subORC::onThumbnail(const QImage &image)
{
    thumbnail = QPixmap::fromImage(image);
    // The thumbnail worker has its own player; ours may still be loading. Its tracks are only
    // known once it has loaded (or found the file invalid).
    if (mediaSettled(player->mediaStatus())) {
        finishOpening();
    } else {
        m_waitingForMedia = true;
    }
}

void My_video_subORC::onMediaStatusChanged(QMediaPlayer::MediaStatus status)
{
    if (!mediaSettled(status))
        return;
    if (m_waitingForMedia) {
        m_waitingForMedia = false;
        finishOpening();
        return;
    }
    if (m_phase != RunPhase::WaitingForMedia && m_pendingSeek < 0)
        return;
    // A seek from inside the player's own status report is lost on this backend: one turn of
    // the event loop later it lands.
    QTimer::singleShot(0, this, [this, status] {
        if (m_phase == RunPhase::WaitingForMedia) {
            if (status == QMediaPlayer::InvalidMedia)
                failRun(player->errorString().isEmpty() ? tr("The file cannot be played") : player->errorString());
            else
                startPlayback();
        }
        if (m_pendingSeek >= 0) {
            const qint64 time = m_pendingSeek;
            m_pendingSeek = -1;
            player->setPosition(time);
        }
    });
}

void My_video_subORC::finishOpening()
{
    readMediaInfo();
    loadedFromProject = false;
    releasePlayerMedia();
    emit loadThumbnail_ok();
}

void My_video_subORC::releasePlayerMedia()
{
    if (m_playerReleased || pathOf(m_phase) == RunPath::Player)
        return;
    player->stop();
    player->setSource(QUrl());
    m_playerReleased = true;
    scheduleHeapTrim();
}

bool My_video_subORC::ensurePlayerMedia()
{
    if (!m_playerReleased)
        return mediaSettled(player->mediaStatus());
    m_playerReleased = false;
    QString path = raw_path;
#ifdef Q_OS_LINUX
    // The name is gone (deleted or moved since the file was opened): the descriptor still reads it.
    if (!QFileInfo::exists(path) && m_openedFile && m_openedFile->handle() >= 0)
        path = QStringLiteral("/proc/self/fd/%1").arg(m_openedFile->handle());
#endif
    player->setSource(QUrl::fromLocalFile(path));
    player->setVideoOutput(videoSink);
    return false;
}

void My_video_subORC::readMediaInfo()
{
    duration = player->duration();
    metaData = player->metaData();
    const bool supported = detectTracks();
    // A sound-only file that the player could not load to the end has tracks but no duration.
    if (duration <= 0 && supported)
        duration = Quorvin::probeMediaDurationMs(raw_path);
    identification.selectType(engineType);
    if (engineType == PPOCR_engine) {
        const QList<LanguageEntry> offered = identification.languagesOfSelected();
        if (!offered.isEmpty())
            setLanguage(offered.first().code);
    }
    videoSize = metaData.value(QMediaMetaData::Resolution).toSize();
    // Some containers (MPEG transport streams) give the player no resolution: ask the container.
    if (!videoSize.isValid() && !player->videoTracks().isEmpty()) {
        if (const auto stream = Quorvin::probeVideoStream(raw_path))
            videoSize = stream->frameSize;
    }
    if (!loadedFromProject) {
        if (supported)
            state = Ready;
        if (timeRange_in == -1)
            timeRange_in = 0;
        if (timeRange_out == -1)
            timeRange_out = duration;
        cropRect = QRect(0, 0, videoSize.width(), videoSize.height());
    }
}

bool My_video_subORC::detectTracks()
{
    const bool hasAudio = !player->audioTracks().isEmpty();
    const bool hasVideo = !player->videoTracks().isEmpty();
    if (hasVideo) {
        identification.enableType(WinOCR_engine);
        identification.enableType(PPOCR_engine);
    }
    if (hasAudio)
        identification.enableType(Whisper_engine);
    if (!hasAudio && !hasVideo) {
        state = Error;
        info = QStringLiteral("File is not supported");
        return false;
    }
    if (!hasVideo && !loadedFromProject) {
        engineType = Whisper_engine;
        const QString language = Quorvin::openSettings().value(WhisperSetting_model_selection_language).toString();
        languages = QStringList{language.isEmpty() ? QStringLiteral("auto") : language};
    }
    if (hasVideo && !loadedFromProject)
        engineType = PPOCR_engine;
    identification.setLanguage(languages.value(0));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Merge and filter

QList<My_sub_ok> My_video_subORC::mergeSamples(QList<My_sub> samples) const
{
    return SubtitleMerger::mergeSamples(std::move(samples));
}

QList<My_sub_ok> My_video_subORC::filterByPosition(QList<My_sub_ok> lines) const
{
    return SubtitleMerger::filterByPosition(std::move(lines), videoSize.width());
}

// ---------------------------------------------------------------------------------------------
// Texts. Subtitle text is user text: it is only ever concatenated, never used as a format, so a
// "%1" in a subtitle comes out as it went in.

QString My_video_subORC::exportTextOf(const My_sub_ok &line) const
{
    QString t = line.text.trimmed();
    if (!translationLanguages.isEmpty()) {
        const QString o = t;
        const QString r = line.translations.value(translationLanguages.first()).trimmed();
        switch (ExportLayout(exportMode)) {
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
    if (!t.isEmpty() && !t.endsWith(QLatin1Char('\n')))
        t += QLatin1Char('\n');
    return t;
}

QString My_video_subORC::getExportText(bool txt) const { return txt ? getTxtText() : getSrtText(); }

QString My_video_subORC::getSrtText() const
{
    static const QString kFormat = QStringLiteral("hh:mm:ss,zzz");
    QString srt;
    int number = 1;
    for (const My_sub_ok &line : results) {
        srt += QString::number(number++) + QLatin1Char('\n');
        srt += SRTQTime(line.intime).toString(kFormat) + QLatin1String(" --> ") + SRTQTime(line.outtime).toString(kFormat)
               + QLatin1Char('\n');
        srt += exportTextOf(line) + QLatin1Char('\n');
    }
    return srt;
}

QString My_video_subORC::getTxtText() const
{
    QString txt;
    for (const My_sub_ok &line : results)
        txt += exportTextOf(line);
    return txt;
}

QString My_video_subORC::getInfoText() const
{
    static const QString kFormat = QStringLiteral("hh:mm:ss");
    QString text = QLatin1String("TimeRange: ") + SRTQTime(timeRange_in).toString(kFormat) + QLatin1String("<->")
                   + SRTQTime(timeRange_out).toString(kFormat) + QLatin1Char('\n');
    text += QLatin1String("Languages: ") + languages.value(0) + QLatin1String(" ") + QLatin1String(" Type: ")
            + QString::number(identification.type) + QLatin1Char('\n');
    if (!identification.isSpeech) {
        text += QLatin1String("Frame_rate: ") + QString::number(frameNumber_orc, 'f', 2) + QLatin1Char('\n');
        // In 64 bits: QRect's own int arithmetic overflows on a region that spans the int range.
        const qint64 width = qint64(cropRect.right()) - cropRect.left() + 1;
        const qint64 height = qint64(cropRect.bottom()) - cropRect.top() + 1;
        text += QLatin1String("cropRect: ") + QString::number(cropRect.x()) + QLatin1Char(',')
                + QString::number(cropRect.y()) + QLatin1Char(',') + QString::number(width) + QLatin1Char(',')
                + QString::number(height) + QLatin1Char('\n');
    }
    return text;
}

QPixmap My_video_subORC::getThumbnail() const { return thumbnail; }

void My_video_subORC::setExportMode(int mode) { exportMode = mode; }

void My_video_subORC::addTranslationLanguage(QString code)
{
    translationLanguages.removeOne(code);
    translationLanguages.prepend(code);
}

QJsonObject My_video_subORC::getTextJson() const
{
    QJsonObject payload;
    for (qsizetype i = 0; i < results.size(); ++i)
        payload.insert(QString::number(i), results[i].text.trimmed());
    return payload;
}

void My_video_subORC::setTranslation(QString language, QJsonObject texts)
{
    for (qsizetype i = 0; i < results.size(); ++i)
        results[i].translations.insert(language, texts.value(QString::number(i)).toString());
}

QString My_video_subORC::getTranslationInfo() const
{
    if (translationLanguages.isEmpty())
        return QString();
    const Al_LanguageInfo &table = Al_LanguageInfo::instance();
    QString text = table.findByCode(sourceLanguage).zh + QLatin1String(" -> ")
                   + table.findByCode(translationLanguages.first()).zh + QLatin1Char('\n');
    // The service counts each line with the anchor that marks its place.
    qsizetype count = 0;
    for (qsizetype i = 0; i < results.size(); ++i)
        count += results[i].text.size() + (QLatin1String("<a id=") + QString::number(i) + QLatin1String("></a>")).size();
    text += QStringLiteral("原文字数统计: ") + QString::number(count) + QLatin1Char('\n');
    return text;
}

// ---------------------------------------------------------------------------------------------
// Task record

QDataStream &operator<<(QDataStream &out, const My_video_subORC &task)
{
    out << qint16(My_video_subORC::kRecordVersion) << task.raw_path << task.fileName << task.timeRange_in
        << task.timeRange_out << task.lastPosition;
    out << task.progress;  // a float, written in the stream's double precision (8 bytes)
    out << task.outputPath << task.duration << qint32(task.state) << task.frameNumber_orc << task.info
        << task.languages << task.cropRect << task.samples << task.results << bool(task.stopFlag.load())
        << qint32(task.engineType) << task.isMultilingualTr << task.sourceLanguage << task.translationLanguages
        << qint32(task.exportMode) << task.reservedBytes << task.vad << task.smartFilter;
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
bool repairTaskRecord(qint16 version, My_video_subORC &task)
{
    bool intact = version >= 1 && version <= My_video_subORC::kRecordVersion;
    if (task.raw_path.isEmpty())
        intact = false;
    if (task.state < My_video_subORC::New || task.state > My_video_subORC::Cancelled) {
        task.state = My_video_subORC::Error;
        intact = false;
    }
    // The frame step becomes the player's playback rate and the decoder's frame stride.
    if (!std::isfinite(task.frameNumber_orc) || task.frameNumber_orc < kMinFrameStep
        || task.frameNumber_orc > kMaxFrameStep) {
        task.frameNumber_orc = std::isfinite(task.frameNumber_orc)
                                   ? std::clamp(task.frameNumber_orc, kMinFrameStep, kMaxFrameStep)
                                   : double(kDefaultFrameNumberOrc);
        intact = false;
    }
    if (!(task.progress >= 0.0f && task.progress <= 1.0f)) {  // NaN fails both
        task.progress = task.progress > 1.0f ? 1.0f : 0.0f;
        intact = false;
    }
    // In and out points: -1 means "not set yet"; set points lie on the timeline, in before out.
    for (qint64 *point : {&task.timeRange_in, &task.timeRange_out}) {
        if (*point != -1 && !pointInRange(*point)) {
            *point = -1;
            intact = false;
        }
    }
    if (task.timeRange_in >= 0 && task.timeRange_out >= 0 && task.timeRange_in > task.timeRange_out) {
        task.timeRange_out = task.timeRange_in;
        intact = false;
    }
    for (qint64 *value : {&task.lastPosition, &task.duration}) {
        if (!pointInRange(*value)) {
            *value = 0;
            intact = false;
        }
    }
    // The region: the default null rectangle, or one whose arithmetic stays inside int.
    if (!rectInRange(task.cropRect)) {
        task.cropRect = QRect();
        intact = false;
    }
    if (task.engineType < 0 || task.engineType > 4) {
        task.engineType = PPOCR_engine;
        intact = false;
    }
    if (task.exportMode < 0 || task.exportMode > 3) {
        task.exportMode = 0;
        intact = false;
    }
    bool linesInRange = samplesInRange(task.samples);
    for (const My_sub_ok &line : std::as_const(task.results))
        linesInRange = linesInRange && timeInRange(line.intime) && timeInRange(line.outtime) && samplesInRange(line.list);
    if (!linesInRange) {
        task.samples.clear();
        task.results.clear();
        intact = false;
    }
    return intact;
}

}  // namespace

bool Quorvin::readTaskRecord(QDataStream &in, My_video_subORC &task)
{
    qint16 version = 0;
    in >> version;
    qint32 state = 0;
    bool stop = false;
    qint32 engineType = 0;
    in >> task.raw_path >> task.fileName >> task.timeRange_in >> task.timeRange_out >> task.lastPosition
        >> task.progress >> task.outputPath >> task.duration >> state >> task.frameNumber_orc >> task.info;
    Quorvin::readList(in, task.languages);  // lists: their counts are not taken on trust
    in >> task.cropRect >> task.samples >> task.results >> stop >> engineType;
    task.state = state;
    task.stopFlag = stop;
    task.engineType = engineType;
    if (version > 2) {
        qint32 exportMode = 0;
        in >> task.isMultilingualTr >> task.sourceLanguage;
        Quorvin::readList(in, task.translationLanguages);
        in >> exportMode;
        task.exportMode = exportMode;
    }
    if (version > 3)
        in >> task.reservedBytes;
    if (version > 4)
        in >> task.vad >> task.smartFilter;
    if (!repairTaskRecord(version, task))
        in.setStatus(QDataStream::ReadCorruptData);  // kept as it is when the data ended early
    if (in.status() != QDataStream::Ok) {
        task.state = My_video_subORC::Error;
        task.info = QStringLiteral("The task record is damaged");
        return false;
    }
    return true;
}

QDataStream &operator>>(QDataStream &in, My_video_subORC &task)
{
    if (Quorvin::readTaskRecord(in, task)) {
        task.loadedFromProject = true;
        task.loadVideo(task.raw_path);
    }
    return in;
}

QDebug operator<<(QDebug dbg, const My_video_subORC &task)
{
    QDebugStateSaver saver(dbg);
    dbg << "raw_path:" << task.raw_path << "duration:" << task.duration << "info:" << task.info;
    return dbg;
}
