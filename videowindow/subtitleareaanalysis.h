#pragma once
// One run of the subtitle-area analysis of a video window: 40 frames sampled over the file go
// through the text detector of the task's PaddleOCR engine; the boxes that stay in place over
// consecutive samples give the region where the subtitles appear (subtitleareasteps.h).
//
// Threads: the object lives on the GUI thread, beside the player it seeks. The sampling and
// detection run as one task on the global thread pool (`findSubtitleArea`); every seek and frame
// capture is carried out on the GUI thread on its behalf, and the worker waits for the image (or
// for 500 ms without a new frame). The worker uses the task's engine under the task's
// `ppocrMutex`, which the preview and a run's frame worker also hold around it, and writes
// nothing into the task: the region is handed to `finished`, on the GUI thread, and the caller
// decides what to do with it.
//
// Lifetime: the player and the task must outlive a running analysis; `cancelAndWait` (also run
// by the destructor) ends the worker without touching either again.

#include <QFuture>
#include <QImage>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QMediaPlayer;
class QVideoSink;
class QVideoFrame;
class My_video_subORC;
template<typename T>
class QFutureWatcher;

class SubtitleAreaAnalysis : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        Found,      // a region was found
        NotFound,   // the samples held no text that stays in place
        Cancelled,  // stopped by the user before the end
        Failed,     // the engine is not loaded, or the detector failed
    };
    Q_ENUM(Outcome)

    static constexpr int kSampleCount = 40;
    static constexpr int kCaptureTimeoutMs = 500;

    // GUI thread. `player` and `sink` are the window's; the task's PaddleOCR engine detects.
    SubtitleAreaAnalysis(My_video_subORC *task, QMediaPlayer *player, QVideoSink *sink, QObject *parent = nullptr);
    // Cancels a running analysis and waits for it.
    ~SubtitleAreaAnalysis() override;

    // GUI thread. Starts the analysis on the global thread pool. False (and nothing starts) when
    // one is running already, or there is no task, player or sink.
    bool start();
    bool isRunning() const;
    // Any thread. Asks the worker to stop before its next sample; `finished` follows with
    // Outcome::Cancelled.
    void cancel();
    // GUI thread. Cancels and blocks until the worker has ended; `finished` is not emitted
    // afterwards. Used before the player or the task go away.
    void cancelAndWait();

    // Pool thread. Samples, detects, groups and returns the region (frame pixels; null when no
    // region was found). `isCancelled` is polled before each sample; `progress` gets the percent
    // before each sample and 100 at the end (its other two arguments are always 0 and empty).
    // Throws what the detector throws.
    QRect findSubtitleArea(const std::function<bool()> &isCancelled,
                           const std::function<void(int, int, const QString &)> &progress);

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
    Result runWorker();
    QImage capture(qint64 time);
    // GUI thread: the seek and capture on the worker's behalf.
    void startCapture(qint64 time, quint64 request);
    void finishCapture();
    void onWatcherFinished();

    QPointer<My_video_subORC> m_task;
    QPointer<QMediaPlayer> m_player;
    QPointer<QVideoSink> m_sink;
    std::shared_ptr<Shared> m_shared;
    QFutureWatcher<Result> *m_watcher = nullptr;
    qint64 m_duration = 0;  // ms, read when the analysis starts

    // The capture in progress on the GUI thread.
    QTimer m_captureTimer;
    QMetaObject::Connection m_frameConnection;
    quint64 m_captureRequest = 0;
    bool m_capturing = false;
};
