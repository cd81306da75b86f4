// "繁体转简体" when OpenCC's conversion data cannot be loaded (here a damaged "t2s.json" in the
// working folder, which OpenCC reads before its own data folder): the window says that the
// conversion is not available, instead of "转换完成", and the lines stay as they were. A process
// of its own, because the converter loads its data once per process.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include "core/tasktestsupport.h"
#include "widgets/userdialogs.h"
#include "testsupport.h"
#include "videowindow/videoqtwidgets.h"

class TestConversionUnavailable : public QObject
{
    Q_OBJECT
private slots:
    void saysTheConversionIsNotAvailable()
    {
        QTemporaryDir dir;
        QFile broken(dir.filePath(QStringLiteral("t2s.json")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("{ \"name\": \"damaged\", ");
        broken.close();
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));

        My_video_subORC task(QUrl::fromLocalFile(TestSupport::fixtureVideo(QStringLiteral("latin_854x480")).path));
        QVERIFY(TaskTest::waitOpened(task));
        My_sub_ok line;
        line.intime = 1000;
        line.outtime = 2000;
        line.text = QStringLiteral("天氣很乾燥");
        task.subtitles().replace({line});
        VideoQtWidgets window;
        window.setTask(&task);
        window.resize(1398, 700);
        window.show();

        QList<Quorvin::DialogRequest> boxes;
        Quorvin::setDialogHandler([&](const Quorvin::DialogRequest &r) {
            boxes.append(r);
            return Quorvin::DialogAnswer();
        });
        QStringList toasts;  // a self-closing confirmation would show here
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                toasts.append(box->text());
                box->close();
            }
        });
        poll.start(20);
        QTimer::singleShot(200, this, [] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *a : menu->actions()) {
                if (a->text() == QStringLiteral("繁体转简体")) {
                    menu->setActiveAction(a);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            }
            menu->close();
        });
        QVERIFY(QMetaObject::invokeMethod(&window, "showSubtitleMenu"));
        poll.stop();
        Quorvin::setDialogHandler({});
        QDir::setCurrent(before);

        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().icon, QMessageBox::Warning);
        QVERIFY2(boxes.first().text.startsWith(QStringLiteral("繁简转换不可用")), qPrintable(boxes.first().text));
        QVERIFY(toasts.isEmpty());
        QCOMPARE(task.results().first().text, QStringLiteral("天氣很乾燥"));
        window.close();
    }
};

QTEST_MAIN(TestConversionUnavailable)
#include "tst_conversionunavailable.moc"
