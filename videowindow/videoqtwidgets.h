#pragma once
// The editor window of one task. (Placeholder of the window's interface, filled in with the
// window itself.)

#include <QImage>
#include <QString>
#include <QWidget>

class My_video_subORC;

class VideoQtWidgets : public QWidget
{
    Q_OBJECT
public:
    explicit VideoQtWidgets(QWidget *parent = nullptr);

    // Binds the window to its task (the task list owns the task). Called once, right after
    // construction.
    void setTask(My_video_subORC *task);
    // The player's position in ms; 0 without a player.
    qint64 getPosition() const;
    // Recognises the shown frame through the task; false when nothing could be recognised.
    bool recognizeCurrentFrame(QImage &image, QString &text);

signals:
    void closeSig();
    void CopyAndPasteClick();
};
