#pragma once
// A task's PaddleOCR engine, made and loaded the first time one of its users needs it, at most
// once, whichever threads ask and however many ask at the same time; loaded again only after a
// failed load was set aside (forgetFailedEngine).
//
// Why: loading an engine takes a few hundred milliseconds and holds its model sessions for as long
// as the engine lives. Made when a file is opened, it froze the window for every file added and
// kept one engine per open task, most of which never run.
//
// Threads: every function may be called on any thread. The owner queues the load on a worker
// (a pool thread that calls `engine`) and goes on; whoever calls `engine` first makes and loads
// the engine on its own thread, and every other caller waits for that load to end. A load that
// is queued but not begun is thus taken over by the first caller that cannot wait, so a pool
// thread that waits never waits for a load queued behind it. The engine itself still serves one
// caller at a time: its users hold the task's `ppocrMutex` around each call.
//
// Ownership: shared by the task and the load in flight (std::shared_ptr). The engine is deleted
// with the last holder: when the task goes while its engine loads, the load finishes on its
// thread and the engine is deleted there, so the task never waits for it.

#include <QList>
#include <QMutex>
#include <QWaitCondition>

#include <atomic>

class PPOCR_onnx_strategy;

class LazyOcrEngine
{
public:
    LazyOcrEngine() = default;
    ~LazyOcrEngine();
    LazyOcrEngine(const LazyOcrEngine &) = delete;
    LazyOcrEngine &operator=(const LazyOcrEngine &) = delete;

    // Makes and loads the engine unless that has been done or is being done (then waits for that
    // load), and returns it: its `loaded` flag and `status` text tell whether it can be used. The
    // engine reads the OCR settings as they are at that moment. Null only after `abandon`.
    PPOCR_onnx_strategy *engine();
    // The engine when its load has ended, else null. Never waits, never starts a load.
    PPOCR_onnx_strategy *engineIfReady() const;
    bool isReady() const;
    // The owner is going: a load that has not begun yet is not carried out. A load in progress
    // finishes; its engine goes with the last holder.
    void abandon();
    // An engine whose load failed (a model not configured yet, or broken) is set aside, so that
    // the next `engine` call loads again with the settings of that moment. True when one was. The
    // engine set aside stays alive until the holder goes: its users may still look at it.
    bool forgetFailedEngine();

    // Engines made in this process so far (all holders together).
    static int enginesMade();

private:
    enum class State { Idle, Loading, Ready };

    mutable QMutex m_mutex;
    QWaitCondition m_ended;
    State m_state = State::Idle;
    bool m_abandoned = false;
    PPOCR_onnx_strategy *m_engine = nullptr;  // owned; set when a load has ended
    QList<PPOCR_onnx_strategy *> m_failed;    // owned; engines set aside by forgetFailedEngine

    static std::atomic_int s_enginesMade;
};
