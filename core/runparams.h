#pragma once
// The settings of one run, filled once when the run starts and handed to each of its workers as
// one value; each worker takes what it needs. The pointers belong to the task and its run and
// outlive the workers' threads.

#include <QRect>
#include <QString>

#include <atomic>

class FrameCache;
class PPOCR_onnx_strategy;
class QMutex;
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
};
