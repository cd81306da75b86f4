#pragma once
// The settings panel of the main window, with its speech model, OCR model and general pages.
// Other parts of the program show it at a page through openSettingsTab.
//
// GUI thread only.

#include <QWidget>

namespace Ui {
class SettingSpanelQtWidgetsClassClass;
}
class QTabWidget;

class SettingSpanelQtWidgetsClass : public QWidget
{
    Q_OBJECT
public:
    // Which page openSettingsTab shows.
    enum SettingsTab {
        SpeechModelTab = 1,
        OcrModelTab = 2,
    };

    explicit SettingSpanelQtWidgetsClass(QWidget *parent = nullptr);
    ~SettingSpanelQtWidgetsClass() override;

    // Makes the speech model page (1) or the OCR model page (2) current; any other value leaves
    // the current page.
    void selectModelTab(int kind);

    // Shows the main window's settings page at the speech model page (1), the OCR model page (2),
    // or, for any other value, the page that was current. The main window is made when there is
    // none yet, but not raised, activated or shown.
    static void openSettingsTab(int kind);

    QTabWidget *tabWidget() const;

private:
    Ui::SettingSpanelQtWidgetsClassClass *m_ui;
};
