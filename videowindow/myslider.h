#pragma once
// The time-range bar under the video: an in handle, an out handle and the playhead, each a
// fraction 0..1 of the track. It knows nothing of times; the window turns fractions into ms of
// the file's duration and back. The slider's own value is never used and its own look is never
// painted.
//
// GUI thread only.

#include <QRect>
#include <QSlider>

class MySlider : public QSlider
{
    Q_OBJECT
public:
    explicit MySlider(QWidget *parent = nullptr);

    // Keep in <= out: an in fraction beyond the out one takes the out fraction, and the other way
    // round. No clamping to 0..1, no repaint, no signal: the window calls update().
    void setInFraction(double f);
    void setOutFraction(double f);
    void setNowFraction(double f);

    double inFraction = 0;
    double outFraction = 1.0;
    double nowFraction = 0;

    // Set by each paint, used by the hit tests of the next press (null before the first paint).
    QRect trackRect;
    QRect inHandleRect;
    QRect outHandleRect;
    QRect playheadRect;

    // 10 in handle, 20 out handle, 30 playhead, 0 none: set by each press, kept until the next.
    qint8 activeHandle = 0;

signals:
    // The fraction of the handle that the user moves; sent at every move of a drag and once more
    // on release.
    void inTimeUpdate(double in_time_bl);
    void outTimeUpdate(double out_time_bl);
    void nowTimeUpdate(double now_time_bl);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void emitActive();
};
