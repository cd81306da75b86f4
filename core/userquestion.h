#pragma once
// How the recognition core asks the user a question without knowing about windows: it describes
// the question and hands it to one process-wide handler. Windows above the core that need the
// settings at a page ask for them here too, through the opener the program installs. The program installs a handler that
// shows a message box and carries out the accepted answer (opening the settings at a tab); tests
// install their own answers. Without a handler every question counts as cancelled.
//
// Threads: GUI thread only (the handler shows a modal window and returns when it is answered).

#include <QString>

#include <functional>

struct UserQuestion
{
    // Which settings page the accepted answer opens.
    enum SettingsKind {
        NoSettings = 0,
        SpeechModelSettings = 1,
        OcrModelSettings = 2,
    };

    QString title;
    QString text;
    QString okText;      // label of the button that accepts
    QString cancelText;  // label of the button that declines
    int settingsKind = NoSettings;
};

namespace Quorvin {

// Returns true when the user accepted; the handler itself carries out what accepting means.
using UserQuestionHandler = std::function<bool(const UserQuestion &)>;

// Installs the handler (an empty one removes it). Returns the one it replaces.
UserQuestionHandler setUserQuestionHandler(UserQuestionHandler handler);

// Asks through the installed handler and waits for the answer. A declined question (or one
// asked with no handler installed) writes "cancel!" to the debug output. Returns true when
// accepted.
bool askUserQuestion(const UserQuestion &question);

// Shows the settings at the page of a UserQuestion::SettingsKind (NoSettings: the settings as
// they are).
using SettingsOpener = std::function<void(int settingsKind)>;

// Installs the opener (an empty one removes it). Returns the one it replaces.
SettingsOpener setSettingsOpener(SettingsOpener opener);

// Opens the settings through the installed opener; without one nothing opens.
void showSettingsTab(int settingsKind);

}  // namespace Quorvin
