#pragma once
// Whole frames of a local video at chosen times, decoded with FFmpeg on the calling thread: for
// work that looks at a few pictures spread over a file (the search for the subtitle area) without
// moving a media player or waiting on the GUI thread. Not thread-safe: one thread uses an object.

#include <QImage>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace Quorvin {

class VideoFrameGrabber
{
public:
    VideoFrameGrabber();
    ~VideoFrameGrabber();
    VideoFrameGrabber(const VideoFrameGrabber &) = delete;
    VideoFrameGrabber &operator=(const VideoFrameGrabber &) = delete;

    // Opens the video stream a player would show of the local file `path` (see ffmpeglocalinput.h). False with a
    // readable reason in `error` when the file cannot be read or holds no picture. Never throws.
    bool open(const QString &path, QString *error = nullptr);
    // The stream's length in ms (0 when unknown) and its picture size as players show it (a
    // phone's video stored turned is upright); valid after open().
    qint64 durationMs() const;
    QSize frameSize() const;

    // The frame shown at `ms` (the last one that starts at or before it; the first frame for a
    // time before it, the last for a time after the end) as a 32-bit RGB image of the stream's
    // picture size, upright, in the colours players show. Null when nothing could be decoded.
    // Never throws.
    QImage frameAt(qint64 ms);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace Quorvin
