#include "subtitleeditor/srtqlistwidget.h"

#include "core/my_video_suborc.h"
#include "subtitleeditor/srtcustomitem.h"
#include "ui_srtcustomitem.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QMutexLocker>

#include <algorithm>

SRTQListWidget::SRTQListWidget(QWidget *parent)
    : QListWidget(parent)
{
    setStyleSheet(QStringLiteral("QListWidget::item:selected {background-color: rgba(34, 69, 65, 71);"
                                 "border: 3px solid rgb(62, 103, 152);border-radius:3px;}"));
}

void SRTQListWidget::setTask(My_video_subORC *t, QWidget *window)
{
    task = t;
    videoWindow = window;
    // The list cannot outlive its subtitles' meaning: when the task goes, its rows go too.
    if (t)
        connect(t, &QObject::destroyed, this, [this] { clear(); });
}

My_video_subORC *SRTQListWidget::boundTask() const
{
    return task;
}

void SRTQListWidget::refreshList()
{
    if (!task)
        return;
    QMutexLocker locker(&mutex);
    const QList<My_sub_ok> lines = task->results();  // shallow copy: rows look their line up by uuid
    clear();
    for (const My_sub_ok &line : lines) {
        SRTCustomItem *row = createRow(line.uuid);
        auto *item = new QListWidgetItem;
        item->setSizeHint(row->size());
        addItem(item);
        setItemWidget(item, row);
    }
    update();
    setCurrentRow(rowToSelect);
}

const My_sub_ok *SRTQListWidget::findSubtitle(const My_video_subORC *t, const QString &uuid)
{
    return t ? t->subtitles().find(uuid) : nullptr;
}

int SRTQListWidget::subtitleIndex(const My_video_subORC *t, const QString &uuid)
{
    return t ? int(t->subtitles().indexOf(uuid)) : -1;
}

SRTCustomItem *SRTQListWidget::rowWidget(int row) const
{
    QListWidgetItem *it = item(row);
    return it ? qobject_cast<SRTCustomItem *>(itemWidget(it)) : nullptr;
}

SRTCustomItem *SRTQListWidget::createRow(const QString &uuid)
{
    auto *row = new SRTCustomItem(task, uuid);
    row->setVideoWindow(videoWindow);
    connect(row, &SRTCustomItem::setVideoPosition, this, &SRTQListWidget::setVideoPosition);
    connect(row, &SRTCustomItem::add_obj, this, &SRTQListWidget::insertAfter);
    connect(row, &SRTCustomItem::del_obj, this, &SRTQListWidget::removeSubtitle);
    // Queued: the move replaces the row widget that sends the signal.
    connect(row, &SRTCustomItem::startTimeChanged, this, &SRTQListWidget::moveToStartOrder, Qt::QueuedConnection);
    return row;
}

// The position at which a subtitle starting at `start` goes so that the results stay in start
// order: after every subtitle that starts no later.
static int startOrderPosition(const QList<My_sub_ok> &results, qint64 start)
{
    const auto at = std::upper_bound(results.cbegin(), results.cend(), start,
                                     [](qint64 s, const My_sub_ok &line) { return s < line.intime; });
    return int(at - results.cbegin());
}

void SRTQListWidget::insertAfter(QString uuid)
{
    if (!task || !findSubtitle(task, uuid))
        return;
    QMutexLocker locker(&mutex);
    const int i = subtitleIndex(task, uuid);
    // The new subtitle fills the gap after this one, up to the next start; where there is no gap
    // (the next one starts earlier, or overlaps) it lasts 3 s: an end before the start would be
    // neither shown nor exportable.
    const QList<My_sub_ok> &lines = task->results();
    My_sub_ok line;
    line.intime = lines.at(i).outtime;
    const qint64 nextStart = i + 1 < lines.size() ? lines.at(i + 1).intime : -1;
    line.outtime = nextStart > line.intime ? nextStart : line.intime + 3000;
    // Kept in start order: right after this row, unless overlapping subtitles start before it ends.
    int at = i + 1;
    if (std::is_sorted(lines.cbegin(), lines.cend(),
                       [](const My_sub_ok &a, const My_sub_ok &b) { return a.intime < b.intime; }))
        at = std::max(i + 1, startOrderPosition(lines, line.intime));
    task->subtitles().insert(at, line);
    rowToSelect = at;

    SRTCustomItem *row = createRow(line.uuid);
    auto *item = new QListWidgetItem;
    item->setSizeHint(row->size());
    insertItem(at, item);
    setItemWidget(item, row);
    for (int r = at; r < count(); ++r)
        if (SRTCustomItem *w = rowWidget(r))
            w->refreshIndex();
    update();
    setCurrentRow(at);
}

void SRTQListWidget::moveToStartOrder(QString uuid)
{
    if (!task || !findSubtitle(task, uuid))
        return;
    QMutexLocker locker(&mutex);
    const int from = subtitleIndex(task, uuid);
    QList<My_sub_ok> others = task->results();
    const My_sub_ok line = others.takeAt(from);
    // Among the others, in start order when they are (a project saved unsorted stays so around it).
    int to = from;
    if (std::is_sorted(others.cbegin(), others.cend(),
                       [](const My_sub_ok &a, const My_sub_ok &b) { return a.intime < b.intime; }))
        to = startOrderPosition(others, line.intime);
    task->subtitles().move(from, to);
    if (to == from)
        return;
    rowToSelect = to;

    // The row that changed goes with its item; a new one is made at its new place.
    if (QListWidgetItem *it = item(from)) {
        if (QWidget *w = itemWidget(it)) {
            removeItemWidget(it);
            w->hide();
            w->deleteLater();
        }
        delete takeItem(from);
    }
    SRTCustomItem *row = createRow(uuid);
    auto *item = new QListWidgetItem;
    item->setSizeHint(row->size());
    insertItem(to, item);
    setItemWidget(item, row);
    for (int r = std::min(from, to); r <= std::max(from, to) && r < count(); ++r)
        if (SRTCustomItem *w = rowWidget(r))
            w->refreshIndex();
    // The edited row stays the one selected, and in sight.
    setCurrentRow(to);
    scrollToItem(item, QAbstractItemView::EnsureVisible);
}

void SRTQListWidget::removeSubtitle(QString uuid)
{
    if (!task || !findSubtitle(task, uuid))
        return;
    QMutexLocker locker(&mutex);
    const int i = subtitleIndex(task, uuid);
    task->subtitles().remove(i);
    rowToSelect = i;
    // The row that asked is still inside its button's signal: the view deletes the item's widget
    // later (deleteLater), not here.
    if (QListWidgetItem *it = item(i)) {
        if (QWidget *w = itemWidget(it)) {
            removeItemWidget(it);
            w->hide();
            w->deleteLater();
        }
        delete takeItem(i);
    }
    for (int r = i; r < count(); ++r)
        if (SRTCustomItem *w = rowWidget(r))
            w->refreshIndex();
}

void SRTQListWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        if (count() == 0)
            showNewBlockMenu(event->globalPosition().toPoint());
        return;
    }
    QListWidget::mousePressEvent(event);
}

void SRTQListWidget::showNewBlockMenu(const QPoint &globalPos)
{
    QMenu menu(this);
    QAction *add = menu.addAction(tr("新建字幕块"));
    if (menu.exec(globalPos) != add || !task)
        return;
    My_sub_ok line;
    line.intime = 0;
    line.outtime = 3000;
    task->subtitles().append(line);
    refreshList();
}

void SRTQListWidget::nowTime(qlonglong t)
{
    if (!task)
        return;
    const QList<My_sub_ok> lines = task->results();
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).intime <= t && t <= lines.at(i).outtime) {
            setCurrentRow(i);
            if (QListWidgetItem *it = item(i))
                scrollToItem(it, QAbstractItemView::PositionAtCenter);
            return;
        }
    }
}

void SRTQListWidget::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (SRTCustomItem *row = rowWidget(currentRow()))
            row->form()->textEdit->setFocus(Qt::OtherFocusReason);
        return;
    case Qt::Key_Up:
        setCurrentRow(currentRow() - 1);
        return;
    case Qt::Key_Down:
        setCurrentRow(currentRow() + 1);
        return;
    default:
        // Past the view's own handling, so that other keys reach the parent widgets.
        QWidget::keyPressEvent(event);
        return;
    }
}
