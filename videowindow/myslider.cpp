/*
 * Draws a grey track with blue in and out handles joined by a bar, plus a red playhead, and turns
 * mouse drags into fraction updates. Each paint stores the track and handle rectangles. A press
 * hit-tests those stored rectangles to choose the active handle, each move maps the pointer's x to
 * a fraction of the track width, and emitActive sends that handle's signal. The base QSlider still
 * receives every mouse event afterwards.
 */
#include "videowindow/myslider.h"

#include <QMouseEvent>
#include <QPainter>

MySlider::MySlider(QWidget *parent)
    : QSlider(parent)
{
}

void MySlider::setInFraction(double f)
{
    // For example, an in fraction of 0.8 with out at 0.5 becomes 0.5.
    inFraction = f > outFraction ? outFraction : f;
}

void MySlider::setOutFraction(double f)
{
    outFraction = f < inFraction ? inFraction : f;
}

void MySlider::setNowFraction(double f)
{
    nowFraction = f;
}

void MySlider::paintEvent(QPaintEvent *)
{
    const int w = width();
    const int h = height();
    // Inset 10 px on each side and 6 px tall. For a widget 220 wide the track spans x 10..209,
    // width 200.
    trackRect = QRect(10, h - 10, w - 20, 6);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(150, 150, 150));
    painter.drawRoundedRect(trackRect, 2, 2, Qt::AbsoluteSize);

    painter.setBrush(QColor(52, 123, 226));
    // Width 200 with in at 0.25 puts the handle's left edge at 10 + 50 = 60.
    inHandleRect = QRect(trackRect.left() + int(trackRect.width() * inFraction), 6, 10, h);
    painter.drawRoundedRect(inHandleRect, 3, 3, Qt::AbsoluteSize);
    // The out handle's right edge stands on the out point, the in handle's left edge on the in
    // point, so equal fractions put the two side by side.
    outHandleRect = QRect(trackRect.left() + int(trackRect.width() * outFraction) - 10, 6, 10, h);
    painter.drawRoundedRect(outHandleRect, 3, 3, Qt::AbsoluteSize);
    // The bar runs from the in handle's left edge to the out handle's right edge, recentred
    // vertically on the track.
    QRect bar(inHandleRect.left(), 0, outHandleRect.left() + 10 - inHandleRect.left(), 8);
    bar.moveCenter(QPoint(bar.center().x(), trackRect.center().y()));
    painter.drawRoundedRect(bar, 3, 3, Qt::AbsoluteSize);

    const int x = trackRect.left() + int(trackRect.width() * nowFraction);
    // A 10 px wide box centred on the playhead line, used only for the press hit test.
    playheadRect = QRect(0, 0, 10, h);
    playheadRect.moveCenter(QPoint(x, h / 2));
    painter.setPen(QPen(QColor(255, 0, 0), 1));
    painter.drawLine(x, 0, x, h);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 0, 0));
    painter.drawEllipse(QRect(x - 5, 0, 10, 10));
}

void MySlider::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    // Reset to 0 so that a press away from every handle moves nothing. The in handle is tested
    // first, so it wins where the two handles overlap.
    activeHandle = 0;
    if (inHandleRect.contains(p))
        activeHandle = 10;
    else if (outHandleRect.contains(p))
        activeHandle = 20;
    else if (playheadRect.contains(p))
        activeHandle = 30;
    QSlider::mousePressEvent(event);
}

void MySlider::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() != Qt::NoButton && trackRect.width() > 0) {
        // The result can fall outside 0..1 when the pointer goes past the track ends. With the
        // track at 10..209, x = 110 gives 0.5.
        double f = (event->position().x() - trackRect.left()) / double(trackRect.width());
        switch (activeHandle) {
        case 10:
            inFraction = f;
            // The in fraction is capped at out before being clamped to 0..1. With out at 0.5,
            // dragging to f = 0.8 leaves in at 0.5.
            if (f > outFraction) {
                inFraction = outFraction;
                f = outFraction;
            }
            if (f < 0)
                inFraction = 0;
            else if (f > 1)
                inFraction = 1;
            break;
        case 20:
            outFraction = f;
            // This mirrors the in case: out is first raised to in, then clamped to 0..1.
            if (f < inFraction) {
                outFraction = inFraction;
                f = inFraction;
            }
            if (f < 0)
                outFraction = 0;
            else if (f > 1)
                outFraction = 1;
            break;
        case 30:
            nowFraction = qBound(0.0, f, 1.0);
            break;
        default:
            break;
        }
        update();
        // The signal is sent on every move while a button is held.
        emitActive();
    }
    QSlider::mouseMoveEvent(event);
}

void MySlider::mouseReleaseEvent(QMouseEvent *event)
{
    // activeHandle is not reset on release, so the final value of the dragged handle is sent once
    // more.
    emitActive();
    QSlider::mouseReleaseEvent(event);
}

void MySlider::emitActive()
{
    switch (activeHandle) {
    case 10:
        emit inTimeUpdate(inFraction);
        break;
    case 20:
        emit outTimeUpdate(outFraction);
        break;
    case 30:
        emit nowTimeUpdate(nowFraction);
        break;
    default:
        break;
    }
}
