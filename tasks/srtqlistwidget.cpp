/*
 * The subtitle list binds a task and a video window, and finds subtitles in the task's results by
 * uuid. Both lookups scan results in list order and return the first match, so a duplicate uuid
 * always resolves to the earlier subtitle. Each row widget is an SRTCustomItem built for the bound
 * task and its subtitle's uuid.
 */
#include "tasks/srtqlistwidget.h"

#include "core/my_video_suborc.h"
#include "tasks/srtcustomitem.h"
#include "videowindow/videoqtwidgets.h"

SRTQListWidget::SRTQListWidget(QWidget *parent)
    : QListWidget(parent)
{
}

void SRTQListWidget::setTask(My_video_subORC *t, VideoQtWidgets *window)
{
    task = t;
    videoWindow = window;
}

void SRTQListWidget::refreshList() {}

// The pointer is into the task's results: use it at once, before that list changes.
My_sub_ok *SRTQListWidget::findSubtitle(My_video_subORC *t, const QString &uuid)
{
    if (!t)
        return nullptr;
    for (My_sub_ok &line : t->results)
        if (line.uuid == uuid)
            return &line;
    return nullptr;
}

int SRTQListWidget::subtitleIndex(My_video_subORC *t, const QString &uuid)
{
    if (!t)
        return -1;
    for (int i = 0; i < t->results.size(); ++i)
        if (t->results.at(i).uuid == uuid)
            return i;
    return -1;
}

SRTCustomItem *SRTQListWidget::rowWidget(int row) const
{
    // A row out of range, a row without a widget, or a widget that is not an SRTCustomItem all
    // give null.
    return qobject_cast<SRTCustomItem *>(itemWidget(item(row)));
}

void SRTQListWidget::nowTime(qlonglong) {}
void SRTQListWidget::mousePressEvent(QMouseEvent *event) { QListWidget::mousePressEvent(event); }
void SRTQListWidget::keyPressEvent(QKeyEvent *event) { QListWidget::keyPressEvent(event); }
void SRTQListWidget::insertAfter(QString) {}
void SRTQListWidget::removeSubtitle(QString) {}
SRTCustomItem *SRTQListWidget::createRow(const QString &uuid) { return new SRTCustomItem(task, uuid); }
void SRTQListWidget::showNewBlockMenu(const QPoint &) {}

My_video_subORC *SRTQListWidget::boundTask() const
{
    return task;
}
