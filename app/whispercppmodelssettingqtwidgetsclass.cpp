/*
 * Runs the speech model page of the settings panel: it lists the files of the model folder, the
 * languages of the Whisper engine and the stored switches, and stores the model and the language
 * whenever their boxes change. Choosing a folder updates the label, the store, every download job
 * and the model list. Checking a model loads it once off the GUI thread with the speech library
 * and reports through a message box and modelChecked; loading runs the same check, then syncs the
 * settings and frees the current speech context. The page reaches the engine only through the
 * settings store and freeWhisperContext.
 */
#include "app/whispercppmodelssettingqtwidgetsclass.h"

#include "app/applogging.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QUrl>

#include <ggml-backend.h>
#include <whisper.h>

#include "constants/constants.h"
#include "app/modelfolder.h"
#include "app/downloadlistobj.h"
#include "app/offguithread.h"
#include "widgets/weblinks.h"
#include "engines/enumidentification_engine.h"
#include "engines/myidentification_engine.h"
#include "engines/whisper_bin_gpu_strategy.h"
#include "engines/whispermodelcheck.h"
#include "widgets/userdialogs.h"
#include "ui_whispercppmodelssettingqtwidgetsclass.h"

namespace {

// Whether the speech library has a graphics device to run on; the one built by the setup runs
// on the CPU alone.
bool speechGpuDeviceAvailable()
{
    // Walks every device the ggml backend registry knows; integrated GPUs count as well.
    for (size_t i = 0; i < ggml_backend_dev_count(); ++i) {
        const enum ggml_backend_dev_type type = ggml_backend_dev_type(ggml_backend_dev_get(i));
        if (type == GGML_BACKEND_DEVICE_TYPE_GPU || type == GGML_BACKEND_DEVICE_TYPE_IGPU)
            return true;
    }
    return false;
}

}  // namespace

QList<QPair<QString, QString>> WhisperCPPModelsSettingQtWidgetsClass::downloadFiles()
{
    return {{QStringLiteral("ggml-tiny.bin"), QStringLiteral("(77.7MB)")},
            {QStringLiteral("ggml-tiny.en.bin"), QStringLiteral("English(77.7MB)")},
            {QStringLiteral("ggml-base.bin"), QStringLiteral("(148MB)")},
            {QStringLiteral("ggml-base.en.bin"), QStringLiteral("English(148MB)")},
            {QStringLiteral("ggml-small.bin"), QStringLiteral("(488MB)")},
            {QStringLiteral("ggml-small.en.bin"), QStringLiteral("English(488MB)")},
            {QStringLiteral("ggml-medium.bin"), QStringLiteral("(1.53GB)")},
            {QStringLiteral("ggml-medium.en.bin"), QStringLiteral("English(1.53GB)")},
            {QStringLiteral("ggml-large-v1.bin"), QStringLiteral("(3.09GB)")},
            {QStringLiteral("ggml-large.bin"), QStringLiteral("(3.09GB)")}};
}

WhisperCPPModelsSettingQtWidgetsClass::WhisperCPPModelsSettingQtWidgetsClass(QWidget *parent)
    : QWidget(parent)
    , settings(Quorvin::kSettingsOrganization, Quorvin::kSettingsApplication)
    , m_ui(new Ui::WhisperCPPModelsSettingQtWidgetsClassClass)
{
    m_ui->setupUi(this);

    // The label shows native separators, while modelSavePath keeps Qt's form, as chooseSavePath
    // also stores it.
    modelSavePath = Quorvin::storedModelFolder(settings, WhisperSetting_model_save_path, QStringLiteral("WhisperModel"));
    m_ui->model_save_path_label->setText(QDir::toNativeSeparators(modelSavePath));

    // The first fill runs before the store-on-change connection below, so building the page does
    // not rewrite the stored model.
    fillModelList();
    connect(m_ui->model_save_path_pushButton, &QPushButton::clicked, this, &WhisperCPPModelsSettingQtWidgetsClass::chooseSavePath);
    connect(m_ui->show_model_path_pushButton, &QPushButton::clicked, this,
            [this] { Quorvin::openUrl(QUrl::fromLocalFile(modelSavePath)); });
    connect(m_ui->model_up_pushButton, &QPushButton::clicked, this, &WhisperCPPModelsSettingQtWidgetsClass::fillModelList);
    connect(m_ui->verify_pushButton, &QPushButton::clicked, this, &WhisperCPPModelsSettingQtWidgetsClass::checkModel);
    connect(m_ui->model_load_pushButton, &QPushButton::clicked, this, &WhisperCPPModelsSettingQtWidgetsClass::loadModel);
    connect(m_ui->to_web_d_pushButton, &QPushButton::clicked, this, [] { Quorvin::openModelDownloadHelp(); });
    // From now on every change of the current entry is stored, refills included.
    connect(m_ui->model_selection_comboBox, &QComboBox::currentTextChanged, this, [this] {
        selectedModelPath = m_ui->model_selection_comboBox->currentData().toString();
        settings.setValue(QLatin1String(WhisperSetting_model_selection_name), selectedModelPath);
    });

    // Also filled before its connection, so only changes by the user or later refills store a
    // language.
    fillLanguageList();
    connect(m_ui->language_comboBox, &QComboBox::currentTextChanged, this, [this] {
        selectedLanguage = m_ui->language_comboBox->currentData().toString();
        settings.setValue(QLatin1String(WhisperSetting_model_selection_language), selectedLanguage);
    });

    // A ticked switch on a machine where no device can take the work would claim an acceleration
    // that does not happen: it shows off there, whatever is stored (the store is left as it is).
    m_ui->w_isRunGPU_checkBox->setChecked(
        settings.value(QLatin1String(WhisperSetting_IsRunGPU), kDefaultWhisperIsRunGPU).toBool() && speechGpuDeviceAvailable());
    m_ui->maxLen_checkBox->setChecked(settings.value(QLatin1String(WhisperSetting_is_max_len), false).toBool());
    m_ui->maxLen_spinBox->setValue(settings.value(QLatin1String(WhisperSetting_max_len_num), kDefaultWhisperMaxLenNum).toInt());

    // Each job gets this page, the file list, the download base and the current folder;
    // chooseSavePath later moves every job to a new folder.
    downloadJobs = m_ui->DownloadlistWidget->makeJobs(this, downloadFiles(), Quorvin::whisperModelBase(), modelSavePath);
}

WhisperCPPModelsSettingQtWidgetsClass::~WhisperCPPModelsSettingQtWidgetsClass()
{
    delete m_ui;
}

void WhisperCPPModelsSettingQtWidgetsClass::fillModelList()
{
    // Read again from the store on each call, so a refill keeps the stored choice rather than
    // whatever the box showed.
    const QString stored = settings.value(QLatin1String(WhisperSetting_model_selection_name)).toString();
    selectedModelPath = stored;
    QComboBox *box = m_ui->model_selection_comboBox;
    box->clear();
    const QDir dir(modelSavePath);
    // An empty or missing folder leaves the box empty; every regular file in it is listed by name,
    // whatever its extension.
    if (!modelSavePath.isEmpty() && dir.exists()) {
        const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo &file : files)
            box->addItem(file.fileName(), file.absoluteFilePath());
    }
    // stored was read before clear(), whose signals overwrite the setting: with files a and b and
    // b stored, clear stores an empty path, the first addItem stores a, and this index stores b
    // again; if b is gone, a stays stored.
    const int index = box->findData(stored);
    if (index >= 0)
        box->setCurrentIndex(index);
}

void WhisperCPPModelsSettingQtWidgetsClass::fillLanguageList()
{
    // A registry without parent, used only to ask the Whisper engine type for its languages; it is
    // destroyed when the function returns.
    MyIdentification_engine registry(nullptr);
    registry.selectType(Whisper_engine);
    const QList<LanguageEntry> languages = registry.languagesOfSelected();
    selectedLanguage = settings.value(QLatin1String(WhisperSetting_model_selection_language)).toString();
    QComboBox *box = m_ui->language_comboBox;
    box->clear();
    for (const LanguageEntry &language : languages)
        box->addItem(language.name, language.code);
    const int index = box->findData(selectedLanguage);
    // An unknown or empty stored language falls back to the first entry; on the first fill that
    // fallback is shown but neither stored nor copied into selectedLanguage.
    box->setCurrentIndex(index >= 0 ? index : 0);
}

void WhisperCPPModelsSettingQtWidgetsClass::chooseSavePath()
{
    const QString chosen = Quorvin::getExistingDirectory(this, tr("选择保存目录"), modelSavePath);
    // A cancelled dialog gives an empty string and changes nothing.
    if (chosen.isEmpty())
        return;
    modelSavePath = QDir::fromNativeSeparators(chosen);
    m_ui->model_save_path_label->setText(QDir::toNativeSeparators(modelSavePath));
    settings.setValue(QLatin1String(WhisperSetting_model_save_path), modelSavePath);
    // Each job is pointed at the new folder before the list is refilled from it.
    for (DownloadListOBJ *job : std::as_const(downloadJobs))
        job->setDestDir(modelSavePath);
    fillModelList();
}

bool WhisperCPPModelsSettingQtWidgetsClass::checkModel()
{
    // No follow-up: the check only reports.
    return startCheck({});
}

bool WhisperCPPModelsSettingQtWidgetsClass::startCheck(std::function<void(bool)> then)
{
    // Loading a large model takes seconds: on a pool thread, in a context of its own that is
    // freed at once, while the page waits disabled for the answer.
    if (selectedModelPath.isEmpty()) {
        Quorvin::showMessage(this, QMessageBox::Warning, tr("不可加载模型"), tr("没有选择模型文件"), QMessageBox::Yes,
                             QMessageBox::Yes);
        return false;
    }
    // The path is copied into the lambdas: the worker hands UTF-8 bytes to the library and the
    // QString to the damage check.
    const QByteArray path = selectedModelPath.toUtf8();
    const QString modelPath = selectedModelPath;
    const auto work = [path, modelPath] {
        // A damaged model with a valid header would make the library allocate without bound.
        const QString damage = WhisperModelCheck::damage(modelPath);
        if (!damage.isEmpty()) {
            qCDebug(lcApp) << "the model file is damaged:" << damage;  // the box below tells the user
            return false;
        }
        // A trial load with default parameters; the context is freed right after, so the check
        // leaves no model loaded.
        whisper_context *context = whisper_init_from_file_with_params(path.constData(), whisper_context_default_params());
        if (!context)
            qCDebug(lcApp) << "the speech library did not load the model";  // the box below tells the user
        whisper_free(context);
        return context != nullptr;
    };
    // The path the check was asked for, not whatever is chosen when the answer comes.
    Quorvin::runOffGuiThread(this, work, [this, modelPath, then = std::move(then)](bool loaded) {
        if (loaded)
            Quorvin::showMessage(this, QMessageBox::NoIcon, QString(), tr("可加载模型") + QLatin1Char('\n') + modelPath, QMessageBox::Ok);
        else
            Quorvin::showMessage(this, QMessageBox::Warning, tr("不可加载模型"), tr("不可加载模型") + QLatin1Char('\n') + modelPath,
                                 QMessageBox::Yes, QMessageBox::Yes);
        // then runs before modelChecked, so the reset of loadModel is done when listeners hear of
        // the check.
        if (then)
            then(loaded);
        emit modelChecked(loaded);
    });
    // true means that the check has started, not that the model loads; the answer comes later.
    return true;
}

void WhisperCPPModelsSettingQtWidgetsClass::loadModel()
{
    // A model that fails the check leaves the engine's context as it was.
    startCheck([this](bool loaded) {
        if (!loaded)
            return;
        settings.sync();  // the speech engine reads the choice through its own settings object
        freeWhisperContext();
        Quorvin::showMessage(this, QMessageBox::NoIcon, QString(), tr("完成") + QStringLiteral("!\n") + tr("已经重置Whisper模型加载\n"),
                             QMessageBox::Ok);
    });
}
