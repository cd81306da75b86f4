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
    connect(&m_rateTimer, &QTimer::timeout, this, &DownloadTool::checkRate);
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
    m_rateTimer.stop();
    if (reply)
        reply->abort();  // ends it through httpFinished, which then does nothing more
}

bool DownloadTool::openTargetFile(const QString &path)
{
    closeFile();
    m_targetPath = path;
    file = new QFile(path);
    m_written = 0;
    m_hash.reset();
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
    m_received = 0;
    m_receivedAtWindowStart = 0;
    if (rateWindowMs > 0)
        m_rateTimer.start(rateWindowMs);
    QNetworkRequest request(url);
    if (stallTimeoutMs > 0)
        request.setTransferTimeout(stallTimeoutMs);
    // The body as stored, so that its size can be checked against the announced length.
    request.setRawHeader("Accept-Encoding", "identity");
    reply = manager.get(request);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, sent = reply.data()] {
        if (sent == reply && reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > maxBytes)
            abortWith(tooLargeText());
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
    m_received += data.size();
    if (!file || !m_abortReason.isEmpty())
        return;
    if (m_written + data.size() > maxBytes) {
        abortWith(tooLargeText());
        return;
    }
    QString error;
    if (!writeAll(data, &error))
        abortWith(error);
}

bool DownloadTool::writeAll(const QByteArray &data, QString *error)
{
    // A write cut short by a full disk or a size limit returns what fitted without an error;
    // the next write of the rest fails and carries the system's reason.
    const char *bytes = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const qint64 written = file->write(bytes, left);
        if (written <= 0) {
            *error = tr("无法写入下载文件：%1（%2）").arg(QDir::toNativeSeparators(file->fileName()), file->errorString());
            return false;
        }
        m_hash.addData(QByteArrayView(bytes, written));
        m_written += written;
        bytes += written;
        left -= written;
    }
    return true;
}

QString DownloadTool::tooLargeText() const
{
    return tr("下载失败：文件大于%1 MB，不是模型文件").arg(maxBytes >> 20);
}

void DownloadTool::checkRate()
{
    if (!reply) {
        m_rateTimer.stop();
        return;
    }
    const qint64 inWindow = m_received - m_receivedAtWindowStart;
    m_receivedAtWindowStart = m_received;
    if (inWindow < minBytesPerWindow) {
        m_rateTimer.stop();
        abortWith(tr("下载失败：服务器 %1 秒内只发送了 %2 字节，下载已停止").arg(rateWindowMs / 1000.0).arg(inWindow));
    }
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
    m_rateTimer.stop();
    finished->deleteLater();

    QString path;
    if (file) {
        if (finished->bytesAvailable() > 0 && m_abortReason.isEmpty()) {
            const QByteArray rest = finished->readAll();
            QString error;
            if (m_written + rest.size() > maxBytes)
                m_abortReason = tooLargeText();
            else if (!writeAll(rest, &error))
                m_abortReason = error;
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
    // Without an announced length a body that ends early looks complete: the model's known
    // size and sum tell.
    if (m_written < minBytes) {
        QFile::remove(path);
        emit sigDownloadFailed(tr("下载失败：文件不完整（只收到 %1 字节）").arg(m_written));
        return;
    }
    if (!expectedSha256.isEmpty() && m_hash.result().toHex() != expectedSha256.toLower()) {
        QFile::remove(path);
        emit sigDownloadFailed(tr("下载失败：文件的校验和不对"));
        return;
    }
    emit sigDownloadFinished();
}
