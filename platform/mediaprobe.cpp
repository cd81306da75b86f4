#include "platform/mediaprobe.h"

#include "platform/ffmpeglocalinput.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

namespace Quorvin {

qint64 probeMediaDurationMs(const QString &path)
{
    AVFormatContext *format = nullptr;
    if (openLocalMediaFile(&format, path) < 0)
        return 0;
    qint64 ms = 0;
    if (avformat_find_stream_info(format, nullptr) >= 0 && format->duration != AV_NOPTS_VALUE && format->duration > 0)
        ms = format->duration / (AV_TIME_BASE / 1000);
    avformat_close_input(&format);
    return ms;
}

}  // namespace Quorvin
