#pragma once
// Writing the exported subtitle texts and showing files in the desktop's file manager.
// GUI thread (file manager) or any thread (writing).

#include <QString>

namespace Quorvin {

// Writes `text` to `path` as UTF-8 without a byte-order mark, each "\n" written as CR LF (Qt's
// text mode does not do that on this platform). The file is replaced only when everything was
// written: a failed write leaves whatever stood there before. False with `error` set on failure.
bool writeTextFile(const QString &path, const QString &text, QString *error = nullptr);

// Shows a file or folder in the desktop's file manager: a folder is opened, a file's folder is
// opened. An empty path does nothing (false). No command line is built from the path.
bool showInFileManager(const QString &path);

}  // namespace Quorvin
