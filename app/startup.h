#pragma once
// Steps of the program's start that tests run on their own.
//
// GUI thread, before the main window is made.

#include <QStringList>

class QSettings;
class QTranslator;
class TaskListWidgetsClass;

namespace Quorvin {

// Loads the English translation into `translator` and installs it in the application when the
// stored interface language is exactly "en". Returns whether it was installed.
bool installInterfaceTranslation(QTranslator &translator, QSettings &settings);

// Loads Qt's own translation for the same interface language (the file choosers', message boxes'
// and other built-in texts, from Qt's translations folder) into `translator` and installs it.
// Returns whether it was installed: not for English, which Qt's texts are already, nor without
// the translation files, where they stay English.
bool installQtTranslation(QTranslator &translator, QSettings &settings);

// Writes `settings` out; when the store cannot be written, tells the user once with a warning
// box (changed settings would be lost at the end of the run). Returns false in that case.
bool checkSettingsWritable(QSettings &settings);

// Opens the files named on the program's command line (a desktop's "open with", a double click on
// a project) as the task list page's own actions do: the first project file (".wquorvinocr") is
// opened as the open-project menu opens the chosen file, then the other files are added as tasks,
// as files dropped on the page are (files that cannot be read are named in the page's message).
// Files that do not exist are named in a warning, once the others are in. Returns at once: each
// step starts when the page reports the end of the one before it.
void openCommandLineFiles(TaskListWidgetsClass &page, const QStringList &paths);

}  // namespace Quorvin
