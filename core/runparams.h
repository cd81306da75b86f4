#pragma once
// The settings of one run, filled once when the run starts and handed to each of its workers as
// one value; each worker takes what it needs. The pointers belong to the task and its run and
// outlive the workers' threads.

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <atomic>

#include "engines/my_sub.h"

class FrameCache;
class OcrEngine;
class PPOCR_onnx_strategy;
class QMutex;
class TaskSubtitles;
class WinOcrEngine;

struct RunParams
{
    QString path;          // the media file
    QRect region;          // video-frame pixels
    qint64 in = 0;         // ms: the in point
    qint64 from = 0;       // ms: where reading begins (the in point, or where a run resumes)
    qint64 out = 0;        // ms: the out point
    double frameStep = 4;  // the task's frame step
    int engineType = 0;    // an enumIdentification_engine
    QString language;      // the recognition language in use
    bool vad = false;      // speech: voice-activity detection first
    std::atomic_bool *stop = nullptr;  // the run's stop request, read by every worker
    FrameCache *cache = nullptr;       // frame paths: the run's frame cache, once made
    WinOcrEngine *winOcr = nullptr;
    PPOCR_onnx_strategy *ppocr = nullptr;  // the task's engine, once loaded
    QMutex *ppocrMutex = nullptr;          // held around each use of `ppocr`

    // The OCR engine the run's frames are read with, by `engineType`: the second engine or the
    // task's PaddleOCR engine; null for any other type (or an engine not there). Its lock is held
    // around each reading when there is one (the task's PaddleOCR engine is shared with the
    // preview and the subtitle-area analysis; the second engine reads side by side).
    OcrEngine *ocrEngine() const;
    QMutex *ocrEngineLock() const;
};

// What every worker of a run takes of its settings: what it reads, over which span of the
// video, and the run's stop request. Made from the run's RunParams as a worker is made.
struct WorkerSettings
{
    WorkerSettings() = default;
    explicit WorkerSettings(const RunParams &params)
        : path(params.path), region(params.region), in(params.in), from(params.from), out(params.out),
          stop(params.stop)
    {
    }

    QString path;                      // the media file
    QRect region;                      // video-frame pixels
    qint64 in = 0;                     // ms: the in point (progress counts from it)
    qint64 from = 0;                   // ms: where reading begins
    qint64 out = 0;                    // ms: the out point
    std::atomic_bool *stop = nullptr;  // the run's stop request; polled before each frame

    bool stopRequested() const { return stop && stop->load(); }
};

// What a task hands its run as the run starts (TaskRun::start): the workers' settings, and what
// the run needs of the task to continue where the last run stopped and to merge what it reads.
// The run reads the task's subtitles through `lines` (the user may edit them meanwhile) and
// writes nothing of the task: its end hands back one TaskRunResult.
struct TaskRunInput
{
    RunParams params;  // the run fills in `from`, `stop` and `cache`
    int storedEngineType = 0;  // the engine type as the task holds it (said when unknown)
    int state = 0;             // the task's state as the run starts
    qint64 resumeAt = 0;       // ms: the task's resume position
    QList<My_sub> samples;     // the task's samples before the run
    const TaskSubtitles *lines = nullptr;  // the task's subtitles
    QSize picture;             // the picture size, invalid when unknown
    int filterWidth = 0;       // the width the position filter measures against
    bool smartFilter = false;  // the position filter after the merge
    qint64 duration = 0;       // ms
};

// What a run hands back to its task once, as it ends. Fields a run leaves alone are flagged so.
struct TaskRunResult
{
    int state = 0;              // the task's state at the end
    qint64 resumeAt = 0;        // ms: where the next run continues (0: from the in point)
    bool samplesTaken = false;  // the run read a sample: `samples` are the task's from now on
    QList<My_sub> samples;
    bool linesReplaced = false;  // `lines` replace the task's subtitles
    QList<My_sub_ok> lines;
    bool failureOver = false;  // the run completed: the text of an earlier failure goes
};
