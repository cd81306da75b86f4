#include "videowindow/videoqtwidgets.h"

VideoQtWidgets::VideoQtWidgets(QWidget *parent)
    : QWidget(parent)
{
}

void VideoQtWidgets::setTask(My_video_subORC *task)
{
    Q_UNUSED(task);
}

qint64 VideoQtWidgets::getPosition() const
{
    return 0;
}

bool VideoQtWidgets::recognizeCurrentFrame(QImage &image, QString &text)
{
    Q_UNUSED(image);
    Q_UNUSED(text);
    return false;
}
