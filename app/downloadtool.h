#pragma once
// One HTTP transfer into one file. The reply's data is appended to the file as it arrives; the
// request is plain (no range), so every start writes the file again from its first byte.
//
// GUI thread: the network access manager delivers the reply's signals there.

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QFile;
class QNetworkReply;

class DownloadTool : public QObject
{
    Q_OBJECT
public:
    DownloadTool(QString url, QString saveDir, QObject *parent = nullptr);
    ~DownloadTool() override;

    // Opens saveDir/<file name of the URL> (emptied) and sends the request. When that cannot be
    // done (an invalid URL, a file that cannot be created), emits sigDownloadFailed at once.
    void startDownload();
    // Aborts the transfer; nothing is emitted for it, and the partial file is left to the next
    // start, which empties it.
    void stopDownload();

    // The path of the file the last start writes.
    QString targetPath() const { return m_targetPath; }

    QString urlText;
    QString saveDir;
    QString defaultFileName = QStringLiteral("tmp");
    // No data for this long ends a transfer with an error (milliseconds).
    int stallTimeoutMs = 60000;
    // Far above any model file (the largest speech model has about 3.1 GB): a larger body is
    // no model, and is not written to the disk to its end.
    qint64 maxBytes = qint64(16) << 30;

signals:
    // progress is bytesRead / totalBytes, or -1 while the server announces no total size.
    void sigProgress(qlonglong bytesRead, qlonglong totalBytes, double progress);
    void sigDownloadFinished();
    // The transfer ended without a file (server error such as 404, network failure); the
    // partial file has been deleted. `error` is a readable text.
    void sigDownloadFailed(QString error);

private slots:
    void httpFinished();
    void httpReadyRead();
    void networkReplyProgress(qint64 bytesRead, qint64 totalBytes);

private:
    void sendRequest(const QUrl &requestUrl);
    bool openTargetFile(const QString &path);
    void closeFile();
    // Ends the transfer under way as failed with `reason` (shown on the row).
    void abortWith(const QString &reason);

    QUrl url;
    QNetworkAccessManager manager;
    QPointer<QNetworkReply> reply;
    QFile *file = nullptr;
    bool aborted = false;
    int m_redirects = 0;
    QString m_targetPath;
    qint64 m_written = 0;
    QString m_abortReason;
};
