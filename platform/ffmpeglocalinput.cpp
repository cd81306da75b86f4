#include "platform/ffmpeglocalinput.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace Quorvin {

int openLocalMediaFile(AVFormatContext **format, const QString &path)
{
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
