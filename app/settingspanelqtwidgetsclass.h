#pragma once
// The settings panel of the main window, with its speech model, OCR model and general pages.
// Other parts of the program show it at a page through openSettingsTab.

#include <QWidget>

class SettingSpanelQtWidgetsClass : public QWidget
{
    Q_OBJECT
public:
    // Which page openSettingsTab shows.
    enum SettingsTab {
        SpeechModelTab = 1,
        OcrModelTab = 2,
    };

    // GUI thread. Shows the settings panel at the speech model page (1), the OCR model page (2),
    // or, for any other value, the page that was current.
    static void openSettingsTab(int kind);
};
