#pragma once
// The task list: the ordered tasks of the list page (it owns them), the probe that decides
// whether a file can become a task, and the batch runner that runs the ready tasks one after
// another. GUI thread only. Nothing here waits: the batch is a small state machine that starts
// the next task when the running one has completed, and the probe and the project reader answer
// through signals or futures, so anything may change the list between two of their steps.
//
// Ownership: the list deletes its tasks when they are removed, when the list is replaced (another
// project opened) and in its destructor.

#include <QFuture>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class My_video_subORC;
class QDataStream;

class TaskListOBJ : public QObject
{
    Q_OBJECT
public:
    explicit TaskListOBJ(QObject *parent = nullptr);
    // Deletes the tasks. A running batch ends with them, without a completedSig.
    ~TaskListOBJ() override;

    // Takes ownership. Always true.
    bool appendTask(My_video_subORC *task);
    // Makes a task for the file and opens it; it becomes ready when its thumbnail has arrived.
    bool addFile(QUrl url);
    // Takes the task at a valid position out of the list without deleting it (the caller owns
    // it then). A running batch goes on with the task that moved into the freed position.
    My_video_subORC *takeTask(int index);
    // Deletes the task at a valid position. Always true. A running batch goes on with the task
    // that moved into the freed position.
    bool removeTask(int index);
    // Deletes every task and takes `newTasks` (owned from now on) in their place: another project
    // was opened. A running batch ends; it never runs the tasks of the new list.
    void replaceTasks(const QList<My_video_subORC *> &newTasks);
    QList<My_video_subORC *> taskList() const { return tasks; }

    // Whether the file is a regular file whose container is read, holds sound or a picture and
    // gives a duration. Reads it on a pool thread; the future's result answers. Any thread. A
    // caller that waits for it gives up after kProbeTimeoutMs (the read is left to end on its own).
    static QFuture<bool> probeMedia(const QUrl &url);
    static constexpr int kProbeTimeoutMs = 10000;

    QList<My_video_subORC *> tasks;
    // Set by stopTasks (and by a caller that wants the batch to end after the running task): the
    // batch starts no further task.
    bool stopRequested = false;
    qint16 projectVersion = 1;
    QString platform = QStringLiteral("win");
    qint64 recordCount = 0;  // task records announced by the last project header read
    QMutex mutex;            // held while a stop is requested and signalled

    // A project file read completely into tasks that belong to no list yet.
    struct ProjectData
    {
        qint16 version = 0;
        QString platform;
        QList<My_video_subORC *> tasks;  // owned by the caller
    };
    // Reads a project file (header and task records). The file comes from outside: reading stops
    // at a bad stream status or the end of the data, and a file that does not read completely is
    // refused: false, `error` set, no task left over. Nothing is allocated from the count the
    // header claims.
    static bool readProject(QDataStream &in, ProjectData &data, QString *error = nullptr);
    // The end of readProjectFile: `ok` false with `error` set when the file cannot be opened or
    // does not read completely (no task is left over then); else `data` holds the tasks.
    using ProjectRead = std::function<void(bool ok, ProjectData &data, const QString &error)>;
    // Reads the project file at `path` as readProject does, but on a pool thread: a project of a
    // thousand finished tasks holds hundreds of thousands of subtitle records, seconds of parsing
    // that the window must not wait for. Returns at once; `done` is called on the GUI thread once
    // the file is read (not at all when `context` is deleted first: the tasks read are deleted
    // then). The tasks come back owned by `done`'s caller and living on the GUI thread,
    // `fileMissing` set where their file is gone or cannot be read, and their files queued for
    // opening (a few at a time, in later turns of the event loop: a thousand tasks queued at once
    // hold the window). Only a regular file is opened (a FIFO would block the reader). GUI thread.
    static void readProjectFile(const QString &path, QObject *context, ProjectRead done);

    // Whether a batch runs (from runTasks until its completedSig).
    bool batchRunning() const { return m_batchRunning; }

public slots:
    // Starts one batch over the ready tasks, in list order, and returns at once: each task starts
    // when the one before it has completed, and completedSig ends the batch (at once when no task
    // can run). Does nothing while a batch runs.
    void runTasks();
    // Stops the running task and ends the batch once it has completed.
    void stopTasks();

signals:
    void progress_updataSig(int tag);  // tag: the running task's position
    void completedSig();
    void stopSig();
    void completeOneSig(int tag);

private:
    // readProject without opening the tasks' files (the opening queue is the GUI thread's): any
    // thread; the tasks live on the calling thread.
    static bool readProjectRecords(QDataStream &in, ProjectData &data, QString *error);

    // Starts the first task at `position` or after it that can run, or ends the batch.
    void runFrom(int position);
    // The running task completed or went away (`step` names its run): the batch goes on.
    void taskEnded(quint64 step);
    void endBatch();
    void dropRunConnections();

    bool m_batchRunning = false;
    int m_runPosition = -1;      // position of the task the running batch is at (-1 before the first)
    quint64 m_generation = 0;    // counts replacements of the whole list
    quint64 m_batchGeneration = 0;  // m_generation when the batch started
    quint64 m_step = 0;          // counts the batch's runs; a late signal of an earlier run is ignored
    QPointer<My_video_subORC> m_runningTask;
    QList<QMetaObject::Connection> m_runConnections;  // to the running task, for its run only
};

// The project file: version, platform, task count, then the task records in list order.
QDataStream &operator<<(QDataStream &out, const TaskListOBJ &list);
// Reads the same layout and appends the tasks read (see TaskListOBJ::readProject; a damaged file
// appends nothing and leaves the stream's status bad).
QDataStream &operator>>(QDataStream &in, TaskListOBJ &list);
