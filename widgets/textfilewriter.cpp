#include "widgets/textfilewriter.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include "widgets/userdialogs.h"

namespace Quorvin {

bool writeTextFile(const QString &path, const QString &text, QString *error)
{
    QString crlf = text;
    crlf.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    crlf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const QByteArray bytes = crlf.toUtf8();

    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    // Unbuffered: Qt 6.4's write buffer hides a failed write of its tail (flush() reports
    // "Unknown error", and commit() then still renames the cut-off file over the old one).
    // Written directly, a write refused for size or space comes back short; the next write of
    // the rest gives the system's reason.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const qint64 written = file.write(data, left);
        if (written <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            file.commit();  // drops the temporary file; the old one stays
            return fail(reason);
        }
        data += written;
        left -= written;
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

bool showInFileManager(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    return openUrl(QUrl::fromLocalFile(folder));
}

}  // namespace Quorvin
