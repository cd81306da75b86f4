#pragma once
// Writing files whole (platform/textfile.h, included here for the windows) and showing files in
// the desktop's file manager. GUI thread (file manager) or any thread (writing).

#include <QString>

#include "platform/textfile.h"

namespace Quorvin {

// Shows a file or folder in the desktop's file manager: a folder is opened, a file's folder is
// opened. An empty path does nothing (false). No command line is built from the path.
bool showInFileManager(const QString &path);

}  // namespace Quorvin
