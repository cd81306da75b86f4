#include "cli/clitask.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QTime>

#include "cli/clioptions.h"
#include "core/my_video_suborc.h"
#include "core/tasklistobj.h"
#include "engines/enumidentification_engine.h"
#include "platform/textfile.h"

namespace QuorvinCliTask {

QString targetPath(const QString &video, const QString &out, bool single, bool txt)
{
    const QString name = QFileInfo(video).completeBaseName() + (txt ? QStringLiteral(".txt") : QStringLiteral(".srt"));
    if (out.isEmpty())
        return QFileInfo(video).absoluteDir().absoluteFilePath(name);
    const QFileInfo given(out);
    if (single && !given.isDir() && !out.endsWith(QLatin1Char('/')))
        return given.absoluteFilePath();
    return QDir(given.absoluteFilePath()).absoluteFilePath(name);
}

int countLines(const QString &text, bool txt)
{
    int count = 0;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (txt ? !line.trimmed().isEmpty() : line.contains(QLatin1String(" --> ")))
            ++count;
    }
    return count;
}

bool writeSubtitles(const My_video_subORC &task, const QString &path, bool txt, int *lines, QString *error)
{
    // The text and the writer of the window's export (the task list's "export all").
    const QString text = txt ? task.getTxtText() : task.getSrtText();
    if (lines)
        *lines = countLines(text, txt);
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QuorvinCli::tr("无法创建文件夹：%1").arg(folder);
        return false;
    }
    return Quorvin::writeTextFile(path, text, error);
}

bool resumable(const My_video_subORC &task)
{
    return task.runEngineType() != Whisper_engine;
}

qint64 interruptKeepingReadings(My_video_subORC &task)
{
    const bool running = task.state() == My_video_subORC::Running;
    const qint64 reached = task.record().lastPosition;
    task.stop_slots();  // the run ends now, as cancelled, with its completedSig
    if (!running)
        return -1;
    if (!resumable(task) || reached <= task.record().timeRange_in || reached >= task.record().timeRange_out) {
        // Nothing to continue from: the task waits to run again from its start, as a task the
        // user never ran (a cancelled one would wait for the user to reset it).
        task.setStoredState(My_video_subORC::Ready);
        return -1;
    }
    // A stop starts the next run from the in point; an interruption is not the user's choice to
    // start again, so the task is left as a run that failed part-way: it continues from `reached`
    // and keeps the samples read before it.
    task.record().lastPosition = reached;
    // Like a run that failed part-way, the task holds the lines of what it read: the resumed run
    // keeps those before its resume position as they are and merges only what it reads after.
    QList<My_sub_ok> lines = task.mergeSamples(task.record().samples);
    if (task.record().smartFilter)
        lines = task.filterByPosition(lines);
    if (!lines.isEmpty())
        task.subtitles().replace(lines);
    task.setStoredState(My_video_subORC::Error);
    task.record().info = QuorvinCli::tr("在 %1 处中断").arg(QTime::fromMSecsSinceStartOfDay(int(reached % 86400000)).toString(QStringLiteral("hh:mm:ss")));
    return reached;
}

bool saveProject(const TaskListOBJ &list, const QString &path, QString *error)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QDataStream out(&buffer);
        out << list;
    }
    return Quorvin::replaceFile(path, bytes, error);
}

bool saveTasks(const QList<My_video_subORC *> &tasks, const QString &path, QString *error)
{
    TaskListOBJ list;
    for (My_video_subORC *task : tasks)
        list.appendTask(task);
    const bool saved = saveProject(list, path, error);
    while (!list.tasks.isEmpty())
        list.takeTask(0);  // the caller's tasks
    return saved;
}

}  // namespace QuorvinCliTask
