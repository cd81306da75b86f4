#pragma once
// What the command's two ways of running tasks share: where a task's subtitles go, writing them
// as the window's export does, and the interruption of a running task that keeps what it read.
// GUI thread.

#include <QString>

#include <QList>

class My_video_subORC;
class TaskListOBJ;

namespace QuorvinCliTask {

// The subtitle file of `video`: `out` itself when it names a file (`single`: one video, and `out`
// is no folder), else `<base name>.srt|txt` in the folder `out`, or beside the video.
QString targetPath(const QString &video, const QString &out, bool single, bool txt);

// The task's subtitles in the window's export format, written whole through the export's writer.
// The number of subtitles in `lines`. False with `error` on failure (an old file stays as it was).
bool writeSubtitles(const My_video_subORC &task, const QString &path, bool txt, int *lines, QString *error);

// The subtitles `text` holds (SRT: its cues; plain text: its non-empty lines).
int countLines(const QString &text, bool txt);

// Whether the task's run reads frames from a position it can resume from (the OCR engines).
bool resumable(const My_video_subORC &task);

// Stops the task's run as the window's stop does, then keeps what the run read: the samples and
// the position reached, as a run that failed part-way keeps them, so that the next run (the
// window's or the command's) continues from there. Returns that position (ms), or -1 when the run
// has nothing to resume (speech, or nothing read yet): the task is then ready to run again.
qint64 interruptKeepingReadings(My_video_subORC &task);

// Writes the project file of `list` whole, as the window saves a project. False with `error`.
bool saveProject(const TaskListOBJ &list, const QString &path, QString *error);
// The same for tasks that belong to no list (a one-task project beside an interrupted output).
bool saveTasks(const QList<My_video_subORC *> &tasks, const QString &path, QString *error);

}  // namespace QuorvinCliTask
