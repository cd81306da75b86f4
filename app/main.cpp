// Program entry. The main window and its start-up sequence join here as they are built; until
// then the program only brings up the application object with its version, translation and icon,
// and lets the recognition core ask its questions through message boxes.
#include <QApplication>
#include <QIcon>
#include <QTranslator>

#include "app/constants.h"
#include "app/userquestionbox.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral("2.8"));

    QTranslator translator;
    if (Quorvin::openSettings().value(QSettings_KEY_GeneralSettin_rj_language, kDefaultInterfaceLanguage).toString() == QLatin1String("en")
        && translator.load(QStringLiteral(":/new/i18n/Translation_en.qm")))
        QApplication::installTranslator(&translator);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/new/prefix1/Resource/image/Mac-256_2x-150x150.ico")));
    Quorvin::installUserQuestionBox();
    return 0;
}
