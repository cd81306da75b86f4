#include "app/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>

#include "constants/constants.h"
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
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    showMessage(nullptr, QMessageBox::Warning, QCoreApplication::translate("Startup", "警告"),
                QCoreApplication::translate("Startup", "无法保存设置，本次的设置更改在退出后会丢失。\n设置文件：%1")
                    .arg(QDir::toNativeSeparators(settings.fileName())),
                QMessageBox::Ok);
    return false;
}

}  // namespace Quorvin
