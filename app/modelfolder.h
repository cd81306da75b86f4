#pragma once
// The folder in which a settings page keeps its downloaded models.

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QString>

namespace Quorvin {

// GUI thread. The folder stored under `key`; without one, the default folder `subfolder` of the
// user's video folder, which is made but not stored, so that building a page writes nothing.
inline QString storedModelFolder(const QSettings &settings, const char *key, const QString &subfolder)
{
    QString folder = settings.value(QLatin1String(key)).toString();
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) + QStringLiteral("/quorvinocr/")
                 + subfolder;
        QDir().mkpath(folder);
    }
    return folder;
}

}  // namespace Quorvin
