#pragma once
// One HTTP transfer into one file. The reply's data is appended to the file as it arrives; the
// request is plain (no range), so every start writes the file again from its first byte.
//
// GUI thread: the network access manager delivers the reply's signals there.

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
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
    // A transfer that receives fewer than minBytesPerWindow bytes in any rateWindowMs (counted
    // from the request on) is stalled and ends with an error; a slow one that moves goes on.
    int rateWindowMs = 30000;
    qint64 minBytesPerWindow = 64 * 1024;
    // Far above any model file (the largest speech model has about 3.1 GB): a larger body is
    // no model, and is not written to the disk to its end. The job sets it to the model's
    // known size plus a margin.
    qint64 maxBytes = qint64(16) << 30;
    // A finished body smaller than this is no whole model (0: no lower bound).
    qint64 minBytes = 0;
    // SHA-256 of the model file, as lower-case hex; when set, a body of another sum is refused.
    QByteArray expectedSha256;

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
    // Writes all of `data`; on a refused write, false with the system's reason in `error`.
    bool writeAll(const QByteArray &data, QString *error);
    QString tooLargeText() const;
    void checkRate();

    QUrl url;
    QNetworkAccessManager manager;
    QPointer<QNetworkReply> reply;
    QFile *file = nullptr;
    bool aborted = false;
    int m_redirects = 0;
    QString m_targetPath;
    qint64 m_written = 0;
    QString m_abortReason;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    QTimer m_rateTimer;
    qint64 m_receivedAtWindowStart = 0;
    qint64 m_received = 0;
};
