#pragma once
// The general page of the settings panel: auto-save of the project and the interface language.
// Each control writes its key when it changes; building the page writes nothing.
//
// GUI thread only.

#include <QSettings>
#include <QWidget>

namespace Ui {
class GeneralSettingClass;
}

class GeneralSetting : public QWidget
{
    Q_OBJECT
public:
    explicit GeneralSetting(QWidget *parent = nullptr);
    ~GeneralSetting() override;

    QSettings settings;

private:
    void onLanguageChanged();

    Ui::GeneralSettingClass *m_ui;
};
