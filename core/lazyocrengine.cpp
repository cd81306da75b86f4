#include "core/lazyocrengine.h"

#include <QMutexLocker>

#include <utility>

#include "engines/ppocr_onnx_strategy.h"

std::atomic_int LazyOcrEngine::s_enginesMade{0};

LazyOcrEngine::~LazyOcrEngine()
{
    delete m_engine;
    qDeleteAll(m_failed);
}

PPOCR_onnx_strategy *LazyOcrEngine::engine()
{
    QMutexLocker lock(&m_mutex);
    while (m_state == State::Loading)
        m_ended.wait(&m_mutex);
    if (m_state == State::Ready || m_abandoned)
        return m_engine;
    m_state = State::Loading;
    lock.unlock();

    // Outside the lock: engineIfReady and isReady answer at once while the models load.
    ++s_enginesMade;
    auto *engine = new PPOCR_onnx_strategy(nullptr);
    // Made on whichever thread asked first and then used by several: it belongs to none, so no
    // thread's end or event loop concerns it. It uses no events.
    engine->moveToThread(nullptr);
    engine->loadModel();  // never throws; a failure is in `loaded` and `status`

    lock.relock();
    m_engine = engine;
    m_state = State::Ready;
    m_ended.wakeAll();
    return engine;
}

PPOCR_onnx_strategy *LazyOcrEngine::engineIfReady() const
{
    QMutexLocker lock(&m_mutex);
    return m_state == State::Ready ? m_engine : nullptr;
}

bool LazyOcrEngine::isReady() const
{
    QMutexLocker lock(&m_mutex);
    return m_state == State::Ready;
}

void LazyOcrEngine::abandon()
{
    QMutexLocker lock(&m_mutex);
    m_abandoned = true;
}

bool LazyOcrEngine::forgetFailedEngine()
{
    QMutexLocker lock(&m_mutex);
    if (m_state != State::Ready || !m_engine || m_engine->loaded || m_abandoned)
        return false;
    m_failed.append(std::exchange(m_engine, nullptr));
    m_state = State::Idle;
    return true;
}

int LazyOcrEngine::enginesMade()
{
    return s_enginesMade.load();
}
