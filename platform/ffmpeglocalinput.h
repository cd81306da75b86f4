#pragma once
// Opening a stored media path with FFmpeg's demuxers so that only a local file is ever read: the
// path must name an existing regular file, it is handed to the file protocol explicitly, and no
// other protocol is allowed, so that neither the path ("http://…", "concat:…") nor a playlist
// inside the file can make FFmpeg open a network address or another protocol. The rule of every
// reader here: the video decoder, the probes and the sound decoder. Private to the platform target
// (FFmpeg types). Any thread.

#include <QString>

struct AVFormatContext;
struct AVStream;

namespace Quorvin {

// avformat_open_input on the local file `path`: 0 and *format set on success, otherwise a negative
// FFmpeg error code (AVERROR(ENOENT) when `path` is no existing regular file, AVERROR(ENODEV) when
// it turned into something else, such as a FIFO, before it was opened) and *format null. No open
// or read of it waits for a writer: only a regular file is read.
// From its first call on, FFmpeg's own messages go to the category "quorvin.platform" (its errors
// as warnings, the rest as debug lines) instead of standard error.
int openLocalMediaFile(AVFormatContext **format, const QString &path);

// The video stream a player shows of an opened file: among the video streams that are not an
// attached picture (a cover), one marked as the default, else any; among those the largest
// picture, the first in file order when equal. A small first stream (a blank second angle, a
// preview) is passed over. -1 when the file has no such stream. Every reader that opens a video
// asks here, so that all of them read the same picture.
int chooseVideoStream(const AVFormatContext *format);

// How far the stream's picture must be turned clockwise to stand as players show it (the display
// matrix of a phone's video): 0, 90, 180 or 270 degrees. Mirroring and angles between the
// quarters are ignored (0).
int displayRotation(const AVStream *stream);

}  // namespace Quorvin
