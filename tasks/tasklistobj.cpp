#include "tasks/tasklistobj.h"

#include <QDebug>
#include <QEventLoop>
#include <QMediaPlayer>
#include <QMutexLocker>
#include <QPointer>
#include <QTimer>
#include <QVideoSink>

#include <memory>

#include "core/my_video_suborc.h"
#include "platform/mediaprobe.h"

TaskListOBJ::TaskListOBJ(QObject *parent) : QObject(parent) {}

bool TaskListOBJ::appendTask(My_video_subORC *task)
{
    tasks.append(task);
    return true;
}

bool TaskListOBJ::addFile(QUrl url)
{
    auto *task = new My_video_subORC(url);
    tasks.append(task);
    qDebug() << "添加文件" << url.toLocalFile() << task->raw_path;
    return true;
}

bool TaskListOBJ::removeTask(int index)
{
    delete tasks.takeAt(index);
    return true;
}

bool TaskListOBJ::probeMedia(QUrl url)
{
    auto player = std::make_unique<QMediaPlayer>();
    auto sink = std::make_unique<QVideoSink>();
    player->setVideoSink(sink.get());
    player->setSource(url);
    bool loaded = false;

    if (player->error() == QMediaPlayer::NoError) {
        // The player loads asynchronously; wait for it to have loaded or refused the file (or
        // for the time limit, for a file on which it never settles).
        QEventLoop loop;
        auto settled = [&] {
            loaded = loaded || player->mediaStatus() == QMediaPlayer::LoadedMedia;
            switch (player->mediaStatus()) {
            case QMediaPlayer::LoadedMedia:
            case QMediaPlayer::BufferedMedia:
            case QMediaPlayer::EndOfMedia:
            case QMediaPlayer::InvalidMedia:
                return true;
            default:
                return player->error() != QMediaPlayer::NoError;
            }
        };
        connect(player.get(), &QMediaPlayer::mediaStatusChanged, &loop, [&] {
            if (settled())
                loop.quit();
        });
        connect(player.get(), &QMediaPlayer::errorOccurred, &loop, &QEventLoop::quit);
        QTimer::singleShot(kProbeTimeoutMs, &loop, &QEventLoop::quit);
        if (!settled())
            loop.exec();
    }
    qint64 duration = player->duration();
    // This platform's player loads a sound-only file, sees its track, and then fails without a
    // duration when it has no audio output; the container then tells the duration.
    if (duration == 0 && (loaded || player->mediaStatus() == QMediaPlayer::LoadedMedia))
        duration = Quorvin::probeMediaDurationMs(url.toLocalFile());
    return duration != 0;
}

void TaskListOBJ::runTasks()
{
    stopRequested = false;
    for (int i = 0; i < tasks.size(); ++i) {
        // A guarded pointer: the task may be deleted (row removed, project opened) while the
        // runner waits for it; its destruction then ends the wait.
        QPointer<My_video_subORC> task = tasks.at(i);
        if (task->state != My_video_subORC::Ready)
            continue;

        QEventLoop loop;
        bool completed = false;
        const QList<QMetaObject::Connection> connections{
            connect(this, &TaskListOBJ::stopSig, task.data(), &My_video_subORC::stop_slots),
            connect(task.data(), &My_video_subORC::progress_updata, this, [this, i](float) { emit progress_updataSig(i); }),
            connect(task.data(), &My_video_subORC::completedSig, &loop, [&] {
                completed = true;
                loop.quit();
            }),
            connect(task.data(), &QObject::destroyed, &loop, &QEventLoop::quit),
        };

        task->run_mian();
        if (task && !completed)  // a run may end before run_mian returns
            loop.exec();
        for (const QMetaObject::Connection &c : connections)
            disconnect(c);

        if (!task) {
            // Deleted while it ran: not completed, and whatever stood after it moved up a place.
            if (stopRequested)
                break;
            --i;
            continue;
        }
        if (!stopRequested)
            emit completeOneSig(i);
        else
            break;
        i = tasks.indexOf(task.data());  // rows in front of it may have been removed meanwhile
    }
    emit completedSig();
}

void TaskListOBJ::stopTasks()
{
    QMutexLocker lock(&mutex);
    stopRequested = true;
    emit stopSig();
}
