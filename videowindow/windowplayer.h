#pragma once
// The video window's player, on a thread of its own. A QMediaPlayer does its media backend's work
// on the thread it lives on: the first playback of a process (the pipeline's set-up, preroll, the
// probing of the sound outputs) held the GUI thread for one to two seconds. Here the player, its
// video sink and sound output live on a worker thread with its own event loop, which also converts
// each frame (VideoFrameConverter: true colours, upright) at the size the window shows it; the
// window gets the pictures and the player's reports through queued signals.
//
// The GUI-thread side mirrors what the window reads (position, duration, state, rate, volume,
// resolution). A command to play, pause or change the rate or volume sets its mirror at once, as
// QMediaPlayer's own accessors would answer; the position is always the player's own report (the
// backend may drop a seek). Reports the worker made before it had carried out the latest command
// are dropped, so a late report never takes the position or state back.
//
// Threads: every public function on the GUI thread (the thread that made the object). The
// destructor stops the player and ends its thread (waiting for it).

#include <QImage>
#include <QMediaPlayer>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QVideoFrame>

class QThread;

class WindowPlayer : public QObject
{
    Q_OBJECT
public:
    explicit WindowPlayer(QObject *parent = nullptr);
    ~WindowPlayer() override;

    // The file to play (a local path). Opening it happens on the player's thread.
    void setSource(const QString &path);
    void play();
    void pause();
    void stop();
    // ms from the start.
    void setPosition(qint64 ms);
    void setPlaybackRate(double rate);
    // 0..1; a value outside is clamped.
    void setVolume(float volume);
    // The size, in device pixels, the pictures are converted to (the window's picture box); the
    // shown frame is converted again at the new size.
    void setPictureSize(const QSize &size);

    // Mirrors of the player's state as last commanded or reported.
    qint64 position() const { return m_position; }
    qint64 duration() const { return m_duration; }
    QMediaPlayer::PlaybackState playbackState() const { return m_state; }
    double playbackRate() const { return m_rate; }
    float volume() const { return m_volume; }
    // The stored size the player reports for the video (invalid until it has read the file).
    QSize resolution() const { return m_resolution; }
    // The frame shown last (invalid before the first). Any thread.
    QVideoFrame currentFrame() const;

    class Worker;  // lives on the player's thread

signals:
    void positionChanged(qint64 ms);
    void durationChanged(qint64 ms);
    void playbackStateChanged(QMediaPlayer::PlaybackState state);
    // A new picture converted at the picture size: upright, in its true colours.
    void pictureChanged(const QImage &picture);

private:
    // A command for the worker, run on its thread; counts as the latest command.
    template <typename F>
    void command(F &&f);
    // Reports from the worker (queued to this thread).
    void onReport(quint64 serial, qint64 position, int state);
    void onPicture();

    QThread *m_thread = nullptr;
    Worker *m_worker = nullptr;  // deleted by the destructor once the thread has ended
    quint64 m_serial = 0;        // commands sent so far
    qint64 m_position = 0;
    qint64 m_duration = 0;
    QMediaPlayer::PlaybackState m_state = QMediaPlayer::StoppedState;
    double m_rate = 1.0;
    float m_volume = 1.0f;
    QSize m_resolution;

    friend class Worker;
    // Shared with the worker, guarded by m_mutex: the last frame, the latest picture not yet taken
    // by this thread (only the newest is delivered when the GUI thread falls behind).
    mutable QMutex m_mutex;
    QVideoFrame m_frame;
    QImage m_picture;
    bool m_pictureQueued = false;
};
