#include "app/mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QToolButton>

#include <cmath>

#include "constants/constants.h"
#include "app/settingspanelqtwidgetsclass.h"
#include "videowindow/videoqtwidgets.h"
#include "widgets/weblinks.h"
#include "widgets/userdialogs.h"
#include "ui_mainwindow.h"

namespace {
MainWindow *s_instance = nullptr;
// How often a confirmed close looks whether the stopped batch has ended.
}  // namespace

MainWindow *MainWindow::instance(QWidget *parent)
{
    if (!s_instance)
        new MainWindow(parent);  // registers itself
    return s_instance;
}

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    setWindowTitle(QString());
    settingsPanel = new SettingSpanelQtWidgetsClass(nullptr);

    const QString accent = QString::fromLatin1(kAccentColor);
    const QString pelloric = QStringLiteral(":/new/1_1image/Resource/image/Pelloric/");
    setTintedSvgIcon(ui->home_toolButton, pelloric + QStringLiteral("house.svg"), accent, QSize(25, 25), true);
    setTintedSvgIcon(ui->setting_toolButton, pelloric + QStringLiteral("gearshape.svg"), accent, QSize(25, 25), true);
    setTintedSvgIcon(ui->user_toolButton, pelloric + QStringLiteral("person.crop.circle.fill.svg"), accent, QSize(25, 25), true);
    const int small = int(std::lround(25 * 0.7));
    setTintedSvgIcon(ui->toMoreTool_toolButton, QStringLiteral(":/new/prefix1/Resource/image/winOCRUI/link.svg"), accent,
                     QSize(small, small), true);
    setTintedSvgIcon(ui->quorvinocr_toolButton, QStringLiteral(":/new/prefix1/Resource/image/winOCRUI/text.viewfinder.svg"), accent,
                     QSize(25, 25), true);

    ui->home_toolButton->setProperty("current", 0);
    ui->quorvinocr_toolButton->setProperty("current", 1);
    ui->setting_toolButton->setProperty("current", 2);
    ui->user_toolButton->setProperty("current", 3);
    ui->toMoreTool_toolButton->setProperty("current", 100);
    navButtons = {ui->home_toolButton, ui->setting_toolButton, ui->user_toolButton, ui->quorvinocr_toolButton};

    ui->stackedWidget->addWidget(&taskListPage);
    ui->stackedWidget->addWidget(&userPage);
    ui->stackedWidget->addWidget(settingsPanel);

    connect(ui->quorvinocr_toolButton, &QToolButton::clicked, this, [this] {
        ui->stackedWidget->setCurrentWidget(&taskListPage);
        selectNavigation(1);
    });
    connect(ui->user_toolButton, &QToolButton::clicked, this, [this](bool checked) { showUserPage(int(checked)); });
    connect(ui->setting_toolButton, &QToolButton::clicked, this, [this](bool checked) { showSettingsPage(int(checked)); });
    connect(ui->home_toolButton, &QToolButton::clicked, this, [this] {
        ui->stackedWidget->setCurrentWidget(ui->home_Whm);
        selectNavigation(0);
    });

    ui->version_label->setText(QApplication::applicationVersion());

    ui->stackedWidget->setCurrentWidget(&taskListPage);
    selectNavigation(1);
    connectActions();
    setWindowTitle(tr("Zelvane视频字幕提取(Quorvin OCR)"));

    // Taken up in a later turn of the event loop, not on the stack of the batch's end.
    connect(&taskListPage, &TaskListWidgetsClass::runningChanged, this, &MainWindow::closeWhenBatchHasStopped,
            Qt::QueuedConnection);
    s_instance = this;
    // The first video window would otherwise start the media backend on the GUI thread.
    VideoQtWidgets::prepareMediaBackend();
}

MainWindow::~MainWindow()
{
    if (s_instance == this)
        s_instance = nullptr;
    delete ui;
}

void MainWindow::connectActions()
{
    connect(ui->about_action, &QAction::triggered, this, [] { Quorvin::showAboutBox(); });
    connect(ui->moreappaction, &QAction::triggered, this, [] { Quorvin::openAppsPage(); });
}

void MainWindow::setTintedSvgIcon(QToolButton *button, const QString &svgPath, const QString &color, QSize iconSize, bool tint)
{
    button->setToolTip(button->text());
    button->setIconSize(iconSize);
    button->setFixedSize(45, 30);
    button->setStyleSheet(withAccentColor(kSideBarButtonStyle));

    QSvgRenderer renderer(svgPath);
    QImage image(QSize(int(std::lround(iconSize.width() * 8.0)), int(std::lround(iconSize.height() * 8.0))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter);
    if (tint) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), QColor(color));
    }
    painter.end();
    button->setIcon(QIcon(QPixmap::fromImage(image)));
}

void MainWindow::selectNavigation(int current)
{
    currentIndex = current;
    for (QToolButton *button : std::as_const(navButtons)) {
        if (button->property("current").toInt() == current) {
            button->setStyleSheet(withAccentColor(kSideBarButtonSelectedStyle));
            setWindowTitle(button->text());
        } else {
            button->setStyleSheet(withAccentColor(kSideBarButtonStyle));
        }
    }
}

void MainWindow::showSettingsPage(int kind)
{
    settingsPanel->selectModelTab(kind);
    ui->stackedWidget->setCurrentWidget(settingsPanel);
    selectNavigation(2);
}

void MainWindow::showUserPage(int tab)
{
    if (tab != -1)
        userPage.setCurrentTab(tab);
    ui->stackedWidget->setCurrentWidget(&userPage);
    selectNavigation(3);
}

void MainWindow::on_action_triggered()
{
    Quorvin::openContactPage();
}

void MainWindow::on_action_2_triggered()
{
    Quorvin::openProductPage();
}

void MainWindow::on_toMoreTool_toolButton_clicked()
{
    Quorvin::openAppsPage();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The program ends with this window: the video windows and other windows of its own go with
    // it (each top-level window would otherwise keep the program running on its own).
    const auto acceptClose = [this, event] {
        event->accept();
        closeOtherWindows();
    };
    if (m_closeAfterStop) {
        // Confirmed already: the window goes once the stopped batch has ended.
        if (taskListPage.isRunning()) {
            event->ignore();
            return;
        }
        m_closeAfterStop = false;
        unsetCursor();
        acceptClose();
        return;
    }
    if (!taskListPage.isRunning()) {
        acceptClose();
        return;
    }
    const QMessageBox::StandardButton answer = Quorvin::showMessage(
        this, QMessageBox::Question, tr("确认"), tr("正在运行！确定要关闭吗？"), QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes || !taskListPage.isRunning()) {
        // A batch that ended while the question was open needs no stop: the close stands.
        if (answer == QMessageBox::Yes)
            acceptClose();
        else
            event->ignore();
        return;
    }
    taskListPage.stopAll();
    if (!taskListPage.isRunning()) {
        acceptClose();
        return;
    }
    // The stop takes effect when the running task's workers have ended; closing now would let
    // the program end while they still run. The window closes as soon as the batch reports it.
    m_closeAfterStop = true;
    setCursor(Qt::BusyCursor);
    event->ignore();
}

void MainWindow::closeOtherWindows()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w != this && w->isVisible())
            w->close();
    }
}

void MainWindow::closeWhenBatchHasStopped()
{
    if (!m_closeAfterStop || taskListPage.isRunning())
        return;
    close();
}

void MainWindow::shutDown()
{
    if (!s_instance)
        return;
    s_instance->stopBatchAndWait();
    delete s_instance;  // clears s_instance
}

void MainWindow::stopBatchAndWait()
{
    if (!taskListPage.isRunning())
        return;
    // The application's event loop has ended (this is called after QApplication::exec returned):
    // it runs once more, at the top of the program's stack and not nested in anything, until the
    // batch reports its end.
    const QMetaObject::Connection ended = connect(&taskListPage, &TaskListWidgetsClass::runningChanged, qApp, [](bool running) {
        if (!running)
            QCoreApplication::exit(0);
    });
    taskListPage.stopAll();
    if (taskListPage.isRunning())
        QApplication::exec();
    disconnect(ended);
}
