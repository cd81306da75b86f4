#include "engines/ortsessionsetup.h"

#include <QThread>

namespace Quorvin {

void setOcrSessionThreads(Ort::SessionOptions &options)
{
    options.SetIntraOpNumThreads(qMax(1, QThread::idealThreadCount()));
    options.SetInterOpNumThreads(1);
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
