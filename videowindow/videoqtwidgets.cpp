#include "videowindow/videoqtwidgets.h"

#include "core/my_video_suborc.h"
#include "ui_videoqtwidgets.h"
#include "videowindow/cropitem.h"

#include <QAudioOutput>
#include <QCloseEvent>
#include <QGraphicsScene>
#include <QGraphicsVideoItem>
#include <QKeyEvent>
#include <QMediaPlayer>

VideoQtWidgets::VideoQtWidgets(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::VideoQtWidgetsClass)
{
    m_ui->setupUi(this);
    m_ui->pushButton_3->hide();
    m_ui->pushButton->hide();
    m_ui->infolabel->hide();
    m_ui->Previewmagelabel->installEventFilter(this);
}

VideoQtWidgets::~VideoQtWidgets()
{
    releaseMedia();
    delete m_ui;
}

void VideoQtWidgets::setTask(My_video_subORC *t)
{
    task = t;
}

qint64 VideoQtWidgets::getPosition() const
{
    return player ? player->position() : 0;
}

void VideoQtWidgets::cropRectToTask() {}
void VideoQtWidgets::cropRectToView() {}
QSize VideoQtWidgets::videoResolution() const { return QSize(); }
void VideoQtWidgets::play() {}
void VideoQtWidgets::keyPressEvent(QKeyEvent *event) { QWidget::keyPressEvent(event); }
void VideoQtWidgets::resizeEvent(QResizeEvent *) {}
void VideoQtWidgets::closeEvent(QCloseEvent *event) { emit closeSig(); releaseMedia(); event->accept(); }
void VideoQtWidgets::onPositionChanged(qint64) {}
void VideoQtWidgets::onInTimeUpdate(double) {}
void VideoQtWidgets::onOutTimeUpdate(double) {}
void VideoQtWidgets::onNowTimeUpdate(double) {}
void VideoQtWidgets::onCropUpdate(QRect) {}
void VideoQtWidgets::setInAtPlayhead() {}
void VideoQtWidgets::setOutAtPlayhead() {}
void VideoQtWidgets::slowDown() {}
void VideoQtWidgets::speedUp() {}
void VideoQtWidgets::openExportDialog() {}
void VideoQtWidgets::openTranslationDialog() {}
void VideoQtWidgets::openFindWindow() {}
void VideoQtWidgets::rescaleCropItem() {}

void VideoQtWidgets::releaseMedia()
{
    delete player;
    player = nullptr;
    delete audioOutput;
    audioOutput = nullptr;
}

QString VideoQtWidgets::timeText(qint64 ms)
{
    return QString::number(ms);
}

My_video_subORC *VideoQtWidgets::boundTask() const
{
    return task;
}
