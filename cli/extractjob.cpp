/*
 * Runs one video of an extract command through phases and records how it ended. start checks the
 * video and any existing output, then probes the media on a pool thread. onProbed chooses the
 * engine and creates the task, or reuses the one in a resume file beside the output. onOpened,
 * called once the task has loaded, applies the options, lets the subtitle-area analysis pick a
 * region when asked, and starts the run. onCompleted writes the subtitles or saves progress, and
 * interrupt may come in any phase. Every path ends in end, which emits finished once, and each
 * slot checks the phase so late signals do nothing.
 */
#include "cli/extractjob.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include "cli/clitask.h"
#include "core/my_video_suborc.h"
#include "core/subtitleareaanalysis.h"
#include "core/tasklistobj.h"
#include "engines/enumidentification_engine.h"
#include "engines/languageentry.h"

namespace {
QString clockText(qint64 ms)
{
    // Negative times show as zero and the clock wraps every 24 hours: 90061000 ms prints as
    // 01:01:01.000.
    return QTime::fromMSecsSinceStartOfDay(int(qMax<qint64>(ms, 0) % 86400000)).toString(QStringLiteral("hh:mm:ss.zzz"));
}

QString regionText(const QRect &r)
{
    // The same x,y,w,h form that --region accepts, so a region chosen by the analysis can be given
    // back on a later command.
    return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}
}  // namespace

ExtractJob::ExtractJob(const CliOptions &options, const QString &video, const QString &target, QObject *parent)
    : QObject(parent), m_options(options)
{
    m_outcome.video = video;
    m_outcome.output = target;
    // Connected before start can set a future, so the end of the probe is never missed.
    connect(&m_probe, &QFutureWatcherBase::finished, this, &ExtractJob::onProbed);
}

ExtractJob::~ExtractJob()
{
    // The analysis was given the task, so it is stopped and waited for before the task is deleted.
    if (m_analysis)
        m_analysis->cancelAndWait();
    delete m_task.data();
}

QString ExtractJob::resumePath(const QString &target)
{
    // For "/v/a.srt" the progress file is "/v/a.srt.resume.wquorvinocr", so each target path has
    // its own resume file.
    return target + QStringLiteral(".resume.wquorvinocr");
}

double ExtractJob::progress() const
{
    // Only a running task reports a fraction. Probing, opening and analysis count as nothing done,
    // so overall progress does not move during them.
    switch (m_phase) {
    case Phase::Done:
        return 1;
    case Phase::Running:
        return m_task ? qBound(0.0, double(m_task->record().progress), 1.0) : 0;
    default:
        return 0;
    }
}

void ExtractJob::start()
{
    m_outcome.started = QDateTime::currentDateTime();
    const QFileInfo video(m_outcome.video);
    if (!video.exists()) {
        end(TaskOutcome::State::Failed, QuorvinCli::tr("文件不存在"));
        return;
    }
    if (!video.isFile()) {
        end(TaskOutcome::State::Failed, QuorvinCli::tr("不是普通文件"));
        return;
    }
    // An existing subtitle file skips the video unless --force is given; a resume file alone does
    // not count as output.
    if (QFileInfo::exists(m_outcome.output) && !m_options.force) {
        end(TaskOutcome::State::Skipped, QuorvinCli::tr("输出文件已存在，用 --force 重新识别"));
        return;
    }
    // Read on a pool thread, as the window's list reads a file before it adds it.
    m_phase = Phase::Probing;
    const QString path = video.absoluteFilePath();
    m_probe.setFuture(QtConcurrent::run([path] { return Quorvin::summarizeMediaFile(path, QSize()); }));
}

int ExtractJob::wantedEngine() const
{
    switch (m_options.engine) {
    case CliOptions::Engine::Paddle:
        return PPOCR_engine;
    case CliOptions::Engine::Second:
        return WinOCR_engine;
    case CliOptions::Engine::Speech:
        return Whisper_engine;
    case CliOptions::Engine::Default:
        break;
    }
    // Without an engine option, a file with a video stream gets OCR and an audio-only file gets
    // speech. This reads m_media, so it means something only after probing.
    return m_media.hasVideo ? PPOCR_engine : Whisper_engine;
}

void ExtractJob::onProbed()
{
    // A job interrupted while probing is already Done, so the late result is dropped.
    if (m_phase != Phase::Probing)
        return;
    m_media = m_probe.result();
    if (!m_media.opened || (!m_media.hasVideo && !m_media.hasAudio) || m_media.durationMs <= 0) {
        end(TaskOutcome::State::Failed, QuorvinCli::tr("不是视频或音频文件，或者文件已损坏"));
        return;
    }
    const int engine = wantedEngine();
    if (engine != Whisper_engine && !m_media.hasVideo) {
        end(TaskOutcome::State::Failed, QuorvinCli::tr("文件没有视频流，不能做文字识别（可用 --engine speech）"));
        return;
    }
    if (engine == Whisper_engine && !m_media.hasAudio) {
        end(TaskOutcome::State::Failed, QuorvinCli::tr("文件没有音频流，不能做语音识别"));
        return;
    }
    // Only the start is checked against the duration; an end past it is cut to the duration in
    // applySettings.
    if (m_options.from && *m_options.from >= m_media.durationMs) {
        end(TaskOutcome::State::Failed, QuorvinCli::tr("开始时间 %1 不在视频内（时长 %2）")
                                            .arg(clockText(*m_options.from), clockText(m_media.durationMs)));
        return;
    }
    m_phase = Phase::Opening;
    // A usable resume file supplies the task. m_resumed records this so that onOpened compares
    // settings instead of applying new ones.
    m_task = takeResumable();
    m_resumed = m_task;
    if (!m_task)
        m_task = new My_video_subORC(QUrl::fromLocalFile(QFileInfo(m_outcome.video).absoluteFilePath()));
    // Single-shot, because onOpened may replace the task and connect the new one again.
    connect(m_task, &My_video_subORC::loadThumbnail_ok, this, &ExtractJob::onOpened, Qt::SingleShotConnection);
    connect(m_task, &My_video_subORC::progress_updata, this, &ExtractJob::progressed);
}

My_video_subORC *ExtractJob::takeResumable()
{
    const QString path = resumePath(m_outcome.output);
    if (!QFileInfo(path).isFile())
        return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QDataStream in(&file);
    TaskListOBJ::ProjectData data;
    if (!TaskListOBJ::readProject(in, data))
        return nullptr;
    // A file holding more than one task, or a task for another video, is not used: its tasks are
    // deleted and a fresh task is made, while the file stays on disk.
    if (data.tasks.size() != 1
        || QFileInfo(data.tasks.first()->record().raw_path).absoluteFilePath() != QFileInfo(m_outcome.video).absoluteFilePath()) {
        qDeleteAll(data.tasks);
        return nullptr;
    }
    return data.tasks.first();
}

bool ExtractJob::matchesSettings(const My_video_subORC &task) const
{
    // What the command does not name is taken from the interrupted run.
    if (task.runEngineType() != wantedEngine())
        return false;
    // Only options the command names are compared. The language check looks at the first recorded
    // language, and the end time is clamped to the duration as applySettings clamps it.
    if (!m_options.language.isEmpty() && task.record().languages.value(0) != m_options.language)
        return false;
    if (m_options.region && task.record().cropRect != *m_options.region)
        return false;
    if (m_options.from && task.record().timeRange_in != *m_options.from)
        return false;
    if (m_options.to && task.record().timeRange_out != qMin(*m_options.to, task.record().duration))
        return false;
    if (m_options.step && task.record().frameNumber_orc != *m_options.step)
        return false;
    return true;
}

void ExtractJob::onOpened()
{
    if (m_phase != Phase::Opening || !m_task)
        return;
    if (m_resumed) {
        // Resuming needs a task that can continue and that matches the engine and the named
        // options; otherwise it is discarded.
        if (m_task->canContinue() && matchesSettings(*m_task)) {
            emit noted(QuorvinCli::tr("%1：从 %2 继续上次中断的识别").arg(m_outcome.video, clockText(m_task->record().lastPosition)));
            startRun();
            return;
        }
        // Other settings than the interrupted run's: a run of its own from the start.
        delete m_task.data();
        m_resumed = false;
        // The replacement waits for its own load signal, and with m_resumed now false that next
        // call takes the fresh-task route.
        m_task = new My_video_subORC(QUrl::fromLocalFile(QFileInfo(m_outcome.video).absoluteFilePath()));
        connect(m_task, &My_video_subORC::loadThumbnail_ok, this, &ExtractJob::onOpened, Qt::SingleShotConnection);
        connect(m_task, &My_video_subORC::progress_updata, this, &ExtractJob::progressed);
        return;
    }
    // A fresh task that did not reach Ready could not open the file; its own info text is the
    // reason when it has one.
    if (m_task->state() != My_video_subORC::Ready) {
        end(TaskOutcome::State::Failed, m_task->record().info.isEmpty() ? QuorvinCli::tr("文件无法读取") : m_task->record().info);
        return;
    }
    const QString refused = applySettings();
    if (!refused.isEmpty()) {
        end(TaskOutcome::State::Failed, refused);
        return;
    }
    if (!m_options.regionAuto) {
        startRun();
        return;
    }
    m_phase = Phase::Analysing;
    m_analysis = new SubtitleAreaAnalysis(m_task, this);
    connect(m_analysis, &SubtitleAreaAnalysis::finished, this,
            [this](SubtitleAreaAnalysis::Outcome outcome, QRect region, QString message) {
                if (m_phase != Phase::Analysing)
                    return;
                // Deleted later because this lambda runs inside the analysis's own signal.
                m_analysis->deleteLater();
                m_analysis = nullptr;
                if (outcome != SubtitleAreaAnalysis::Outcome::Found) {
                    end(TaskOutcome::State::Failed, SubtitleAreaAnalysis::outcomeText(outcome, message));
                    return;
                }
                m_task->setCropRect(region);
                emit noted(QuorvinCli::tr("%1：自动选择的字幕区域 %2").arg(m_outcome.video, regionText(region)));
                startRun();
            });
    if (!m_analysis->start())
        end(TaskOutcome::State::Failed, SubtitleAreaAnalysis::outcomeText(SubtitleAreaAnalysis::Outcome::Failed, QString()));
}

QString ExtractJob::applySettings()
{
    My_video_subORC &task = *m_task;
    // The task has the window's defaults for a new file now: its engine and first language, the
    // whole picture, the whole file and the settings' frame step. The command's options go over
    // them as the video window's controls would set them.
    const int engine = wantedEngine();
    // The engine is set before the language list is read, so the codes checked are the ones the
    // task offers after the change.
    const bool engineChanged = engine != task.record().engineType;
    if (engineChanged)
        task.setEngineType(engine);
    const QList<LanguageEntry> offered = task.identification().languagesOfSelected();
    if (!m_options.language.isEmpty()) {
        QStringList codes;
        for (const LanguageEntry &entry : offered)
            codes.append(entry.code);
        // An empty list accepts any code. Otherwise an unknown code fails the job, and the error
        // names the codes on offer.
        if (!offered.isEmpty() && !codes.contains(m_options.language))
            return QuorvinCli::tr("引擎不支持语言 %1（可用：%2）").arg(m_options.language, codes.join(QLatin1Char(' ')));
        task.setLanguage(m_options.language);
    } else if (engineChanged && !offered.isEmpty()) {
        task.setLanguage(offered.first().code);
    }
    if (m_options.from)
        task.setInTimeRange(*m_options.from);
    if (m_options.to)
        task.setoutTimeRange(qMin(*m_options.to, task.record().duration));
    if (m_options.step)
        task.setFrameNumber_orc(*m_options.step);
    if (m_options.region)
        task.setCropRect(*m_options.region);
    return QString();
}

void ExtractJob::startRun()
{
    if (!m_task->canContinue()) {
        end(TaskOutcome::State::Failed, m_task->record().info.isEmpty() ? QuorvinCli::tr("任务不能运行") : m_task->record().info);
        return;
    }
    m_phase = Phase::Running;
    // Speech has no picture region, so the outcome's region stays empty for it.
    if (m_task->runEngineType() != Whisper_engine)
        m_outcome.region = regionText(m_task->record().cropRect);
    connect(m_task, &My_video_subORC::completedSig, this, &ExtractJob::onCompleted, Qt::UniqueConnection);
    m_task->run_mian();
}

void ExtractJob::onCompleted()
{
    // Stopping the task for an interruption also emits completedSig. m_interrupting makes this
    // slot ignore that signal so that interrupt alone decides the outcome.
    if (m_phase != Phase::Running || m_interrupting || !m_task)
        return;
    const int state = m_task->state();
    if (state == My_video_subORC::Finished) {
        QString error;
        if (!QuorvinCliTask::writeSubtitles(*m_task, m_outcome.output, m_options.txt, &m_outcome.lines, &error)) {
            end(TaskOutcome::State::Failed, QuorvinCli::tr("写入 %1 失败：%2").arg(m_outcome.output, error));
            return;
        }
        // The run finished, so a progress file left by an earlier interruption is removed.
        QFile::remove(resumePath(m_outcome.output));
        end(TaskOutcome::State::Finished, QString());
        return;
    }
    QString reason = m_task->record().info.isEmpty() ? QuorvinCli::tr("识别失败") : m_task->record().info.trimmed();
    // A run that failed part-way keeps what it read, as in the window: the next extract goes on.
    if (state == My_video_subORC::Error && m_task->canContinue() && QuorvinCliTask::resumable(*m_task)) {
        if (QuorvinCliTask::saveTasks({m_task.data()}, resumePath(m_outcome.output), nullptr))
            m_outcome.resumeAt = m_task->record().lastPosition;
    }
    // A cancelled run counts as interrupted, and any other end counts as failed.
    end(state == My_video_subORC::Cancelled ? TaskOutcome::State::Interrupted : TaskOutcome::State::Failed, reason);
}

void ExtractJob::interrupt()
{
    switch (m_phase) {
    case Phase::Done:
        return;
    case Phase::Idle:
    case Phase::Probing:
    case Phase::Opening:
        end(TaskOutcome::State::Interrupted, QuorvinCli::tr("开始识别前被中断"));
        return;
    case Phase::Analysing:
        // Waited for before end so that the analysis has stopped using the task.
        m_analysis->cancelAndWait();
        end(TaskOutcome::State::Interrupted, QuorvinCli::tr("分析字幕区域时被中断"));
        return;
    case Phase::Running:
        break;
    }
    // Set before the stop, since the stop itself emits completedSig.
    m_interrupting = true;
    const qint64 reached = QuorvinCliTask::interruptKeepingReadings(*m_task);
    // Speech runs, and runs whose reached position is not strictly inside the time range, leave
    // nothing to save.
    if (reached < 0) {
        end(TaskOutcome::State::Interrupted, QuorvinCli::tr("已中断，没有可以继续的位置"));
        return;
    }
    QString error;
    const QString path = resumePath(m_outcome.output);
    // If saving fails, the job still ends as interrupted, with the error in its reason and no
    // resume position.
    if (!QuorvinCliTask::saveTasks({m_task.data()}, path, &error)) {
        end(TaskOutcome::State::Interrupted, QuorvinCli::tr("已中断；保存识别进度失败：%1").arg(error));
        return;
    }
    m_outcome.resumeAt = reached;
    end(TaskOutcome::State::Interrupted,
        QuorvinCli::tr("已中断，识别到 %1；识别进度保存在 %2，再次运行同一命令会从这里继续").arg(clockText(reached), path));
}

void ExtractJob::end(TaskOutcome::State state, const QString &reason)
{
    // Only the first end counts; a later call, such as one from a signal after an interruption,
    // changes nothing.
    if (m_phase == Phase::Done)
        return;
    m_phase = Phase::Done;
    m_outcome.state = state;
    m_outcome.reason = reason;
    m_outcome.ended = QDateTime::currentDateTime();
    emit finished();
}
