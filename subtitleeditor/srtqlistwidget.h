#pragma once
// The subtitle list editor: one editable row (SRTCustomItem) per subtitle of a task's subtitles(),
// in list order. The list keeps no copy of the subtitles; a row knows its subtitle only by uuid
// and looks it up again for every edit, so an edit whose subtitle is gone does nothing.
//
// GUI thread only. Neither the list nor its rows own the task or the video window; both are
// held through guarded pointers, so a deleted task or window is never used.

#include <QListWidget>
#include <QMutex>
#include <QPointer>
#include <QString>

class My_video_subORC;
class SRTCustomItem;
struct My_sub_ok;

class SRTQListWidget : public QListWidget
{
    Q_OBJECT
public:
    explicit SRTQListWidget(QWidget *parent = nullptr);

    // Binds the list to a task and the video window the rows use (one that implements
    // PlayerFrameSource); does not rebuild.
    void setTask(My_video_subORC *task, QWidget *window);
    // Rebuilds every row from the task's results; does nothing without a task.
    void refreshList();

    // The subtitle with this uuid in the task's subtitles, or null / -1. The pointer is into the
    // task's list: use it at once. Changes go through the task's subtitles().
    static const My_sub_ok *findSubtitle(const My_video_subORC *task, const QString &uuid);
    static int subtitleIndex(const My_video_subORC *task, const QString &uuid);

    // The row widget of row `row`, or null.
    SRTCustomItem *rowWidget(int row) const;

    My_video_subORC *boundTask() const;

signals:
    void setVideoPosition(qlonglong time);

public slots:
    // The player position in ms: selects and centres the first subtitle that contains it.
    void nowTime(qlonglong nowTime);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void insertAfter(QString uuid);
    void removeSubtitle(QString uuid);
    // After a row's start time changed: moves the subtitle and its row to their place in start
    // order, the row staying selected and in sight.
    void moveToStartOrder(QString uuid);

private:
    SRTCustomItem *createRow(const QString &uuid);
    void showNewBlockMenu(const QPoint &globalPos);

    QMutex mutex;  // held while rows are rebuilt, inserted or removed
    QPointer<My_video_subORC> task;
    QPointer<QWidget> videoWindow;
    int rowToSelect = 0;  // row made current by the next rebuild
};
