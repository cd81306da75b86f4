/*
 * Builds the settings panel from its designer form and switches its pages: selectModelTab maps the
 * SettingsTab values onto the speech and OCR pages, while openSettingsTab passes the request to
 * the main window's instance.
 */
#include "app/settingspanelqtwidgetsclass.h"

#include "app/mainwindow.h"
#include "ui_settingspanelqtwidgetsclass.h"

SettingSpanelQtWidgetsClass::SettingSpanelQtWidgetsClass(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::SettingSpanelQtWidgetsClassClass)
{
    m_ui->setupUi(this);
}

SettingSpanelQtWidgetsClass::~SettingSpanelQtWidgetsClass()
{
    // The page owns m_ui alone, so it is deleted here; the widgets setupUi made are children of
    // this widget and go with it.
    delete m_ui;
}

QTabWidget *SettingSpanelQtWidgetsClass::tabWidget() const
{
    return m_ui->tabWidget;
}

void SettingSpanelQtWidgetsClass::selectModelTab(int kind)
{
    if (kind == SpeechModelTab)
        m_ui->tabWidget->setCurrentWidget(m_ui->whisper_tab);
    else if (kind == OcrModelTab)
        m_ui->tabWidget->setCurrentWidget(m_ui->ppocr_tab);
}

void SettingSpanelQtWidgetsClass::openSettingsTab(int kind)
{
    if (MainWindow *window = MainWindow::instance())
        window->showSettingsPage(kind);
}
