#pragma once
// One downloadable model file of a settings page: where it comes from, which folder it goes to,
// whether it is there already, and the state of its download. The page owns its jobs; each job
// owns its transfer and a private temporary folder that lives as long as the job, so a finished
// download is checked and moved into the model folder from a folder nobody else uses.
//
// GUI thread only; the check of a downloaded file and its move run on a worker.

#include <QObject>
#include <QString>

#include <QFuture>

#include <atomic>
#include <memory>
#include <utility>

class DownloadTool;
class QTemporaryDir;
template<typename T>
class QFutureWatcher;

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

    // Any thread. Why the file at `path`, downloaded as `fileName`, is no whole model, checked as
    // the model folders are: a speech model ("*.bin") must start as one and its header and
    // tensors must account for the file's size; an OCR model ("*.onnx") must load and fit its
    // role (a name with "det" a detector, with "rec" a recogniser). Empty when it is whole, and
    // for a file of another kind. Loads an OCR model: seconds for a large one.
    static QString modelProblem(const QString &path, const QString &fileName);
    // Any thread. Checks the downloaded file `source` (modelProblem) and puts it in place of
    // destDir/fileName: first beside it under a hidden name (a copy when the folders are on
    // different drives), then over it in one rename. Whatever fails, an older file of that name
    // is still there, and neither the download nor the hidden copy is left behind. Empty when
    // installed; otherwise why not, with the system's reason. `cancel` set before the rename
    // leaves everything as it was.
    static QString install(const QString &source, const QString &destDir, const QString &fileName,
                           const std::atomic_bool *cancel = nullptr);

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
    // Waits for an install under way (the job or its folder is going).
    void waitForInstall();

    std::unique_ptr<QTemporaryDir> m_tempDir;
    QFutureWatcher<QString> *m_install = nullptr;
    std::shared_ptr<std::atomic_bool> m_cancelInstall;
};
