#pragma once
// The general page of the settings panel: auto-save of the project and the interface language.
// Each control writes its key when it changes; building or showing the page writes nothing.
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

protected:
    // The automatic saving may have been turned off elsewhere (the answer to the task list's
    // question): the page shows the stored value each time it is shown.
    void showEvent(QShowEvent *event) override;

private:
    void onLanguageChanged();

    Ui::GeneralSettingClass *m_ui;
};
