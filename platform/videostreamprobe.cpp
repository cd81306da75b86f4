#include "platform/videostreamprobe.h"

#include <QFileInfo>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

namespace Quorvin {

std::optional<VideoStreamInfo> probeVideoStream(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    // The file protocol only, as the video decoder opens files.
    const QByteArray url = "file:" + info.absoluteFilePath().toUtf8();
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext *format = nullptr;
    const int rc = avformat_open_input(&format, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0)
        return std::nullopt;

    std::optional<VideoStreamInfo> result;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (index >= 0) {
            const AVStream *stream = format->streams[index];
            VideoStreamInfo video;
            if (stream->codecpar->width > 0 && stream->codecpar->height > 0)
                video.frameSize = QSize(stream->codecpar->width, stream->codecpar->height);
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
