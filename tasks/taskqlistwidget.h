#pragma once
// The list view of the task list page: one TaskCustomItem row per task of the page's task list,
// built when it first comes into view (a project of thousands of tasks would otherwise build
// thousands of row widgets at once on the GUI thread), and the context menu that acts on the selected rows (show files, open the editor, copy and
// paste recognition attributes, reset, set states, export one task, delete). GUI thread only.

#include <QCheckBox>
#include <QDialog>
#include <QList>
#include <QListWidget>
#include <QMutex>
#include <QPair>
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

    // The row widget of a row, built now if it was not yet; null for a row outside the list.
    TaskCustomItem *rowWidget(int row) const;
    // The task of a row (no widget is built); null for a row outside the list or a task gone.
    My_video_subORC *rowTask(int row) const;
    // How many rows have their widget built.
    int builtRowCount() const;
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

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The record on the clipboard, or a warning (and false) when there is none.
    bool readClipboardRecord(class MyClipData &clip, bool warn);
    void buildChooser();
    // Asks before a destructive action: true for `action`, false for "取消" (also Escape and
    // the close button).
    bool confirm(const QString &text, const QString &action);

    // Deletes a task taken out of the list; a running one once its run has ended.
    void releaseTask(My_video_subORC *task);
    // The row widget of a row if it has been built; null otherwise.
    TaskCustomItem *builtRowWidget(int row) const;
    TaskCustomItem *buildRowWidget(int row);
    // Builds the widgets of the rows in view now, and of a page beyond each end a few per turn of
    // the event loop; later when called again and again.
    void buildVisibleRowsLater();
    void buildVisibleRows();
    void buildNeighboursLater();
    static constexpr int kRowsPerTurn = 3;
    // The size of a row, from one row built for the purpose.
    QSize rowSize();

    QPointer<TaskListOBJ> taskListObj;
    QList<QPointer<My_video_subORC>> m_rowTasks;  // the task of each row, in row order
    QSize m_rowSize;
    bool m_buildPending = false;
    bool m_neighboursPending = false;
    QPair<int, int> m_neighbours{0, -1};  // rows to build beyond the view, first and last
    QMutex mutex;  // held while the rows are rebuilt
    int rowToRestore = 0;
};
