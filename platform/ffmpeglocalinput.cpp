#include "platform/ffmpeglocalinput.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdarg>
#include <mutex>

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
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int rc = avformat_open_input(format, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0)
        *format = nullptr;
    return rc;
}

}  // namespace Quorvin
