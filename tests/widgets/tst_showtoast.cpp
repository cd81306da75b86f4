// The self-closing message: it closes by itself, the user may close it earlier, it deletes
// itself, and over an open dialog it leaves the dialog the keyboard (Escape closes the dialog, not
// the message), and the dialog's code goes on.
#include <QtTest>

#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>

#include "widgets/showtoast.h"

namespace {

// The toast box shown at the moment, if any.
QMessageBox *openToast()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (box && box->isVisible())
            return box;
    }
    return nullptr;
}

}  // namespace

class tst_ShowToast : public QObject
{
    Q_OBJECT
private slots:
    void closesItselfAndIsDeleted()
    {
        QPointer<QMessageBox> seen;
        QString text;
        QTimer probe;
        probe.setInterval(20);
        connect(&probe, &QTimer::timeout, this, [&] {
            if (QMessageBox *box = openToast()) {
                seen = box;
                text = box->text();
                QVERIFY(!box->isModal());
                QVERIFY(!box->parentWidget());
            }
        });
        probe.start();
        QElapsedTimer clock;
        clock.start();
        showToast(QStringLiteral("复制成功"));
        // It returns at once; the box stays until it closes by itself.
        QVERIFY(openToast());
        QTRY_VERIFY_WITH_TIMEOUT(!openToast(), 10000);
        probe.stop();
        QVERIFY(clock.elapsed() >= 1900);
        QCOMPARE(text, QStringLiteral("复制成功"));
        QTRY_VERIFY_WITH_TIMEOUT(seen.isNull(), 10000);  // deleted on close
    }

    void userClosesItEarlier()
    {
        QPointer<QMessageBox> seen;
        QTimer::singleShot(100, this, [&] {
            seen = openToast();
            QVERIFY(seen);
            QTest::keyClick(seen, Qt::Key_Return);
        });
        QElapsedTimer clock;
        clock.start();
        showToast(QStringLiteral("粘贴成功"));
        QTRY_VERIFY_WITH_TIMEOUT(seen.isNull(), 10000);
        // Its timer went with it: nothing fires into a deleted box later.
        QTest::qWait(2200);
    }

    void dialogUnderItKeepsItsKeys()
    {
        QDialog dialog;
        bool afterToast = false;
        bool toastShownAtEscape = false;
        bool notModal = false;
        bool noFocus = false;
        QTimer::singleShot(50, &dialog, [&] {
            showToast(QStringLiteral("导出成功"));
            afterToast = true;
        });
        QTimer::singleShot(500, this, [&] {
            QMessageBox *box = openToast();
            toastShownAtEscape = box && box->isVisible();
            // Neither modal nor taking the keyboard: the dialog stays the modal window that gets
            // the user's keys, and Escape closes it (the message box would take Escape itself).
            notModal = box && QApplication::activeModalWidget() == &dialog;
            noFocus = box && box->testAttribute(Qt::WA_ShowWithoutActivating)
                      && (box->windowFlags() & Qt::WindowDoesNotAcceptFocus);
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(toastShownAtEscape);
        QVERIFY(notModal);
        QVERIFY(noFocus);
        QTRY_VERIFY_WITH_TIMEOUT(afterToast, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!openToast(), 10000);
    }
};

QTEST_MAIN(tst_ShowToast)
#include "tst_showtoast.moc"
