/*
 * A subtitle row widget. The constructor builds its form and keeps the subtitle's uuid and the
 * task, and setVideoWindow keeps the video window that the row works with.
 */
#include "tasks/srtcustomitem.h"

#include "core/my_video_suborc.h"
#include "ui_srtcustomitem.h"
#include "videowindow/videoqtwidgets.h"

SRTCustomItem::SRTCustomItem(My_video_subORC *t, QString id)
    : m_ui(new Ui::SRTCustomItemClass)
{
    m_ui->setupUi(this);
    uuid = id;
    task = t;
}

SRTCustomItem::~SRTCustomItem() { delete m_ui; }
void SRTCustomItem::setVideoWindow(VideoQtWidgets *window) { videoWindow = window; }
void SRTCustomItem::refreshIndex() {}
void SRTCustomItem::applyStartTime() {}
void SRTCustomItem::applyEndTime() {}
void SRTCustomItem::applyText() {}
void SRTCustomItem::applyTranslation() {}
void SRTCustomItem::seekToMiddle() {}
void SRTCustomItem::applyTime(QLineEdit *, bool) {}
void SRTCustomItem::insertCurrentTime(QLineEdit *) {}
void SRTCustomItem::insertRecognizedText() {}
void SRTCustomItem::showTimeMenu(QLineEdit *, const QPoint &) {}
void SRTCustomItem::showTextMenu(const QPoint &) {}
