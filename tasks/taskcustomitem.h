#pragma once
// One row of the task list: thumbnail, name, duration, summary, progress and state of a task,
// with the buttons to relink a missing file and to open the task's editor. GUI thread.

#include <QPointer>
#include <QWidget>

class My_video_subORC;
namespace Ui {
class TaskCustomItemClass;
}

class TaskCustomItem : public QWidget
{
    Q_OBJECT
public:
    // A row without a task (only the form).
    explicit TaskCustomItem(QWidget *parent = nullptr);
    // A row for `task` at position `index`. The task is not owned; the row forgets it when the
    // task is deleted.
    TaskCustomItem(My_video_subORC *task, int index);
    ~TaskCustomItem() override;

    int index = -1;  // the row's position when it was built; -1 without a task

    My_video_subORC *taskObject() const;  // null once the task is deleted
    Ui::TaskCustomItemClass *form() const { return m_ui; }

    // The dot of a state colour (10 x 10, shared by all rows); the index is a task state 0..5,
    // or 6 for a missing file.
    static QPixmap stateDot(int kind);
    static QColor stateColor(int kind);

public slots:
    void refreshView();
    void chooseRelinkFile();

signals:
    int editpushButt(int tag);

private:
    Ui::TaskCustomItemClass *m_ui = nullptr;
    QPointer<My_video_subORC> task;
};
