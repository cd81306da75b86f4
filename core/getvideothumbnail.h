#pragma once
// Makes the small picture of a task row: a frame from the middle of the file scaled to fit
// 112 x 63, or the music icon stretched to 112 x 63 for a file without a picture (a sound file, a
// missing or unreadable file, no frame that could be decoded). The frame is decoded with FFmpeg,
// not with a media player: a player holds a decoding pipeline and its threads while it loads.
//
// The task's own files are read by the opening queue (MediaOpenQueue), which uses thumbnailOf;
// the worker thread here serves callers that want one picture on a thread of their own.
//
// The image is a QImage: a QPixmap may only be made on the GUI thread, which the receiver does.

#include <QImage>
#include <QThread>
#include <QUrl>

class GetVideoThumbnail : public QThread
{
    Q_OBJECT

public:
    explicit GetVideoThumbnail(QObject *parent = nullptr);

    // The file to picture; set before start().
    void setUrl(const QUrl &url) { m_url = url; }
    QUrl url() const { return m_url; }

    static constexpr int kWidth = 112;
    static constexpr int kHeight = 63;

    // Any thread. The row's picture for a frame already fitted into 112 x 63 (see
    // Quorvin::summarizeMediaFile), or the fallback icon when `frame` is null.
    static QImage thumbnailOf(const QImage &frame);

signals:
    // Emitted once, from the worker thread.
    void outImageSig(QImage image);

public slots:
    // Worker thread: reads the picture, emits it and returns it.
    QImage getVideoThumbnail();
    void run() override;

private:
    QUrl m_url;
};
