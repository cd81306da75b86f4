#include "platform/textfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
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

// Removes what earlier saves of `fileName` left in `dir` when they were killed.
void removeLeftovers(const QDir &dir, const QString &fileName)
{
    QDirIterator it(dir.path(), QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        if (isPartOf(it.fileName(), fileName))
            QFile::remove(it.filePath());
    }
}

}  // namespace

bool replaceFile(const QString &path, const QByteArray &bytes, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    // A link is followed: the file it points at gets the new content, the link stays.
    QString target = path;
    const QFileInfo given(path);
    if (given.isSymLink())
        target = given.symLinkTarget();
    const QFileInfo info(target);
    if (info.exists() && !info.isFile())
        return fail(QCoreApplication::translate("TextFileWriter", "不是普通文件"));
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

bool writeTextFile(const QString &path, const QString &text, QString *error)
{
    QString crlf = text;
    crlf.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    crlf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return replaceFile(path, crlf.toUtf8(), error);
}

}  // namespace Quorvin
