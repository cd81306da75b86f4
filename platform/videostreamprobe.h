#pragma once
// The picture size (upright, as players show it) and length of the video stream a player shows of
// a local file, read from its container.
// Some containers (MPEG transport streams) give the media player no resolution in its metadata;
// the task and the video decoder ask here instead.

#include <QSize>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace Quorvin {

struct VideoStreamInfo
{
    QSize frameSize;       // pixels; invalid when the container does not say
    qint64 durationMs = 0; // the stream's own length, else the container's; 0 when unknown
};

// Opens only local files (no other protocol, whatever the name says) and reads the container's
// headers. std::nullopt for a missing or unreadable file and for a file without a video stream.
// Never throws. Any thread.
std::optional<VideoStreamInfo> probeVideoStream(const QString &path);

}  // namespace Quorvin
