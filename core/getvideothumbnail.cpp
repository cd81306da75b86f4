/*
 * On its own thread, summarizes the local file at m_url, turns the frame found into a task-row
 * picture and emits it once.
 */
#include "core/getvideothumbnail.h"

#include "core/corelogging.h"

#include "platform/mediaprobe.h"

namespace {
const char kFallbackIcon[] = ":/new/1_1image/Resource/image/winOCRUI/1.1/music.note.tv.fill.svg";
}  // namespace

GetVideoThumbnail::GetVideoThumbnail(QObject *parent) : QThread(parent) {}

void GetVideoThumbnail::run()
{
    qCDebug(lcCore) << "run...";
    getVideoThumbnail();
}

QImage GetVideoThumbnail::thumbnailOf(const QImage &frame)
{
    if (frame.isNull() || frame.width() <= 0)
        return QImage(QString::fromLatin1(kFallbackIcon)).scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // A frame larger than 112 x 63 is shrunk to fit with its shape kept, e.g. 1920 x 1080 becomes
    // 112 x 63; smaller ones pass unchanged.
    if (frame.width() > kWidth || frame.height() > kHeight)
        return frame.scaled(kWidth, kHeight, Qt::KeepAspectRatio, Qt::FastTransformation);
    return frame;
}

QImage GetVideoThumbnail::getVideoThumbnail()
{
    const Quorvin::MediaSummary summary = Quorvin::summarizeMediaFile(m_url.toLocalFile(), QSize(kWidth, kHeight));
    const QImage image = thumbnailOf(summary.picture);
    emit outImageSig(image);
    return image;
}
