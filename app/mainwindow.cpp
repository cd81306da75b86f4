#include "app/mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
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
constexpr int kStopPollMs = 50;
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

    m_stopWatch.setInterval(kStopPollMs);
    connect(&m_stopWatch, &QTimer::timeout, this, &MainWindow::closeWhenBatchHasStopped);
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
        if (taskListPage.running) {
            event->ignore();
            return;
        }
        m_closeAfterStop = false;
        m_stopWatch.stop();
        unsetCursor();
        acceptClose();
        return;
    }
    if (!taskListPage.running) {
        acceptClose();
        return;
    }
    const QMessageBox::StandardButton answer = Quorvin::showMessage(
        this, QMessageBox::Question, tr("确认"), tr("正在运行！确定要关闭吗？"), QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes || !taskListPage.running) {
        // A batch that ended while the question was open needs no stop: the close stands.
        if (answer == QMessageBox::Yes)
            acceptClose();
        else
            event->ignore();
        return;
    }
    taskListPage.stopAll();
    if (!taskListPage.running) {
        acceptClose();
        return;
    }
    // The stop takes effect when the running task's workers have ended; closing now would let
    // the program end while they still run. The window closes as soon as the batch reports it.
    m_closeAfterStop = true;
    setCursor(Qt::BusyCursor);
    m_stopWatch.start();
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
    if (taskListPage.running)
        return;
    m_stopWatch.stop();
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
    if (!taskListPage.running)
        return;
    taskListPage.stopAll();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kStopPollMs);
    connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
        if (!taskListPage.running)
            loop.quit();
    });
    poll.start();
    if (taskListPage.running)
        loop.exec();
}
