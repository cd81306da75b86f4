#pragma once
// The duration of a local media file, read from its container. The task's media player reports
// the duration of videos, but on this platform's player backend a file that holds only sound and
// is played without an audio output fails to load before any duration is known; the task then
// asks here.

#include <QString>
#include <QtGlobal>

namespace Quorvin {
// Milliseconds; 0 when the file cannot be opened or its container gives no duration. Opens only
// local files (see ffmpeglocalinput.h). Reads only the container headers (fast), never throws.
// Any thread.
qint64 probeMediaDurationMs(const QString &path);
}  // namespace Quorvin
