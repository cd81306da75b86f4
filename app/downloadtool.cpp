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
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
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
    reply = manager.get(QNetworkRequest(url));
    connect(reply, &QNetworkReply::finished, this, &DownloadTool::httpFinished);
    connect(reply, &QIODevice::readyRead, this, &DownloadTool::httpReadyRead);
    connect(reply, &QNetworkReply::downloadProgress, this, &DownloadTool::networkReplyProgress);
}

void DownloadTool::httpReadyRead()
{
    if (sender() != reply)
        return;
    const QByteArray data = reply->readAll();
    if (file)
        file->write(data);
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
        if (finished->bytesAvailable() > 0)
            file->write(finished->readAll());
        path = file->fileName();
        const bool flushed = file->flush();
        closeFile();
        if (!flushed && !aborted && finished->error() == QNetworkReply::NoError) {
            QFile::remove(path);
            emit sigDownloadFailed(tr("无法写入下载文件：%1").arg(QDir::toNativeSeparators(path)));
            return;
        }
    }
    if (aborted)
        return;

    if (finished->error() != QNetworkReply::NoError) {
        if (!path.isEmpty())
            QFile::remove(path);
        const int status = finished->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        emit sigDownloadFailed(status > 0 ? tr("下载失败：服务器回答 %1").arg(status)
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
    emit sigDownloadFinished();
}
