#pragma once
// Every message box, file dialog and opened web or folder address of the windows goes through
// these functions, so that a test can answer them instead of a person: with a handler installed
// nothing is shown or opened; the handler sees the request and gives the answer.
//
// GUI thread only.

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QWidget;

namespace Quorvin {

struct DialogRequest
{
    enum Kind {
        Message,         // a message box; the answer is `button` (standard buttons) or `choice`
        OpenFileName,    // one existing file; the answer is paths.value(0), empty for cancel
        OpenFileNames,   // several existing files
        SaveFileName,    // a file name to write
        ExistingDirectory,
        OpenUrl,         // a web page or a local folder or file shown by the desktop
    };
    Kind kind = Message;
    QWidget *parent = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;               // box title or dialog caption
    QString text;                // message text
    QMessageBox::StandardButtons buttons = QMessageBox::NoButton;
    QStringList customButtons;   // button texts of a message with buttons of its own, left to right
    int defaultIndex = -1;       // the button Enter presses, -1 none
    int rejectIndex = -1;        // the button Escape and the close button stand for, -1 none
    QString directory;           // start folder or proposed file of a file dialog
    QString filter;              // name filter of a file dialog
    QUrl url;                    // OpenUrl
};

struct DialogAnswer
{
    QMessageBox::StandardButton button = QMessageBox::NoButton;
    int choice = -1;             // index into customButtons; -1 when the box was closed otherwise
    QStringList paths;           // chosen files or folder; empty for cancel
};

using DialogHandler = std::function<DialogAnswer(const DialogRequest &)>;

// Installs the handler that answers instead of the real dialogs (an empty one removes it).
// Returns the handler it replaces.
DialogHandler setDialogHandler(DialogHandler handler);

// A message box with standard buttons; returns the button pressed (the escape button's answer
// when the box is closed).
QMessageBox::StandardButton showMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                        const QString &text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
// One button of a choice: its text and either a role or a relabelled standard button (which
// brings its own role, e.g. Cancel is the reject role).
struct ChoiceButton
{
    QString text;
    QMessageBox::ButtonRole role = QMessageBox::ActionRole;
    QMessageBox::StandardButton standard = QMessageBox::NoButton;
};

// A message box with buttons of its own (left to right); returns the index of the button pressed.
// Escape and the title bar's close button press the button of the reject role (RejectRole, NoRole
// or a standard Cancel/No/Close/Abort/Ignore button) when the box has one, and a handler's "closed"
// answer (-1) counts the same; without such a button closing gives -1. `defaultIndex` -1: no
// default button.
int showChoice(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
               const QList<ChoiceButton> &buttons, int defaultIndex = -1);
// The same with every button of the action role: such a box cannot be dismissed by Escape.
int showChoice(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
               const QStringList &buttons, int defaultIndex = -1);

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &directory = QString(),
                        const QString &filter = QString());
QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &directory = QString(),
                             const QString &filter = QString());
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &directory = QString(),
                        const QString &filter = QString());
QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &directory = QString());

// Opens a web page in the browser, or a local folder or file in the desktop's file manager.
// Returns whether the desktop accepted it (a handler's answer counts as accepted).
bool openUrl(const QUrl &url);

}  // namespace Quorvin
