/*
 * Shows and stores two general settings, the project auto-save flag and the interface language.
 * The constructor first fills the controls from the stored values and only then connects the
 * handlers that write each change back. showEvent reads the auto-save value again under a signal
 * blocker. A language change stores the chosen entry's code and shows a message box.
 */
#include "app/generalsetting.h"

#include <QSignalBlocker>

#include "constants/constants.h"
#include "widgets/userdialogs.h"
#include "ui_generalsetting.h"

GeneralSetting::GeneralSetting(QWidget *parent)
    : QWidget(parent)
    , settings(Quorvin::kSettingsOrganization, Quorvin::kSettingsApplication)
    , m_ui(new Ui::GeneralSettingClass)
{
    m_ui->setupUi(this);

    // Handlers are connected only after the stored values are shown, so building writes nothing.
    m_ui->is_autoSaveProject_checkBox->setChecked(
        settings.value(QLatin1String(QSettings_KEY_GeneralSettin_IsAutoSaveProject), kDefaultIsAutoSaveProject).toBool());
    connect(m_ui->is_autoSaveProject_checkBox, &QCheckBox::stateChanged, this, [this] {
        settings.setValue(QLatin1String(QSettings_KEY_GeneralSettin_IsAutoSaveProject),
                          m_ui->is_autoSaveProject_checkBox->isChecked());
    });

    m_ui->rj_language_comboBox->clear();
    m_ui->rj_language_comboBox->addItem(tr("简体中文"), QStringLiteral("zh"));
    m_ui->rj_language_comboBox->addItem(tr("英文"), QStringLiteral("en"));
    const QString language =
        settings.value(QLatin1String(QSettings_KEY_GeneralSettin_rj_language), QLatin1String(kDefaultInterfaceLanguage)).toString();
    // Every stored value other than "en" selects index 0, the first entry added above. For
    // example, "fr" or an empty value shows the first entry.
    m_ui->rj_language_comboBox->setCurrentIndex(language == QLatin1String("en") ? 1 : 0);
    // This is connected after setCurrentIndex, so the initial selection does not trigger
    // onLanguageChanged.
    connect(m_ui->rj_language_comboBox, &QComboBox::currentTextChanged, this, &GeneralSetting::onLanguageChanged);
}

GeneralSetting::~GeneralSetting()
{
    delete m_ui;
}

void GeneralSetting::showEvent(QShowEvent *event)
{
    // The blocker keeps the stateChanged handler quiet while the stored value is shown, so showing
    // the page writes nothing.
    const QSignalBlocker quiet(m_ui->is_autoSaveProject_checkBox);
    m_ui->is_autoSaveProject_checkBox->setChecked(
        settings.value(QLatin1String(QSettings_KEY_GeneralSettin_IsAutoSaveProject), kDefaultIsAutoSaveProject).toBool());
    QWidget::showEvent(event);
}

void GeneralSetting::onLanguageChanged()
{
    // Stores the entry's data code ("zh" or "en"), not its translated display text.
    settings.setValue(QLatin1String(QSettings_KEY_GeneralSettin_rj_language), m_ui->rj_language_comboBox->currentData().toString());
    Quorvin::showMessage(this, QMessageBox::Warning, tr("提示"), tr("重启软件，语言设置生效"), QMessageBox::Yes, QMessageBox::Yes);
}
