#pragma once
// Makes the small picture of a task row on a thread of its own: a frame from the middle of the
// file scaled to fit 112 x 63, or the music icon stretched to 112 x 63 for a file without a
// picture (a sound file, a missing or unreadable file, no frame within the waits). The report
// always comes, at the latest about 10 s after the start.
//
// The image is a QImage: a QPixmap may only be made on the GUI thread, which the receiver does.
// requestInterruption() ends its waits early (the report then comes with whatever it has); the
// task asks for it when it is deleted, and leaves the worker to delete itself.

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

signals:
    // Emitted once, from the worker thread.
    void outImageSig(QImage image);

public slots:
    // Worker thread: grabs the thumbnail with a media player and video sink of this thread,
    // emits it and returns it.
    QImage getVideoThumbnail();
    void run() override;

private:
    QUrl m_url;
};
