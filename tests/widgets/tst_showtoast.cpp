// The self-closing message: it closes by itself, the user may close it earlier, it deletes
// itself, and it is modal over an open dialog whose code goes on afterwards.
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
                QVERIFY(box->isModal());
                QVERIFY(!box->parentWidget());
            }
        });
        probe.start();
        QElapsedTimer clock;
        clock.start();
        showToast(QStringLiteral("复制成功"));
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

    void modalOverAnOpenDialog()
    {
        QDialog dialog;
        bool afterToast = false;
        QTimer::singleShot(50, &dialog, [&] {
            showToast(QStringLiteral("导出成功"));
            afterToast = true;
            dialog.accept();
        });
        QTimer::singleShot(500, this, [&] {
            QMessageBox *box = openToast();
            QVERIFY(box);
            QCOMPARE(QApplication::activeModalWidget(), box);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(afterToast);
    }
};

QTEST_MAIN(tst_ShowToast)
#include "tst_showtoast.moc"
