#pragma once
// Dismisses the next real message box that opens (no dialog handler installed), as a person who
// wants none of its answers would: by Escape or by the title bar's close button. A box that
// ignores both is recorded as `stayedOpen` and then rejected, so that the test fails instead of
// hanging.

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace TestSupport {

class MessageBoxCloser : public QObject
{
public:
    enum How { Escape, CloseButton };

    explicit MessageBoxCloser(How how)
        : m_how(how)
    {
        // Polls from inside the box's own event loop; stops at the first box.
        connect(&m_poll, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            m_poll.stop();
            ++boxes;
            title = box->windowTitle();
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
