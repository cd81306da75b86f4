#pragma once
// The speech worker of one task: decodes the sound of the task's time range to 16 kHz mono,
// optionally cuts it into voiced segments with the process-wide voice-activity detector, and
// transcribes the segments one after another with the speech library (whisper.cpp), handing
// timed lines to the task.
//
// The library's model context is process-wide: loaded from the setting
// "WhisperSetting/model_selection_name" by the first init() that needs it, shared by every task,
// held by each run until the run ends, and freed by freeWhisperContext() or a worker's
// destructor; a free asked for while a run holds the context takes effect when the run ends.
//
// Threads: init(), isModelLoaded(), freeWhisperContext() and the destructor on the GUI thread;
// the run (decoding, detection, transcription, the library's callbacks) on the worker's thread.
// Runs of several workers may overlap: they take turns at the shared context, one library call
// at a time, and at the shared voice-activity detector.
// Signals other than failed() from init() are emitted on the worker's thread.

#include "engines/my_sub.h"

#include <QList>
#include <QString>
#include <QThread>

#include <atomic>
#include <vector>

struct whisper_context;
namespace SpeechWindow {
class Sound;
}

class Whisper_bin_GPU_strategy : public QThread
{
    Q_OBJECT

public:
    Whisper_bin_GPU_strategy();
    // Gives back a hold this worker still has and asks for the shared context to be freed, as
    // freeWhisperContext() does. The thread must have finished (the owner sets the stop flag and
    // waits for it first).
    ~Whisper_bin_GPU_strategy() override;

    // GUI thread. Stores the run's file, range [inTime, outTime] in ms, the run's stop request
    // (polled by the run, may be null) and language code, and takes a hold on the shared model
    // context, loading it when none is loaded (this blocks while the library reads the model).
    // When no context can be loaded, emits failed() with the missing-model message.
    void init(QString filePath, qint64 inTime, qint64 outTime, std::atomic_bool *stopFlag, QString language);

    // Whether init() found or loaded a model context; start() the thread only when true.
    bool isModelLoaded();

    // Why the last init() that had to load the model could not, when the file was there but
    // damaged (a readable text naming the file); empty otherwise, also for a missing file.
    QString modelFailure() const { return m_modelFailure; }

    // Cut the sound into voiced segments before transcription. Set before start().
    void setVoiceActivityDetection(bool on) { m_vad = on; }

signals:
    void updateUI();
    // The lines of a run, once at its end (also after a stop, with the lines so far). Times are in
    // ms from the first decoded sample; the task adds its in time. After a run that failed
    // (failed() was emitted first) the list is empty and is not a result.
    void finished(QList<My_sub_ok> out_list);
    // From init() on the calling thread when no model can be loaded; from a run on the worker's
    // thread when the run cannot produce lines (undecodable or silent sound, unusable
    // voice-activity model), followed by finished() with an empty list.
    void failed(QString info);
    void progress_updataSig(float out_progress);

public slots:
    void run_slots();

protected:
    void run() override;

private:
    bool m_vad = false;
    static void progressCallback(whisper_context *ctx, struct whisper_state *state, int progress, void *userData);
    static bool abortCallback(void *userData);
    bool stopRequested() const { return stopFlag && stopFlag->load(); }
    QList<My_sub_ok> transcribe(const SpeechWindow::Sound &sound, QString *failure);
    // Waits for this run's turn at the shared context (then held until the caller unlocks it);
    // false, without the turn, when the run is stopped while it waits.
    bool takeTurn();
    void releaseHold();

    QString language = QStringLiteral("auto");
    std::atomic_bool *stopFlag = nullptr;
    QString filePath;
    qint64 inTime = 0;
    qint64 outTime = 0;
    bool modelLoaded = false;
    whisper_context *context = nullptr;
    bool m_holding = false;  // this worker holds the shared context (from init() to the end of its run)
    QString m_modelFailure;
    int segmentCount = 0;
    int segmentIndex = 0;
};

// GUI thread. Asks for the shared model context to be freed: at once when no run holds it,
// otherwise when the last holding run ends. The next init() loads the model named by the
// setting at that moment. Always returns true.
bool freeWhisperContext();
