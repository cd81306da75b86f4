#pragma once
// The main window: a side bar of navigation buttons, a stack of pages (home, task list, user page,
// settings panel) and a small menu bar. One per process, reached through instance().
//
// GUI thread only.

#include <QList>
#include <QMainWindow>
#include <QTimer>

#include "account/usermainwindow.h"
#include "tasks/tasklistwidgetsclass.h"

namespace Ui {
class MainWindow;
}
class QCloseEvent;
class QToolButton;
class SettingSpanelQtWidgetsClass;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // The one main window, made with `parent` on the first call.
    static MainWindow *instance(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The settings panel at the speech model (1) or OCR model (2) tab, or at the tab that was
    // current for any other kind; marks the settings button.
    void showSettingsPage(int kind);
    // The user page at `tab` (-1 leaves its tab); marks the user button.
    void showUserPage(int tab);
    // Marks the side-bar button whose "current" property equals `current`; the window title
    // becomes its text.
    void selectNavigation(int current);

    // When a batch runs: stops it and returns once it has ended (the stopped task's workers
    // included), running the application's event loop again meanwhile. Only once that loop has
    // returned (the program ends by other means than this window's close question); it is never
    // entered from inside an event loop.
    void stopBatchAndWait();
    // The end of the program: stops a running batch, waits for it, and deletes the window with
    // its tasks. A stopped run's worker may go on by itself for a while (a decoder still loading
    // its engines); each task waits for those when it is deleted, so none is still running while
    // the process ends.
    static void shutDown();

    // Renders an SVG icon eight times the icon size, tinted with `color` when `tint`, onto the
    // button, and gives the button the side bar's size, tooltip and unselected style.
    static void setTintedSvgIcon(QToolButton *button, const QString &svgPath, const QString &color, QSize iconSize, bool tint);

    int currentIndex = 0;
    QList<QToolButton *> navButtons;
    UserMainWindow userPage;
    TaskListWidgetsClass taskListPage;
    SettingSpanelQtWidgetsClass *settingsPanel = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_action_triggered();
    void on_action_2_triggered();
    void on_toMoreTool_toolButton_clicked();

private:
    explicit MainWindow(QWidget *parent = nullptr);
    void connectActions();
    void closeWhenBatchHasStopped();
    // Closes every other shown top-level window of the program (video, find windows).
    void closeOtherWindows();

    Ui::MainWindow *ui;
    bool m_closeAfterStop = false;  // the user confirmed closing; the batch is stopping
};
