#include "app/downloadlistobj.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <filesystem>
#include <system_error>

#include "app/downloadtool.h"

DownloadListOBJ::DownloadListOBJ(QObject *parent)
    : QObject(parent)
{
}

DownloadListOBJ::~DownloadListOBJ()
{
    delete tool;  // aborts a transfer under way before the temporary folder goes
}

void DownloadListOBJ::releaseForExit()
{
    delete tool;  // aborts a transfer under way before the temporary folder goes
    tool = nullptr;
    m_tempDir.reset();
    running = false;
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
    running = false;
    const QString source = tempDir + QLatin1Char('/') + name;
    const QString target = destDir + QLatin1Char('/') + name;

    // The new file first comes beside the old one under a hidden name (this copies when the two
    // folders are on different drives), then replaces it in one rename. Whatever fails, an
    // older file of that name is still there afterwards.
    QString failure;
    if (QFileInfo(source).absoluteFilePath() != QFileInfo(target).absoluteFilePath()) {
        QDir().mkpath(destDir);
        const QString staged = destDir + QStringLiteral("/.") + name + QStringLiteral(".part");
        QFile::remove(staged);
        if (!QFile::rename(source, staged)) {
            failure = tr("无法把下载的文件移到%1").arg(QDir::toNativeSeparators(destDir));
            QFile::remove(source);
        } else {
            std::error_code error;
            std::filesystem::rename(std::filesystem::path(staged.toStdU16String()),
                                    std::filesystem::path(target.toStdU16String()), error);
            if (error) {
                QFile::remove(staged);
                failure = tr("无法替换%1").arg(QDir::toNativeSeparators(target));
            }
        }
    }
    if (!m_tempDir)
        QDir().rmdir(tempDir);  // the fallback folder inside the destination, when empty
    checkExists();
    if (!failure.isEmpty()) {
        errorText = failure;
        percent = 0;
    }
    emit updataSig();
}

void DownloadListOBJ::fail(const QString &error)
{
    running = false;
    percent = 0;
    bytesRead = 0;
    errorText = error;
    emit updataSig();
}
