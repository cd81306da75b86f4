#include "widgets/userdialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QPushButton>
#include <QSpacerItem>

namespace Quorvin {

namespace {
DialogHandler &handlerSlot()
{
    static DialogHandler handler;
    return handler;
}

DialogAnswer answer(const DialogRequest &request)
{
    return handlerSlot()(request);
}

// A message box is as wide as its text: a longer title (a short text, or an English title) was
// cut off by the title bar. A spacer as wide as the title in the title bar's font, plus room for
// the window's buttons, keeps the box at least that wide.
void fitTitle(QMessageBox &box, const QString &title)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid || title.isEmpty())
        return;
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const int width = QFontMetrics(titleFont).horizontalAdvance(title) + 140;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

DialogRequest messageRequest(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    DialogRequest request;
    request.kind = DialogRequest::Message;
    request.parent = parent;
    request.icon = icon;
    request.title = title;
    request.text = text;
    return request;
}
}  // namespace

DialogHandler setDialogHandler(DialogHandler handler)
{
    DialogHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

QMessageBox::StandardButton showMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                        const QString &text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton)
{
    if (handlerSlot()) {
        DialogRequest request = messageRequest(parent, icon, title, text);
        request.buttons = buttons;
        return answer(request).button;
    }
    QMessageBox box(icon, title, text, buttons, parent);
    fitTitle(box, title);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // A modal question: QMessageBox::exec runs its own event loop until it is answered, and the
    // caller goes on with the answer. (A self-closing note that needs no answer is a toast.)
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

namespace {
QMessageBox::ButtonRole roleOf(const ChoiceButton &button)
{
    if (button.standard == QMessageBox::NoButton)
        return button.role;
    switch (button.standard) {
    case QMessageBox::Cancel:
    case QMessageBox::Close:
    case QMessageBox::Abort:
    case QMessageBox::Ignore:
        return QMessageBox::RejectRole;
    case QMessageBox::No:
    case QMessageBox::NoToAll:
        return QMessageBox::NoRole;
    case QMessageBox::Yes:
    case QMessageBox::YesToAll:
        return QMessageBox::YesRole;
    default:
        return QMessageBox::AcceptRole;
    }
}

// The button Escape stands for, as QMessageBox picks it: the one reject-role button, else the one
// no-role button.
int rejectIndexOf(const QList<ChoiceButton> &buttons)
{
    for (const QMessageBox::ButtonRole role : {QMessageBox::RejectRole, QMessageBox::NoRole}) {
        for (int i = 0; i < buttons.size(); ++i) {
            if (roleOf(buttons.at(i)) == role)
                return i;
        }
    }
    return -1;
}
}  // namespace

int showChoice(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
               const QList<ChoiceButton> &buttons, int defaultIndex)
{
    const int rejectIndex = rejectIndexOf(buttons);
    if (defaultIndex >= buttons.size())
        defaultIndex = -1;
    if (handlerSlot()) {
        DialogRequest request = messageRequest(parent, icon, title, text);
        for (const ChoiceButton &button : buttons)
            request.customButtons.append(button.text);
        request.defaultIndex = defaultIndex;
        request.rejectIndex = rejectIndex;
        const int choice = answer(request).choice;
        return choice >= 0 && choice < buttons.size() ? choice : rejectIndex;
    }
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    fitTitle(box, title);
    QList<QAbstractButton *> added;
    for (const ChoiceButton &button : buttons) {
        if (button.standard != QMessageBox::NoButton) {
            QPushButton *standard = box.addButton(button.standard);
            standard->setText(button.text);
            added.append(standard);
        } else {
            added.append(box.addButton(button.text, button.role));
        }
    }
    if (defaultIndex >= 0)
        box.setDefaultButton(static_cast<QPushButton *>(added.at(defaultIndex)));
    // Set explicitly: with several reject-like buttons QMessageBox would pick none, and a box
    // that ignores Escape and its close button traps the user.
    if (rejectIndex >= 0)
        box.setEscapeButton(added.at(rejectIndex));
    box.exec();  // modal, as above: the caller waits for the choice
    const int pressed = added.indexOf(box.clickedButton());
    return pressed >= 0 ? pressed : rejectIndex;
}

int showChoice(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
               const QStringList &buttons, int defaultIndex)
{
    QList<ChoiceButton> choices;
    for (const QString &label : buttons)
        choices.append({label, QMessageBox::ActionRole, QMessageBox::NoButton});
    return showChoice(parent, icon, title, text, choices, defaultIndex);
}

static QStringList askFiles(DialogRequest::Kind kind, QWidget *parent, const QString &caption,
                            const QString &directory, const QString &filter)
{
    DialogRequest request;
    request.kind = kind;
    request.parent = parent;
    request.title = caption;
    request.directory = directory;
    request.filter = filter;
    return answer(request).paths;
}

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &directory, const QString &filter)
{
    if (handlerSlot())
        return askFiles(DialogRequest::OpenFileName, parent, caption, directory, filter).value(0);
    return QFileDialog::getOpenFileName(parent, caption, directory, filter);
}

QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &directory, const QString &filter)
{
    if (handlerSlot())
        return askFiles(DialogRequest::OpenFileNames, parent, caption, directory, filter);
    return QFileDialog::getOpenFileNames(parent, caption, directory, filter);
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &directory, const QString &filter)
{
    if (handlerSlot())
        return askFiles(DialogRequest::SaveFileName, parent, caption, directory, filter).value(0);
    return QFileDialog::getSaveFileName(parent, caption, directory, filter);
}

QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &directory)
{
    if (handlerSlot())
        return askFiles(DialogRequest::ExistingDirectory, parent, caption, directory, QString()).value(0);
    return QFileDialog::getExistingDirectory(parent, caption, directory);
}

bool openUrl(const QUrl &url)
{
    if (handlerSlot()) {
        DialogRequest request;
        request.kind = DialogRequest::OpenUrl;
        request.url = url;
        answer(request);
        return true;
    }
    return QDesktopServices::openUrl(url);
}

}  // namespace Quorvin
