#pragma once
// Shared by the tests of task runs: opening a fixture as a task with the real models, running it
// to its end, and comparing its lines and its SRT text with the fixture's subtitle list.

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include "constants/constants.h"
#include "core/my_video_suborc.h"
#include "core/srtqtime.h"
#include "tasktestsupport.h"
#include "testsupport.h"

namespace RunTest {

// The subtitle band of the 854 x 480 fixture: every subtitle line, not the logo at the top.
inline const QRect kBand854(0, 330, 854, 150);
// How far a line's start or end may lie from the fixture's.
inline constexpr qint64 kToleranceMs = 200;
// Only a hang: a run over the whole 10 s fixture takes seconds, and minutes on a machine loaded
// many times over. How fast runs are is for the benchmarks to measure; this bound only keeps a
// run that never ends from waiting for ever (the program's own time-out is longer still).
inline constexpr int kRunTimeoutMs = 1200000;

// OCR settings that tasks and decoder pools load: the built-in models on the CPU, a small pool.
inline void useBuiltInOcrModels(const QString &folderChoice = QLatin1String(kPPOCRSystemModel))
{
    QSettings settings = Quorvin::openSettings();
    settings.setValue(QLatin1String(PPOCRSetting_modelFolder_name), folderChoice);
    settings.setValue(QLatin1String(PPOCRSetting_model_selection_IsRunGPU), false);
    settings.setValue(QLatin1String(PPOCRSetting_PPselection_MaxThreadCount), 2);
    settings.sync();
}

// An illegal step of a run's phase is a fault of the task, which it only logs: the test function
// that meets one fails. Called from init().
inline void failOnIllegalPhaseStep()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("run \\d+ went from phase")));
}

// The barrier after a run's end: every worker of the task's ended runs has finished and been
// deleted, and what they (and the task) posted before has been delivered. What the task has not
// got by then, it never gets. False when the workers did not finish in time.
inline bool settle(My_video_subORC &task, int timeoutMs = kRunTimeoutMs)
{
    if (!QTest::qWaitFor([&task] { return !task.workersWindingDown(); }, timeoutMs))
        return false;
    QCoreApplication::sendPostedEvents();
    return true;
}

// Runs `task` and waits for its completedSig; false when it did not come, or came more than once
// (reports that the run's workers still had queued are let in first).
inline bool runToEnd(My_video_subORC &task, int timeoutMs = kRunTimeoutMs)
{
    QSignalSpy completed(&task, &My_video_subORC::completedSig);
    task.run_mian();
    if (completed.count() == 0 && !completed.wait(timeoutMs))
        return false;
    return settle(task, timeoutMs) && completed.count() == 1;
}

// The fixture's subtitles that lie wholly inside [in, out], with `transform` applied to the text.
inline QList<TestSupport::ExpectedSubtitle> expectedIn(const TestSupport::FixtureVideo &video, qint64 in, qint64 out,
                                                       QString (*transform)(QString) = nullptr)
{
    QList<TestSupport::ExpectedSubtitle> lines;
    for (TestSupport::ExpectedSubtitle s : video.subtitles) {
        if (s.start < in || s.end > out)
            continue;
        if (transform)
            s.text = transform(s.text);
        lines << s;
    }
    return lines;
}

inline QString withoutBlanks(QString text) { return text.remove(QLatin1Char(' ')); }

// Each line of a text trimmed: the PaddleOCR engine's one-image path puts a blank before a line
// read from several items, and the merge trims only the ends of a subtitle's whole text.
inline QString linesTrimmed(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = line.trimmed();
    return lines.join(QLatin1Char('\n'));
}

// Lines equal in number, text (each line trimmed) and order, times within the tolerance.
inline bool sameLines(const QList<My_sub_ok> &got, const QList<TestSupport::ExpectedSubtitle> &expected, QString *why)
{
    QStringList report;
    for (const My_sub_ok &l : got)
        report << QStringLiteral("%1-%2 %3").arg(l.intime).arg(l.outtime).arg(l.text);
    *why = report.join(QLatin1String(" | "));
    if (got.size() != expected.size())
        return false;
    for (int i = 0; i < got.size(); ++i) {
        if (linesTrimmed(got[i].text) != expected[i].text || qAbs(got[i].intime - expected[i].start) > kToleranceMs
            || qAbs(got[i].outtime - expected[i].end) > kToleranceMs)
            return false;
    }
    return true;
}

// The SRT text: numbered blocks "n\nstart --> end\ntext\n\n" matching the expected lines.
inline bool srtMatches(const QString &srt, const QList<TestSupport::ExpectedSubtitle> &expected, QString *why)
{
    *why = srt;
    QStringList blocks = srt.split(QStringLiteral("\n\n"));
    if (blocks.isEmpty() || !blocks.takeLast().isEmpty())
        return false;
    if (blocks.size() != expected.size())
        return false;
    for (int i = 0; i < blocks.size(); ++i) {
        QStringList rows = blocks[i].split(QLatin1Char('\n'));
        if (rows.size() < 3 || rows[0] != QString::number(i + 1))
            return false;
        const QStringList times = rows[1].split(QStringLiteral(" --> "));
        SRTQTime start, end;
        if (times.size() != 2 || !start.fromString(times[0]) || !end.fromString(times[1]))
            return false;
        if (qAbs(start.toMs() - expected[i].start) > kToleranceMs || qAbs(end.toMs() - expected[i].end) > kToleranceMs)
            return false;
        if (linesTrimmed(rows.mid(2).join(QLatin1Char('\n'))) != expected[i].text)
            return false;
    }
    return true;
}

// A line that a run before this one left in the task.
inline My_sub_ok previousLine()
{
    My_sub_ok line;
    line.intime = 100;
    line.outtime = 900;
    line.text = QStringLiteral("from the run before");
    return line;
}

}  // namespace RunTest
