#pragma once
// What a local media file holds, read from its container with FFmpeg: its duration, whether it has
// sound and a picture, and a small picture from its middle. The task reads a file's media
// information here when it opens it, instead of loading it into a media player: a player holds a
// decoding pipeline (tens of MiB, a dozen threads, open files) for as long as it has a source.

#include <QImage>
#include <QSize>
#include <QString>
#include <QtGlobal>

namespace Quorvin {
// Milliseconds; 0 when the file cannot be opened or its container gives no duration. Opens only
// local files (see ffmpeglocalinput.h). Reads only the container headers (fast), never throws.
// Any thread.
qint64 probeMediaDurationMs(const QString &path);

struct MediaSummary
{
    bool opened = false;     // the container was recognised and its streams read
    bool hasVideo = false;   // a video stream that is not an attached cover picture
    bool hasAudio = false;
    qint64 durationMs = 0;   // 0 when unknown
    QSize frameSize;         // of the video stream a player shows, upright; invalid when unknown
    // A frame from about the middle of the video, upright and in the colours players show, scaled to fit `pictureBox` (aspect ratio kept);
    // null when there is no picture or none could be decoded.
    QImage picture;
};

// Opens only an existing regular file (no FIFO, device or folder is ever opened, so the call never
// blocks on one) through the file protocol only. Decodes at most one frame, on the calling thread
// alone. Never throws. Any thread.
MediaSummary summarizeMediaFile(const QString &path, const QSize &pictureBox);
}  // namespace Quorvin
