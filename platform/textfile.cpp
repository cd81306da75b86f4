#include "platform/textfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Quorvin {

namespace {

// The new content of a file is written beside it under a hidden name of this shape, then renamed
// over it: ".<name>.<random hex>.saving". A kill before the rename leaves only such a hidden
// file, which the next save of the same file removes. (QSaveFile links its temporary file under
// a visible random name "<name>.XXXXXX" before its rename; a kill in between left that behind.)
const QLatin1String kPartSuffix(".saving");

QString partPrefix(const QString &fileName)
{
    return QLatin1Char('.') + fileName + QLatin1Char('.');
}

bool isPartOf(const QString &name, const QString &fileName)
{
    const QString prefix = partPrefix(fileName);
    if (!name.startsWith(prefix) || !name.endsWith(kPartSuffix))
        return false;
    const qsizetype length = name.size() - prefix.size() - kPartSuffix.size();
    if (length < 1 || length > 8)
        return false;
    for (qsizetype i = prefix.size(); i < prefix.size() + length; ++i) {
        const QChar c = name.at(i);
        if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

// The parts this process is writing now: a sweep of a folder for leftovers leaves them alone.
QMutex &partsMutex()
{
    static QMutex mutex;
    return mutex;
}
QSet<QString> &partsInFlight()
{
    static QSet<QString> parts;
    return parts;
}

bool isAnyPart(const QString &name)
{
    // ".<name>.<hex>.saving": the file's name is whatever lies between the first dot and the
    // last dot before the hex.
    if (!name.startsWith(QLatin1Char('.')) || !name.endsWith(kPartSuffix))
        return false;
    const QString core = name.chopped(kPartSuffix.size());
    const qsizetype dot = core.lastIndexOf(QLatin1Char('.'));
    return dot > 1 && isPartOf(name, core.mid(1, dot - 1));
}

// Removes the parts in `dir` that a killed save left, of `fileName` only, or of any file when
// `fileName` is empty.
void removeLeftovers(const QDir &dir, const QString &fileName)
{
    QDirIterator it(dir.path(), QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const bool part = fileName.isEmpty() ? isAnyPart(it.fileName()) : isPartOf(it.fileName(), fileName);
        if (!part)
            continue;
        QMutexLocker lock(&partsMutex());
        if (!partsInFlight().contains(it.filePath()))
            QFile::remove(it.filePath());
    }
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Follows a chain of links to the file at its end (which need not exist yet); empty with
// `error` set when the chain loops or is too long.
QString resolveLinks(const QString &path, QString *error)
{
    QString target = QFileInfo(path).absoluteFilePath();
    // As many links as the system itself follows before it gives up.
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo info(target);
        if (!info.isSymLink())
            return target;
        target = info.symLinkTarget();  // absolute, one link further
    }
    *error = systemReason(ELOOP);
    return QString();
}

}  // namespace

bool replaceFile(const QString &path, const QByteArray &bytes, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    // A link is followed to the end of its chain: the file there gets the new content, and
    // every link stays a link.
    QString linkError;
    const QString target = resolveLinks(path, &linkError);
    if (target.isEmpty())
        return fail(linkError);
    const QFileInfo info(target);
    if (info.exists() && !info.isFile())
        return fail(QCoreApplication::translate("TextFileWriter", "不是普通文件"));
#ifdef Q_OS_UNIX
    // The rename below would replace a file that may not be written (QSaveFile refused such a
    // file too): a read-only file is refused with the system's reason, even to a user whom the
    // system would let write it.
    if (info.exists()) {
        struct stat st{};
        const QByteArray native = QFile::encodeName(target);
        if (::access(native.constData(), W_OK) != 0)
            return fail(systemReason(errno));
        if (::stat(native.constData(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            return fail(systemReason(EACCES));
    }
#endif
    const QDir dir = info.absoluteDir();
    const QString fileName = info.fileName();
    removeLeftovers(dir, fileName);

    QFile part;
    for (int attempt = 0; attempt < 8 && !part.isOpen(); ++attempt) {
        part.setFileName(dir.filePath(partPrefix(fileName) + QString::number(QRandomGenerator::global()->generate(), 16)
                                      + kPartSuffix));
        // Unbuffered: Qt 6.4's write buffer hides a failed write of its tail (flush() reports
        // "Unknown error"). Written directly, a write refused for size or space comes back
        // short; the next write of the rest gives the system's reason.
        if (!part.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered) && !part.exists())
            return fail(part.errorString());
    }
    if (!part.isOpen())
        return fail(part.errorString());
    {
        QMutexLocker lock(&partsMutex());
        partsInFlight().insert(part.fileName());
    }
    const auto forgetPart = qScopeGuard([&part] {
        QMutexLocker lock(&partsMutex());
        partsInFlight().remove(part.fileName());
    });
    if (info.exists())
        part.setPermissions(QFile::permissions(target));

    const auto discard = [&part, &fail](const QString &reason) {
        part.close();
        part.remove();
        return fail(reason);
    };
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const qint64 written = part.write(data, left);
        if (written <= 0)
            return discard(part.errorString());
        data += written;
        left -= written;
    }
#ifdef Q_OS_UNIX
    // On the disk before it takes the old file's place: a power loss then finds one or the other.
    if (::fsync(part.handle()) != 0)
        return discard(QString::fromLocal8Bit(std::strerror(errno)));
#endif
    part.close();
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(part.fileName().toStdU16String()),
                            std::filesystem::path(target.toStdU16String()), ec);
    if (ec) {
        QFile::remove(part.fileName());
        return fail(QString::fromLocal8Bit(ec.message().c_str()));
    }
    return true;
}

void removeSaveLeftovers(const QString &folder)
{
    if (!folder.isEmpty())
        removeLeftovers(QDir(folder), QString());
}

bool writeTextFile(const QString &path, const QString &text, QString *error)
{
    QString crlf = text;
    crlf.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    crlf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return replaceFile(path, crlf.toUtf8(), error);
}

}  // namespace Quorvin
