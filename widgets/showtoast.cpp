#include "widgets/showtoast.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>

void showToast(const QString &text)
{
    // No parent, and neither modal nor active: the window or dialog under it keeps the keyboard,
    // so Escape or Return there still reach it while the confirmation shows.
    QPointer<QMessageBox> box = new QMessageBox;
    box->setText(text);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The box is the timer's context: a box the user closed earlier takes its timer with it.
    QTimer::singleShot(2000, box, [box] {
        if (box)
            box->close();
    });
    box->show();
}
