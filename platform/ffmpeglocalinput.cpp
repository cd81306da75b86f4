#include "platform/ffmpeglocalinput.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platformlogging.h"

namespace {

// FFmpeg's own messages (a damaged packet, a guessed time base) would go straight to standard
// error; they go to our category instead: its errors as warnings, everything else as debug lines.
void logFromFfmpeg(void *context, int level, const char *format, va_list args)
{
    const int severity = level & 0xff;  // the higher bits carry a colour hint
    if (severity > av_log_get_level())
        return;
    const bool warning = severity <= AV_LOG_ERROR;
    if (warning ? !lcPlatform().isWarningEnabled() : !lcPlatform().isDebugEnabled())
        return;
    char line[1024];
    int printPrefix = 1;
    va_list copy;
    va_copy(copy, args);
    av_log_format_line2(context, level, format, copy, line, int(sizeof line), &printPrefix);
    va_end(copy);
    const QByteArray text = QByteArray(line).trimmed();
    if (text.isEmpty())
        return;
    if (warning)
        qCWarning(lcPlatform, "FFmpeg: %s", text.constData());
    else
        qCDebug(lcPlatform, "FFmpeg: %s", text.constData());
}

void routeFfmpegMessages()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(logFromFfmpeg); });
}

// Every file FFmpeg opens for an input (the file itself, and what a playlist inside it names)
// comes through here. It is opened without blocking, so that a FIFO or a device put where a file
// was (after the caller's check) cannot hold the reading thread in open() or read(); only a
// regular file is handed on, through its already open descriptor, so that the name cannot be
// swapped between this check and FFmpeg's own open.
int openLocalForFfmpeg(AVFormatContext *context, AVIOContext **pb, const char *url, int flags, AVDictionary **options)
{
    if (flags & AVIO_FLAG_WRITE)
        return AVERROR(EPERM);
    const char *path = url;
    if (std::strncmp(path, "file:", 5) == 0)
        path += 5;
    else if (const char *colon = std::strchr(path, ':'); colon && (!std::strchr(path, '/') || colon < std::strchr(path, '/')))
        return AVERROR(EPERM);  // another protocol
    int fd = -1;
    do {
        fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return AVERROR(errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return AVERROR(ENODEV);
    }
    // Reads of a regular file block as usual from here on.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The descriptor's own link opens the very file it holds (no path is looked up again).
    const QByteArray own = "file:/proc/self/fd/" + QByteArray::number(fd);
    AVDictionary *protocolOptions = nullptr;
    if (options && *options)
        av_dict_copy(&protocolOptions, *options, 0);
    av_dict_set(&protocolOptions, "protocol_whitelist", "file", 0);
    const int rc = avio_open2(pb, own.constData(), flags, &context->interrupt_callback, &protocolOptions);
    av_dict_free(&protocolOptions);
    ::close(fd);
    return rc;
}

}  // namespace

namespace Quorvin {

int openLocalMediaFile(AVFormatContext **format, const QString &path)
{
    routeFfmpegMessages();
    *format = nullptr;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return AVERROR(ENOENT);
    const QByteArray url = "file:" + QFile::encodeName(info.absoluteFilePath());
    AVFormatContext *context = avformat_alloc_context();
    if (!context)
        return AVERROR(ENOMEM);
    context->io_open = openLocalForFfmpeg;
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // On failure the context is freed and set to null.
    const int rc = avformat_open_input(&context, url.constData(), nullptr, &options);
    av_dict_free(&options);
    *format = rc < 0 ? nullptr : context;
    return rc;
}

int chooseVideoStream(const AVFormatContext *format)
{
    if (!format)
        return -1;
    int best = -1;
    bool bestDefault = false;
    qint64 bestArea = -1;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream *stream = format->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || (stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        const bool isDefault = stream->disposition & AV_DISPOSITION_DEFAULT;
        const qint64 area = qint64(qMax(stream->codecpar->width, 0)) * qMax(stream->codecpar->height, 0);
        if (best < 0 || (isDefault && !bestDefault) || (isDefault == bestDefault && area > bestArea)) {
            best = int(i);
            bestDefault = isDefault;
            bestArea = area;
        }
    }
    return best;
}

int displayRotation(const AVStream *stream)
{
    if (!stream)
        return 0;
    size_t size = 0;
    const uint8_t *data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!data || size < 9 * sizeof(int32_t))
        return 0;
    const int32_t *matrix = reinterpret_cast<const int32_t *>(data);
    // The matrix gives the angle counter-clockwise; a mirrored one gives NaN.
    const double counterClockwise = av_display_rotation_get(matrix);
    if (std::isnan(counterClockwise))
        return 0;
    const long clockwise = std::lround(-counterClockwise);
    const long turned = ((clockwise % 360) + 360) % 360;
    if (turned % 90 != 0)
        return 0;
    return int(turned);
}

}  // namespace Quorvin
