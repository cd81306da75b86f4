#include "app/downloadlistobj.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <filesystem>
#include <system_error>

#include "app/applogging.h"
#include "app/downloadtool.h"
#include "engines/ocrmodelcheck.h"
#include "engines/whispermodelcheck.h"

namespace {
// The system's reason of a failed file operation, as the system words it.
QString reasonOf(const std::error_code &error)
{
    return QString::fromLocal8Bit(error.message().c_str());
}

// Copies `from` into a new file `to`, a buffer at a time; the system's reason when it cannot
// (the copy functions of the standard library report a full drive as an input/output error).
QString copyFile(const QString &from, const QString &to, const std::atomic_bool *cancel)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return out.errorString();
    QByteArray buffer(4 << 20, Qt::Uninitialized);
    while (!(cancel && cancel->load())) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0)
            return in.errorString();
        if (n == 0)
            return out.flush() ? QString() : out.errorString();
        for (qint64 done = 0; done < n;) {
            const qint64 written = out.write(buffer.constData() + done, n - done);
            if (written <= 0)
                return out.errorString();
            done += written;
        }
    }
    return QStringLiteral("cancelled");
}
}  // namespace

DownloadListOBJ::DownloadListOBJ(QObject *parent)
    : QObject(parent)
{
}

DownloadListOBJ::~DownloadListOBJ()
{
    delete tool;  // aborts a transfer under way before the temporary folder goes
    waitForInstall();
}

void DownloadListOBJ::releaseForExit()
{
    delete tool;  // aborts a transfer under way before the temporary folder goes
    tool = nullptr;
    waitForInstall();
    m_tempDir.reset();
    running = false;
}

void DownloadListOBJ::waitForInstall()
{
    if (!m_install)
        return;
    // A check or a copy under way ends at its next step; it is not the window's to wait long.
    if (m_cancelInstall)
        m_cancelInstall->store(true);
    m_install->waitForFinished();
    delete m_install;
    m_install = nullptr;
}

void DownloadListOBJ::setup(QString fileName, QString size, QString address, QString folder)
{
    name = std::move(fileName);
    sizeText = std::move(size);
    url = std::move(address);
    destDir = std::move(folder);
    downloaded = false;
    checkExists();

    // The download folder stays reserved for the job's whole life (removed with the job), so
    // nothing else can take its name or empty it while a transfer writes into it.
    const QString base = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("download")
                                                                      : QCoreApplication::applicationName();
    const QString tempRoot = QDir::tempPath();
    if (!tempRoot.isEmpty() && QFileInfo(tempRoot).isDir())
        m_tempDir = std::make_unique<QTemporaryDir>(QDir(tempRoot).filePath(base + QStringLiteral("-XXXXXX")));
    if (m_tempDir && m_tempDir->isValid()) {
        tempDir = m_tempDir->path();
    } else {
        // No temporary folder: a hidden folder inside the destination, so that an older file of
        // the same name still stays in place until the new one is complete.
        m_tempDir.reset();
        tempDir = destDir + QStringLiteral("/.download");
    }
    // The page that owns the job lives until the process ends and is never destroyed, so the
    // end of the event loop is when the job lets go of its transfer and its folder.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &DownloadListOBJ::releaseForExit);
    tool = new DownloadTool(url, tempDir);
    connect(tool, &DownloadTool::sigProgress, this, &DownloadListOBJ::onProgress);
    connect(tool, &DownloadTool::sigDownloadFinished, this, &DownloadListOBJ::finish);
    connect(tool, &DownloadTool::sigDownloadFailed, this, &DownloadListOBJ::fail);
    const auto [smallest, largest] = sizeBounds(sizeText);
    if (largest > 0) {
        tool->minBytes = smallest;
        tool->maxBytes = largest;
    }
}

void DownloadListOBJ::setChecksum(const QByteArray &sha256Hex)
{
    if (tool)
        tool->expectedSha256 = sha256Hex;
}

std::pair<qint64, qint64> DownloadListOBJ::sizeBounds(const QString &text)
{
    // The notes round the size and do not say whether a megabyte has 1000 or 1024 kilobytes:
    // the bounds allow for both, and for the rounding, with a fifth to spare on either side.
    static const QRegularExpression pattern(QStringLiteral("(\\d+(?:\\.\\d+)?)\\s*([KMG])B"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {0, 0};
    const double value = match.captured(1).toDouble();
    const int power = QStringLiteral("KMG").indexOf(match.captured(2).toUpper()) + 1;
    const double decimal = value * std::pow(1000.0, power);
    const double binary = value * std::pow(1024.0, power);
    if (decimal < 1.0)
        return {0, 0};
    return {qint64(decimal * 0.8), qint64(binary * 1.2) + (qint64(1) << 20)};
}

void DownloadListOBJ::setDestDir(QString path)
{
    downloaded = false;
    destDir = std::move(path);
    checkExists();
    emit updataSig();
}

void DownloadListOBJ::start()
{
    // The download file of a stopped install must not be written again while that install may
    // still move it.
    waitForInstall();
    errorText.clear();
    bytesRead = 0;
    percent = 0;
    running = true;
    emit updataSig();
    if (tool)
        tool->startDownload();
    else
        fail(tr("下载地址无效"));
}

void DownloadListOBJ::stop()
{
    if (tool)
        tool->stopDownload();
    if (m_cancelInstall)
        m_cancelInstall->store(true);
    running = false;
    percent = 0;
    bytesRead = 0;
    emit updataSig();
}

void DownloadListOBJ::checkExists()
{
    const QString fileName = QFileInfo(QUrl(url).path()).fileName();
    if (fileName.isEmpty())
        return;
    const QDir dir(destDir);
    if (destDir.isEmpty() || !dir.exists())
        return;
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (entries.contains(fileName, Qt::CaseSensitive))
        downloaded = true;
}

void DownloadListOBJ::onProgress(qlonglong read, qlonglong totalBytes, double progress)
{
    Q_UNUSED(totalBytes);
    running = true;
    bytesRead = read;
    if (progress >= 0.0)
        percent = qBound(0, int(progress * 100.0), 100);
    emit updataSig();
}

void DownloadListOBJ::finish()
{
    const QString source = tempDir + QLatin1Char('/') + name;
    // The check loads the model and the move may copy it to another drive: both on a worker. The
    // row keeps running (at its last percentage) meanwhile.
    m_cancelInstall = std::make_shared<std::atomic_bool>(false);
    auto *watcher = new QFutureWatcher<QString>(this);
    m_install = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, cancel = m_cancelInstall] {
        const QString failure = watcher->result();
        if (watcher != m_install)
            return;  // waitForInstall() has taken it
        m_install = nullptr;
        watcher->deleteLater();
        if (!m_tempDir)
            QDir().rmdir(tempDir);  // the fallback folder inside the destination, when empty
        // A failed install changes nothing in the folder, so the row stays as it was, as after a
        // failed transfer.
        if (failure.isEmpty() || cancel->load())
            checkExists();
        if (!cancel->load()) {  // a stop has already reset the row
            running = false;
            if (!failure.isEmpty()) {
                errorText = failure;
                percent = 0;
            }
        }
        emit updataSig();
    });
    watcher->setFuture(QtConcurrent::run([source, dest = destDir, fileName = name, cancel = m_cancelInstall] {
        return install(source, dest, fileName, cancel.get());
    }));
}

QString DownloadListOBJ::modelProblem(const QString &path, const QString &fileName)
{
    const QString lower = fileName.toLower();
    if (lower.endsWith(QLatin1String(".onnx"))) {
        // The role from the name's words: "ch_ppocr_server_v2.0_det_infer.onnx" is a detector.
        static const QRegularExpression separators(QStringLiteral("[^a-z0-9]+"));
        const QStringList words = lower.split(separators, Qt::SkipEmptyParts);
        const size_t rank = words.contains(QLatin1String("det")) ? 4 : words.contains(QLatin1String("rec")) ? 3 : 0;
        return Quorvin::ocrModelFileProblem(path, rank);
    }
    if (lower.endsWith(QLatin1String(".bin")))
        return WhisperModelCheck::notAModel(path);
    return {};
}

QString DownloadListOBJ::install(const QString &source, const QString &destDir, const QString &fileName,
                                 const std::atomic_bool *cancel)
{
    namespace fs = std::filesystem;
    const auto cancelled = [cancel] { return cancel && cancel->load(); };
    const QString target = destDir + QLatin1Char('/') + fileName;
    const bool inPlace = QFileInfo(source).absoluteFilePath() == QFileInfo(target).absoluteFilePath();
    if (const QString problem = modelProblem(source, fileName); !problem.isEmpty()) {
        qCWarning(lcApp) << "the downloaded file" << source << "is no whole model:" << problem;
        // A stopped job may already be downloading into that name again.
        if (!cancelled())
            QFile::remove(source);
        return tr("下载失败：下载的文件不是完整的模型，原有的文件没有被替换");
    }
    if (inPlace || cancelled())
        return {};

    QDir().mkpath(destDir);
    const QString staged = destDir + QStringLiteral("/.") + fileName + QStringLiteral(".part");
    const fs::path from(source.toStdU16String()), beside(staged.toStdU16String()), to(target.toStdU16String());
    std::error_code error, ignored;
    fs::remove(beside, ignored);
    fs::rename(from, beside, error);
    QString reason = error ? reasonOf(error) : QString();
    if (error == std::errc::cross_device_link) {
        // Another drive: copied, and the download removed once the copy is whole.
        reason = copyFile(source, staged, cancel);
        if (reason.isEmpty())
            fs::remove(from, ignored);
    }
    if (!reason.isEmpty()) {
        fs::remove(beside, ignored);
        if (!cancelled())
            fs::remove(from, ignored);
        return tr("无法把下载的文件移到%1：%2").arg(QDir::toNativeSeparators(destDir), reason);
    }
    if (cancelled()) {
        fs::remove(beside, ignored);
        return {};
    }
    fs::rename(beside, to, error);
    if (error) {
        fs::remove(beside, ignored);
        return tr("无法替换%1：%2").arg(QDir::toNativeSeparators(target), reasonOf(error));
    }
    return {};
}

void DownloadListOBJ::fail(const QString &error)
{
    running = false;
    percent = 0;
    bytesRead = 0;
    errorText = error;
    emit updataSig();
}
