// Program entry. The main window and its start-up sequence join here as they are built; until
// then the program brings up the application object with its version, translation and icon, fills
// the first-start defaults, and lets the recognition core ask its questions through message boxes.
#include <QApplication>
#include <QIcon>
#include <QTranslator>

#include "app/constants.h"
#include "app/userquestionbox.h"
#include "engines/configurationmanager.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral("2.8"));

    QTranslator translator;
    if (Quorvin::openSettings().value(QSettings_KEY_GeneralSettin_rj_language, kDefaultInterfaceLanguage).toString() == QLatin1String("en")
        && translator.load(QStringLiteral(":/new/i18n/Translation_en.qm")))
        QApplication::installTranslator(&translator);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/new/prefix1/Resource/image/Mac-256_2x-150x150.ico")));
    // First start: the GPU choice and the OCR pool size, where the settings have none yet.
    ConfigurationManager &configuration = ConfigurationManager::instance();
    configuration.initDefaultSettings(&configuration.settings);
    Quorvin::installUserQuestionBox();
    return 0;
}
