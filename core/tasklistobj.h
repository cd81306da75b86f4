#pragma once
// The task list: the ordered tasks of the list page (it owns them), the probe that decides
// whether a file can become a task, and the batch runner that runs the ready tasks one after
// another. GUI thread only: the runner and the probe wait in nested event loops, so the window
// keeps handling events, and anything may change the list while they wait.
//
// Ownership: the list deletes its tasks when they are removed, when the list is replaced (another
// project opened) and in its destructor.

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QUrl>

class My_video_subORC;
class QDataStream;

class TaskListOBJ : public QObject
{
    Q_OBJECT
public:
    explicit TaskListOBJ(QObject *parent = nullptr);
    // Deletes the tasks. A batch waiting in its nested loop then ends without touching the list.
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
    // gives a duration. Reads it on a pool thread and waits in a nested loop, at most
    // kProbeTimeoutMs.
    bool probeMedia(QUrl url);
    static constexpr int kProbeTimeoutMs = 10000;

    QList<My_video_subORC *> tasks;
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
    // Reads the project file at `path` as readProject does, but on a pool thread: a project of a
    // thousand finished tasks holds hundreds of thousands of subtitle records, seconds of parsing
    // that the window must not wait for. The GUI thread waits in a nested loop meanwhile, so the
    // window goes on with its events (anything may happen there, this list included). The tasks
    // come back owned by the caller and living on the GUI thread, `fileMissing` set where their
    // file is gone or cannot be read, and their files queued for opening. Only a regular file is
    // opened (a FIFO would block the reader). GUI thread. False with `error` set when the file
    // cannot be opened or does not read completely; no task is left over then.
    static bool readProjectFile(const QString &path, ProjectData &data, QString *error = nullptr);

public slots:
    // One batch over the ready tasks; returns when the batch has ended (completedSig).
    void runTasks();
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

    int m_runPosition = -1;      // position of the task the running batch is at; -1 without a batch
    quint64 m_generation = 0;    // counts replacements of the whole list
};

// The project file: version, platform, task count, then the task records in list order.
QDataStream &operator<<(QDataStream &out, const TaskListOBJ &list);
// Reads the same layout and appends the tasks read (see TaskListOBJ::readProject; a damaged file
// appends nothing and leaves the stream's status bad).
QDataStream &operator>>(QDataStream &in, TaskListOBJ &list);
