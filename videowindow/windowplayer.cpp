#include "videowindow/windowplayer.h"

#include "core/videoframeconverter.h"
#include "videowindow/videowindowlogging.h"

#include <QAudioOutput>
#include <QMediaMetaData>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVideoSink>

#include <algorithm>

namespace {
// After a seek the worker reports the position again this much later: the backend can drop a
// seek made while its state changes, and the window's opening rewind looks for that.
constexpr int kSeekCheckMs = 150;
}  // namespace

// Owns the player, its sink and sound output on the player's thread; every member is used there
// only. It reports to its owner by queued calls, which the owner outlives (its destructor waits
// for this thread to end).
class WindowPlayer::Worker : public QObject
{
public:
    explicit Worker(WindowPlayer *owner) : m_owner(owner) {}
    ~Worker() override { release(); }

    // Makes the player (the media backend's objects belong to the thread that makes them).
    void start()
    {
        m_player = new QMediaPlayer(this);
        m_sink = new QVideoSink(m_player);
        m_audio = new QAudioOutput(m_player);
        m_player->setAudioOutput(m_audio);
        m_player->setVideoOutput(m_sink);
        connect(m_player, &QMediaPlayer::positionChanged, this, [this] { report(); });
        connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this] { report(); });
        connect(m_player, &QMediaPlayer::durationChanged, this, [this](qint64 ms) {
            QMetaObject::invokeMethod(m_owner, [owner = m_owner, ms] {
                owner->m_duration = ms;
                emit owner->durationChanged(ms);
            }, Qt::QueuedConnection);
        });
        connect(m_player, &QMediaPlayer::metaDataChanged, this, [this] {
            const QSize size = m_player->metaData().value(QMediaMetaData::Resolution).toSize();
            QMetaObject::invokeMethod(m_owner, [owner = m_owner, size] { owner->m_resolution = size; },
                                      Qt::QueuedConnection);
        });
        connect(m_sink, &QVideoSink::videoFrameChanged, this, &Worker::onFrame);
    }

    void release()
    {
        if (!m_player)
            return;
        m_player->stop();
        delete m_player;  // its sink and sound output with it
        m_player = nullptr;
        m_sink = nullptr;
        m_audio = nullptr;
    }

    // Runs a command of the owner, then says where the player is. What the player reports while
    // it carries the command out already counts as after it.
    template <typename F>
    void run(quint64 serial, F &f)
    {
        if (!m_player)
            return;
        m_done = serial;
        f(*this);
        report();
    }

    void report()
    {
        if (!m_player)
            return;
        const quint64 serial = m_done;
        const qint64 position = m_player->position();
        const int state = int(m_player->playbackState());
        QMetaObject::invokeMethod(m_owner, [owner = m_owner, serial, position, state] {
            owner->onReport(serial, position, state);
        }, Qt::QueuedConnection);
    }

    void seek(qint64 ms)
    {
        m_player->setPosition(ms);
        QTimer::singleShot(kSeekCheckMs, this, [this] { report(); });
    }

    void setPictureSize(const QSize &size)
    {
        if (size == m_pictureSize)
            return;
        m_pictureSize = size;
        if (m_lastFrame.isValid())
            deliver(m_converter.toImage(m_lastFrame, m_pictureSize));
    }

    QMediaPlayer *m_player = nullptr;

private:
    void onFrame(const QVideoFrame &frame)
    {
        if (!frame.isValid())
            return;
        m_lastFrame = frame;
        {
            QMutexLocker lock(&m_owner->m_mutex);
            m_owner->m_frame = frame;
        }
        if (!m_pictureSize.isEmpty())
            deliver(m_converter.toImage(frame, m_pictureSize));
    }

    // Only the newest picture waits for the GUI thread: one that falls behind skips the others.
    void deliver(const QImage &picture)
    {
        if (picture.isNull())
            return;
        QMutexLocker lock(&m_owner->m_mutex);
        m_owner->m_picture = picture;
        if (m_owner->m_pictureQueued)
            return;
        m_owner->m_pictureQueued = true;
        QMetaObject::invokeMethod(m_owner, [owner = m_owner] { owner->onPicture(); }, Qt::QueuedConnection);
    }

    WindowPlayer *m_owner;
    QVideoSink *m_sink = nullptr;
    QAudioOutput *m_audio = nullptr;
    quint64 m_done = 0;  // the owner's last command carried out
    QSize m_pictureSize;
    QVideoFrame m_lastFrame;
    VideoFrameConverter m_converter;
};

WindowPlayer::WindowPlayer(QObject *parent)
    : QObject(parent)
    , m_thread(new QThread)
    , m_worker(new Worker(this))
{
    m_thread->setObjectName(QStringLiteral("window player"));
    m_worker->moveToThread(m_thread);
    m_thread->start();
    QMetaObject::invokeMethod(m_worker, [w = m_worker] { w->start(); }, Qt::QueuedConnection);
}

WindowPlayer::~WindowPlayer()
{
    // The player stops and goes on its own thread; then the thread ends.
    QMetaObject::invokeMethod(m_worker, [w = m_worker] { w->release(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
    delete m_thread;
}

template <typename F>
void WindowPlayer::command(F &&f)
{
    const quint64 serial = ++m_serial;
    QMetaObject::invokeMethod(m_worker, [w = m_worker, serial, f = std::forward<F>(f)]() mutable { w->run(serial, f); },
                              Qt::QueuedConnection);
}

void WindowPlayer::setSource(const QString &path)
{
    command([path](Worker &w) { w.m_player->setSource(QUrl::fromLocalFile(path)); });
}

void WindowPlayer::play()
{
    m_state = QMediaPlayer::PlayingState;
    command([](Worker &w) { w.m_player->play(); });
}

void WindowPlayer::pause()
{
    m_state = QMediaPlayer::PausedState;
    command([](Worker &w) { w.m_player->pause(); });
}

void WindowPlayer::stop()
{
    m_state = QMediaPlayer::StoppedState;
    command([](Worker &w) { w.m_player->stop(); });
}

void WindowPlayer::setPosition(qint64 ms)
{
    // The position is the player's own report, not the target: the backend may drop a seek.
    command([ms](Worker &w) { w.seek(ms); });
}

void WindowPlayer::setPlaybackRate(double rate)
{
    m_rate = rate;
    command([rate](Worker &w) { w.m_player->setPlaybackRate(rate); });
}

void WindowPlayer::setVolume(float volume)
{
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    command([v = m_volume](Worker &w) { w.m_player->audioOutput()->setVolume(v); });
}

void WindowPlayer::setPictureSize(const QSize &size)
{
    QMetaObject::invokeMethod(m_worker, [w = m_worker, size] { w->setPictureSize(size); }, Qt::QueuedConnection);
}

QVideoFrame WindowPlayer::currentFrame() const
{
    QMutexLocker lock(&m_mutex);
    return m_frame;
}

void WindowPlayer::onReport(quint64 serial, qint64 position, int state)
{
    // Made before the worker had carried out the latest command: what it says is out of date.
    if (serial < m_serial)
        return;
    m_position = position;
    const auto s = QMediaPlayer::PlaybackState(state);
    if (s != m_state) {
        m_state = s;
        emit playbackStateChanged(s);
    }
    emit positionChanged(position);
}

void WindowPlayer::onPicture()
{
    QImage picture;
    {
        QMutexLocker lock(&m_mutex);
        picture = std::move(m_picture);
        m_picture = QImage();
        m_pictureQueued = false;
    }
    if (!picture.isNull())
        emit pictureChanged(picture);
}
