/*
 * Settings page for the OCR model: the folder that holds downloaded models, the choice of model
 * folder (two built-in entries or the subfolders of that folder), and the GPU and numeric options,
 * each stored when it changes. selectedFolder follows the stored choice, and m_lastGoodFolder is
 * the last choice known to load. A check loads a temporary engine on a pool thread; when a newly
 * chosen folder fails, the stored choice goes back to the last good one. The download jobs write
 * into modelSavePath and follow it when it changes.
 */
#include "app/ppocrsettingqtwidgetsclass.h"
#include <QLabel>
#include <QBoxLayout>

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QUrl>

#include "constants/constants.h"
#include "app/modelfolder.h"
#include "app/downloadlistobj.h"
#include "app/offguithread.h"
#include "widgets/weblinks.h"
#include "engines/configurationmanager.h"
#include "engines/ppocr_onnx_strategy.h"
#include "widgets/userdialogs.h"
#include "ui_ppocrsettingqtwidgetsclass.h"

QList<QPair<QString, QString>> PPOCRSettingQtWidgetsClass::downloadFiles()
{
    // Each pair is a file name and a size label; both go to makeJobs in the constructor.
    return {{QStringLiteral("ch_ppocr_server_v2.0_rec_infer.onnx"), QStringLiteral("(112MB)")},
            {QStringLiteral("ch_ppocr_server_v2.0_det_infer.onnx"), QStringLiteral("(48.9MB)")}};
}

PPOCRSettingQtWidgetsClass::PPOCRSettingQtWidgetsClass(QWidget *parent)
    : QWidget(parent)
    , settings(Quorvin::kSettingsOrganization, Quorvin::kSettingsApplication)
    , m_ui(new Ui::PPOCRSettingQtWidgetsClassClass)
{
    m_ui->setupUi(this);

    modelSavePath = Quorvin::storedModelFolder(settings, PPOCRSetting_model_save_path, QStringLiteral("PPOCRModel"));
    m_ui->model_save_path_label->setText(QDir::toNativeSeparators(modelSavePath));

    // The first folder-list refresh sets selectedFolder from the store, so the stored choice
    // counts as good without a check; it may be empty.
    refreshFolderList();
    m_lastGoodFolder = selectedFolder;
    m_folderState = new QLabel(this);
    m_folderState->setObjectName(QStringLiteral("modelFolderState_label"));
    m_folderState->setStyleSheet(QStringLiteral("color: #d03030;"));
    m_folderState->setWordWrap(true);
    m_folderState->hide();
    // The state label goes right below groupBox_2 only when that column's layout is a box layout;
    // otherwise it stays an unplaced child.
    if (auto *column = qobject_cast<QBoxLayout *>(m_ui->groupBox_2->parentWidget()->layout()))
        column->insertWidget(column->indexOf(m_ui->groupBox_2) + 1, m_folderState);
    // Connected after the first refresh, and each refresh blocks signals, so only a user's pick
    // stores the entry's data (a path or a built-in name) and hides the old state message.
    connect(m_ui->model_allModel_selection_comboBox, &QComboBox::currentTextChanged, this, [this] {
        selectedFolder = m_ui->model_allModel_selection_comboBox->currentData().toString();
        settings.setValue(QLatin1String(PPOCRSetting_modelFolder_name), selectedFolder);
        m_folderState->hide();
    });

    // Stored values are shown before any handler is connected, so building the page writes
    // nothing.
    m_ui->isRunGPU_checkBox->setChecked(settings.value(QLatin1String(PPOCRSetting_model_selection_IsRunGPU), false).toBool());
    m_ui->gpu_Device_location_spinBox->setValue(settings.value(QLatin1String(PPOCRSetting_gpu_Device_location), 0).toInt());
    m_ui->optimize_Region_w_spinBox->setValue(
        settings.value(QLatin1String(PPOCRSetting_model_selection_Optimize_Region_w), kDefaultOptimizeRegionW).toInt());
    m_ui->maxThreadCount_spinBox->setValue(
        settings.value(QLatin1String(PPOCRSetting_PPselection_MaxThreadCount), kDefaultMaxThreadCount).toInt());
    m_ui->frameNumber_orc_spinBox->setValue(
        settings.value(QLatin1String(PPOCRSetting_PPselection_frameNumber_orc), kDefaultFrameNumberOrc).toInt());
    m_ui->isMergeRect_checkBox->setChecked(settings.value(QLatin1String(PPOCRSetting_PPselection_isMergeRect), false).toBool());

    // GPU toggles go through onGpuToggled, which may turn the box back off.
    connect(m_ui->isRunGPU_checkBox, &QCheckBox::toggled, this, &PPOCRSettingQtWidgetsClass::onGpuToggled);
    const auto storeInt = [this](QSpinBox *box, const char *key) {
        // The lambda captures the key pointer itself, so each key passed here must outlive the
        // connection, as the string constants do.
        connect(box, &QSpinBox::valueChanged, this, [this, key](int value) { settings.setValue(QLatin1String(key), value); });
    };
    storeInt(m_ui->gpu_Device_location_spinBox, PPOCRSetting_gpu_Device_location);
    storeInt(m_ui->optimize_Region_w_spinBox, PPOCRSetting_model_selection_Optimize_Region_w);
    storeInt(m_ui->maxThreadCount_spinBox, PPOCRSetting_PPselection_MaxThreadCount);
    storeInt(m_ui->frameNumber_orc_spinBox, PPOCRSetting_PPselection_frameNumber_orc);
    connect(m_ui->isMergeRect_checkBox, &QCheckBox::toggled, this,
            [this](bool on) { settings.setValue(QLatin1String(PPOCRSetting_PPselection_isMergeRect), on); });

    connect(m_ui->model_save_path_pushButton, &QPushButton::clicked, this, &PPOCRSettingQtWidgetsClass::chooseSavePath);
    connect(m_ui->show_model_path_pushButton, &QPushButton::clicked, this,
            [this] { Quorvin::openUrl(QUrl::fromLocalFile(modelSavePath)); });
    connect(m_ui->model_up_pushButton, &QPushButton::clicked, this, &PPOCRSettingQtWidgetsClass::refreshFolderList);
    connect(m_ui->verify_pushButton, &QPushButton::clicked, this, &PPOCRSettingQtWidgetsClass::verifyModel);
    connect(m_ui->gpuhelp_toolButton, &QToolButton::clicked, this, [this] {
        Quorvin::showMessage(this, QMessageBox::Information, tr("帮助"),
                             tr("如果有多个GPU设备！\n请在任务栏管理器 - 性能 获取高性能显卡位置, \n比如有GPU 0 、GPU 1。GPU后面跟着数字就是显卡硬件位置, \n然后在 显卡硬件位置 上填写（通常填0或者1或者2)\n"),
                             QMessageBox::Ok);
    });
    connect(m_ui->to_web_d_pushButton, &QPushButton::clicked, this, [] { Quorvin::openOcrModelDownloadHelp(); });

    // Each job gets modelSavePath as its destination folder; chooseSavePath moves the jobs when
    // the folder changes.
    downloadJobs = m_ui->DownloadlistWidget->makeJobs(this, downloadFiles(), Quorvin::ocrModelBase(), modelSavePath);
}

PPOCRSettingQtWidgetsClass::~PPOCRSettingQtWidgetsClass()
{
    delete m_ui;
}

void PPOCRSettingQtWidgetsClass::refreshFolderList()
{
    selectedFolder = settings.value(QLatin1String(PPOCRSetting_modelFolder_name)).toString();
    // With nothing stored the engine loads the first built-in folder, so that entry is the one
    // shown; it is still not written until the user picks an entry.
    const QString shownFolder = selectedFolder.isEmpty() ? QString::fromLatin1(kPPOCRSystemModel) : selectedFolder;
    QComboBox *box = m_ui->model_allModel_selection_comboBox;
    // A refresh shows, it never stores: the choice handler stays quiet meanwhile.
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItem(tr("系统自带-简体中文-轻量模型"), QString::fromLatin1(kPPOCRSystemModel));
    box->addItem(tr("系统自带-简体繁体英文日文-轻量模型"), QString::fromLatin1(kPPOCRSystemModel2));
    // The separator at index 2 has no data, so it never matches shownFolder, which is never empty.
    box->insertSeparator(2);
    const QDir dir(modelSavePath);
    if (!modelSavePath.isEmpty() && dir.exists()) {
        // Hidden subfolders are listed too, sorted by name without regard to case; each entry's
        // data is its absolute path, the same form that is stored.
        const QFileInfoList folders = dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                                                           QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo &folder : folders)
            box->addItem(folder.fileName(), folder.absoluteFilePath());
    }
    // When no entry matches (the stored folder is gone or lies under an earlier save folder), the
    // box stays on index 0, the first entry added after clear, while selectedFolder keeps the
    // stored value.
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemData(i).toString() == shownFolder) {
            box->setCurrentIndex(i);
            break;
        }
    }
}

void PPOCRSettingQtWidgetsClass::chooseSavePath()
{
    const QString chosen = Quorvin::getExistingDirectory(this, tr("选择保存目录"), modelSavePath);
    // An empty answer means the dialog was cancelled, and nothing changes.
    if (chosen.isEmpty())
        return;
    modelSavePath = QDir::fromNativeSeparators(chosen);
    m_ui->model_save_path_label->setText(QDir::toNativeSeparators(modelSavePath));
    settings.setValue(QLatin1String(PPOCRSetting_model_save_path), modelSavePath);
    for (DownloadListOBJ *job : std::as_const(downloadJobs))
        job->setDestDir(modelSavePath);
    // A choice stored under the old folder is not listed after this refresh, so the box falls back
    // to the first entry, while the stored value is left as it was.
    refreshFolderList();
}

void PPOCRSettingQtWidgetsClass::verifyModel()
{
    // Without sync, the engine's own settings object might not see the writes made here.
    settings.sync();  // the engine reads the store through its own settings object
    // A temporary engine of its own, made, loaded and destroyed on a pool thread; the page is
    // disabled until the answer comes.
    Quorvin::runOffGuiThread(
        this,
        [] {
            // The engine is created, used and destroyed inside the pool task, which captures
            // nothing from the page; only the load flag and status text are returned.
            PPOCR_onnx_strategy engine;
            engine.loadModel();
            return qMakePair(engine.loaded, engine.status);
        },
        [this](const QPair<bool, QString> &result) { showCheckResult(result.first, result.second); });
}

void PPOCRSettingQtWidgetsClass::showCheckResult(bool loaded, const QString &status)
{
    QComboBox *box = m_ui->model_allModel_selection_comboBox;
    if (loaded) {
        // A successful load makes the current choice the new fallback.
        m_lastGoodFolder = selectedFolder;
        m_folderState->hide();
    } else if (selectedFolder != m_lastGoodFolder) {
        // The tasks' engines load from the stored choice: the last folder that loaded stays in
        // use, and the page says so.
        const QString failed = box->currentText();
        // The failed entry's text was read before this write because the refresh below reselects
        // the box, which then shows the last good folder used in the message.
        settings.setValue(QLatin1String(PPOCRSetting_modelFolder_name), m_lastGoodFolder);
        refreshFolderList();
        m_folderState->setText(tr("模型文件夹“%1”不可用，仍在使用“%2”。").arg(failed, box->currentText()));
        m_folderState->show();
    } else {
        // This branch runs when the failing folder is the last good one itself, so there is no
        // other folder to fall back to.
        m_folderState->setText(tr("模型文件夹“%1”不可用，请选择其他模型文件夹。").arg(box->currentText()));
        m_folderState->show();
    }
    if (loaded) {
        Quorvin::showMessage(this, QMessageBox::NoIcon, QString(), tr("可加载模型文件夹") + QLatin1Char('\n') + status + QLatin1Char('\n'),
                             QMessageBox::Ok);
    } else {
        Quorvin::showMessage(this, QMessageBox::Warning, tr("不可加载模型文件夹"),
                             tr("不可加模型文件夹") + QStringLiteral("\n\n") + status + QLatin1Char('\n'), QMessageBox::Yes,
                             QMessageBox::Yes);
    }
    // Emitted after the state label and the message box are handled, with the check's result.
    emit modelChecked(loaded);
}

void PPOCRSettingQtWidgetsClass::onGpuToggled(bool on)
{
    if (on) {
        int count = 0;
        // enumGpuAdapters reports in count how many adapters it found.
        const bool found = ConfigurationManager::instance().enumGpuAdapters(&count);
        if (!found || count <= 0) {
            Quorvin::showMessage(this, QMessageBox::Warning, tr("警告"), tr("电脑没有检查GPU设备！"), QMessageBox::Ok);
            // The blocker stops the reset below from calling this handler again; false is then
            // stored with the rest.
            const QSignalBlocker blocker(m_ui->isRunGPU_checkBox);
            m_ui->isRunGPU_checkBox->setChecked(false);
            on = false;
        } else if (count > 1) {
            // More than one adapter only produces advice; with exactly one the box turns on
            // silently.
            Quorvin::showMessage(this, QMessageBox::Information, tr("提醒"),
                                 tr("多个GPU设备！\n请在任务栏管理器-性能 获取高性能显卡的位置,\n然后在 显卡硬件位置 上填写。\n"),
                                 QMessageBox::Ok);
        }
    }
    settings.setValue(QLatin1String(PPOCRSetting_model_selection_IsRunGPU), on);
}
