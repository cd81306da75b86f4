#pragma once
// The longest time the GUI thread went without getting back to its event loop: a 5 ms timer on
// the GUI thread notes the gaps between its ticks. A nested event loop (a probe waiting for its
// worker, a dialog) keeps the timer ticking, so only real stalls count; on a loaded machine the
// scheduler's own delays show up too, so compare figures from runs under the same load.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

class GuiStallMeter : public QObject
{
public:
    GuiStallMeter()
    {
        m_timer.setInterval(5);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = std::max(m_longest, now - m_last - 5);
            m_last = now;
        });
    }
    // Starts (again) from now.
    void reset()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_timer.start();
    }
    // The longest stall since reset(), ms; includes the stall in progress.
    qint64 longestMs() const { return std::max(m_longest, m_clock.elapsed() - m_last - 5); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};
