#pragma once
// Session settings that every OCR session of ours shares. Internal to engines/: include only
// from .cpp files, since it pulls in ONNX Runtime's headers.

#include <QString>

#include <onnxruntime_cxx_api.h>

#include <string>
#include <vector>

namespace Quorvin {

// The one ONNX Runtime environment of the process (ONNX Runtime keeps a single one anyway; a
// second Env only adds a reference). Made on first use, from any thread, and never destroyed, so
// that no session outlives it at exit. It owns a global intra-op thread pool (one thread per
// core, idle threads sleeping) and a registered CPU arena that the sessions of the task engines
// share, instead of a pool and an arena per session. Make every Env of the program through this
// function: the first Env made decides whether the global pool exists.
Ort::Env &sharedOrtEnv();

// Settings of one OCR session. With an override from OcrSessionThreadsScope on the calling thread
// (the decoder's engine pool, whose engines run side by side) the session keeps a small intra-op
// pool of its own with that many threads and an arena of its own (freed with the session);
// otherwise it runs on the shared environment's pool and allocates from the shared arena. In both
// cases one operator runs at a time and idle workers sleep rather than spin.
void setOcrSessionThreads(Ort::SessionOptions &options);

// Model paths are UTF-8 file names on this platform.
std::basic_string<ORTCHAR_T> ortPath(const QString &path);

// The declared shape of a session's input or output `index`. The type info object is kept alive
// while its shape is read (the shape view points into it).
std::vector<int64_t> declaredInputShape(const Ort::Session &session, size_t index);
std::vector<int64_t> declaredOutputShape(const Ort::Session &session, size_t index);

}  // namespace Quorvin
