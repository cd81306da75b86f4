/*
 * Always refuses to append DirectML, returning an ORT_NOT_IMPLEMENTED status for the caller to
 * release; both arguments are ignored.
 */
#include "platform/directml.h"

#include <onnxruntime_cxx_api.h>

namespace Quorvin {
OrtStatus *appendDirectMLProvider(OrtSessionOptions * /*options*/, int /*deviceId*/)
{
    return Ort::GetApi().CreateStatus(ORT_NOT_IMPLEMENTED, "DirectML execution provider is not available on this platform");
}
}  // namespace Quorvin
