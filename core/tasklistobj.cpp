#include "core/tasklistobj.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <new>
#include <utility>

#include "core/my_video_suborc.h"
#include "core/corelogging.h"
#include "core/taskrecord.h"
#include "platform/mediaprobe.h"

TaskListOBJ::TaskListOBJ(QObject *parent) : QObject(parent) {}

TaskListOBJ::~TaskListOBJ()
{
    const QList<My_video_subORC *> owned = std::exchange(tasks, {});
    qDeleteAll(owned);
}

bool TaskListOBJ::appendTask(My_video_subORC *task)
{
    tasks.append(task);
    return true;
}

bool TaskListOBJ::addFile(QUrl url)
{
    auto *task = new My_video_subORC(url);
    tasks.append(task);
    qCDebug(lcCore) << "添加文件" << url.toLocalFile();
    return true;
}

My_video_subORC *TaskListOBJ::takeTask(int index)
{
    // The runner counts by position: whatever stood behind the removed task moves up a place.
    if (m_runPosition >= 0 && index <= m_runPosition)
        --m_runPosition;
    return tasks.takeAt(index);
}

bool TaskListOBJ::removeTask(int index)
{
    delete takeTask(index);
    return true;
}

void TaskListOBJ::replaceTasks(const QList<My_video_subORC *> &newTasks)
{
    ++m_generation;
    const QList<My_video_subORC *> old = std::exchange(tasks, newTasks);
    qDeleteAll(old);
}

bool TaskListOBJ::probeMedia(QUrl url)
{
    const QString path = url.toLocalFile();
    // A FIFO would block whoever opens it until a writer comes, a device never ends: neither is
    // read at all.
    if (!QFileInfo(path).isFile())
        return false;
    // Read from the container on a pool thread, as the task reads it once added; the nested loop
    // keeps the window going meanwhile.
    QFutureWatcher<Quorvin::MediaSummary> watcher;
    QEventLoop loop;
    connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([path] { return Quorvin::summarizeMediaFile(path, QSize()); }));
    QTimer::singleShot(kProbeTimeoutMs, &loop, &QEventLoop::quit);
    if (!watcher.isFinished())
        loop.exec();
    if (!watcher.isFinished())
        return false;  // left to end on its thread
    const Quorvin::MediaSummary media = watcher.result();
    return media.opened && (media.hasAudio || media.hasVideo) && media.durationMs != 0;
}

void TaskListOBJ::runTasks()
{
    QPointer<TaskListOBJ> self(this);
    stopRequested = false;
    const quint64 generation = m_generation;
    for (m_runPosition = 0; m_runPosition < tasks.size(); ++m_runPosition) {
        const int i = m_runPosition;
        // A guarded pointer: the task may be deleted (row removed, project opened) while the
        // runner waits for it; its destruction then ends the wait, and it is not touched again.
        QPointer<My_video_subORC> task = tasks.at(i);
        if (!task->canContinue())
            continue;

        QEventLoop loop;
        bool completed = false;
        const QList<QMetaObject::Connection> connections{
            connect(this, &TaskListOBJ::stopSig, task.data(), &My_video_subORC::stop_slots),
            connect(task.data(), &My_video_subORC::progress_updata, this, [this, i](float) { emit progress_updataSig(i); }),
            connect(task.data(), &My_video_subORC::completedSig, &loop, [&] {
                completed = true;
                loop.quit();
            }),
            connect(task.data(), &QObject::destroyed, &loop, &QEventLoop::quit),
        };

        task->run_mian();
        if (task && !completed)  // a run may end before run_mian returns
            loop.exec();
        if (!self)
            return;  // the list itself was deleted meanwhile
        for (const QMetaObject::Connection &c : connections)
            disconnect(c);

        if (m_generation != generation)
            break;  // another project replaced the list: its tasks are not this batch's
        if (stopRequested)
            break;
        if (!task || !tasks.contains(task.data()))
            continue;  // removed while it ran (deleted, or stopping to be deleted): not completed;
                       // takeTask moved the position back
        emit completeOneSig(m_runPosition);  // rows in front of it may have been removed meanwhile
    }
    m_runPosition = -1;
    emit completedSig();
}

void TaskListOBJ::stopTasks()
{
    QMutexLocker lock(&mutex);
    stopRequested = true;
    emit stopSig();
}

bool TaskListOBJ::readProject(QDataStream &in, ProjectData &data, QString *error)
{
    if (!readProjectRecords(in, data, error))
        return false;
    for (My_video_subORC *task : std::as_const(data.tasks))
        task->loadVideo(task->raw_path);
    return true;
}

bool TaskListOBJ::readProjectFile(const QString &path, ProjectData &data, QString *error)
{
    struct Outcome
    {
        ProjectData data;
        bool ok = false;
        QString error;
    };
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("not a regular file");
        return false;
    }
    QThread *const guiThread = QThread::currentThread();
    QFutureWatcher<Outcome> watcher;
    QEventLoop loop;
    connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([path, guiThread] {
        Outcome outcome;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            outcome.error = file.errorString();
            return outcome;
        }
        QDataStream in(&file);
        QElapsedTimer timer;
        timer.start();
        outcome.ok = readProjectRecords(in, outcome.data, &outcome.error);
        const qint64 readMs = timer.restart();
        for (My_video_subORC *task : std::as_const(outcome.data.tasks)) {
            const QFileInfo source(task->raw_path);
            if (!source.exists() || !source.isReadable()) {
                qCDebug(lcCore) << "工程中的文件不存在,或者没有权限读取" << task->raw_path;
                task->fileMissing = true;
            }
            // Made here; from now on the GUI thread's, which deletes them and delivers their events.
            task->moveToThread(guiThread);
        }
        qCDebug(lcCore) << "project read:" << outcome.data.tasks.size() << "tasks in" << readMs << "ms, handed over in"
                        << timer.elapsed() << "ms";
        return outcome;
    }));
    if (!watcher.isFinished())
        loop.exec();
    // The loop also ends when the application quits; the read is short then, and waited for.
    watcher.waitForFinished();
    Outcome outcome = watcher.result();
    if (!outcome.ok) {
        if (error)
            *error = outcome.error;
        return false;
    }
    data = outcome.data;
    for (My_video_subORC *task : std::as_const(data.tasks))
        task->loadVideo(task->raw_path);
    return true;
}

bool TaskListOBJ::readProjectRecords(QDataStream &in, ProjectData &data, QString *error)
{
    const auto fail = [&](const QString &why) {
        qDeleteAll(data.tasks);
        data.tasks.clear();
        if (error)
            *error = why;
        if (in.status() == QDataStream::Ok)
            in.setStatus(QDataStream::ReadCorruptData);
        return false;
    };
    qint64 count = 0;
    in >> data.version >> data.platform >> count;
    if (in.status() != QDataStream::Ok)
        return fail(QStringLiteral("header cut short"));
    // No project was ever written below version 1; a file of zeros reads as version 0 with no
    // tasks and would replace the open list with nothing.
    if (data.version < 1)
        return fail(QStringLiteral("project version %1").arg(data.version));
    if (count < 0)
        return fail(QStringLiteral("negative task count"));
    try {
        // One record at a time, as long as there is data: a damaged count cannot make this loop
        // or allocate ahead of the data.
        for (qint64 i = 0; i < count; ++i) {
            if (in.atEnd())
                return fail(QStringLiteral("%1 of %2 task records").arg(i).arg(count));
            auto *task = new My_video_subORC;
            data.tasks.append(task);
            // As the record's stream operator reads it, but for opening the file.
            if (Quorvin::readTaskRecord(in, *task))
                task->loadedFromProject = true;
            if (in.status() != QDataStream::Ok)
                return fail(QStringLiteral("task record %1 is damaged").arg(i + 1));
            qCDebug(lcCore) << "读取工程中的任务" << task->raw_path;
        }
    } catch (const std::bad_alloc &) {
        // A damaged list count inside a record asks for more memory than there is.
        return fail(QStringLiteral("task record too large"));
    }
    if (!in.atEnd() && data.version == 1)
        return fail(QStringLiteral("data after the last task record"));
    return true;
}

QDataStream &operator<<(QDataStream &out, const TaskListOBJ &list)
{
    out << list.projectVersion << list.platform << qint64(list.tasks.size());
    for (const My_video_subORC *task : list.tasks)
        out << *task;
    return out;
}

QDataStream &operator>>(QDataStream &in, TaskListOBJ &list)
{
    TaskListOBJ::ProjectData data;
    if (!TaskListOBJ::readProject(in, data))
        return in;
    list.projectVersion = data.version;
    list.platform = data.platform;
    list.recordCount = data.tasks.size();
    for (My_video_subORC *task : std::as_const(data.tasks))
        list.appendTask(task);
    return in;
}
