/*
 * Reports the upright size and length of the video stream a player would show of a local file,
 * without decoding anything. It opens the container, reads its stream info, picks the stream with
 * chooseVideoStream and closes the file on every path after a successful open.
 */
#include "platform/videostreamprobe.h"

#include "platform/ffmpeglocalinput.h"


extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

namespace Quorvin {

std::optional<VideoStreamInfo> probeVideoStream(const QString &path)
{
    AVFormatContext *format = nullptr;
    if (openLocalMediaFile(&format, path) < 0)
        return std::nullopt;

    std::optional<VideoStreamInfo> result;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        const int index = chooseVideoStream(format);
        if (index >= 0) {
            const AVStream *stream = format->streams[index];
            VideoStreamInfo video;
            const int rotation = displayRotation(stream);
            // A size is set only when both sides are positive, and the sides are swapped for a 90
            // or 270 turn. Otherwise it stays invalid.
            if (stream->codecpar->width > 0 && stream->codecpar->height > 0)
                video.frameSize = rotation == 90 || rotation == 270 ? QSize(stream->codecpar->height, stream->codecpar->width)
                                                                    : QSize(stream->codecpar->width, stream->codecpar->height);
            if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
                video.durationMs = av_rescale_q(stream->duration, stream->time_base, AVRational{1, 1000});
            else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
                video.durationMs = format->duration / (AV_TIME_BASE / 1000);
            result = video;
        }
    }
    avformat_close_input(&format);
    return result;
}

}  // namespace Quorvin
