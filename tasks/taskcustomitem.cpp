/*
 * Shows one task as a row and keeps that row current. refreshView reads the task's record and
 * state into the labels and picks a state dot, and it runs again when the task loads its thumbnail
 * or completes, and after a relink. The seven dots are drawn once from stateColor and shared by
 * every row. The task is held through a guarded pointer, so each entry point first checks that it
 * still exists.
 */
#include "tasks/taskcustomitem.h"

#include <QFileInfo>
#include <QPainter>
#include <QUrl>

#include "core/my_video_suborc.h"
#include "core/srtqtime.h"
#include "widgets/userdialogs.h"
#include "ui_taskcustomitem.h"

namespace {

// One past the last task state (0 to 5), so the missing-file dot has an index of its own.
constexpr int kFileMissing = 6;

QList<QPixmap> makeDots()
{
    QList<QPixmap> dots;
    // Draws kinds 0 to 6 in order, so a dot's list index equals its kind and stateDot can look it
    // up directly.
    for (int kind = 0; kind <= kFileMissing; ++kind) {
        QImage image(10, 10, QImage::Format_RGBA8888);
        // The transparent fill lets only the antialiased circle show on the row.
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(TaskCustomItem::stateColor(kind));
        p.drawEllipse(QRectF(0, 0, 10, 10));
        p.end();
        dots.append(QPixmap::fromImage(image));
    }
    return dots;
}

}  // namespace

TaskCustomItem::TaskCustomItem(QWidget *parent)
    : QWidget(parent),
      m_ui(new Ui::TaskCustomItemClass)
{
    m_ui->setupUi(this);
}

TaskCustomItem::TaskCustomItem(My_video_subORC *task_, int index_)
    : QWidget(nullptr),
      index(index_),
      m_ui(new Ui::TaskCustomItemClass),
      task(task_)
{
    m_ui->setupUi(this);
    // A row without a task gets no refresh and no button connections.
    if (!task)
        return;
    refreshView();
    // Emits the index stored at construction, not the row's current position.
    connect(m_ui->editpushButt, &QPushButton::clicked, this, [this] { emit editpushButt(index); });
    connect(task, &My_video_subORC::loadThumbnail_ok, this, &TaskCustomItem::refreshView);
    connect(task, &My_video_subORC::completedSig, this, &TaskCustomItem::refreshView);
    connect(m_ui->Relink_pushButton, &QPushButton::clicked, this, &TaskCustomItem::chooseRelinkFile);
}

TaskCustomItem::~TaskCustomItem()
{
    delete m_ui;
}

QColor TaskCustomItem::stateColor(int kind)
{
    switch (kind) {
    case My_video_subORC::New: return QColor(81, 79, 189);
    case My_video_subORC::Ready: return QColor(142, 142, 146);
    case My_video_subORC::Running: return QColor(78, 201, 176);
    case My_video_subORC::Finished: return QColor(0, 220, 84);
    case My_video_subORC::Error: return QColor(255, 59, 48);
    case My_video_subORC::Cancelled: return QColor(255, 142, 0);
    // A missing file gets the same red as Error.
    case kFileMissing: return QColor(255, 59, 48);
    }
    return QColor();
}

QPixmap TaskCustomItem::stateDot(int kind)
{
    // Made on the first use (the first refresh of any row), on the GUI thread.
    static const QList<QPixmap> dots = makeDots();
    // A kind outside 0 to 6 gives a null pixmap.
    return dots.value(kind);
}

void TaskCustomItem::refreshView()
{
    if (!task)
        return;
    // The name column is narrow: a long name keeps its start and its extension, and the whole
    // name is the tooltip.
    const QString shownName = m_ui->name_label->fontMetrics().elidedText(task->record().fileName, Qt::ElideMiddle,
                                                                       m_ui->name_label->maximumWidth());
    m_ui->name_label->setText(shownName);
    m_ui->name_label->setToolTip(shownName == task->record().fileName ? QString() : task->record().fileName);
    m_ui->durationlabel->setText(SRTQTime(task->record().duration).toString(QStringLiteral("hh:mm:ss")));
    m_ui->info_label->setText(task->getInfoText());
    const QPixmap thumbnail = task->getThumbnail();
    // A null thumbnail leaves the pixmap shown before in place.
    if (!thumbnail.isNull())
        m_ui->thumbnaillabel->setPixmap(thumbnail.scaled(m_ui->thumbnaillabel->maximumSize(), Qt::KeepAspectRatio,
                                                         Qt::SmoothTransformation));
    // Both are hidden on every refresh and shown again only in the state that needs them.
    m_ui->Relink_pushButton->hide();
    m_ui->progressBar->hide();

    // A missing file takes precedence over the task state. It returns before the tooltip is
    // cleared, so an earlier error tooltip stays.
    if (task->fileMissing()) {
        m_ui->state_label->setText(tr("文件丢失"));
        m_ui->state_image_label->setPixmap(stateDot(kFileMissing));
        m_ui->Relink_pushButton->show();
        return;
    }
    switch (task->state()) {
    case My_video_subORC::New: m_ui->state_label->setText(tr("未知状态")); break;
    case My_video_subORC::Ready: m_ui->state_label->setText(tr("读取")); break;
    case My_video_subORC::Running:
        m_ui->state_label->setText(tr("识别中"));
        // The fraction is scaled and truncated: 0.375 gives 37.
        m_ui->progressBar->setValue(int(task->record().progress * 100));
        m_ui->progressBar->show();
        break;
    case My_video_subORC::Finished: m_ui->state_label->setText(tr("完成")); break;
    case My_video_subORC::Error:
        // A run that failed part-way kept what it read and goes on from where it stopped: the
        // row says where, not only its tooltip.
        m_ui->state_label->setText(task->canContinue()
                                       ? tr("错误\n在 %1 处停止").arg(SRTQTime(task->record().lastPosition).toString(QStringLiteral("hh:mm:ss")))
                                       : tr("错误"));
        m_ui->state_label->setToolTip(task->record().info);
        break;
    case My_video_subORC::Cancelled: m_ui->state_label->setText(tr("取消")); break;
    // Skips the tooltip clearing and the dot below as well.
    default: return;  // unknown state: text and dot stay as they were
    }
    // The failure text goes with the failure (a resumed run has read the rest).
    if (task->state() != My_video_subORC::Error)
        m_ui->state_label->setToolTip(QString());
    m_ui->state_image_label->setPixmap(stateDot(task->state()));
}

void TaskCustomItem::chooseRelinkFile()
{
    if (!task)
        return;
    const QString path = Quorvin::getOpenFileName(this, tr("链接文件"), task->record().raw_path, QStringLiteral("Files (*)"));
    // task is checked again because the file dialog runs an event loop, and the task may be
    // deleted while it is open.
    if (path.isEmpty() || !task)
        return;
    task->relink(QUrl::fromLocalFile(path));
    refreshView();
}

My_video_subORC *TaskCustomItem::taskObject() const
{
    // Null once the task has been deleted, because the guarded pointer clears itself.
    return task.data();
}
