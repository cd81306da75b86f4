#include "tasks/taskqlistwidget.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QGridLayout>
#include <QMenu>
#include <QMutexLocker>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

#include "core/my_video_suborc.h"
#include "core/myclipdata.h"
#include "widgets/showtoast.h"
#include "tasks/taskcustomitem.h"
#include "tasks/taskslogging.h"
#include "core/tasklistobj.h"
#include "widgets/textfilewriter.h"
#include "widgets/userdialogs.h"

TaskQListWidget::TaskQListWidget(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setStyleSheet(QStringLiteral("QListWidget::item:selected {background-color: rgba(34, 69, 65, 71);border: 3px solid "
                                 "rgb(62, 103, 152);border-radius:3px;}"));
    connect(this, &QListWidget::customContextMenuRequested, this, &TaskQListWidget::showContextMenu);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { buildVisibleRowsLater(); });
}

void TaskQListWidget::setTaskList(TaskListOBJ *list)
{
    taskListObj = list;
}

TaskCustomItem *TaskQListWidget::builtRowWidget(int row) const
{
    QListWidgetItem *it = item(row);
    return it ? qobject_cast<TaskCustomItem *>(itemWidget(it)) : nullptr;
}

TaskCustomItem *TaskQListWidget::rowWidget(int row) const
{
    if (TaskCustomItem *w = builtRowWidget(row))
        return w;
    if (row < 0 || row >= count())
        return nullptr;
    // Built on demand: the view's own widgets are not part of its logical state.
    return const_cast<TaskQListWidget *>(this)->buildRowWidget(row);
}

My_video_subORC *TaskQListWidget::rowTask(int row) const
{
    return row >= 0 && row < m_rowTasks.size() ? m_rowTasks.at(row).data() : nullptr;
}

int TaskQListWidget::builtRowCount() const
{
    int built = 0;
    for (int row = 0; row < count(); ++row)
        built += builtRowWidget(row) ? 1 : 0;
    return built;
}

TaskCustomItem *TaskQListWidget::buildRowWidget(int row)
{
    QListWidgetItem *it = item(row);
    My_video_subORC *task = rowTask(row);
    if (!it || !task)
        return nullptr;
    auto *w = new TaskCustomItem(task, row);
    connect(w, &TaskCustomItem::editpushButt, this, [this](int tag) {
        emit editpushButt(tag);
        return 0;
    });
    setItemWidget(it, w);
    return w;
}

QSize TaskQListWidget::rowSize()
{
    if (!m_rowSize.isValid()) {
        TaskCustomItem probe;
        m_rowSize = probe.size();
    }
    return m_rowSize;
}

void TaskQListWidget::buildVisibleRowsLater()
{
    if (m_buildPending)
        return;
    m_buildPending = true;
    QTimer::singleShot(0, this, [this] {
        m_buildPending = false;
        buildVisibleRows();
    });
}

void TaskQListWidget::buildVisibleRows()
{
    if (count() == 0 || !isVisible())
        return;
    const QRect area = viewport()->rect();
    int first = row(itemAt(area.topLeft()));
    int last = row(itemAt(QPoint(area.left(), area.bottom())));
    if (first < 0)
        first = 0;
    if (last < 0)
        last = count() - 1;
    for (int r = first; r <= last; ++r) {
        if (!builtRowWidget(r))
            buildRowWidget(r);
    }
    // A page beyond each end too, so that scrolling by a page shows built rows; those are built
    // a few at a time in later turns of the event loop (a row widget takes milliseconds, and a
    // jump through a long list would otherwise hold the window for a few dozen of them).
    const int page = std::max(1, last - first + 1);
    m_neighbours = {std::max(0, first - page), std::min(count() - 1, last + page)};
    buildNeighboursLater();
}

void TaskQListWidget::buildNeighboursLater()
{
    if (m_neighboursPending)
        return;
    m_neighboursPending = true;
    QTimer::singleShot(0, this, [this] {
        m_neighboursPending = false;
        int built = 0;
        for (int r = m_neighbours.first; r <= m_neighbours.second && r < count() && built < kRowsPerTurn; ++r) {
            if (builtRowWidget(r))
                continue;
            buildRowWidget(r);
            ++built;
        }
        if (built == kRowsPerTurn)
            buildNeighboursLater();
    });
}

void TaskQListWidget::resizeEvent(QResizeEvent *event)
{
    QListWidget::resizeEvent(event);
    buildVisibleRowsLater();
}

void TaskQListWidget::showEvent(QShowEvent *event)
{
    QListWidget::showEvent(event);
    buildVisibleRowsLater();
}

void TaskQListWidget::rebuildItems()
{
    QMutexLocker lock(&mutex);
    const QList<My_video_subORC *> tasks = taskListObj ? taskListObj->taskList() : QList<My_video_subORC *>();
    clear();
    m_rowTasks.clear();
    const QSize size = tasks.isEmpty() ? QSize() : rowSize();
    for (My_video_subORC *task : tasks) {
        m_rowTasks.append(task);
        auto *it = new QListWidgetItem;
        it->setSizeHint(size);
        addItem(it);
    }
    if (rowToRestore >= 0 && rowToRestore < count())
        setCurrentRow(rowToRestore);
    else
        setCurrentRow(-1);
    buildVisibleRows();
    buildVisibleRowsLater();  // once the layout has placed the rows
    update();
}

void TaskQListWidget::refreshItems()
{
    // Rows not built yet show their task as it is when they are built.
    for (int row = 0; row < count(); ++row)
        if (TaskCustomItem *w = builtRowWidget(row))
            w->refreshView();
}

QList<My_video_subORC *> TaskQListWidget::selectedTasks() const
{
    QList<int> rows;
    for (QListWidgetItem *it : selectedItems())
        rows.append(row(it));
    std::sort(rows.begin(), rows.end());
    QList<My_video_subORC *> tasks;
    for (int r : rows)
        if (My_video_subORC *task = rowTask(r))
            tasks.append(task);
    return tasks;
}

QMenu *TaskQListWidget::createContextMenu()
{
    if (selectedItems().isEmpty())
        return nullptr;
    auto *menu = new QMenu(this);
    menu->addAction(tr("显示源文件"), this, [this] { showFile(0); });
    menu->addAction(tr("显示输出文件"), this, [this] { showFile(1); });
    menu->addSeparator();
    menu->addAction(tr("打开编辑器"), this, [this] {
        QList<int> rows;
        for (QListWidgetItem *it : selectedItems())
            rows.append(row(it));
        if (!rows.isEmpty())
            emit editpushButt(*std::min_element(rows.begin(), rows.end()));
    });
    menu->addSeparator();
    menu->addAction(tr("拷贝属性"), this, [this] { copyPasteAttributes(0); });
    menu->addAction(tr("粘贴属性"), this, [this] { copyPasteAttributes(1); });
    menu->addSeparator();
    menu->addAction(tr("重置"), this, [this] { resetSelected(0); });
    menu->addAction(tr("仅重置状态"), this, [this] { resetSelected(1); });
    menu->addAction(tr("状态设置完成"), this, [this] { setSelectedFinished(); });
    menu->addSeparator();
    menu->addAction(tr("导出srt字幕"), this, [this] { exportSelected(0); });
    menu->addAction(tr("导出txt文本"), this, [this] { exportSelected(1); });
    menu->addSeparator();
    menu->addAction(tr("删除"), this, [this] { deleteSelected(); });
    return menu;
}

void TaskQListWidget::showContextMenu(const QPoint &)
{
    QMenu *menu = createContextMenu();
    if (!menu)
        return;
    // QMenu::exec: the menu's own event loop until an entry is chosen or the menu is dismissed;
    // each entry acts through its own slot.
    menu->exec(QCursor::pos());
    delete menu;
}

void TaskQListWidget::showFile(int which)
{
    for (My_video_subORC *task : selectedTasks()) {
        const QString path = which == 0 ? task->record().raw_path : task->record().outputPath;
        Quorvin::showInFileManager(path);  // an empty path (never exported) does nothing
    }
}

void TaskQListWidget::forEachSelected(const std::function<void(My_video_subORC *)> &change)
{
    // A change may end a running task's run, and the batch runner reacts to that at once (it may
    // even remove tasks): each task is held guarded until its turn.
    QList<QPointer<My_video_subORC>> tasks;
    for (My_video_subORC *task : selectedTasks())
        tasks.append(task);
    for (const QPointer<My_video_subORC> &task : tasks) {
        if (!task)
            continue;
        change(task);
        refreshItems();
    }
}

bool TaskQListWidget::confirm(const QString &text, const QString &action)
{
    // Escape and the close button answer "取消", which is also the default.
    const int answer = Quorvin::showChoice(this, QMessageBox::Question, tr("确认"), text,
                                           {{action, QMessageBox::DestructiveRole, QMessageBox::NoButton},
                                            {tr("取消"), QMessageBox::RejectRole, QMessageBox::NoButton}},
                                           1);
    return answer == 0;
}

void TaskQListWidget::resetSelected(int mode)
{
    // A full reset throws the subtitles away (and stops a running task): asked first.
    if (mode == 0) {
        int losing = 0;
        for (My_video_subORC *task : selectedTasks())
            losing += !task->results().isEmpty() || task->state() == My_video_subORC::Running;
        if (losing > 0 && !confirm(tr("重置会清除 %1 个任务已识别的字幕，确定要重置吗？").arg(losing), tr("重置")))
            return;
    }
    forEachSelected([mode](My_video_subORC *task) {
        if (mode == 0)
            task->resetTask();
        else
            task->resetStateOnly();
    });
}

void TaskQListWidget::setSelectedFinished()
{
    forEachSelected([](My_video_subORC *task) { task->markFinished(); });
}

void TaskQListWidget::exportSelected(int mode)
{
    const QList<My_video_subORC *> tasks = selectedTasks();
    if (tasks.isEmpty())
        return;
    QPointer<My_video_subORC> task = tasks.first();
    if (mode == 0) {
        const QString problem = task->srtExportProblem();
        if (!problem.isEmpty()) {
            Quorvin::showMessage(this, QMessageBox::Warning, tr("导出失败！"), problem);
            return;
        }
    }
    const QString text = mode == 0 ? task->getSrtText() : task->getTxtText();
    const QString extension = mode == 0 ? QStringLiteral(".srt") : QStringLiteral(".txt");
    // The video's name with the type's extension ("film.2024.mp4" gives "film.2024.srt").
    const QString proposed = QFileInfo(task->record().fileName).completeBaseName() + extension;
    QString path = mode == 0
                       ? Quorvin::getSaveFileName(this, tr("保存srt文件"), proposed, QStringLiteral("Files (*.srt)"))
                       : Quorvin::getSaveFileName(this, tr("保存txt文件"), proposed, QStringLiteral("Files (*.txt)"));
    if (path.isEmpty())
        return;
    // The file chooser does not add the chosen type's extension by itself on every desktop.
    if (QFileInfo(path).suffix().isEmpty())
        path += extension;
    QString error;
    if (!Quorvin::writeTextFile(path, text, &error))
        Quorvin::showMessage(this, QMessageBox::Warning, tr("导出失败！"), tr("无法写入文件 %1：%2").arg(path, error));
}

void TaskQListWidget::deleteSelected()
{
    int running = 0;
    int withLines = 0;  // tasks whose subtitles would go with them
    for (My_video_subORC *task : selectedTasks()) {
        running += task->state() == My_video_subORC::Running;
        withLines += !task->results().isEmpty();
    }
    if (running > 0 && !confirm(tr("%1 个所选任务正在识别，删除会停止识别并移除任务。确定要删除吗？").arg(running), tr("删除")))
        return;
    // Subtitles are the user's work, as with a reset: asked first ("取消" the default).
    if (running == 0 && withLines > 0
        && !confirm(tr("删除会丢弃 %1 个任务已识别的字幕，确定要删除吗？").arg(withLines), tr("删除")))
        return;
    QList<int> rows;
    for (QListWidgetItem *it : selectedItems())
        rows.append(row(it));
    std::sort(rows.begin(), rows.end());
    QList<int> deleted;
    for (auto r = rows.crbegin(); r != rows.crend(); ++r) {
        TaskCustomItem *w = builtRowWidget(*r);
        const int index = *r;
        QPointer<My_video_subORC> task = rowTask(*r);
        QListWidgetItem *it = takeItem(*r);
        removeItemWidget(it);
        delete w;
        delete it;
        if (*r < m_rowTasks.size())
            m_rowTasks.removeAt(*r);
        // The list may have changed since the rows were built (a batch or a load in between):
        // remove the row's own task, wherever it stands now.
        if (taskListObj && task) {
            const int position = taskListObj->tasks.indexOf(task.data());
            if (position >= 0)
                releaseTask(taskListObj->takeTask(position));
        }
        emit delitemSig(index);
        rowToRestore = index;
        deleted.append(index);
    }
    qCDebug(lcTasks) << "删除任务行" << deleted;
    rebuildItems();
}

void TaskQListWidget::releaseTask(My_video_subORC *task)
{
    // A running task is deleted at once too: its destructor hands its workers over to wind down
    // on their own (nothing here waits for them), and its windows close as it goes. Waiting for
    // its run to report its end would keep a task whose run never reports alive for good.
    delete task;
}

void TaskQListWidget::copyAttributes(My_video_subORC *task)
{
    if (!task)
        return;
    MyClipData clip;
    clip.takeFrom(*task);
    const QString text = clip.toClipboardText();
    QApplication::clipboard()->setText(text);
    qCDebug(lcTasks) << "任务属性已复制到剪贴板, 引擎" << clip.engineType << "长度" << text.size();
}

bool TaskQListWidget::readClipboardRecord(MyClipData &clip, bool warn)
{
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty()) {
        if (warn)
            Quorvin::showMessage(this, QMessageBox::Warning, tr("错误"), tr("粘贴板没有内容"));
        return false;
    }
    if (!clip.fromClipboardText(text)) {
        if (warn)
            Quorvin::showMessage(this, QMessageBox::Warning, tr("错误"), tr("粘贴板内容格式不正确！请从新复制"));
        return false;
    }
    return true;
}

void TaskQListWidget::copyPasteAttributes(int mode)
{
    if (mode == 0) {
        const QList<My_video_subORC *> tasks = selectedTasks();
        if (tasks.isEmpty())
            return;
        copyAttributes(tasks.first());
        QString text = tr("拷贝完成");
        if (tasks.size() > 1)
            text += tr("/n 仅拷贝选中的第一项");
        showToast(text);
        clearSelection();
        return;
    }
    MyClipData clip;
    if (!readClipboardRecord(clip, true))
        return;
    showAttributeChooser();
}

void TaskQListWidget::buildChooser()
{
    chooser.setWindowTitle(tr("选择要粘贴设置属性"));
    chooser.resize(300, 150);
    auto *grid = new QGridLayout(&chooser);
    const QStringList texts{tr("识别框"), tr("识别帧间隔"), tr("识别主语言(识别引擎)"), tr("VAD设置和智能过滤"),
                            tr("识别时间范围出入点")};
    for (int i = 0; i < texts.size(); ++i) {
        auto *box = new QCheckBox(texts.at(i), &chooser);
        box->setProperty("optionId", i + 1);
        box->setChecked(i < 4);
        grid->addWidget(box, i, 0);
        chooserBoxes.append(box);
    }
    auto *ok = new QPushButton(tr("确定"), &chooser);
    grid->addWidget(ok, 5, 0);
    connect(ok, &QPushButton::clicked, this, &TaskQListWidget::applyAttributes);
}

void TaskQListWidget::showAttributeChooser()
{
    if (chooserBoxes.isEmpty())
        buildChooser();
    chooser.setModal(true);
    // QDialog::exec: the modal chooser's own event loop, until the user has picked what to paste.
    chooser.exec();
}

void TaskQListWidget::applyAttributes()
{
    MyClipData clip;
    if (!readClipboardRecord(clip, false))
        return;  // the clipboard changed meanwhile: the chooser stays open

    QString mismatches;
    QString rangeKept;  // running tasks whose time range was not pasted
    QList<int> rows;
    for (QListWidgetItem *it : selectedItems())
        rows.append(row(it));
    std::sort(rows.begin(), rows.end());
    for (int r : rows) {
        My_video_subORC *task = rowTask(r);
        if (!task)
            continue;
        for (QCheckBox *box : chooserBoxes) {
            if (!box->isChecked())
                continue;
            switch (box->property("optionId").toInt()) {
            case 1: {
                const QSize size = task->metaData().value(QMediaMetaData::Resolution).toSize();
                if (clip.videoSize.width() != size.width() || clip.videoSize.height() != size.height()) {
                    const auto sizeText = [](QSize s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); };
                    mismatches += tr("%1  %2...  模板：%3  视频：%4 \n")
                                      .arg(r + 1)
                                      .arg(task->record().fileName.left(6), sizeText(clip.videoSize), sizeText(size));
                }
                task->setCropRect(clip.cropRect);  // not scaled to the other video's size
                break;
            }
            case 2: task->setFrameNumber_orc(clip.frameNumber_orc); break;
            case 3:
                task->setEngineType(clip.engineType);
                if (!clip.languages.isEmpty())
                    task->setLanguage(clip.languages.last());
                break;
            case 4:
                task->record().vad = clip.vad;
                task->record().smartFilter = clip.smartFilter;
                break;
            case 5:
                // A running task's range, samples and resume position belong to its run:
                // rewriting them would throw away what the run has read so far.
                if (task->state() == My_video_subORC::Running) {
                    rangeKept += tr("%1  %2\n").arg(r + 1).arg(task->record().fileName);
                    break;
                }
                task->setInTimeRange(clip.timeRange_in);
                task->setoutTimeRange(clip.timeRange_out);
                break;
            }
        }
    }
    chooser.close();
    if (mismatches.isEmpty() && rangeKept.isEmpty()) {
        showToast(tr("粘贴完成"));
    } else {
        QString text = mismatches.isEmpty() ? tr("粘贴完成")
                                            : tr("粘贴完成\n以下视频尺寸不一致！可能导致错位\n") + mismatches;
        if (!rangeKept.isEmpty())
            text += tr("\n以下视频正在识别，识别时间范围未改动\n") + rangeKept;
        Quorvin::showMessage(this, QMessageBox::Warning, tr("粘贴完成"), text);
    }
    refreshItems();
}
