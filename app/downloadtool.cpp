#include "app/downloadtool.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <atomic>

namespace {
// Redirects are followed by the transfer itself, one hop at a time, this many hops at most.
constexpr int kMaxOwnRedirects = 10;
// Progress goes to the GUI thread at most this often (milliseconds), however fast the body comes.
constexpr qint64 kProgressIntervalMs = 100;

struct TransferSettings
{
    QUrl url;
    int stallTimeoutMs = 0;
    int rateWindowMs = 0;
    qint64 minBytesPerWindow = 0;
    qint64 maxBytes = 0;
    qint64 minBytes = 0;
    QByteArray expectedSha256;
};

// The SHA-256 a response names for its body, as lower-case hex; empty when it names none.
QByteArray announcedSha256(const QNetworkReply *reply)
{
    // "Digest: SHA-256=<base64>[, …]" and "Repr-Digest: sha-256=:<base64>:[, …]".
    for (const QByteArray &header : {QByteArrayLiteral("Repr-Digest"), QByteArrayLiteral("Digest")}) {
        for (QByteArray item : reply->rawHeader(header).split(',')) {
            item = item.trimmed();
            const int equals = item.indexOf('=');
            if (equals <= 0 || item.left(equals).trimmed().toLower() != "sha-256")
                continue;
            QByteArray value = item.mid(equals + 1).trimmed();
            if (value.size() >= 2 && value.startsWith(':') && value.endsWith(':'))
                value = value.mid(1, value.size() - 2);
            const auto decoded = QByteArray::fromBase64Encoding(value, QByteArray::AbortOnBase64DecodingErrors);
            if (decoded && decoded.decoded.size() == 32)
                return decoded.decoded.toHex();
        }
    }
    return {};
}
}  // namespace

// The transfer itself, on the tool's thread: sends the request, follows redirects one hop at a
// time, writes and hashes the body as it comes, and ends with one report.
//
// The network layer is told not to follow redirects: when it does, the finished reply can still
// carry the headers of a redirect (its Content-Length of 0) after the body of the last hop came,
// and the body's length check then fails a complete file. Here each hop is a reply of its own with
// its own headers, the hops are counted, and a hop from HTTPS down to HTTP (or to anything but
// HTTP(S)) is refused.
class DownloadTransfer : public QObject
{
    Q_OBJECT
public:
    DownloadTransfer(TransferSettings settings, QFile *file)
        : m_settings(std::move(settings))
        , m_file(file)
    {
        m_file->setParent(this);
    }
    ~DownloadTransfer() override
    {
        if (m_reply) {
            m_reply->disconnect(this);
            m_reply->abort();
        }
        closeFile();
    }

    // On the transfer's thread.
    void start()
    {
        m_manager = new QNetworkAccessManager(this);
        m_rateTimer = new QTimer(this);
        connect(m_rateTimer, &QTimer::timeout, this, &DownloadTransfer::checkRate);
        m_chunk.resize(DownloadTool::kReadBufferBytes);
        sendRequest(m_settings.url);
    }
    // Any thread: from now on the transfer touches no file by its name (the next start may
    // already have made a new one there) and reports nothing.
    void markStopped() { m_stopped = true; }
    // Aborts without a report; the partial file stays (the next start empties it).
    void stop()
    {
        m_stopped = true;
        if (m_rateTimer)
            m_rateTimer->stop();
        if (m_reply)
            m_reply->abort();
        closeFile();
    }

signals:
    void progress(qlonglong bytesRead, qlonglong totalBytes);
    // Empty: the whole body is in the file.
    void ended(QString error);

private:
    void sendRequest(const QUrl &requestUrl)
    {
        m_url = requestUrl;
        m_abortReason.clear();
        m_hopIsRedirect = false;
        m_received = 0;
        m_receivedAtWindowStart = 0;
        if (m_settings.rateWindowMs > 0)
            m_rateTimer->start(m_settings.rateWindowMs);
        QNetworkRequest request(m_url);
        if (m_settings.stallTimeoutMs > 0)
            request.setTransferTimeout(m_settings.stallTimeoutMs);
        // The body as stored, so that its size can be checked against the announced length.
        request.setRawHeader("Accept-Encoding", "identity");
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        m_reply = m_manager->get(request);
        m_reply->setReadBufferSize(DownloadTool::kReadBufferBytes);
        connect(m_reply, &QNetworkReply::metaDataChanged, this, [this, sent = m_reply.data()] {
            if (sent != m_reply)
                return;
            // A redirect's own body (a short note, if any) is no part of the file, and its
            // length says nothing about the file's.
            m_hopIsRedirect = m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid();
            if (!m_hopIsRedirect && m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > m_settings.maxBytes)
                abortWith(tooLargeText());
        });
        connect(m_reply, &QNetworkReply::finished, this, &DownloadTransfer::onFinished);
        connect(m_reply, &QIODevice::readyRead, this, &DownloadTransfer::onReadyRead);
        connect(m_reply, &QNetworkReply::downloadProgress, this, &DownloadTransfer::onProgress);
        m_sinceProgress.start();
    }

    bool reopenFile()
    {
        m_file->close();
        m_written = 0;
        m_hash.reset();
        // Unbuffered, so that a refused write (a full disk, a size limit) shows in its own call.
        return m_file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
    }

    void closeFile()
    {
        if (m_file && m_file->isOpen())
            m_file->close();
    }

    void onReadyRead()
    {
        if (sender() != m_reply)
            return;
        if (const QString error = consume(m_reply); !error.isEmpty())
            abortWith(error);
    }

    // Writes what `reply` holds into the file, a buffer at a time; the reason when it must stop.
    QString consume(QNetworkReply *reply)
    {
        while (reply->bytesAvailable() > 0) {
            const qint64 n = reply->read(m_chunk.data(), m_chunk.size());
            if (n <= 0)
                break;
            m_received += n;
            if (m_hopIsRedirect || !m_file->isOpen() || !m_abortReason.isEmpty())
                continue;  // a redirect's note, or ending already: dropped
            if (m_written + n > m_settings.maxBytes)
                return tooLargeText();
            if (QString error; !writeAll(m_chunk.constData(), n, &error))
                return error;
        }
        return {};
    }

    // Writes all of `bytes`; on a refused write, false with the system's reason in `error`.
    bool writeAll(const char *bytes, qint64 left, QString *error)
    {
        // A write cut short by a full disk or a size limit returns what fitted without an error;
        // the next write of the rest fails and carries the system's reason.
        while (left > 0) {
            const qint64 written = m_file->write(bytes, left);
            if (written <= 0) {
                *error = DownloadTool::tr("无法写入下载文件：%1（%2）")
                             .arg(QDir::toNativeSeparators(m_file->fileName()), m_file->errorString());
                return false;
            }
            m_hash.addData(QByteArrayView(bytes, written));
            m_written += written;
            bytes += written;
            left -= written;
        }
        return true;
    }

    QString tooLargeText() const
    {
        return DownloadTool::tr("下载失败：文件大于%1 MB，不是模型文件").arg(m_settings.maxBytes >> 20);
    }

    void checkRate()
    {
        if (!m_reply) {
            m_rateTimer->stop();
            return;
        }
        const qint64 inWindow = m_received - m_receivedAtWindowStart;
        m_receivedAtWindowStart = m_received;
        if (inWindow < m_settings.minBytesPerWindow) {
            m_rateTimer->stop();
            abortWith(DownloadTool::tr("下载失败：服务器 %1 秒内只发送了 %2 字节，下载已停止")
                          .arg(m_settings.rateWindowMs / 1000.0)
                          .arg(inWindow));
        }
    }

    // Ends the transfer under way as failed with `reason` (shown on the row).
    void abortWith(const QString &reason)
    {
        if (!m_reply || !m_abortReason.isEmpty())
            return;
        m_abortReason = reason;
        m_reply->abort();  // ends it through onFinished, which reports the reason
    }

    void onProgress(qint64 bytesRead, qint64 totalBytes)
    {
        if (sender() != m_reply || m_hopIsRedirect)
            return;
        const bool complete = totalBytes > 0 && bytesRead >= totalBytes;
        if (!complete && m_sinceProgress.elapsed() < kProgressIntervalMs)
            return;
        m_sinceProgress.restart();
        emit progress(bytesRead, totalBytes);
    }

    void fail(const QString &error)
    {
        if (m_stopped)
            return;
        QFile::remove(m_file->fileName());
        emit ended(error);
    }

    void onFinished()
    {
        QNetworkReply *finished = qobject_cast<QNetworkReply *>(sender());
        if (!finished || finished != m_reply) {
            if (finished)
                finished->deleteLater();
            return;
        }
        m_reply = nullptr;
        m_rateTimer->stop();
        finished->deleteLater();
        if (m_stopped)
            return;

        if (m_file->isOpen()) {
            if (m_abortReason.isEmpty())
                m_abortReason = consume(finished);
            const bool flushed = m_file->flush();
            closeFile();
            if (!flushed && m_abortReason.isEmpty())
                m_abortReason = DownloadTool::tr("无法写入下载文件：%1").arg(QDir::toNativeSeparators(m_file->fileName()));
        }
        if (!m_abortReason.isEmpty()) {
            fail(m_abortReason);
            return;
        }
        if (finished->error() != QNetworkReply::NoError) {
            const int status = finished->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (finished->error() == QNetworkReply::OperationCanceledError) {
                // Only the stall time-out cancels without a reason of our own.
                fail(DownloadTool::tr("下载失败：服务器 %1 秒没有发送数据").arg(m_settings.stallTimeoutMs / 1000.0));
                return;
            }
            fail(status >= 400 ? DownloadTool::tr("下载失败：服务器回答 %1").arg(status)
                               : DownloadTool::tr("下载失败：%1").arg(finished->errorString()));
            return;
        }

        const QVariant redirection = finished->attribute(QNetworkRequest::RedirectionTargetAttribute);
        if (redirection.isValid()) {
            followRedirect(m_url.resolved(redirection.toUrl()));
            return;
        }
        // A connection that closed early can end a reply without an error: only the whole
        // announced body is a model file.
        bool announced = false;
        const qint64 length = finished->header(QNetworkRequest::ContentLengthHeader).toLongLong(&announced);
        if (announced && length != m_written) {
            fail(DownloadTool::tr("下载失败：只收到 %1 / %2 字节").arg(m_written).arg(length));
            return;
        }
        // Without an announced length a body that ends early looks complete: the model's known
        // size and sum tell (and the job's check of the model itself).
        if (m_written < m_settings.minBytes) {
            fail(DownloadTool::tr("下载失败：文件不完整（只收到 %1 字节）").arg(m_written));
            return;
        }
        const QByteArray sum = m_hash.result().toHex();
        const QByteArray named = announcedSha256(finished);
        if ((!m_settings.expectedSha256.isEmpty() && sum != m_settings.expectedSha256.toLower())
            || (!named.isEmpty() && sum != named)) {
            fail(DownloadTool::tr("下载失败：文件的校验和不对"));
            return;
        }
        emit progress(m_written, m_written);  // the last report, whatever came before
        emit ended(QString());
    }

    // The next hop of a redirect: a fresh request to `target`, the file emptied for its body.
    void followRedirect(const QUrl &target)
    {
        const QString scheme = target.scheme().toLower();
        if (!target.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            fail(DownloadTool::tr("下载失败：服务器重定向到不支持的地址 %1").arg(target.toDisplayString()));
            return;
        }
        // What came over an encrypted connection is not taken from a plain one: anyone on the way
        // could change the model file unseen.
        if (m_url.scheme().toLower() == QLatin1String("https") && scheme != QLatin1String("https")) {
            fail(DownloadTool::tr("下载失败：服务器把加密的 HTTPS 下载重定向到不加密的地址 %1，已拒绝")
                     .arg(target.toDisplayString()));
            return;
        }
        if (++m_redirects > kMaxOwnRedirects) {
            fail(DownloadTool::tr("下载失败：重定向过多"));
            return;
        }
        if (!reopenFile()) {
            fail(DownloadTool::tr("无法写入下载文件：%1（%2）")
                     .arg(QDir::toNativeSeparators(m_file->fileName()), m_file->errorString()));
            return;
        }
        sendRequest(target);
    }

    const TransferSettings m_settings;
    QFile *m_file;  // opened by the tool, owned here
    QNetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTimer *m_rateTimer = nullptr;
    QUrl m_url;
    QByteArray m_chunk;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    QElapsedTimer m_sinceProgress;
    QString m_abortReason;
    qint64 m_written = 0;
    qint64 m_received = 0;
    qint64 m_receivedAtWindowStart = 0;
    int m_redirects = 0;           // hops followed so far
    bool m_hopIsRedirect = false;  // the reply under way answers with a redirect
    std::atomic_bool m_stopped{false};
};

DownloadTool::DownloadTool(QString url, QString saveDir, QObject *parent)
    : QObject(parent)
    , urlText(std::move(url))
    , saveDir(std::move(saveDir))
{
    m_thread.setObjectName(QStringLiteral("download"));
}

DownloadTool::~DownloadTool()
{
    // The transfer goes with the tool, on its own thread, before the file's folder may go.
    if (m_transfer) {
        DownloadTransfer *transfer = m_transfer;
        m_transfer = nullptr;
        QMetaObject::invokeMethod(transfer, [transfer] { delete transfer; }, Qt::BlockingQueuedConnection);
    }
    // Transfers dropped before are deleted as the thread's loop ends.
    m_thread.quit();
    m_thread.wait();
}

void DownloadTool::dropTransfer()
{
    ++m_generation;
    if (!m_transfer)
        return;
    m_transfer->markStopped();
    QMetaObject::invokeMethod(m_transfer, &DownloadTransfer::stop, Qt::QueuedConnection);
    m_transfer->deleteLater();
    m_transfer = nullptr;
}

QString DownloadTool::defaultSaveDir()
{
    // The program's own folder is read-only once installed; the user's data folder is always
    // theirs to write.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return (data.isEmpty() ? QDir::tempPath() : data) + QStringLiteral("/downloads");
}

void DownloadTool::startDownload()
{
    dropTransfer();  // a transfer of this tool still open is replaced
    const QUrl startUrl = QUrl::fromUserInput(urlText);
    if (!startUrl.isValid() || startUrl.isEmpty()) {
        emit sigDownloadFailed(tr("下载地址无效"));
        return;
    }
    QString fileName = startUrl.fileName(QUrl::FullyDecoded);
    if (fileName.isEmpty())
        fileName = defaultFileName;
    if (saveDir.isEmpty())
        saveDir = defaultSaveDir();
    if (!QFileInfo(saveDir).isDir())
        QDir().mkpath(saveDir);
    m_targetPath = saveDir + QLatin1Char('/') + fileName;
    if (QFileInfo::exists(m_targetPath))
        QFile::remove(m_targetPath);
    auto *file = new QFile(m_targetPath);
    // Unbuffered, so that a refused write (a full disk, a size limit) shows in its own call.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        delete file;
        emit sigDownloadFailed(tr("无法创建下载文件：%1").arg(QDir::toNativeSeparators(m_targetPath)));
        return;
    }

    TransferSettings settings;
    settings.url = startUrl;
    settings.stallTimeoutMs = stallTimeoutMs;
    settings.rateWindowMs = rateWindowMs;
    settings.minBytesPerWindow = minBytesPerWindow;
    settings.maxBytes = maxBytes;
    settings.minBytes = minBytes;
    settings.expectedSha256 = expectedSha256;
    auto *transfer = new DownloadTransfer(std::move(settings), file);
    if (!m_thread.isRunning())
        m_thread.start();
    transfer->moveToThread(&m_thread);
    m_transfer = transfer;
    const quint64 generation = m_generation;
    connect(transfer, &DownloadTransfer::progress, this, [this, generation](qlonglong bytesRead, qlonglong totalBytes) {
        if (generation != m_generation)
            return;
        // A server that announces no size reports totalBytes -1 (or 0): there is no fraction then.
        const double fraction = totalBytes > 0 ? double(bytesRead) / double(totalBytes) : -1.0;
        emit sigProgress(bytesRead, totalBytes, fraction);
    });
    connect(transfer, &DownloadTransfer::ended, this, [this, generation](const QString &error) {
        if (generation != m_generation)
            return;
        dropTransfer();
        if (error.isEmpty())
            emit sigDownloadFinished();
        else
            emit sigDownloadFailed(error);
    });
    QMetaObject::invokeMethod(transfer, &DownloadTransfer::start, Qt::QueuedConnection);
}

void DownloadTool::stopDownload()
{
    dropTransfer();
}

#include "downloadtool.moc"
