/*
 * Draws a busy spinner of twelve fading capsules around the widget's center, turned 30 degrees per
 * tick of one widget timer. The start, stop and delay slots manage that timer through timerId,
 * where -1 means stopped, and paintEvent reads timerId and angle to decide whether and how to
 * draw.
 */
#include "widgets/qprogressindicator.h"

#include <QPainter>
#include <QTimerEvent>

QProgressIndicator::QProgressIndicator(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

void QProgressIndicator::startAnimation()
{
    angle = 0;
    // Only one timer runs, so restarting a running spinner just resets its angle.
    if (timerId == -1)
        timerId = startTimer(delay, Qt::CoarseTimer);
}

void QProgressIndicator::stopAnimation()
{
    if (timerId != -1)
        killTimer(timerId);
    timerId = -1;
    update();
}

void QProgressIndicator::setAnimationDelay(int newDelay)
{
    // A stopped spinner only stores the new delay, while a running one is restarted with it.
    const bool wasRunning = timerId != -1;
    if (wasRunning)
        killTimer(timerId);
    timerId = -1;
    delay = newDelay;
    if (wasRunning)
        timerId = startTimer(delay, Qt::CoarseTimer);
}

void QProgressIndicator::setDisplayedWhenStopped(bool state)
{
    displayedWhenStopped = state;
    update();
}

void QProgressIndicator::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QSize QProgressIndicator::sizeHint() const
{
    return QSize(20, 20);
}

int QProgressIndicator::heightForWidth(int w) const
{
    return w;
}

void QProgressIndicator::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != timerId) {
        QWidget::timerEvent(event);
        return;
    }
    // Twelve steps close the circle: 330 + 30 wraps to 0.
    angle = (angle + 30) % 360;
    update();
}

void QProgressIndicator::paintEvent(QPaintEvent *)
{
    if (!displayedWhenStopped && timerId == -1)
        return;

    const int side = qMin(width(), height());
    const double outer = (side - 1) * 0.5;
    // For a 20-pixel side: outer 9.5, length 9 - 3 = 6, capsule width int(6 * 0.35) = 2, radius 1.
    const int length = int(outer) - int(outer * 0.38);
    const int capsuleWidth = int(length * (side > 32 ? 0.23 : 0.35));
    const int radius = capsuleWidth / 2;

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 12; ++i) {
        QColor c = m_color;
        c.setAlphaF(1.0f - float(i) / 12.0f);
        p.setBrush(c);
        p.save();
        p.translate(rect().center());
        p.rotate(angle - i * 30.0);
        p.drawRoundedRect(int(-capsuleWidth * 0.5), -int(outer), capsuleWidth, length, radius, radius);
        p.restore();
    }
}
