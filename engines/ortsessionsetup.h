#pragma once
// Session settings that every OCR session of ours shares. Internal to engines/: include only
// from .cpp files, since it pulls in ONNX Runtime's headers.

#include <QString>

#include <onnxruntime_cxx_api.h>

#include <string>
#include <vector>

namespace Quorvin {

// ONNX Runtime's own default ran a session on a single core here, so the thread counts are set
// explicitly: one operator at a time (the OCR graphs are sequential), spread over every core,
// with idle workers sleeping rather than spinning.
void setOcrSessionThreads(Ort::SessionOptions &options);

// Model paths are UTF-8 file names on this platform.
std::basic_string<ORTCHAR_T> ortPath(const QString &path);

// The declared shape of a session's input or output `index`. The type info object is kept alive
// while its shape is read (the shape view points into it).
std::vector<int64_t> declaredInputShape(const Ort::Session &session, size_t index);
std::vector<int64_t> declaredOutputShape(const Ort::Session &session, size_t index);

}  // namespace Quorvin
