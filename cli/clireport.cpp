/*
 * Prints what the command line reports as it works. While stderr is a terminal, a throttled
 * one-line progress bar with time left is drawn there. Each ended task gets one line, and with
 * json a summary goes to stdout at the end. The bar is erased before every line is written and
 * again by finish, so text never lands inside it. Every outcome passed to taskEnded is kept
 * because finish builds the summary from them, so finish belongs after the last task.
 */
#include "cli/clireport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <unistd.h>

#include "cli/clioptions.h"

namespace {
constexpr qint64 kRedrawMs = 250;
constexpr int kBarWidth = 30;

// Hours are not wrapped: 90061 seconds gives "25:01:01".
QString clock(qint64 seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
}  // namespace

CliReport::CliReport(bool quiet, bool json)
    : m_quiet(quiet), m_json(json), m_terminal(::isatty(STDERR_FILENO) == 1)
{
    // The timer starts with the report, so the time-left estimate counts from construction, not
    // from the first task.
    m_clock.start();
}

QString CliReport::stateName(TaskOutcome::State state)
{
    switch (state) {
    case TaskOutcome::State::Finished:
        return QStringLiteral("finished");
    case TaskOutcome::State::Skipped:
        return QStringLiteral("skipped");
    case TaskOutcome::State::Failed:
        return QStringLiteral("failed");
    case TaskOutcome::State::Interrupted:
        return QStringLiteral("interrupted");
    }
    // Reached only for a value outside the four states; the summary then shows an empty state.
    return QString();
}

void CliReport::clearBar()
{
    if (!m_barShown)
        return;
    // A carriage return followed by the terminal's erase-to-end-of-line sequence leaves the cursor
    // at the start of an empty line.
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_barShown = false;
}

void CliReport::writeLine(const QString &text, bool error)
{
    clearBar();
    // Lines go to stdout unless the summary goes there; errors always to stderr.
    FILE *stream = (error || m_json) ? stderr : stdout;
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

void CliReport::setProgress(double fraction, int ended, int total)
{
    if (m_quiet || !m_terminal)
        return;
    const qint64 now = m_clock.elapsed();
    // The first call always draws because m_lastDraw starts at -1. Later calls draw only once 250
    // ms have passed, so a frequent caller costs little.
    if (m_lastDraw >= 0 && now - m_lastDraw < kRedrawMs)
        return;
    m_lastDraw = now;
    fraction = qBound(0.0, fraction, 1.0);
    // At 0.5 the bar has 15 '#' and 15 '-' of its 30 cells.
    const int filled = int(fraction * kBarWidth);
    QString bar = QStringLiteral("[") + QString(filled, QLatin1Char('#')) + QString(kBarWidth - filled, QLatin1Char('-'))
                  + QStringLiteral("] %1% %2/%3 ").arg(int(fraction * 100), 3).arg(ended).arg(total);
    // Time left is elapsed × (1 − f) / f: 60 s elapsed at 0.25 gives 180 s, shown as 00:03:00.
    // Below 1 % the estimate is not computed and dashes are shown instead.
    if (fraction > 0.01)
        bar += QuorvinCli::tr("剩余 %1").arg(clock(qint64(now / 1000.0 * (1 - fraction) / fraction)));
    else
        bar += QuorvinCli::tr("剩余 --:--:--");
    std::fputs(("\r\033[K" + bar).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    m_barShown = true;
}

void CliReport::note(const QString &text)
{
    if (!m_quiet)
        writeLine(text, false);
}

void CliReport::taskEnded(const TaskOutcome &o)
{
    m_outcomes.append(o);
    const double seconds = o.started.isValid() && o.ended.isValid() ? o.started.msecsTo(o.ended) / 1000.0 : 0;
    switch (o.state) {
    case TaskOutcome::State::Finished:
        // Quiet hides finished and skipped tasks, but failures and interruptions are always
        // written, to stderr.
        if (!m_quiet)
            writeLine(QuorvinCli::tr("完成：%1 -> %2（%3 条字幕，%4 秒）")
                          .arg(o.video, o.output).arg(o.lines).arg(seconds, 0, 'f', 1), false);
        break;
    case TaskOutcome::State::Skipped:
        if (!m_quiet)
            writeLine(QuorvinCli::tr("跳过：%1（%2）").arg(o.video, o.reason), false);
        break;
    case TaskOutcome::State::Failed:
        writeLine(QuorvinCli::tr("失败：%1：%2").arg(o.video, o.reason), true);
        break;
    case TaskOutcome::State::Interrupted:
        writeLine(QuorvinCli::tr("中断：%1（%2）").arg(o.video, o.reason), true);
        break;
    }
}

void CliReport::finish(int exitCode)
{
    clearBar();
    // Without --json nothing more is printed. With it, stdout carries only this summary, because
    // writeLine sent every other line to stderr.
    if (!m_json)
        return;
    QJsonArray tasks;
    for (const TaskOutcome &o : std::as_const(m_outcomes)) {
        QJsonObject t;
        t.insert(QStringLiteral("video"), o.video);
        t.insert(QStringLiteral("output"), o.output);
        t.insert(QStringLiteral("state"), stateName(o.state));
        t.insert(QStringLiteral("lines"), o.lines);
        t.insert(QStringLiteral("reason"), o.reason);
        // The region and resume position appear only when known, so their keys are absent rather
        // than empty or -1.
        if (!o.region.isEmpty())
            t.insert(QStringLiteral("region"), o.region);
        if (o.resumeAt >= 0)
            t.insert(QStringLiteral("resume_ms"), o.resumeAt);
        t.insert(QStringLiteral("started"), o.started.toString(Qt::ISODateWithMs));
        t.insert(QStringLiteral("ended"), o.ended.toString(Qt::ISODateWithMs));
        t.insert(QStringLiteral("seconds"), o.started.isValid() && o.ended.isValid() ? o.started.msecsTo(o.ended) / 1000.0 : 0.0);
        tasks.append(t);
    }
    QJsonObject summary;
    summary.insert(QStringLiteral("exit_code"), exitCode);
    summary.insert(QStringLiteral("tasks"), tasks);
    std::fputs(QJsonDocument(summary).toJson(QJsonDocument::Indented).constData(), stdout);
    std::fflush(stdout);
}
