#include "engines/ortsessionsetup.h"

#include <QThread>

#include <onnxruntime_session_options_config_keys.h>

namespace Quorvin {

void setOcrSessionThreads(Ort::SessionOptions &options)
{
    options.SetIntraOpNumThreads(qMax(1, QThread::idealThreadCount()));
    options.SetInterOpNumThreads(1);
    // Engines often run side by side (the decoder's pool), each session with a thread per core:
    // spinning workers then starve each other. Measured on a busy 8-core machine, one engine's
    // batch OCR took 1065 ms with spinning and 440 ms without.
    options.AddConfigEntry(kOrtSessionOptionsConfigAllowIntraOpSpinning, "0");
    // The planned memory pattern kept about 110 MiB more per detector (768 x 960 input) resident
    // between runs, with no measurable gain in speed; a pool holds several engines.
    options.DisableMemPattern();
}

std::basic_string<ORTCHAR_T> ortPath(const QString &path)
{
#ifdef _WIN32
    return path.toStdWString();
#else
    return path.toStdString();
#endif
}

std::vector<int64_t> declaredInputShape(const Ort::Session &session, size_t index)
{
    const Ort::TypeInfo info = session.GetInputTypeInfo(index);
    return info.GetTensorTypeAndShapeInfo().GetShape();
}

std::vector<int64_t> declaredOutputShape(const Ort::Session &session, size_t index)
{
    const Ort::TypeInfo info = session.GetOutputTypeInfo(index);
    return info.GetTensorTypeAndShapeInfo().GetShape();
}

}  // namespace Quorvin
