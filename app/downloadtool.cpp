#include "app/downloadtool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
// Redirects the network layer leaves to us (HTTPS to HTTP) are followed this many times at most.
constexpr int kMaxOwnRedirects = 10;
}

DownloadTool::DownloadTool(QString url, QString saveDir, QObject *parent)
    : QObject(parent)
    , urlText(std::move(url))
    , saveDir(std::move(saveDir))
{
}

DownloadTool::~DownloadTool()
{
    // The reply belongs to the manager, which goes with this object: silence it first so that
    // its finished() does not call into a half-destroyed tool.
    if (reply) {
        reply->disconnect(this);
        reply->abort();
    }
    closeFile();
}

void DownloadTool::startDownload()
{
    if (reply) {  // a transfer of this tool is still open: it is replaced
        aborted = true;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
        reply = nullptr;
    }
    closeFile();
    const QUrl startUrl = QUrl::fromUserInput(urlText);
    if (!startUrl.isValid() || startUrl.isEmpty()) {
        emit sigDownloadFailed(tr("下载地址无效"));
        return;
    }
    QString fileName = startUrl.fileName(QUrl::FullyDecoded);
    if (fileName.isEmpty())
        fileName = defaultFileName;
    if (saveDir.isEmpty())
        saveDir = QCoreApplication::applicationDirPath() + QStringLiteral("/tmp");
    if (!QFileInfo(saveDir).isDir())
        QDir().mkpath(saveDir);
    const QString path = saveDir + QLatin1Char('/') + fileName;
    if (QFileInfo::exists(path))
        QFile::remove(path);
    if (!openTargetFile(path)) {
        emit sigDownloadFailed(tr("无法创建下载文件：%1").arg(QDir::toNativeSeparators(path)));
        return;
    }
    m_redirects = 0;
    sendRequest(startUrl);
}

void DownloadTool::stopDownload()
{
    aborted = true;
    if (reply)
        reply->abort();  // ends it through httpFinished, which then does nothing more
}

bool DownloadTool::openTargetFile(const QString &path)
{
    closeFile();
    m_targetPath = path;
    file = new QFile(path);
    m_written = 0;
    // Unbuffered, so that a refused write (a full disk, a size limit) shows in its own call.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        delete file;
        file = nullptr;
        return false;
    }
    return true;
}

void DownloadTool::closeFile()
{
    if (!file)
        return;
    file->close();
    delete file;
    file = nullptr;
}

void DownloadTool::sendRequest(const QUrl &requestUrl)
{
    url = requestUrl;
    aborted = false;
    m_abortReason.clear();
    QNetworkRequest request(url);
    if (stallTimeoutMs > 0)
        request.setTransferTimeout(stallTimeoutMs);
    // The body as stored, so that its size can be checked against the announced length.
    request.setRawHeader("Accept-Encoding", "identity");
    reply = manager.get(request);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, sent = reply.data()] {
        if (sent == reply && reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > maxBytes)
            abortWith(tr("下载失败：文件大于%1 MB，不是模型文件").arg(maxBytes >> 20));
    });
    connect(reply, &QNetworkReply::finished, this, &DownloadTool::httpFinished);
    connect(reply, &QIODevice::readyRead, this, &DownloadTool::httpReadyRead);
    connect(reply, &QNetworkReply::downloadProgress, this, &DownloadTool::networkReplyProgress);
}

void DownloadTool::httpReadyRead()
{
    if (sender() != reply)
        return;
    const QByteArray data = reply->readAll();
    if (!file || !m_abortReason.isEmpty())
        return;
    if (m_written + data.size() > maxBytes) {
        abortWith(tr("下载失败：文件大于%1 MB，不是模型文件").arg(maxBytes >> 20));
        return;
    }
    const qint64 written = file->write(data);
    if (written > 0)
        m_written += written;
    if (written != data.size())
        abortWith(tr("无法写入下载文件：%1（%2）").arg(QDir::toNativeSeparators(file->fileName()), file->errorString()));
}

void DownloadTool::abortWith(const QString &reason)
{
    if (!reply || !m_abortReason.isEmpty())
        return;
    m_abortReason = reason;
    reply->abort();  // ends it through httpFinished, which reports the reason
}

void DownloadTool::networkReplyProgress(qint64 bytesRead, qint64 totalBytes)
{
    if (sender() != reply)
        return;
    // A server that announces no size reports totalBytes -1 (or 0): there is no fraction then.
    const double progress = totalBytes > 0 ? double(bytesRead) / double(totalBytes) : -1.0;
    emit sigProgress(bytesRead, totalBytes, progress);
}

void DownloadTool::httpFinished()
{
    QNetworkReply *finished = qobject_cast<QNetworkReply *>(sender());
    if (!finished || finished != reply) {
        if (finished)
            finished->deleteLater();
        return;
    }
    reply = nullptr;
    finished->deleteLater();

    QString path;
    if (file) {
        if (finished->bytesAvailable() > 0 && m_abortReason.isEmpty()) {
            const QByteArray rest = finished->readAll();
            if (m_written + rest.size() > maxBytes)
                m_abortReason = tr("下载失败：文件大于%1 MB，不是模型文件").arg(maxBytes >> 20);
            else if (file->write(rest) != rest.size())
                m_abortReason = tr("无法写入下载文件：%1（%2）").arg(QDir::toNativeSeparators(file->fileName()), file->errorString());
            else
                m_written += rest.size();
        }
        path = file->fileName();
        const bool flushed = file->flush();
        closeFile();
        if (!flushed && m_abortReason.isEmpty())
            m_abortReason = tr("无法写入下载文件：%1").arg(QDir::toNativeSeparators(path));
    }
    if (aborted)
        return;

    if (!m_abortReason.isEmpty()) {
        if (!path.isEmpty())
            QFile::remove(path);
        emit sigDownloadFailed(m_abortReason);
        return;
    }
    if (finished->error() != QNetworkReply::NoError) {
        if (!path.isEmpty())
            QFile::remove(path);
        const int status = finished->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (finished->error() == QNetworkReply::OperationCanceledError) {
            // Only the stall time-out cancels without a reason of our own.
            emit sigDownloadFailed(tr("下载失败：服务器 %1 秒没有发送数据").arg(stallTimeoutMs / 1000.0));
            return;
        }
        emit sigDownloadFailed(status >= 400 ? tr("下载失败：服务器回答 %1").arg(status)
                                          : tr("下载失败：%1").arg(finished->errorString()));
        return;
    }

    const QVariant redirection = finished->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (redirection.isValid()) {
        if (++m_redirects > kMaxOwnRedirects || path.isEmpty() || !openTargetFile(path)) {
            QFile::remove(path);
            emit sigDownloadFailed(tr("下载失败：重定向过多"));
            return;
        }
        sendRequest(url.resolved(redirection.toUrl()));
        return;
    }
    // A connection that closed early can end a reply without an error: only the whole
    // announced body is a model file.
    bool announced = false;
    const qint64 length = finished->header(QNetworkRequest::ContentLengthHeader).toLongLong(&announced);
    if (announced && length != m_written) {
        QFile::remove(path);
        emit sigDownloadFailed(tr("下载失败：只收到 %1 / %2 字节").arg(m_written).arg(length));
        return;
    }
    emit sigDownloadFinished();
}
