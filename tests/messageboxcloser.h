#pragma once
// Dismisses the next real message box that opens (no dialog handler installed), as a person who
// wants none of its answers would: by Escape or by the title bar's close button. A box that
// ignores both is recorded as `stayedOpen` and then rejected, so that the test fails instead of
// hanging.

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include "screenshot.h"

namespace TestSupport {

class MessageBoxCloser : public QObject
{
public:
    enum How { Escape, CloseButton };

    // `screenshot`: when set, the box's picture is saved under screenshots/ with that name.
    explicit MessageBoxCloser(How how, const QString &screenshot = QString())
        : m_how(how)
    {
        // Polls from inside the box's own event loop; stops at the first box.
        connect(&m_poll, &QTimer::timeout, this, [this, screenshot] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            m_poll.stop();
            ++boxes;
            title = box->windowTitle();
            if (!screenshot.isEmpty())
                TestScreenshot::save(box, screenshot);
            QPointer<QMessageBox> open(box);
            if (m_how == Escape)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->close();  // what the window manager's close button asks for
            QTimer::singleShot(0, this, [this, open] {
                if (open && open->isVisible()) {
                    stayedOpen = true;
                    open->reject();
                }
            });
        });
        m_poll.start(10);
    }

    int boxes = 0;
    bool stayedOpen = false;
    QString title;

private:
    How m_how;
    QTimer m_poll;
};

}  // namespace TestSupport
