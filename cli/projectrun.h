#pragma once
// `quorvinocr-cli run PROJECT`: opens the project as the window does, runs its ready tasks as the
// window's batch does (TaskListOBJ::runTasks), writes the subtitles of each task that finished
// beside its video (or under --out), and saves the project. An interruption stops the batch; the
// running task keeps what it read and its resume position in the saved project. GUI thread.

#include <QObject>
#include <QPointer>

#include "cli/clioptions.h"
#include "cli/clireport.h"
#include "core/tasklistobj.h"

class ProjectRun : public QObject
{
    Q_OBJECT
public:
    ProjectRun(const CliOptions &options, CliReport &report, QObject *parent = nullptr);
    // Runs to the end; the exit status (0, 1, or 130 when interrupted).
    int exec();
    void interrupt();

private:
    bool waitForOpening();
    void onTaskCompleted(int position);
    void reportProgress();

    CliOptions m_options;
    CliReport &m_report;
    TaskListOBJ m_list;
    QString m_path;
    QList<My_video_subORC *> m_batch;  // the ready tasks when the batch began
    QList<QDateTime> m_started;
    int m_ended = 0;
    bool m_failed = false;
    bool m_interrupted = false;
    bool m_running = false;
};
