#pragma once
// Writing files whole (project files, exported subtitle texts): the window and the command line
// write through the same functions. Any thread.

#include <QByteArray>
#include <QString>

namespace Quorvin {

// Replaces the content of `path` (a link: of the file it points at) with `bytes`. The new content
// is written beside it under a hidden name and renamed over it once complete, so that the file
// is always either the old one or the new one whole: a failed write leaves the old file and no
// other, and a kill leaves at most the hidden part, which the next save of the same file removes.
// An existing file keeps its permissions. False with `error` set on failure. Any thread.
bool replaceFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Writes `text` to `path` as UTF-8 without a byte-order mark, each "\n" written as CR LF (Qt's
// text mode does not do that on this platform), through replaceFile.
bool writeTextFile(const QString &path, const QString &text, QString *error = nullptr);

}  // namespace Quorvin
