#pragma once
// How many threads each OCR session made on the calling thread may use. By default a session
// spreads over every core, which suits one engine; engines that run side by side (the hardware
// decoder's pool) share the cores, and with every session using all of them they mostly wait for
// each other.

namespace Quorvin {

// The intra-op thread count asked for on this thread, or 0 when none was (use every core).
int ocrSessionThreadsOverride();

// Sessions made on this thread while the scope lives use `threads` intra-op threads (at least 1).
class OcrSessionThreadsScope
{
public:
    explicit OcrSessionThreadsScope(int threads);
    ~OcrSessionThreadsScope();
    OcrSessionThreadsScope(const OcrSessionThreadsScope &) = delete;
    OcrSessionThreadsScope &operator=(const OcrSessionThreadsScope &) = delete;

private:
    int m_previous;
};

}  // namespace Quorvin
