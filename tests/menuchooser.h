#pragma once
// Answers a context menu in a widget test: chooses the action with a given text in the next popup
// menu that opens (a menu without it, or an empty text, closes the menu), and can note the texts the menu offered.

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>

namespace TestSupport {

inline void chooseMenuAction(const QString &text, QStringList *offered = nullptr)
{
    // From the event loop: the menu is shown by a call that does not return until it closes.
    QTimer::singleShot(0, [text, offered] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu) {
            chooseMenuAction(text, offered);
            return;
        }
        if (offered) {
            for (QAction *a : menu->actions())
                *offered << a->text();
        }
        for (QAction *a : menu->actions()) {
            if (!text.isEmpty() && a->text() == text) {
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        menu->close();
    });
}

}  // namespace TestSupport
