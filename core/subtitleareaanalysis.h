#pragma once
// One run of the subtitle-area analysis of a task (for the video window and the command line): 40
// frames sampled over the file go through the text detector of the task's PaddleOCR engine; the band where wide, horizontal text
// changes from sample to sample gives the region where the subtitles appear
// (subtitleareasteps.h). When no band is clearly subtitles, it says so and finds no region.
//
// Threads: the object lives on the GUI thread. The sampling and detection run as one task on the
// global thread pool: the worker decodes the sampled frames from the task's
// file itself, so the window's player is never moved and the GUI thread does no work for it. The
// worker uses the task's engine under the task's `ppocrMutex`, which the preview and a run's
// frame worker also hold around it, and writes nothing into the task: the region is handed to
// `finished`, on the GUI thread, and the caller decides what to do with it.
//
// Lifetime: the task must outlive a running analysis; `cancelAndWait` (also run by the
// destructor) ends the worker.

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class My_video_subORC;
template<typename T>
class QFutureWatcher;

class SubtitleAreaAnalysis : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        Found,      // a region was found
        NotFound,   // the samples held no text that looks like subtitles
        Unclear,    // text was found, but no band of it is clearly the subtitles
        Cancelled,  // stopped by the user before the end
        Failed,     // the engine is not loaded, the file cannot be read, or the detector failed
    };
    Q_ENUM(Outcome)

    static constexpr int kSampleCount = 40;

    // GUI thread. The task's file is sampled, and the task's PaddleOCR engine detects.
    explicit SubtitleAreaAnalysis(My_video_subORC *task, QObject *parent = nullptr);
    // Cancels a running analysis and waits for it.
    ~SubtitleAreaAnalysis() override;

    // GUI thread. Starts the analysis on the global thread pool. False (and nothing starts) when
    // one is running already, or there is no task.
    bool start();
    bool isRunning() const;
    // Any thread. Asks the worker to stop before its next sample; `finished` follows with
    // Outcome::Cancelled.
    void cancel();
    // GUI thread. Cancels and blocks until the worker has ended (at most the detection of the
    // sample in progress); `finished` is not emitted afterwards. Used before the task goes away.
    void cancelAndWait();

    // The times (ms) at which the analysis of a file of `durationMs` samples it, with the random
    // draws given by `draw(upper)` (uniform in 0..upper inclusive). Any thread.
    static QList<qint64> sampleTimes(qint64 durationMs, const std::function<quint64(quint64)> &draw);

    // What the user is told when an analysis ends without a region (the region stays as it
    // was); `detail` is the reason the worker gave, if any.
    static QString outcomeText(Outcome outcome, const QString &detail);

signals:
    // A new percent value (0..99) while the analysis runs.
    void progressChanged(int percent);
    // The analysis has ended. `region` is valid only with Outcome::Found; `message` explains any
    // other outcome.
    void finished(SubtitleAreaAnalysis::Outcome outcome, QRect region, QString message);

private:
    struct Shared;
    struct Result
    {
        Outcome outcome = Outcome::Failed;
        QRect region;
        QString message;
    };
    static Result runWorker(const std::shared_ptr<Shared> &shared, QPointer<SubtitleAreaAnalysis> self);
    void onWatcherFinished();

    QPointer<My_video_subORC> m_task;
    std::shared_ptr<Shared> m_shared;
    QFutureWatcher<Result> *m_watcher = nullptr;
};
