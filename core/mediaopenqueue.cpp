#include "core/mediaopenqueue.h"

#include <QFileInfo>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>
#include <QWaitCondition>

#include <utility>

#include "core/getvideothumbnail.h"

namespace {
Q_LOGGING_CATEGORY(lcOpen, "quorvin.open", QtWarningMsg)

QMutex g_holdMutex;
QWaitCondition g_released;
bool g_held = false;  // under g_holdMutex
}

std::atomic_int MediaOpenQueue::s_reading{0};
std::atomic_int MediaOpenQueue::s_mostAtOnce{0};

MediaOpenQueue::MediaOpenQueue(QObject *parent) : QObject(parent), m_link(std::make_shared<Link>()), m_pool(new QThreadPool)
{
    m_link->queue = this;
    m_pool->setMaxThreadCount(kOpeners);
    m_pool->setObjectName(QStringLiteral("MediaOpenQueue"));
}

MediaOpenQueue::~MediaOpenQueue()
{
    holdReads(false);
    m_pool->clear();
    {
        QMutexLocker lock(&m_link->mutex);
        m_link->queue = nullptr;
    }
    if (m_pool->waitForDone(kExitWaitMs)) {
        delete m_pool;
        return;
    }
    // The pool and its threads stay: waiting for them could last for ever, and what they
    // still do no longer reaches anybody.
    qCWarning(lcOpen) << "leaving" << s_reading.load() << "file reads that do not end";
}

MediaOpenQueue *MediaOpenQueue::instance()
{
    static QPointer<MediaOpenQueue> queue;
    if (!queue) {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return nullptr;
        queue = new MediaOpenQueue(app);
    }
    return queue;
}

std::shared_ptr<MediaOpenQueue::Request> MediaOpenQueue::open(const QString &path, QObject *receiver,
                                                              std::function<void(const Result &)> done)
{
    MediaOpenQueue *queue = instance();
    if (!queue)
        return nullptr;
    auto request = std::make_shared<Request>();
    request->m_path = path;
    request->m_receiver = receiver;
    request->m_done = std::move(done);
    // The pool thread holds the request, never the receiver: the receiver is looked at on the GUI
    // thread only, when the result is delivered.
    queue->m_pool->start([link = queue->m_link, request] {
        waitWhileHeld();
        if (request->isCancelled())
            return;
        const int reading = ++s_reading;
        for (int most = s_mostAtOnce.load(); reading > most && !s_mostAtOnce.compare_exchange_weak(most, reading);) {
        }
        Result result;
        result.summary = Quorvin::summarizeMediaFile(request->m_path, QSize(GetVideoThumbnail::kWidth, GetVideoThumbnail::kHeight));
        // The fallback icon is left to the GUI thread: reading it here (an image plugin) could
        // race the application's end, when a read is still going on as the plugins unload.
        if (!result.summary.picture.isNull())
            result.thumbnail = GetVideoThumbnail::thumbnailOf(result.summary.picture);
        result.summary.picture = QImage();
        --s_reading;
        qCDebug(lcOpen) << "read" << request->m_path << result.summary.opened << result.summary.durationMs;
        QMutexLocker lock(&link->mutex);
        if (MediaOpenQueue *queue = link->queue)
            QMetaObject::invokeMethod(queue, [queue, request, result] { queue->deliver(request, result); }, Qt::QueuedConnection);
    });
    return request;
}

void MediaOpenQueue::deliver(const std::shared_ptr<Request> &request, const Result &result)
{
    if (request->isCancelled() || !request->m_receiver)
        return;
    // Called once: the callback and what it holds go with it.
    const auto done = std::exchange(request->m_done, {});
    if (!done)
        return;
    if (result.thumbnail.isNull()) {
        Result withIcon = result;
        withIcon.thumbnail = GetVideoThumbnail::thumbnailOf(QImage());
        done(withIcon);
        return;
    }
    done(result);
}

void MediaOpenQueue::holdReads(bool held)
{
    QMutexLocker lock(&g_holdMutex);
    g_held = held;
    if (!held)
        g_released.wakeAll();
}

void MediaOpenQueue::waitWhileHeld()
{
    QMutexLocker lock(&g_holdMutex);
    while (g_held)
        g_released.wait(&g_holdMutex);
}

int MediaOpenQueue::mostAtOnce()
{
    return s_mostAtOnce.load();
}

bool MediaOpenQueue::isOpenable(const QString &path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.isReadable();
}
