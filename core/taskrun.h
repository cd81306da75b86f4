#pragma once
// The run of a task: one object per task, made by the task and living with it on the GUI thread.
// It starts the run by the task's engine type (the frame path of the second engine, the decoder
// run of PaddleOCR with its fallback to the task's player, the speech run), takes the reports of
// the run's workers, and ends the run once, with `ended`. It is the only writer of the task's
// state (through `stateSet`).
//
// The task hands it its settings as one value (TaskRunInput) and takes back one result (TaskRunResult):
// the run writes nothing of the task. While it goes on it says what the task shows at once (the
// state, the progress, a failure's text, the position read to), and keeps the samples it collects
// to itself until it ends. Of the task it uses only the PaddleOCR engine (loaded on demand), the
// second engine's language and the player the player path plays.
//
// Phases: each run has a number; the workers of a run report with it, and reports of a run that
// is over are ignored. A run goes through the phases of RunPhase, changed in one place
// (enterPhase), and ends in one place (endRun).
//
// Stopping: every run has one stop request, shared by all its workers (the frame worker, the
// frame source, the decoder and the speech worker read it before each frame or segment). Ending a
// run sets it; the run's frame cache is then closed, so that a worker waiting for a frame wakes.
// The workers wind down on their own: they are retired (disconnected, told to stop) and deleted
// once their threads have finished (reaped), the frame cache with the last of them.
//
// The run's workers (frame cache, frame worker, frame source, decoder, speech worker) are its own:
// this class makes them, sets them and lets them go.

#include <QImage>
#include <QList>
#include <QMap>
#include <QMediaPlayer>
#include <QObject>
#include <QRect>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

#include "engines/my_sub.h"
#include "core/runparams.h"

class DecodedFrameSource;
class FrameCache;
class FrameDataRandThread;
class MMFVideoDcode;
class My_video_subORC;
class QThread;
class QVideoFrame;
class Whisper_bin_GPU_strategy;

class TaskRun : public QObject
{
    Q_OBJECT
public:
    explicit TaskRun(My_video_subORC &task);
    ~TaskRun() override;

    // Starts a run of a task that can run (the task checks canContinue first).
    void start(const TaskRunInput &input);
    // Ends the active run as cancelled (state 5 when it was running); does nothing without one.
    void stop();
    // Whether a run goes on (started and not ended yet).
    bool isActive() const { return m_phase != RunPhase::Idle; }
    // Whether the active run plays the task's player (which must then stay).
    bool usesPlayer() const { return pathOf(m_phase) == RunPath::Player; }
    // The one writer of the task's state (stateSet follows).
    void setState(int state);

    // The questions a run that cannot start asks the user (questionNeeded).
    enum class Question { OcrModel, SpeechModel };
    Q_ENUM(Question)

    // What the active run has collected: the samples the task's record holds while it goes on
    // (the task's until the run's first sample takes them over).
    const QList<My_sub> &collectedSamples() const { return m_samples; }
    // The temporary folder of the active run's frame cache; empty without one.
    QString frameFolder() const;
    // Whether a speech worker is kept (made by the first speech run of the task).
    bool hasSpeechWorker() const { return m_speech != nullptr; }

    // Whether the active run waits for the task's player to load its media.
    bool waitsForMedia() const { return m_phase == RunPhase::WaitingForMedia; }
    // The task's player has settled on its media (or failed to): a run that waited for it plays.
    void onMediaSettled(QMediaPlayer::MediaStatus status);
    // The task's PaddleOCR engine load has ended: a decoder run that waited for it goes on.
    void onOcrEngineLoaded();
    // The player's reports that drive the player path of a run.
    void onPlayerPosition(qint64 pos);
    void onPlayerFrame(const QVideoFrame &frame);
    void onPlayerStatusForRun(QMediaPlayer::MediaStatus status);
    void onPlayerErrorForRun(QMediaPlayer::Error error, const QString &text);

    // Lets the speech worker go (the task opens another file): it is deleted once its thread has
    // finished.
    void releaseSpeech();

    // A worker of an ended run, told to stop, waiting for its thread to finish.
    struct RetiredWorker
    {
        QThread *thread = nullptr;
        QObject *companion = nullptr;  // deleted after it (a frame cache), unless shared
        std::shared_ptr<std::atomic_bool> stop;
    };
    // Whether a worker of an ended run still runs, or waits to be deleted.
    bool workersWindingDown() const;
    // The task goes: the active run's workers are told to stop (the player is stopped after this,
    // before retireAll), then every worker is retired. takeRetired hands them over to whoever
    // waits for them; waitForRetired waits for them here.
    void requestStop();
    void retireAll();
    QList<RetiredWorker> takeRetired();
    void waitForRetired();
    // Takes the worker at `index` out of `workers`, waits for its thread (at once when it has
    // finished) and deletes it, with its companion unless another worker there still shares it
    // (a frame cache serves two threads of a run).
    static void deleteRetired(QList<RetiredWorker> &workers, qsizetype index);

    // The part `region` of `image`, cut to the image; null when they do not overlap (QImage::copy
    // of an empty rectangle would give the whole image).
    static QImage partOf(const QImage &image, const QRect &region);

signals:
    // Synchronous (the task's own thread): the task applies each at once.
    void stateSet(int state);
    // The task's progress (0..1); `announce`: the task tells its watchers too.
    void progressSet(float progress, bool announce);
    // A failure's text: the task's `info`, told through its `err`.
    void failureText(const QString &text);
    // A passing word for the task's `err` (its `info` stays).
    void notice(const QString &text);
    // The position the active run has read to: a project saved now continues from there.
    void positionReached(qint64 ms);
    void questionNeeded(TaskRun::Question question);
    // The end of every run, once; the task applies the result and then says it is complete.
    void ended(const TaskRunResult &result);

private:
    // Where the latest run stands; the path it takes follows from the phase (pathOf).
    enum class RunPhase {
        Idle,              // no run goes on
        Failing,           // the run could not start: state 4, its end follows (failStartingRun)
        WaitingForEngine,  // decoder path: the PaddleOCR engine loads on a pool thread
        Reading,           // frame path: frames decoded from the file go to the frame worker
        WaitingForMedia,   // player path: the released media loads again before it plays
        Playing,           // player path: the frame of each position goes to the frame worker
        EndMarked,         // player path: the end marker is queued; the frame worker finishes
        Decoding,          // decoder path: the decoder and its engine pool run
        Transcribing,      // speech path: the speech worker runs
    };
    enum class RunPath { None, Frames, Player, Decoder, Speech };
    static RunPath pathOf(RunPhase phase);
    // The one place the phase changes.
    void enterPhase(RunPhase next);
    QMediaPlayer *player() const;
    void setLastPosition(qint64 ms);

    // The frame cache and frame worker of a run of the frame paths; false when the run failed.
    bool makeFrameWorker();
    void startFramePath();
    void startPlayerPath();
    void startPlayerOnFrameWorker();
    void startPlayback();
    void startDecoderRun();
    // The decoder path's fallback to the player once the task's engine has loaded: the engine
    // check, then the player.
    void continueDecoderRun();
    // Where a run of the OCR paths starts: the resume position when it lies inside the range
    // (the samples read from there on are dropped), else the in point (the samples cleared).
    // The task is left as it is until the run's first sample arrives (takeOverSamples): a run
    // refused or failing before it read anything changes nothing but the state and its text.
    qint64 beginOcrRun();
    // beginOcrRun, then the region's check (a region that shows nothing of the picture fails the
    // run); false when the run failed. Sets where the workers begin reading.
    bool prepareOcrRun();
    void takeOverSamples();
    // The task's lines after the active run: the merge of its samples (with those before the
    // resume position it continues), or after the lines a failed run left, the merge of what
    // this run read.
    QList<My_sub_ok> linesOfRun() const;
    void startSpeechRun();
    // Fails the run that is starting: state 4 with `text`, then `question` when given, and the
    // end after `delayMs` (never from inside the task's run_mian).
    void failStartingRun(const QString &text, int delayMs, std::optional<Question> question = std::nullopt);
    // Ends the active run as failed with `text` (state 4), now. A run of the OCR paths keeps what
    // it read: its text says where it stopped, and the next run continues from there.
    void failRun(const QString &text);
    // The frame worker has recognised every frame up to the end marker.
    void onFrameWorkerCompleted();
    // A player of the frame paths that errs or ends early: playback was interrupted.
    void failPlayback(const QString &detail);
    bool isCurrentRun(quint64 run) const { return m_phase != RunPhase::Idle && run == m_runNumber; }
    void pushEndMarker(qint64 time);
    void onRunProgress(float f);
    void onRunSample(My_sub sample);
    void onFrameSampled(qint64 time);
    // The low-water mark (m_reached) from the samples and awaited frames; the task's resume
    // position follows it.
    void updateReached();
    void onFrameCacheRun();
    void onSpeechFinished(QList<My_sub_ok> lines);
    // The one end of every run, whatever ended it (its worker, a failure, a stop, the row menu):
    // back to Idle, the final state, the merge of the samples, the workers told to stop and let
    // go, completedSig. Does nothing when no run goes on.
    void endRun();
    // Connects a worker's reports to this run's handlers (template: the three workers).
    template <typename Worker>
    void connectRunWorker(Worker *worker, quint64 run);
    // Hands a worker thread that may still run to the list of retired workers: told to stop
    // (`stop`, its run's request), disconnected, deleted (with `companion`, after it) once its
    // thread has finished.
    void retire(QThread *thread, QObject *companion, std::shared_ptr<std::atomic_bool> stop,
                bool reapIfFinished = true);
    void reap(QThread *thread);
    // The frame worker and frame source of the active run: retired with their cache, which is
    // closed so that a wait for a frame ends.
    void endFrameWorker();

    My_video_subORC &m_task;  // for its engine, its second engine's language and its player
    int m_state = 0;          // the task's state, as this run last set or was given it
    TaskRunInput m_input;         // the latest run's input
    QList<My_sub> m_samples;  // the samples of the task, as the active run collects them
    qint64 m_lastPosition = 0;  // ms: the task's resume position, as the run last set it
    // The lines the active run hands back at its end (a speech run's, or the merge of the samples).
    bool m_linesReplaced = false;
    QList<My_sub_ok> m_lines;
    FrameCache *m_frameCache = nullptr;            // of the active frame-path run only
    FrameDataRandThread *m_frameThread = nullptr;  // of the active frame-path run only
    DecodedFrameSource *m_frameSource = nullptr;   // decodes the second engine's frames into the cache
    MMFVideoDcode *m_decoder = nullptr;            // of the active decoder run only
    Whisper_bin_GPU_strategy *m_speech = nullptr;  // made by the first speech run, kept for the next
    quint64 m_runNumber = 0;  // the number of the latest run
    RunPhase m_phase = RunPhase::Idle;
    qint64 m_runFrom = 0;         // ms: where the player path's run began to play
    qint64 m_lastFrameTime = -1;  // ms: the last frame of the player path's run offered to its cache
    // ms: where the active OCR run has read to: every sampled frame before it has been read and
    // its sample received (the low-water mark; the run's start until a sample came). The decoder
    // path's samples come from engines that read side by side, out of order: the frames handed
    // to them whose samples have not come yet hold it back.
    qint64 m_reached = 0;
    qint64 m_latestSample = 0;        // ms: the latest sample time of the active run (or its start)
    QMap<qint64, int> m_awaited;      // decoder path: sampled frames (ms) whose sample has not come
    bool m_resumes = false;           // the active run continues the samples before m_runFrom
    // The active run continues a failed run whose lines stand for the samples before m_runFrom.
    bool m_linesHoldCarried = false;
    // What the active run itself has received: its first sample takes the task's samples over
    // (until then they stay those of the run before), and only a run that read a subtitle
    // replaces the task's lines when it fails.
    qsizetype m_runSamples = 0;
    bool m_runReadSubtitle = false;
    QString m_readFailure;        // why the active run's decoded frames stopped before the out point
    RunParams m_params;           // the latest run's settings, filled as it starts
    // The stop request of the latest run, read by all its workers. Each run has its own, so that
    // a new run never clears the request of a run still winding down.
    std::shared_ptr<std::atomic_bool> m_stop;
    // The request of the run the speech worker last served: the worker serves every speech run of
    // the task, and reads the request of its run until its thread has finished.
    std::shared_ptr<std::atomic_bool> m_speechRunStop;
    QList<RetiredWorker> m_retired;
};
