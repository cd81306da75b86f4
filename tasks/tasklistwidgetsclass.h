#pragma once
// The task list page, start page of the main window: a drop zone or the list of tasks, adding
// and deleting files, exporting every finished task, opening and saving projects, and starting
// and stopping the batch. It owns the task list (TaskListOBJ) and its view. GUI thread only.
//
// While a batch runs, the run button's handler waits inside runSig() (the runner's nested event
// loops); every other button, key and drop keeps working meanwhile.

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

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
    // Probes the files and adds those the media player can open; folders and missing paths are
    // skipped, refused files listed in a warning.
    void addFiles(const QStringList &paths);
    void exportAll(int mode);  // 0 SRT, 1 plain text
    void startBatch();
    void stopBatch();
    void openEditor(int index);

    // The project file. saveProject: true when a file was written. loadProject: true when the
    // file was read and replaced the list; a file that does not read completely is refused with
    // a warning and the list stays as it was. The file is read on a pool thread while loadProject
    // waits in a nested loop (the window goes on meanwhile); false at once while another project
    // is being read.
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

    bool running = false;  // a batch is running
    QString projectPath;   // the current project file; null until one was saved or opened
    QString outputFolder;  // the folder of the last export of all tasks

signals:
    void runSig();
    void stopSig();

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
    bool m_readingProject = false;  // a project file is being read (loadProject waits for it)

    void showListOrDropZone();
    bool writeProject(bool showSuccess, bool chooseFile);
    void refreshLater();

    Ui::TaskListWidgetsClassClass *m_ui = nullptr;
    TaskListOBJ *taskListObj = nullptr;
    QSettings settings;
};
