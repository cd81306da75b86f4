#pragma once
// The task list page, start page of the main window: a drop zone or the list of tasks, adding
// and deleting files, exporting every finished task, opening and saving projects, and starting
// and stopping the batch. It owns the task list (TaskListOBJ) and its view. GUI thread only.
//
// Nothing here waits: the run button starts the batch and returns, files are probed and the
// project file read on pool threads, and each reports its end through a signal.

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

class My_video_subORC;
class TaskListOBJ;
class TaskQListWidget;
namespace Ui {
class TaskListWidgetsClassClass;
}

class TaskListWidgetsClass : public QWidget
{
    Q_OBJECT
public:
    explicit TaskListWidgetsClass(QWidget *parent = nullptr);
    ~TaskListWidgetsClass() override;

    // Presses the stop button, exactly as the user would. GUI thread.
    void stopAll();

    void chooseFiles();
    // Probes the files on pool threads and returns at once; then adds those the media player
    // can open (folders and missing paths skipped, refused files listed in a warning) and emits
    // filesAdded.
    void addFiles(const QStringList &paths);
    void exportAll(int mode);  // 0 SRT, 1 plain text
    void startBatch();
    void stopBatch();
    void openEditor(int index);

    // The project file. saveProject: true when a file was written. loadProject starts reading
    // the file on a pool thread and returns at once: true when the read started, false while
    // another project is being read. projectLoaded(true) follows once the file was read and
    // replaced the list; a file that does not read completely is refused with a warning,
    // projectLoaded(false), and the list stays as it was.
    bool saveProject(bool showSuccess);
    // Saves the project to a file the user chooses, whether or not it has one already; that
    // file becomes the project's. True when a file was written.
    bool saveProjectAs();
    void openProject();
    bool loadProject(const QString &path);
    bool autoSaveProject();

    TaskListOBJ *taskList() const { return taskListObj; }
    TaskQListWidget *listView() const;
    Ui::TaskListWidgetsClassClass *form() const { return m_ui; }

    // Whether a batch runs: from the run button until the batch's end. runningChanged follows
    // each change.
    bool isRunning() const { return m_running; }
    void setRunning(bool running);
    QString projectPath;   // the current project file; null until one was saved or opened
    QString outputFolder;  // the folder of the last export of all tasks

signals:
    void runSig();
    void stopSig();
    void runningChanged(bool running);
    void filesAdded();
    void projectLoaded(bool ok);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // Drags over the list: the view takes drops only of its own rows, so files dropped on it
    // are caught on its viewport and added like files dropped on the page.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The answer to the automatic-saving question in the running batch; empty when not asked yet.
    std::optional<bool> m_batchSaveAnswer;
    bool m_running = false;
    bool m_readingProject = false;  // a project file is being read

    void showListOrDropZone();
    // The end of addFiles: adds the accepted files and lists the refused ones.
    void addProbedFiles(const QStringList &accepted, const QStringList &refused);
    // The end of loadProject's read.
    void takeProject(const QString &path, bool ok, QList<My_video_subORC *> tasks, qint16 version, const QString &error);
    bool writeProject(bool showSuccess, bool chooseFile);
    void refreshLater();

    Ui::TaskListWidgetsClassClass *m_ui = nullptr;
    TaskListOBJ *taskListObj = nullptr;
    QSettings settings;
};
