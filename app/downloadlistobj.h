#pragma once
// One downloadable model file of a settings page: where it comes from, which folder it goes to,
// whether it is there already, and the state of its download. The page owns its jobs; each job
// owns its transfer and a private temporary folder that lives as long as the job, so a finished
// download is moved into the model folder from a folder nobody else uses.
//
// GUI thread only.

#include <QObject>
#include <QString>

#include <memory>
#include <utility>

class DownloadTool;
class QTemporaryDir;

class DownloadListOBJ : public QObject
{
    Q_OBJECT
public:
    explicit DownloadListOBJ(QObject *parent = nullptr);
    ~DownloadListOBJ() override;

    // Once, right after construction: the file name, the size note, the full address and the
    // folder the file goes to. A size note such as "(148MB)" or "English(1.53GB)" is the
    // model's known size: a download well below it is refused as incomplete, and one well
    // above it is stopped.
    void setup(QString name, QString sizeText, QString url, QString destDir);
    // The model's SHA-256 (hex), where it is known: a download of another sum is refused.
    void setChecksum(const QByteArray &sha256Hex);
    // The byte bounds a size note gives: {smallest whole file, largest accepted}; {0, 0} for a
    // note without a size.
    static std::pair<qint64, qint64> sizeBounds(const QString &sizeText);
    // The page's new model folder; the presence check runs again for it.
    void setDestDir(QString path);
    void start();
    void stop();
    // Sets `downloaded` when a file or folder named like the URL's file is directly in destDir.
    // Never clears it.
    void checkExists();

    bool running = false;
    int percent = 0;             // 0..100, of the last progress report that had a total size
    qlonglong bytesRead = 0;     // of the transfer under way
    QString name;
    QString sizeText;
    bool downloaded = false;
    QString url;
    QString destDir;
    QString tempDir;
    QString errorText;           // why the last download failed; cleared by start()
    DownloadTool *tool = nullptr;

signals:
    void updataSig();

private slots:
    void onProgress(qlonglong bytesRead, qlonglong totalBytes, double progress);
    void finish();
    void fail(const QString &error);
    void releaseForExit();

private:
    std::unique_ptr<QTemporaryDir> m_tempDir;
};
