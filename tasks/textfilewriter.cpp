#include "tasks/textfilewriter.h"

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

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // flush() is checked here: a failure while writing the buffered tail (a full disk, a size
    // limit) is not reported by commit() itself.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        file.commit();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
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
