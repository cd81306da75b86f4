#pragma once
// The DirectML execution provider of ONNX Runtime. It does not exist on this platform: appending
// it always fails with a status, so every caller takes its CPU path.

struct OrtSessionOptions;
struct OrtStatus;

namespace Quorvin {
// Appends the DirectML provider for `deviceId` to `options`. Returns nullptr on success, else a
// status that the caller owns and releases (OrtApi::ReleaseStatus). Any thread.
OrtStatus *appendDirectMLProvider(OrtSessionOptions *options, int deviceId);
}  // namespace Quorvin
