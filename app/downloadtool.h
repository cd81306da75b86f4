#pragma once
// One HTTP transfer into one file. The reply's data is appended to the file as it arrives; the
// request is plain (no range), so every start writes the file again from its first byte.
//
// The transfer runs on a thread of the tool's own: the network access manager, the reply, the
// file and its checksum live there, so a fast peer never holds the GUI thread. The reply keeps at
// most kReadBufferBytes and stops reading from the network while they wait, so memory stays
// bounded whatever the peer's speed: when the disk is behind, the peer is slowed down instead.
//
// GUI thread: the tool's functions, its settings and its signals.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThread>

class DownloadTransfer;

class DownloadTool : public QObject
{
    Q_OBJECT
public:
    DownloadTool(QString url, QString saveDir, QObject *parent = nullptr);
    ~DownloadTool() override;

    // The most bytes the reply holds before it stops reading from the network; also the largest
    // piece written and hashed at once.
    static constexpr qint64 kReadBufferBytes = 1 << 20;

    // The folder a download without a folder of its own goes to: "downloads" in the user's data
    // folder of the program (the temporary folder when there is none).
    static QString defaultSaveDir();

    // Opens saveDir/<file name of the URL> (emptied; without one, defaultSaveDir) and sends the
    // request. When that cannot be
    // done (an invalid URL, a file that cannot be created), emits sigDownloadFailed at once.
    // The settings below are taken at this call.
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
    // A digest the server sends with the body ("Digest: SHA-256=…", "Repr-Digest: sha-256=:…:")
    // is checked as well.
    QByteArray expectedSha256;

signals:
    // progress is bytesRead / totalBytes, or -1 while the server announces no total size. At most
    // a few reports a second, and always the last one of a complete body.
    void sigProgress(qlonglong bytesRead, qlonglong totalBytes, double progress);
    void sigDownloadFinished();
    // The transfer ended without a file (server error such as 404, network failure); the
    // partial file has been deleted. `error` is a readable text.
    void sigDownloadFailed(QString error);

private:
    // Lets go of the transfer under way (aborted on its thread, then deleted there).
    void dropTransfer();

    QThread m_thread;
    DownloadTransfer *m_transfer = nullptr;  // lives on m_thread; deleted there
    quint64 m_generation = 0;                // reports of older transfers are ignored
    QString m_targetPath;
};
