#pragma once
// Steps of the program's start that tests run on their own.
//
// GUI thread, before the main window is made.

class QSettings;
class QTranslator;

namespace Quorvin {

// Loads the English translation into `translator` and installs it in the application when the
// stored interface language is exactly "en". Returns whether it was installed.
bool installInterfaceTranslation(QTranslator &translator, QSettings &settings);

// Writes `settings` out; when the store cannot be written, tells the user once with a warning
// box (changed settings would be lost at the end of the run). Returns false in that case.
bool checkSettingsWritable(QSettings &settings);

}  // namespace Quorvin
