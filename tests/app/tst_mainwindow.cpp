// The main window: the start page, title and side-bar navigation, the settings panel reached from
// anywhere through openSettingsTab, the menu's links and About box, and closing while a batch runs.
#include <QApplication>
#include <algorithm>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "constants/constants.h"
#include "app/mainwindow.h"
#include "app/settingspanelqtwidgetsclass.h"
#include "screenshot.h"
#include "widgets/userdialogs.h"
#include "core/my_video_suborc.h"
#include "testsupport.h"
#include "videowindow/videoqtwidgets.h"

#include <QPointer>
#include <QSignalSpy>

// Every slot shares the single MainWindow::instance(), so page, tab and visibility carry over from
// one test to the next, and slot order matters. The dialog handler records each request in
// dialogs, answers the close question with closeAnswer, and runs whileAsking while the question is
// still open.
class TestMainWindow : public QObject
{
    Q_OBJECT
    QList<Quorvin::DialogRequest> dialogs;
    // init does not reset this, so the last value a test sets carries over to the next test.
    QMessageBox::StandardButton closeAnswer = QMessageBox::No;
    std::function<void()> whileAsking;

    MainWindow *window() { return MainWindow::instance(); }
    // Each helper finds a widget by objectName in the shared window; a missing name gives a null
    // pointer.
    QStackedWidget *stack() { return window()->findChild<QStackedWidget *>(QStringLiteral("stackedWidget")); }
    QToolButton *button(const char *name) { return window()->findChild<QToolButton *>(QLatin1String(name)); }
    QString tabName() { return window()->settingsPanel->tabWidget()->currentWidget()->objectName(); }
    QAction *action(const char *name) { return window()->findChild<QAction *>(QLatin1String(name)); }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationVersion(QStringLiteral("2.8"));
        Quorvin::openSettings().clear();
        // Only a Message request with the same title that the close question carries in
        // closingDuringBatchNoKeepsRunning gets closeAnswer; every other request is answered Ok.
        Quorvin::setDialogHandler([this](const Quorvin::DialogRequest &request) {
            dialogs.append(request);
            if (whileAsking)
                whileAsking();
            Quorvin::DialogAnswer answer;
            answer.button = request.kind == Quorvin::DialogRequest::Message && request.title == QStringLiteral("确认") ? closeAnswer
                                                                                                                     : QMessageBox::Ok;
            return answer;
        });
    }
    void init()
    {
        dialogs.clear();
        whileAsking = nullptr;
    }
    void cleanupTestCase() { Quorvin::setDialogHandler({}); }

    void startsAtTheTaskList()
    {
        MainWindow *w = window();
        QCOMPARE(MainWindow::instance(), w);
        // Stack index and currentIndex are both 1 for the task list, but they differ for other
        // pages, as the data rows of sideBarNavigates show.
        QCOMPARE(stack()->currentWidget(), &w->taskListPage);
        QCOMPARE(w->currentIndex, 1);
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelvane视频字幕提取(Quorvin OCR)"));
        QCOMPARE(button("quorvinocr_toolButton")->styleSheet(), withAccentColor(kSideBarButtonSelectedStyle));
        QCOMPARE(button("home_toolButton")->styleSheet(), withAccentColor(kSideBarButtonStyle));
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("version_label"))->text(), QStringLiteral("2.8"));
        // The pages behind the home page, in order.
        QCOMPARE(stack()->count(), 4);
        QCOMPARE(stack()->widget(1), &w->taskListPage);
        QCOMPARE(stack()->widget(2), &w->userPage);
        // The settings panel is stack page 3, while its currentIndex value is 2.
        QCOMPARE(stack()->widget(3), w->settingsPanel);
        // The settings panel starts at its general tab.
        QCOMPARE(tabName(), QStringLiteral("tab"));
        QCOMPARE(w->size(), QSize(975, 674));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        TestScreenshot::save(w, QStringLiteral("mainwindow_tasklist"));
    }

    // page is the stack index, and current is the window's currentIndex, which matches the
    // "current" property of the selected side-bar button; settings is page 3 but current 2, and
    // user is page 2 but current 3.
    void sideBarNavigates_data()
    {
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("current");
        QTest::newRow("home") << "home_toolButton" << 0 << "主页" << 0;
        QTest::newRow("settings") << "setting_toolButton" << 3 << "设置" << 2;
        QTest::newRow("user") << "user_toolButton" << 2 << "用户" << 3;
        QTest::newRow("project list") << "quorvinocr_toolButton" << 1 << "项目列表" << 1;
    }
    void sideBarNavigates()
    {
        QFETCH(QString, buttonName);
        QFETCH(int, page);
        QFETCH(QString, title);
        QFETCH(int, current);
        QTest::mouseClick(button(buttonName.toLatin1().constData()), Qt::LeftButton);
        QCOMPARE(stack()->currentIndex(), page);
        QCOMPARE(window()->windowTitle(), title);
        QCOMPARE(window()->currentIndex, current);
        // Only the button whose "current" property equals currentIndex carries the selected style;
        // every other button carries the plain one.
        for (QToolButton *b : window()->navButtons) {
            const bool marked = b->property("current").toInt() == current;
            QCOMPARE(b->styleSheet(), withAccentColor(marked ? kSideBarButtonSelectedStyle : kSideBarButtonStyle));
        }
        QVERIFY(dialogs.isEmpty());
        TestScreenshot::save(window(), QStringLiteral("mainwindow_") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
    }

    void moreSoftwareOpensTheAppsPageAndIsNeverMarked()
    {
        QTest::mouseClick(button("home_toolButton"), Qt::LeftButton);
        QTest::mouseClick(button("toMoreTool_toolButton"), Qt::LeftButton);
        action("moreappaction")->trigger();
        // Two requests: one from the tool button click and one from the action, both asking to
        // open the apps page.
        QCOMPARE(dialogs.size(), 2);
        for (const auto &d : dialogs) {
            QCOMPARE(d.kind, Quorvin::DialogRequest::OpenUrl);
            QCOMPARE(d.url, QUrl(sitePage(kPageApps)));
        }
        QCOMPARE(stack()->currentIndex(), 0);
        QCOMPARE(window()->currentIndex, 0);
        QCOMPARE(button("toMoreTool_toolButton")->styleSheet(), withAccentColor(kSideBarButtonStyle));
        // The button is not in navButtons, so the marking loop never gives it the selected style.
        QVERIFY(!window()->navButtons.contains(button("toMoreTool_toolButton")));
    }

    void menuLinks_data()
    {
        QTest::addColumn<QString>("actionName");
        QTest::addColumn<QString>("url");
        QTest::newRow("contact") << "action" << sitePage(kPageContact);
        QTest::newRow("product page") << "action_2" << sitePage(kPageProduct);
    }
    void menuLinks()
    {
        QFETCH(QString, actionName);
        QFETCH(QString, url);
        action(actionName.toLatin1().constData())->trigger();
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs[0].kind, Quorvin::DialogRequest::OpenUrl);
        QCOMPARE(dialogs[0].url, QUrl(url));
    }

    void aboutBox()
    {
        action("about_action")->trigger();
        QCOMPARE(dialogs.size(), 1);
        const Quorvin::DialogRequest &box = dialogs[0];
        QCOMPARE(box.kind, Quorvin::DialogRequest::Message);
        // The About box is requested with no parent window.
        QCOMPARE(box.parent, nullptr);
        QCOMPARE(box.title, QStringLiteral("关于软件"));
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // The text is built from the host part of kSiteBase.
        QCOMPARE(box.text, QStringLiteral("版本:2.8\n\n更多信息") + QUrl(QString::fromLatin1(kSiteBase)).host() + QLatin1Char('\n'));
        QVERIFY(box.text.startsWith(QStringLiteral("版本:2.8\n\n")));
        // How the real box looks.
        QMessageBox real(QMessageBox::NoIcon, box.title, box.text, QMessageBox::Ok);
        real.show();
        QVERIFY(QTest::qWaitForWindowExposed(&real));
        TestScreenshot::save(&real, QStringLiteral("about_box"));
    }

    void iconsAreTintedWithTheAccent()
    {
        // The icon is drawn at 200×200 and each pixel sorted by its alpha: fully clear, fully
        // opaque in the accent colour, or fully opaque in another colour. Partly transparent edge
        // pixels fall in none of the three counts.
        const QImage icon = button("home_toolButton")->icon().pixmap(QSize(200, 200)).toImage();
        QVERIFY(!icon.isNull());
        int tinted = 0, clear = 0, other = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x) {
                const QColor c = icon.pixelColor(x, y);
                if (c.alpha() == 0)
                    ++clear;
                else if (c.alpha() == 255 && c.name(QColor::HexRgb).compare(QLatin1String(kAccentColor), Qt::CaseInsensitive) == 0)
                    ++tinted;
                else if (c.alpha() == 255)
                    ++other;
            }
        QVERIFY(tinted > 100);
        QVERIFY(clear > 100);
        // A single opaque pixel in any other colour means the tint missed part of the icon.
        QCOMPARE(other, 0);
        QCOMPARE(button("home_toolButton")->size(), QSize(45, 30));
        QCOMPARE(button("toMoreTool_toolButton")->iconSize(), QSize(18, 18));
        QCOMPARE(button("home_toolButton")->toolTip(), QStringLiteral("主页"));
    }

    void openSettingsTab_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("tab");
        // In this order: kind 0 first, while the panel still shows the tab it started with.
        QTest::newRow("0 keeps the general tab") << 0 << "tab";
        QTest::newRow("1 speech model") << 1 << "whisper_tab";
        QTest::newRow("7 keeps the speech tab") << 7 << "whisper_tab";
        QTest::newRow("2 OCR model") << 2 << "ppocr_tab";
        QTest::newRow("-1 keeps the OCR tab") << -1 << "ppocr_tab";
    }
    void openSettingsTab()
    {
        QFETCH(int, kind);
        QFETCH(QString, tab);
        QTest::mouseClick(button("home_toolButton"), Qt::LeftButton);
        // The window is hidden first, so the check below can show that openSettingsTab neither
        // shows nor raises it.
        window()->hide();
        SettingSpanelQtWidgetsClass::openSettingsTab(kind);
        QCOMPARE(stack()->currentWidget(), window()->settingsPanel);
        QCOMPARE(tabName(), tab);
        QCOMPARE(window()->currentIndex, 2);
        QCOMPARE(window()->windowTitle(), QStringLiteral("设置"));
        // The window is not shown or raised by it.
        QVERIFY(!window()->isVisible());
        window()->show();
        TestScreenshot::save(window(), QStringLiteral("mainwindow_settings_") + tab);
    }

    void settingsButtonKeepsTheLastTab()
    {
        // The speech tab is chosen through the static call, left through the home page, and
        // expected again when the side-bar button is clicked.
        SettingSpanelQtWidgetsClass::openSettingsTab(1);
        QTest::mouseClick(button("home_toolButton"), Qt::LeftButton);
        QTest::mouseClick(button("setting_toolButton"), Qt::LeftButton);
        QCOMPARE(tabName(), QStringLiteral("whisper_tab"));
        QCOMPARE(stack()->currentWidget(), window()->settingsPanel);
    }

    void closingWithoutBatchAsksNothing()
    {
        MainWindow *w = window();
        w->show();
        QVERIFY(!w->taskListPage.isRunning());
        // With no batch running, close is accepted at once and asks nothing; the window is shown
        // again for the tests that follow.
        QVERIFY(w->close());
        QVERIFY(dialogs.isEmpty());
        QVERIFY(!w->isVisible());
        w->show();
    }

    void closingDuringBatchNoKeepsRunning()
    {
        MainWindow *w = window();
        w->show();
        w->taskListPage.setRunning(true);
        closeAnswer = QMessageBox::No;
        // After No, close returns false and the batch keeps running; waitForNothingMore checks
        // that no later close comes through.
        QVERIFY(!w->close());
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs[0].title, QStringLiteral("确认"));
        QCOMPARE(dialogs[0].text, QStringLiteral("正在运行！确定要关闭吗？"));
        QCOMPARE(dialogs[0].parent, w);
        QCOMPARE(dialogs[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QVERIFY(w->isVisible());
        QVERIFY(w->taskListPage.isRunning());
        TestSupport::waitForNothingMore();
        QVERIFY(w->isVisible());
        w->taskListPage.setRunning(false);
    }

    void closingDuringBatchYesClosesOnceTheBatchHasEnded()
    {
        MainWindow *w = window();
        w->show();
        w->taskListPage.setRunning(true);
        // Answering Yes does not close at once: close still returns false until the batch reports
        // its end.
        closeAnswer = QMessageBox::Yes;
        // The window does not go while the stopped task's workers may still run ...
        QVERIFY(!w->close());
        QCOMPARE(dialogs.size(), 1);
        QVERIFY(w->isVisible());
        TestSupport::waitForNothingMore();
        QVERIFY(w->isVisible());
        // ... a second close meanwhile asks nothing more ...
        QVERIFY(!w->close());
        QCOMPARE(dialogs.size(), 1);
        // ... and it closes by itself as soon as the batch reports its end.
        w->taskListPage.setRunning(false);
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 10000);
        QCOMPARE(dialogs.size(), 1);
        // The next close of a shown window without a batch is plain again.
        w->show();
        QVERIFY(w->close());
        QCOMPARE(dialogs.size(), 1);
    }

    void batchEndingWhileAskingNeedsNoStop()
    {
        MainWindow *w = window();
        w->show();
        w->taskListPage.setRunning(true);
        closeAnswer = QMessageBox::Yes;
        // The batch ends while the question is still open, so after Yes there is nothing left to
        // wait for and the same close succeeds.
        whileAsking = [w] { w->taskListPage.setRunning(false); };
        QVERIFY(w->close());
        QVERIFY(!w->isVisible());
    }

    void stopBatchAndWaitReturnsAfterTheBatchEnded()
    {
        MainWindow *w = window();
        w->taskListPage.setRunning(true);
        // The batch ends after 300 ms; stopBatchAndWait is expected to return only after that,
        // with running false.
        QTimer::singleShot(300, w, [w] { w->taskListPage.setRunning(false); });
        w->stopBatchAndWait();
        QVERIFY(!w->taskListPage.isRunning());
        w->stopBatchAndWait();  // nothing running: returns at once
    }
    // A video window is a top-level window of its own: closing the main window closes it too,
    // and the program's event loop ends (last of this file: the loop has quit).
    void closingEndsTheProgramWithAVideoWindowOpen()
    {
        MainWindow *w = window();
        w->show();
        // The task lives on the stack of this test; the video window is deleted when it closes,
        // which sets the QPointer to null.
        My_video_subORC task(QUrl::fromLocalFile(TestSupport::fixture(QStringLiteral("latin_854x480.mp4"))));
        QPointer<VideoQtWidgets> video = new VideoQtWidgets;
        video->setTask(&task);
        video->show();
        QVERIFY(QTest::qWaitForWindowExposed(video));
        bool stuck = false;
        // Only a guard against a program that would never end; no time is measured.
        QTimer guard;
        guard.setSingleShot(true);
        // Should the loop never end, the guard ends it with code 1 and sets stuck, so the checks
        // below fail instead of hanging.
        connect(&guard, &QTimer::timeout, this, [&stuck] {
            stuck = true;
            QCoreApplication::exit(1);
        });
        guard.start(120000);
        bool closed = false;
        // The close is queued with delay 0 so that it runs inside the event loop started by exec.
        QTimer::singleShot(0, w, [w, &closed] { closed = w->close(); });
        // exec returns when the loop quits; 0 means the loop ended because the windows closed, not
        // because of the guard.
        const int code = QApplication::exec();
        QVERIFY(closed);
        QVERIFY(!stuck);
        QCOMPARE(code, 0);
        QVERIFY(dialogs.isEmpty());
        QTRY_VERIFY(video.isNull());  // closed, and gone with its player
    }
};

// QTEST_MAIN gives a full QApplication, whose exec() the last test runs.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
