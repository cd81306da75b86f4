#include "core/tasklistobj.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>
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
    // The running task's signals would reach the batch while this object is half gone.
    dropRunConnections();
    m_batchRunning = false;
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
    if (m_batchRunning && m_runPosition >= 0 && index <= m_runPosition)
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

QFuture<bool> TaskListOBJ::probeMedia(const QUrl &url)
{
    const QString path = url.toLocalFile();
    // A FIFO would block whoever opens it until a writer comes, a device never ends: neither is
    // read at all.
    if (!QFileInfo(path).isFile())
        return QtFuture::makeReadyFuture(false);
    // Read from the container on a pool thread, as the task reads it once added.
    return QtConcurrent::run([path] {
        const Quorvin::MediaSummary media = Quorvin::summarizeMediaFile(path, QSize());
        return media.opened && (media.hasAudio || media.hasVideo) && media.durationMs != 0;
    });
}

void TaskListOBJ::runTasks()
{
    if (m_batchRunning)
        return;
    m_batchRunning = true;
    stopRequested = false;
    m_batchGeneration = m_generation;
    runFrom(0);
}

void TaskListOBJ::runFrom(int position)
{
    for (m_runPosition = position; m_runPosition < tasks.size(); ++m_runPosition) {
        My_video_subORC *task = tasks.at(m_runPosition);
        if (!task->canContinue())
            continue;
        // The run's end (or the task's deletion: row removed, project opened) is taken up in a
        // later turn of the event loop, never on the stack of the signal that reported it: the
        // task is still finishing its run there, and the next run must not start inside it.
        const quint64 step = ++m_step;
        const auto ended = [this, step] {
            QMetaObject::invokeMethod(this, [this, step] { taskEnded(step); }, Qt::QueuedConnection);
        };
        m_runningTask = task;
        m_runConnections = {
            connect(this, &TaskListOBJ::stopSig, task, &My_video_subORC::stop_slots),
            connect(task, &My_video_subORC::progress_updata, this, [this](float) { emit progress_updataSig(m_runPosition); }),
            connect(task, &My_video_subORC::completedSig, this, ended),
            connect(task, &QObject::destroyed, this, ended),
        };
        task->run_mian();  // may complete before it returns: the queued step follows anyway
        return;
    }
    endBatch();
}

void TaskListOBJ::taskEnded(quint64 step)
{
    if (!m_batchRunning || step != m_step)
        return;  // a second report of the same run (completed, then deleted)
    ++m_step;
    dropRunConnections();
    const QPointer<My_video_subORC> task = std::exchange(m_runningTask, nullptr);
    // Another project replaced the list (its tasks are not this batch's), or a stop came.
    if (m_generation != m_batchGeneration || stopRequested) {
        endBatch();
        return;
    }
    if (task && tasks.contains(task.data())) {
        QPointer<TaskListOBJ> self(this);
        emit completeOneSig(m_runPosition);  // rows in front of it may have been removed meanwhile
        // The receivers may ask the user (the automatic save's question): the list may have been
        // deleted, replaced or stopped meanwhile.
        if (!self || !m_batchRunning)
            return;
        if (m_generation != m_batchGeneration || stopRequested) {
            endBatch();
            return;
        }
    }
    // A task removed while it ran (deleted, or stopping to be deleted) did not complete; takeTask
    // moved the position back, so the task that took its place runs next.
    runFrom(m_runPosition + 1);
}

void TaskListOBJ::endBatch()
{
    dropRunConnections();
    m_runningTask = nullptr;
    m_batchRunning = false;
    m_runPosition = -1;
    emit completedSig();
}

void TaskListOBJ::dropRunConnections()
{
    for (const QMetaObject::Connection &c : std::as_const(m_runConnections))
        disconnect(c);
    m_runConnections.clear();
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
        task->loadVideo(task->record().raw_path);
    return true;
}

void TaskListOBJ::readProjectFile(const QString &path, QObject *context, ProjectRead done)
{
    struct Outcome
    {
        ProjectData data;
        bool ok = false;
        QString error;
    };
    if (!QFileInfo(path).isFile()) {
        ProjectData none;
        done(false, none, QStringLiteral("not a regular file"));
        return;
    }
    QThread *const guiThread = QThread::currentThread();
    auto *watcher = new QFutureWatcher<Outcome>(context);
    auto taken = std::make_shared<bool>(false);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, taken, done = std::move(done)] {
        *taken = true;
        watcher->deleteLater();
        Outcome outcome = watcher->result();
        if (!outcome.ok) {
            done(false, outcome.data, outcome.error);
            return;
        }
        for (My_video_subORC *task : std::as_const(outcome.data.tasks))
            task->loadVideo(task->record().raw_path);
        done(true, outcome.data, QString());
    });
    // The context went before the read ended: nobody takes the tasks, which are deleted on the
    // thread they were handed to once the read is over.
    QFuture<Outcome> read = QtConcurrent::run([path, guiThread] {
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
            const QFileInfo source(task->record().raw_path);
            if (!source.exists() || !source.isReadable()) {
                qCDebug(lcCore) << "工程中的文件不存在,或者没有权限读取" << task->record().raw_path;
                task->setFileMissing(true);
            }
            // Made here; from now on the GUI thread's, which deletes them and delivers their events.
            task->moveToThread(guiThread);
        }
        qCDebug(lcCore) << "project read:" << outcome.data.tasks.size() << "tasks in" << readMs << "ms, handed over in"
                        << timer.elapsed() << "ms";
        return outcome;
    });
    QObject::connect(watcher, &QObject::destroyed, QCoreApplication::instance(), [read, taken]() mutable {
        if (!*taken)
            read.then(QCoreApplication::instance(), [](const Outcome &outcome) { qDeleteAll(outcome.data.tasks); });
    });
    watcher->setFuture(read);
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
                task->setLoadedFromProject(true);
            if (in.status() != QDataStream::Ok)
                return fail(QStringLiteral("task record %1 is damaged").arg(i + 1));
            qCDebug(lcCore) << "读取工程中的任务" << task->record().raw_path;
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
