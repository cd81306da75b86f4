#pragma once
// One video of `quorvinocr-cli extract`: checks the file, makes its task as the window's list
// does, applies the command's settings over the window's defaults (the analysis chooses the
// region with --region auto), runs it and writes its subtitles. An interrupted run keeps what it
// read in a one-task project beside the output, from which the next extract of the same video
// with the same settings continues. Jobs share nothing but the read-only models and settings.
// GUI thread.

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QRect>

#include "cli/clioptions.h"
#include "cli/clireport.h"
#include "platform/mediaprobe.h"

class My_video_subORC;
class SubtitleAreaAnalysis;

class ExtractJob : public QObject
{
    Q_OBJECT
public:
    ExtractJob(const CliOptions &options, const QString &video, const QString &target, QObject *parent = nullptr);
    ~ExtractJob() override;

    void start();
    // Stops the job; a running run keeps what it read (see above). `finished` follows.
    void interrupt();
    bool isDone() const { return m_phase == Phase::Done; }
    double progress() const;
    const TaskOutcome &outcome() const { return m_outcome; }
    // The project file an interrupted run leaves for the next extract of `target`.
    static QString resumePath(const QString &target);

signals:
    void progressed();
    void noted(const QString &text);
    void finished();

private:
    enum class Phase { Idle, Probing, Opening, Analysing, Running, Done };
    void onProbed();
    void onOpened();
    // The engine type the command asks for (the window's default for the file when none).
    int wantedEngine() const;
    QString applySettings();
    bool matchesSettings(const My_video_subORC &task) const;
    void startRun();
    void onCompleted();
    void end(TaskOutcome::State state, const QString &reason);
    My_video_subORC *takeResumable();

    CliOptions m_options;
    TaskOutcome m_outcome;
    Phase m_phase = Phase::Idle;
    QFutureWatcher<Quorvin::MediaSummary> m_probe;
    Quorvin::MediaSummary m_media;
    QPointer<My_video_subORC> m_task;  // owned
    SubtitleAreaAnalysis *m_analysis = nullptr;  // child
    bool m_resumed = false;
    bool m_interrupting = false;
};
