#include "widgets/userdialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QPushButton>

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
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

int showChoice(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
               const QStringList &buttons, int defaultIndex)
{
    if (handlerSlot()) {
        DialogRequest request = messageRequest(parent, icon, title, text);
        request.customButtons = buttons;
        const int choice = answer(request).choice;
        return choice >= 0 && choice < buttons.size() ? choice : -1;
    }
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    QList<QAbstractButton *> added;
    for (const QString &label : buttons)
        added.append(box.addButton(label, QMessageBox::ActionRole));
    if (defaultIndex >= 0 && defaultIndex < added.size())
        box.setDefaultButton(static_cast<QPushButton *>(added.at(defaultIndex)));
    box.exec();
    return added.indexOf(box.clickedButton());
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
