#pragma once
// What the command line tells its user: a progress bar with the time left while the output is a
// terminal, one line per ended task otherwise, notes (the band the analysis chose, a resumed
// run), and with --json a machine-readable summary of every task at the end. GUI thread.

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QString>

// How one task (one video, or one task of a project) ended.
struct TaskOutcome
{
    enum class State { Finished, Skipped, Failed, Interrupted };
    QString video;
    QString output;        // the subtitle file written (or kept, when skipped)
    State state = State::Failed;
    int lines = 0;         // subtitles in the output
    QString reason;        // why it failed or was skipped
    QString region;        // "x,y,w,h" of the recognition region, when known
    qint64 resumeAt = -1;  // ms: where an interrupted run continues next time
    QDateTime started;
    QDateTime ended;
};

class CliReport
{
public:
    CliReport(bool quiet, bool json);

    static QString stateName(TaskOutcome::State state);

    // Overall progress 0..1 over all tasks; redrawn at most a few times a second.
    void setProgress(double fraction, int ended, int total);
    void note(const QString &text);
    void taskEnded(const TaskOutcome &outcome);
    // Clears the bar; prints the summary with --json.
    void finish(int exitCode);

private:
    void clearBar();
    void writeLine(const QString &text, bool error);

    bool m_quiet;
    bool m_json;
    bool m_terminal;
    bool m_barShown = false;
    QElapsedTimer m_clock;
    qint64 m_lastDraw = -1;
    QList<TaskOutcome> m_outcomes;
};
