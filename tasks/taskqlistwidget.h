#pragma once
// The list view of the task list page: one TaskCustomItem row per task of the page's task list,
// and the context menu that acts on the selected rows (show files, open the editor, copy and
// paste recognition attributes, reset, set states, export one task, delete). GUI thread only.

#include <QCheckBox>
#include <QDialog>
#include <QList>
#include <QListWidget>
#include <QMutex>
#include <QPointer>

#include <functional>

class My_video_subORC;
class TaskCustomItem;
class TaskListOBJ;
class QMenu;

class TaskQListWidget : public QListWidget
{
    Q_OBJECT
public:
    explicit TaskQListWidget(QWidget *parent = nullptr);

    void setTaskList(TaskListOBJ *list);
    void rebuildItems();
    void refreshItems();
    void setRowToRestore(int row) { rowToRestore = row; }

    // The row widget of a row; null for a row outside the list.
    TaskCustomItem *rowWidget(int row) const;
    // The tasks of the selected rows, top to bottom (rows whose task is gone are left out).
    QList<My_video_subORC *> selectedTasks() const;

    // The context menu for the current selection, built but not shown (the caller owns it);
    // null when no row is selected.
    QMenu *createContextMenu();

    // Context-menu operations on the selected rows.
    void showFile(int which);        // 0 the source file, 1 the output file
    // 0 full reset, 1 state only (ready). A full reset of tasks that hold subtitles or run asks
    // first.
    void resetSelected(int mode);
    void setSelectedFinished();      // state 3
    // Applies `change` to each selected task still there when its turn comes, refreshing the rows.
    void forEachSelected(const std::function<void(My_video_subORC *)> &change);
    void exportSelected(int mode);   // 0 SRT, 1 plain text; the first selected task only
    // Deleting rows whose task is running asks first.
    void deleteSelected();

    // Copy and paste of recognition attributes through the clipboard.
    void copyAttributes(My_video_subORC *task);
    void copyPasteAttributes(int mode);  // 0 copy the first selected task, 1 paste to the selected ones
    void showAttributeChooser();
    void applyAttributes();

    QList<QCheckBox *> chooserBoxes;
    QDialog chooser;  // no parent: a window of its own, built on first use

signals:
    int editpushButt(int tag);
    void delitemSig(int tag);

private slots:
    void showContextMenu(const QPoint &pos);

private:
    // The record on the clipboard, or a warning (and false) when there is none.
    bool readClipboardRecord(class MyClipData &clip, bool warn);
    void buildChooser();
    // Asks before a destructive action: true for `action`, false for "取消" (also Escape and
    // the close button).
    bool confirm(const QString &text, const QString &action);

    QPointer<TaskListOBJ> taskListObj;
    QMutex mutex;  // held while the rows are rebuilt
    int rowToRestore = 0;
};
