#pragma once
// The task list: the ordered tasks of the list page (it owns them), the probe that decides
// whether a file can become a task, and the batch runner that runs the ready tasks one after
// another. GUI thread only: the runner and the probe wait in nested event loops, so the window
// keeps handling events, and anything may change the list while they wait.

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QUrl>

class My_video_subORC;

class TaskListOBJ : public QObject
{
    Q_OBJECT
public:
    explicit TaskListOBJ(QObject *parent = nullptr);

    // Takes ownership. Always true.
    bool appendTask(My_video_subORC *task);
    // Makes a task for the file and opens it; it becomes ready when its thumbnail has arrived.
    bool addFile(QUrl url);
    // Deletes the task at a valid position. Always true.
    bool removeTask(int index);
    QList<My_video_subORC *> taskList() const { return tasks; }

    // Whether the media player opens the file and reports a duration. Waits (in a nested loop)
    // until the player has loaded or refused the file, at most kProbeTimeoutMs.
    bool probeMedia(QUrl url);
    static constexpr int kProbeTimeoutMs = 10000;

    QList<My_video_subORC *> tasks;
    bool stopRequested = false;
    qint16 projectVersion = 1;
    QString platform = QStringLiteral("win");
    qint64 recordCount = 0;  // task records announced by the last project header read
    QMutex mutex;            // held while a stop is requested and signalled

public slots:
    // One batch over the ready tasks; returns when the batch has ended (completedSig).
    void runTasks();
    void stopTasks();

signals:
    void progress_updataSig(int tag);  // tag: the running task's position
    void completedSig();
    void stopSig();
    void completeOneSig(int tag);
};
