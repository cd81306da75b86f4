#include "core/getvideothumbnail.h"

#include "core/corelogging.h"

#include <QEventLoop>
#include <QMediaPlayer>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include <memory>

namespace {
const char kFallbackIcon[] = ":/new/1_1image/Resource/image/winOCRUI/1.1/music.note.tv.fill.svg";
constexpr int kWaitMs = 5000;
// How often a wait looks whether the worker has been asked to end.
constexpr int kInterruptionPollMs = 20;

// Runs a local event loop of this thread until `signal` of the player fires, the wait ends, or
// the thread is asked to end (its task is being deleted).
template <typename Signal>
void waitFor(QMediaPlayer *player, Signal signal)
{
    QThread *thread = QThread::currentThread();
    if (thread->isInterruptionRequested())
        return;
    QEventLoop loop;
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    QObject::connect(player, signal, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, thread] {
        if (thread->isInterruptionRequested())
            loop.quit();
    });
    poll.start(kInterruptionPollMs);
    loop.exec();
}
}  // namespace

GetVideoThumbnail::GetVideoThumbnail(QObject *parent) : QThread(parent) {}

void GetVideoThumbnail::run()
{
    qCDebug(lcCore) << "run...";
    getVideoThumbnail();
}

QImage GetVideoThumbnail::getVideoThumbnail()
{
    // The player and the sink belong to this thread and die before it ends.
    auto player = std::make_unique<QMediaPlayer>();
    auto sink = std::make_unique<QVideoSink>();
    player->setSource(m_url);
    player->setVideoSink(sink.get());

    if (player->error() == QMediaPlayer::NoError)
        waitFor(player.get(), &QMediaPlayer::mediaStatusChanged);

    player->setPosition(player->duration() / 2);
    player->play();
    qCDebug(lcCore) << "QMediaPlayer::" << player->error() << player->duration() << player->mediaStatus() << player->position();
    waitFor(player.get(), &QMediaPlayer::positionChanged);

    const QVideoFrame frame = sink->videoFrame();
    QImage image;
    if (frame.width() <= 0) {
        image = QImage(QString::fromLatin1(kFallbackIcon)).scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    } else {
        image = frame.toImage().scaled(kWidth, kHeight, Qt::KeepAspectRatio, Qt::FastTransformation);
    }
    player->stop();
    player.reset();
    sink.reset();

    emit outImageSig(image);
    return image;
}
