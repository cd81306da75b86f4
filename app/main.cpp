// Program entry: the application object with its version, the interface language, the icon, the
// first-start defaults, the main window with the files named on the command line, and the update
// check two seconds into the event loop.
#include <QApplication>
#include <QIcon>
#include <QSettings>
#include <QTimer>
#include <QTranslator>

#include "constants/constants.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "app/updatechecker.h"
#include "app/userquestionbox.h"
#include "engines/configurationmanager.h"
#include "platform/openmppolicy.h"

int main(int argc, char *argv[])
{
    // Before any thread exists: the OpenMP threads of the libraries we load must sleep while they
    // wait (this may re-execute the program once).
    Quorvin::ensurePassiveOpenMP(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral("2.8"));
    QTimer::singleShot(2000, &app, [] { checkForUpdate(); });

    QTranslator translator;
    QSettings settings(Quorvin::kSettingsOrganization, Quorvin::kSettingsApplication);
    Quorvin::installInterfaceTranslation(translator, settings);
    QTranslator qtTranslator;
    Quorvin::installQtTranslation(qtTranslator, settings);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/new/prefix1/Resource/image/Mac-256_2x-150x150.ico")));

    // First start: the GPU choice and the OCR pool size, where the settings have none yet.
    ConfigurationManager &configuration = ConfigurationManager::instance();
    configuration.initDefaultSettings(&configuration.settings);
    Quorvin::checkSettingsWritable(configuration.settings);
    Quorvin::installUserQuestionBox();

    MainWindow *window = MainWindow::instance();
    window->show();
    // Files named on the command line (the desktop's "open with", a double-clicked project), once
    // the window is up: they are read off the GUI thread and added as each read reports.
    const QStringList files = app.arguments().mid(1);
    if (!files.isEmpty())
        QTimer::singleShot(0, window, [window, files] { Quorvin::openCommandLineFiles(window->taskListPage, files); });
    const int code = app.exec();
    // A batch still running when the event loop ends (the loop was left through other means than
    // the window's close) is stopped, and every worker of the tasks is waited for, before the
    // process ends.
    MainWindow::shutDown();
    return code;
}
