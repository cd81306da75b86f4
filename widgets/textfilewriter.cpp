/*
 * Opens a folder, or the folder holding a file, through openUrl, so an installed dialog handler
 * receives it instead of the desktop.
 */
#include "widgets/textfilewriter.h"

#include <QFileInfo>
#include <QUrl>

#include "widgets/userdialogs.h"

namespace Quorvin {

bool showInFileManager(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    return openUrl(QUrl::fromLocalFile(folder));
}

}  // namespace Quorvin
