#pragma once
// Answers a context menu in a widget test: chooses the action with a given text in the next popup
// menu that opens (a menu without it is closed).

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QString>
#include <QTest>
#include <QTimer>

namespace TestSupport {

inline void chooseMenuAction(const QString &text)
{
    // From the event loop: the menu is shown by a call that does not return until it closes.
    QTimer::singleShot(0, [text] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu) {
            chooseMenuAction(text);
            return;
        }
        for (QAction *a : menu->actions()) {
            if (a->text() == text) {
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        menu->close();
    });
}

}  // namespace TestSupport
