/*
 * Holds a per-thread intra-op thread override; each scope sets it (at least 1) and restores the
 * previous value, so scopes nest.
 */
#include "engines/ocrsessionthreads.h"

namespace Quorvin {

namespace {
thread_local int t_threads = 0;
}

int ocrSessionThreadsOverride() { return t_threads; }

OcrSessionThreadsScope::OcrSessionThreadsScope(int threads) : m_previous(t_threads) { t_threads = threads < 1 ? 1 : threads; }

OcrSessionThreadsScope::~OcrSessionThreadsScope() { t_threads = m_previous; }

}  // namespace Quorvin
