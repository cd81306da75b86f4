/*
 * Runs steps of the start: installing the interface and Qt translations from the stored language,
 * checking that the settings store can be written, and passing command-line paths to the task list
 * page. Both translation functions read the same key with the same default, so at most one of them
 * installs for a given value. openCommandLineFiles sorts the paths into one project, media files
 * and missing ones, then chains the project load, the media add and the missing-file warning
 * through single-shot signal connections.
 */
#include "app/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPointer>
#include <QSettings>
#include <QTranslator>

#include "constants/constants.h"
#include "tasks/tasklistwidgetsclass.h"
#include "widgets/userdialogs.h"

namespace Quorvin {

bool installInterfaceTranslation(QTranslator &translator, QSettings &settings)
{
    const QString language =
        settings.value(QLatin1String(QSettings_KEY_GeneralSettin_rj_language), QLatin1String(kDefaultInterfaceLanguage)).toString();
    if (language != QLatin1String("en"))
        return false;
    if (!translator.load(QStringLiteral(":/new/i18n/Translation_en.qm")))
        return false;
    return QCoreApplication::installTranslator(&translator);
}

bool installQtTranslation(QTranslator &translator, QSettings &settings)
{
    // Same rule as the interface: exactly "en" is English, anything else Chinese.
    const QString language =
        settings.value(QLatin1String(QSettings_KEY_GeneralSettin_rj_language), QLatin1String(kDefaultInterfaceLanguage)).toString();
    if (language == QLatin1String("en"))
        return false;  // Qt's own texts are English to begin with
    // The "qt_" catalogue pulls in Qt's per-module ones (base, multimedia) that lie beside it.
    if (!translator.load(QStringLiteral("qt_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&translator);
}

bool checkSettingsWritable(QSettings &settings)
{
    // sync() writes the pending changes out, so status() afterwards tells whether the store could
    // be written.
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    showMessage(nullptr, QMessageBox::Warning, QCoreApplication::translate("Startup", "警告"),
                QCoreApplication::translate("Startup", "无法保存设置，本次的设置更改在退出后会丢失。\n设置文件：%1")
                    .arg(QDir::toNativeSeparators(settings.fileName())),
                QMessageBox::Ok);
    return false;
}

void openCommandLineFiles(TaskListWidgetsClass &page, const QStringList &paths)
{
    QString project;
    QStringList media;
    QStringList missing;
    // Only the first existing project file counts and later ones are dropped; any other existing
    // file is media, e.g. {a.WQuorvinOCR, b.mp4, gone.mp4} gives project a, media {b.mp4} and
    // missing {gone.mp4}.
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.exists()) {
            missing.append(path);
        } else if (info.suffix().compare(QLatin1String("wquorvinocr"), Qt::CaseInsensitive) == 0) {
            if (project.isEmpty())
                project = info.absoluteFilePath();
        } else {
            media.append(info.absoluteFilePath());
        }
    }
    // Each step starts when the one before it has reported its end; none waits. The project
    // replaces the list: it goes first, so that the files named with it stay.
    QPointer<TaskListWidgetsClass> guarded(&page);
    // Captured by value, so the list outlives this function while the lambdas wait for signals.
    const auto warnMissing = [missing] {
        if (!missing.isEmpty())
            showMessage(nullptr, QMessageBox::Warning, QCoreApplication::translate("Startup", "警告"),
                        QCoreApplication::translate("Startup", "以下文件不存在：") + QLatin1Char('\n') + missing.join(QLatin1Char('\n')),
                        QMessageBox::Ok);
    };
    const auto addMedia = [guarded, media, warnMissing] {
        // The page may be destroyed before a signal arrives; the QPointer turns that case into
        // doing nothing.
        if (!guarded)
            return;
        if (media.isEmpty()) {
            warnMissing();
            return;
        }
        // Single-shot, so the warning follows the end of this addFiles only and not of any later
        // one.
        QObject::connect(guarded.data(), &TaskListWidgetsClass::filesAdded, guarded.data(), warnMissing, Qt::SingleShotConnection);
        guarded->addFiles(media);
    };
    if (project.isEmpty()) {
        addMedia();
        return;
    }
    const QMetaObject::Connection loaded =
        QObject::connect(&page, &TaskListWidgetsClass::projectLoaded, &page, [addMedia](bool) { addMedia(); }, Qt::SingleShotConnection);
    // When loading fails at once, the waiting connection is dropped so that addMedia cannot also
    // run from a late signal, and the media are added directly.
    if (!page.loadProject(project)) {
        QObject::disconnect(loaded);
        addMedia();
    }
}

}  // namespace Quorvin
