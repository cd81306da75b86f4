/*
 * Runs the ready tasks of one project file without a window. exec reads the project, marks tasks
 * whose video is gone, and waits until every other task has loaded its file. It then queues the
 * tasks that can continue and runs them through the task list's batch inside a nested event loop,
 * reporting each ending to CliReport. The batch's completeOneSig drives onTaskCompleted, which
 * writes subtitles and moves the start times of later tasks forward. interrupt may arrive at any
 * moment, and once the tasks are loaded the project is saved back to its path, interrupted or not.
 */
#include "cli/projectrun.h"

#include <QDataStream>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

#include "cli/clitask.h"
#include "core/my_video_suborc.h"

ProjectRun::ProjectRun(const CliOptions &options, CliReport &report, QObject *parent)
    : QObject(parent), m_options(options), m_report(report)
{
    // Only the first input is used; the run works on a single project file.
    m_path = QFileInfo(options.inputs.first()).absoluteFilePath();
}

void ProjectRun::interrupt()
{
    if (m_interrupted)
        return;
    m_interrupted = true;
    // Before the batch runs, setting the flag is enough, because exec checks it after the wait for
    // the files and before starting the batch.
    if (!m_running)
        return;
    // The batch goes no further; the running task keeps its readings (a stop through the list
    // would start it again from its in point next time).
    m_list.stopRequested = true;
    for (My_video_subORC *task : std::as_const(m_list.tasks)) {
        if (task->state() == My_video_subORC::Running)
            QuorvinCliTask::interruptKeepingReadings(*task);
    }
}

bool ProjectRun::waitForOpening()
{
    // Each task reads its file when the project is read; the batch waits for all of them, as the
    // window's rows do before their tasks become ready.
    int waiting = 0;
    QEventLoop loop;
    for (My_video_subORC *task : std::as_const(m_list.tasks)) {
        if (task->fileMissing())
            continue;
        ++waiting;
        // Single-shot, so each task counts down only once; tasks with a missing file never emit
        // this and are not counted.
        connect(task, &My_video_subORC::loadThumbnail_ok, &loop, [&] {
            if (--waiting == 0)
                loop.quit();
        }, Qt::SingleShotConnection);
    }
    // With no file to wait for, the loop is skipped, since nothing would ever quit it.
    if (waiting > 0)
        loop.exec();
    // An interruption during the wait makes exec return 130 without running or saving the project.
    return !m_interrupted;
}

void ProjectRun::reportProgress()
{
    // Ended tasks count as whole, and each running task adds its progress clamped to 0..1.
    // Example: four tasks, one ended and one at 0.5, gives 1.5 / 4 = 0.375.
    double sum = m_ended;
    for (My_video_subORC *task : std::as_const(m_batch)) {
        if (task->state() == My_video_subORC::Running)
            sum += qBound(0.0, double(task->record().progress), 1.0);
    }
    // An empty batch reports full progress instead of dividing by zero.
    m_report.setProgress(m_batch.isEmpty() ? 1 : sum / m_batch.size(), m_ended, int(m_batch.size()));
}

void ProjectRun::onTaskCompleted(int position)
{
    My_video_subORC *task = m_list.tasks.value(position);
    const qsizetype index = m_batch.indexOf(task);
    // value gives null for a position outside the list, and tasks outside this batch are ignored.
    if (!task || index < 0)
        return;
    ++m_ended;
    TaskOutcome o;
    o.video = task->record().raw_path;
    o.started = m_started.value(index);
    o.ended = QDateTime::currentDateTime();
    if (task->state() == My_video_subORC::Finished) {
        o.output = QuorvinCliTask::targetPath(task->record().raw_path, m_options.out, false, m_options.txt);
        QString error;
        if (QuorvinCliTask::writeSubtitles(*task, o.output, m_options.txt, &o.lines, &error)) {
            // The saved project then records where the subtitles went.
            task->record().outputPath = o.output;
            o.state = TaskOutcome::State::Finished;
        } else {
            o.state = TaskOutcome::State::Failed;
            o.reason = QuorvinCli::tr("写入 %1 失败：%2").arg(o.output, error);
        }
    } else {
        o.state = TaskOutcome::State::Failed;
        o.reason = task->record().info.trimmed().isEmpty() ? QuorvinCli::tr("识别失败") : task->record().info.trimmed();
        // A failed task that can continue reports the position the next run would resume from.
        if (task->canContinue())
            o.resumeAt = task->record().lastPosition;
    }
    m_failed = m_failed || o.state == TaskOutcome::State::Failed;
    m_report.taskEnded(o);
    // The next task starts now.
    for (qsizetype i = index + 1; i < m_batch.size(); ++i)
        m_started[i] = QDateTime::currentDateTime();
}

int ProjectRun::exec()
{
    TaskOutcome project;
    project.video = m_path;
    project.started = QDateTime::currentDateTime();
    const auto refuse = [&](const QString &why) {
        project.state = TaskOutcome::State::Failed;
        // The project itself is reported as one failed outcome, and exec returns 1.
        project.reason = QuorvinCli::tr("不是工程文件，或者文件已损坏，未能打开") + QStringLiteral("（%1）").arg(why);
        project.ended = QDateTime::currentDateTime();
        m_report.taskEnded(project);
        return 1;
    };
    if (!QFileInfo::exists(m_path))
        return refuse(QuorvinCli::tr("文件不存在"));
    // Only a regular file is opened: a FIFO would block here.
    if (!QFileInfo(m_path).isFile())
        return refuse(QuorvinCli::tr("不是普通文件"));
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(file.errorString());
    TaskListOBJ::ProjectData data;
    {
        QDataStream in(&file);
        QString error;
        if (!TaskListOBJ::readProject(in, data, &error))
            return refuse(error);
    }
    file.close();
    for (My_video_subORC *task : std::as_const(data.tasks)) {
        const QFileInfo source(task->record().raw_path);
        // Missing or unreadable sources are marked before the tasks enter the list, so the wait
        // skips them.
        if (!source.exists() || !source.isReadable())
            task->setFileMissing(true);
    }
    m_list.projectVersion = data.version;
    m_list.platform = data.platform;
    m_list.replaceTasks(data.tasks);

    if (!waitForOpening())
        return 130;
    // Missing files fail at once. Only tasks that can continue join the batch, each stamped with a
    // start time that onTaskCompleted moves forward as earlier tasks end.
    for (My_video_subORC *task : std::as_const(m_list.tasks)) {
        if (task->fileMissing()) {
            TaskOutcome o;
            o.video = task->record().raw_path;
            o.state = TaskOutcome::State::Failed;
            o.reason = QuorvinCli::tr("文件不存在");
            o.started = o.ended = QDateTime::currentDateTime();
            m_report.taskEnded(o);
            m_failed = true;
        } else if (task->canContinue()) {
            m_batch.append(task);
            m_started.append(QDateTime::currentDateTime());
        }
    }
    if (m_batch.isEmpty())
        m_report.note(QuorvinCli::tr("工程中没有就绪的任务"));

    connect(&m_list, &TaskListOBJ::progress_updataSig, this, &ProjectRun::reportProgress);
    connect(&m_list, &TaskListOBJ::completeOneSig, this, &ProjectRun::onTaskCompleted);
    if (!m_batch.isEmpty() && !m_interrupted) {
        m_running = true;
        // The batch starts its tasks one after another and says when it has ended.
        QEventLoop batch;
        connect(&m_list, &TaskListOBJ::completedSig, &batch, &QEventLoop::quit);
        m_list.runTasks();
        // The loop is entered only while the batch still runs, so a batch that ended inside
        // runTasks does not leave it waiting for a completedSig that has already passed.
        if (m_list.batchRunning())
            batch.exec();
        m_running = false;
    }

    if (m_interrupted) {
        // The task the interruption stopped was not reported by the batch.
        for (qsizetype i = 0; i < m_batch.size(); ++i) {
            My_video_subORC *task = m_batch.at(i);
            // This relies on tasks ending in batch order: the first m_ended entries were reported
            // already, and the rest were stopped or never ran.
            if (i < m_ended)
                continue;
            TaskOutcome o;
            o.video = task->record().raw_path;
            o.state = TaskOutcome::State::Interrupted;
            o.started = m_started.value(i);
            o.ended = QDateTime::currentDateTime();
            // A task stopped mid-run is in Error but can continue, so its position and info are
            // reported for resuming.
            if (task->canContinue() && task->state() == My_video_subORC::Error) {
                o.resumeAt = task->record().lastPosition;
                o.reason = task->record().info;
            } else {
                o.reason = QuorvinCli::tr("未运行");
            }
            m_report.taskEnded(o);
        }
    }

    QString error;
    // A failed save is reported as its own failed outcome, and an interruption still decides the
    // exit code.
    if (!QuorvinCliTask::saveProject(m_list, m_path, &error)) {
        TaskOutcome o;
        o.video = m_path;
        o.state = TaskOutcome::State::Failed;
        o.reason = QuorvinCli::tr("保存工程失败，原文件未改动：%1").arg(error);
        o.started = o.ended = QDateTime::currentDateTime();
        m_report.taskEnded(o);
        return m_interrupted ? 130 : 1;
    }
    // 130 is 128 plus SIGINT's number, and it is returned for SIGTERM too.
    if (m_interrupted)
        return 130;
    return m_failed ? 1 : 0;
}
