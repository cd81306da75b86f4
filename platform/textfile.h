#pragma once
// Writing files whole (project files, exported subtitle texts): the window and the command line
// write through the same functions. Any thread.

#include <QByteArray>
#include <QString>

namespace Quorvin {

// Replaces the content of `path` (a link: of the file at the end of its chain of links) with
// `bytes`. The new content is written beside it under a hidden name and renamed over it once
// complete, so that the file is always either the old one or the new one whole: a failed write
// leaves the old file and no other, and a kill leaves at most the hidden part, which the next
// save of the same file removes (or removeSaveLeftovers). An existing file keeps its permissions;
// a read-only one is refused. False with `error` set to the reason (the system's where it has
// one) on failure. Any thread.
bool replaceFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Removes from `folder` the hidden parts that saves killed before their end left there (of any
// file; parts this process is writing now stay). Any thread.
void removeSaveLeftovers(const QString &folder);

// Writes `text` to `path` as UTF-8 without a byte-order mark, each "\n" written as CR LF (Qt's
// text mode does not do that on this platform), through replaceFile.
bool writeTextFile(const QString &path, const QString &text, QString *error = nullptr);

}  // namespace Quorvin
