#include "widgets/showtoast.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>

void showToast(const QString &text)
{
    // No parent: the box is modal over whatever window is open, a modal dialog included.
    QPointer<QMessageBox> box = new QMessageBox;
    box->setText(text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The box is the timer's context: a box the user closed earlier takes its timer with it.
    QTimer::singleShot(2000, box, [box] {
        if (box)
            box->close();
    });
    box->exec();
}
