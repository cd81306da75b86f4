#pragma once
// The task object: one per video or audio file of the task list. It holds what describes one
// recognition job (file, time range, region, engine, languages, frame step, options), the results
// of the last run, the export and translation settings, and the objects that do the work.
//
// Threads: lives on the GUI thread, and every member function is called there. Workers report
// through queued signals; the workers of a run share only the run's stop request, by address.
//
// Runs: the task's run (TaskRun, the task's child) starts each run from the settings the task
// hands it (TaskRunInput), takes its workers' reports and ends it exactly once; the task applies
// the one result it hands back (TaskRunResult) and says completedSig. The run is the only writer
// of the state. Stop ends the
// active run at once (its workers are told to stop and wind down on their own), and a run that
// failed or was stopped leaves the previous subtitles as they were.
//
// The PaddleOCR engine is made and loaded on a pool thread the first time a player-driven run,
// the preview or the subtitle-area analysis needs it, never when a file is opened (see
// LazyOcrEngine); a decoder run loads engines of its own and checks only the model's files. A file is
// read by the opening queue (MediaOpenQueue), a few at a time off the GUI thread, and the player
// is made only for a player-driven run or a seek and let go after the run: an open task that
// waits in the list holds neither models, nor a player, nor the file.
//
// Ownership: the task owns its player (the video sink is the player's child) and engines. The
// run's workers (frame cache, frame worker, frame source, decoder, speech worker) are made and let
// go by TaskRun: when a run ends they are told to stop and are deleted once their threads have
// finished (the cache's temporary folder with them). The destructor tells every worker to stop and
// hands those still running to an object that deletes them once they have finished (no thread is
// ever terminated); a file still queued for reading is dropped.

#include <QDataStream>
#include <QDebug>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QMutex>
#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <memory>

#include "core/mediaopenqueue.h"
#include "core/taskrecord.h"
#include "engines/my_sub.h"
#include "core/tasksubtitles.h"
#include "engines/myidentification_engine.h"

class QThread;
class QVideoFrame;
class QVideoSink;
class GetVideoThumbnail;
class PPOCR_onnx_strategy;
class WinOcrEngine;
class LazyOcrEngine;
class TaskRun;
struct TaskRunResult;
template<typename T>
class QFutureWatcher;
template <typename T>
class QFuture;

class My_video_subORC : public QObject
{
    Q_OBJECT
public:
    enum TaskState {
        New = 0,        // opened, media information not read yet
        Ready = 1,
        Running = 2,
        Finished = 3,
        Error = 4,
        Cancelled = 5,
    };
    Q_ENUM(TaskState)

    static constexpr qint16 kRecordVersion = TaskRecord::kVersion;

    // Defaults only; the project reader then reads a task record into it.
    explicit My_video_subORC(QObject *parent = nullptr);
    // A newly added file: frame step from the settings, then opens the file.
    explicit My_video_subORC(QUrl url);
    // Stops and waits for the workers' threads before anything is deleted.
    ~My_video_subORC() override;

    // Opens a file: queues it for reading (thumbnail and media information, then
    // loadThumbnail_ok) and returns at once. Neither the PaddleOCR engine (requestOcrEngine), nor
    // the player, nor the speech worker is made here.
    void loadVideo(QString path);
    // Opens another file for the task (the row's relink button) and clears `fileMissing`. Refused
    // (false, with a text in `info` and `err`) while the task runs.
    bool relink(QUrl url);
    // Back to ready without subtitles, samples or resume position, with the settings' frame step;
    // the region and the time range stay. A running task is stopped first (its run ends as
    // cancelled, with its completedSig).
    void resetTask();
    // The row menu's "reset state only" and "set finished": the task becomes ready (to run in the
    // next batch) or finished, and nothing else changes. A running task is stopped first, as by
    // resetTask, so that its run ends and the batch goes on.
    void resetStateOnly();
    void markFinished();

    // Whether a run may start: the task is ready, or its last run failed part-way (state 4 with a
    // resume position inside the range), and the next run continues from there.
    bool canContinue() const;

    // The TaskState. Only the task's run and the opening of its file change it, each change
    // with stateChanged.
    int state() const { return m_state; }
    // Sets the state as a task record holds it, unchecked (the record reader repairs a value out of
    // range). For the record reader, and for whoever builds a task as a record would.
    void setStoredState(int state);

    // The engine type that runs use: 0 (kept in old task records) is PaddleOCR, 3 is speech.
    int runEngineType() const;
    // The video's picture size: the player's metadata, else the container's; invalid when unknown.
    QSize pictureSize() const;

    bool setLanguage(QString language);  // always true
    bool setEngineType(int type);        // always false
    // Hands languages[0] to the Windows OCR engine; a refusal goes to `info` and `err`.
    void setWinOCRLanguage();

    // Texts; see the .cpp for the formats. Line breaks are "\n".
    QString getExportText(bool txt) const;
    QString getSrtText() const;
    // Why the subtitles cannot be written as SRT (a time past 99:59:59,999, an end not after its
    // start); empty when they can. Exports check it and refuse with this reason.
    QString srtExportProblem() const;
    QString getTxtText() const;
    QString getInfoText() const;
    QPixmap getThumbnail() const;
    void setExportMode(int mode);
    void addTranslationLanguage(QString code);
    QJsonObject getTextJson() const;
    void setTranslation(QString language, QJsonObject texts);
    QString getTranslationInfo() const;

    // The timed subtitle lines: every change goes through this interface (the run, the editor,
    // the import, the translation) and is followed by its `changed` signal.
    TaskSubtitles &subtitles() { return m_subtitles; }
    const TaskSubtitles &subtitles() const { return m_subtitles; }
    const QList<My_sub_ok> &results() const { return m_subtitles.lines(); }

    // Called when an OCR run completes; both work on copies.
    QList<My_sub_ok> mergeSamples(QList<My_sub> samples) const;
    QList<My_sub_ok> filterByPosition(QList<My_sub_ok> lines) const;

    // The fields the task record stores, but for the state and the subtitles, which have owners
    // of their own (state(), subtitles()). The windows, the list and the exports read and write
    // them here; writes that must change more than their field go through the setters below
    // (setCropRect, setInTimeRange, setLanguage, ...).
    TaskRecord &record() { return m_record; }
    const TaskRecord &record() const { return m_record; }

    // --- not stored: the task's own objects and what it read from the file ---
    // Null until a player-driven run or a seek needs it, and let go again once a run is over.
    // Owned by the task; the video sink is the player's child, null with it.
    QMediaPlayer *player() const { return m_player; }
    QVideoSink *videoSink() const { return m_videoSink; }
    // Duration and Resolution, from the file's container.
    const QMediaMetaData &metaData() const { return m_metaData; }
    // Sets one value as the file's container would give it: for tests that stand in for a file.
    void insertMetaData(QMediaMetaData::Key key, const QVariant &value) { m_metaData.insert(key, value); }
    QSize videoSize() const { return m_videoSize; }  // invalid until read
    // The engine registry; changed through setEngineType and setLanguage.
    const MyIdentification_engine &identification() const { return m_identification; }
    // The task's PaddleOCR engine once its load has ended (loaded or not; see `loaded`,
    // `status`); null before. GUI thread only: other threads get it from ocrEngineHolder().
    // Owned by the holder, one per task for the task's life.
    PPOCR_onnx_strategy *ppocr() const { return m_ppocr; }
    WinOcrEngine *winOcr() const { return m_winOcr; }  // made by the constructor
    // True while a task read from a project waits for its media information: the stored state,
    // engine, languages, range and region are then kept. Set by the project's readers.
    bool loadedFromProject() const { return m_loadedFromProject; }
    void setLoadedFromProject(bool loaded) { m_loadedFromProject = loaded; }
    // The file was not found when the project was read; relink() clears it.
    bool fileMissing() const { return m_fileMissing; }
    void setFileMissing(bool missing) { m_fileMissing = missing; }

public slots:
    void setVideoPosition(qlonglong time);
    void setCropRect(QRect _cropRect);
    void setInTimeRange(qlonglong timeRange_in);
    void setoutTimeRange(qlonglong timeRange_out);
    void setFrameNumber_orc(double Num);

signals:
    void err(QString errinfo);
    void progress_updata(float f);
    void completedSig();
    void stateChanged(int state);
    void loadThumbnail_ok();
    // First thing in the destructor, while the task's engine and workers still exist: windows
    // that use them (the subtitle-area analysis shares the task's engine) end that use here.
    void aboutToBeDestroyed();
    // GUI thread: the load that requestOcrEngine queued has ended; `ppocr` is set (loaded or not).
    void ocrEngineReady();
    // GUI thread: the outcome of requestPreview. `text` holds the lines, each followed by "\n";
    // `image` the part of the frame, with red boxes around the PaddleOCR items. `reason` is
    // readable (the engine's load failure among others).
    void previewReady(QString text, QImage image);
    void previewFailed(QString reason);

    // --- the PaddleOCR engine, made on first need (my_video_suborc_engine.cpp) ---
public:
    // GUI thread. Queues the making and loading of the engine on the global thread pool unless
    // that has been done or queued, and returns at once: true when `ppocr` is already set.
    // Otherwise ocrEngineReady follows once the load has ended. An engine whose load failed is
    // loaded again here (and in waitForOcrEngine), with the settings of now: a model chosen
    // since then is used.
    bool requestOcrEngine();
    // GUI thread. Whether the engine's load has ended (`ppocr` is then set).
    bool isOcrEngineReady() const;
    // GUI thread. The engine, made and loaded on this thread if need be (or waited for, when a
    // worker is loading it): blocks for up to one load. For callers that must answer at once;
    // others use requestOcrEngine.
    PPOCR_onnx_strategy *waitForOcrEngine();
    // Any thread may use the holder (it outlives the task while a load is in flight); its engine
    // is the task's `ppocr`, guarded by `ppocrMutex`.
    std::shared_ptr<LazyOcrEngine> ocrEngineHolder() const { return m_ocrEngine; }
    // Whether a worker of an ended run still runs, or waits to be deleted. Such a worker has been
    // told to stop and reports nothing more to the task.
    bool workersWindingDown() const;
    // The task's run: what it has collected and which workers it holds, read only.
    const TaskRun &run() const { return *m_run; }
    // The samples as the task's record holds them now: the active run's, else `samples`.
    QList<My_sub> currentSamples() const;
    // Makes the player and loads the file unless it has been; true when the player can seek and
    // play now, false when the caller goes on once the player's status has settled (the run's
    // onMediaSettled).
    bool ensurePlayerMedia();
    struct PreviewResult;  // what one recognition of requestPreview gave (my_video_suborc_engine.cpp)

    // --- runs (my_video_suborc.cpp; the run itself is TaskRun) ---
public:
    // Held around each use of ppocr(): the frame worker of a player-driven run, the preview and
    // the subtitle-area analysis share the engine, which serves one caller at a time. It lives
    // as long as the workers of a deleted task that still use it.
    QMutex &ppocrMutex() const { return *m_ppocrMutex; }

public slots:
    // GUI thread. Starts a run of a task that can run (canContinue) and returns at once; the run
    // ends with completedSig. Any other task only gets "状态不是就绪" in `info` and `err`.
    void run_mian();
    // GUI thread. Records the stop in the record (`stopFlag`, read by no worker); an active
    // run ends at once in state 5 (cancelled), with its completedSig, whatever its workers are doing.
    void stop_slots();
    // GUI thread. Recognises the part `cropRect` of a frame of the video window's player (video
    // pixels): `outText` gets the lines, each followed by "\n"; `outimage` the part, with red
    // boxes around the PaddleOCR items. False when the part is empty or the PaddleOCR engine is
    // not loaded.
    bool preview_ORC_V2(QImage *rawimage, QString *outText, QImage *outimage);
    // GUI thread. The same recognition of the part `cropRect` of `frame` (video pixels), on a
    // pool thread; returns at once, and previewReady or previewFailed follows. The PaddleOCR
    // engine is loaded first when need be; one that cannot be loaded fails the preview with its
    // reason and the model question. A frame asked for while one is recognised replaces any
    // frame that waits.
    void requestPreview(const QImage &frame);

private:
    TaskRecord m_record;
    QMediaPlayer *m_player = nullptr;  // owned, no Qt parent
    QVideoSink *m_videoSink = nullptr;  // the player's child
    QMediaMetaData m_metaData;
    QSize m_videoSize;
    MyIdentification_engine m_identification{this};
    PPOCR_onnx_strategy *m_ppocr = nullptr;
    WinOcrEngine *m_winOcr = nullptr;  // owned
    QPixmap m_thumbnail;
    bool m_loadedFromProject = false;
    bool m_fileMissing = false;
    std::shared_ptr<QMutex> m_ppocrMutex = std::make_shared<QMutex>();

    TaskRun *m_run = nullptr;  // the task's child, made by the constructor
    void connectRun();
    void applyRunResult(const TaskRunResult &result);
    void askOcrModelQuestion();
    void askSpeechModelQuestion();
    // The preview off the GUI thread (requestPreview).
    void startPreview(bool engineJustLoaded = false);
    void onPreviewFinished();
    void onOcrEngineReadyForPreview();
    void waitForPreview();  // the destructor: a recognition in flight uses the task's engines
    QFuture<void> runningPreview() const;  // the recognition in flight, or an invalid future
    void retryFailedOcrEngine();
    QImage m_previewPart;  // the part that waits to be recognised
    bool m_previewRunning = false;
    bool m_previewWaitsForEngine = false;
    QFutureWatcher<PreviewResult> *m_previewWatcher = nullptr;  // child of the task
    void onOcrEngineLoaded();
    void adoptOcrEngine();

    TaskSubtitles m_subtitles{this};
    int m_state = New;  // TaskState; see TaskRun::setState
    void setState(int state);

    std::shared_ptr<LazyOcrEngine> m_ocrEngine;                 // made by the constructor
    QFutureWatcher<void> *m_ocrEngineWatcher = nullptr;         // the queued load; child of the task

    // --- opening a file, merge, texts (my_video_suborc.cpp) ---
private:
    void onOpened(const MediaOpenQueue::Result &result);
    void onMediaStatusChanged(QMediaPlayer::MediaStatus status);
    void readMediaInfo();
    bool detectTracks();  // false: neither sound nor picture (state 4)
    QString exportTextOf(const My_sub_ok &line) const;

    std::shared_ptr<MediaOpenQueue::Request> m_openRequest;  // the file being read, until it is
    Quorvin::MediaSummary m_media;                            // what the reading found

    // A loaded player holds a decoding pipeline (tens of MiB, a dozen threads, open files), and
    // most open tasks never play: it is made when needed and let go when not.
    void releasePlayer();
    qint64 m_pendingSeek = -1;  // ms; a seek asked for while the media loads
};

QDataStream &operator<<(QDataStream &out, const My_video_subORC &task);
// Reads records of version 2 to 5; fields a record lacks keep their defaults. Then opens the file.
QDataStream &operator>>(QDataStream &in, My_video_subORC &task);
QDebug operator<<(QDebug dbg, const My_video_subORC &task);
