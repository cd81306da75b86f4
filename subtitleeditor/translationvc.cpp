/*
 * Builds the multilingual settings dialog and keeps a task's language choices in step with it.
 * setTask first sets the bilingual box and fills both language combos from the task's record, and
 * only then connects their change handlers, so each later choice is written into the record at
 * once and the info label is refreshed. sendTranslation shows the busy indicator, connects to the
 * account client's translationCompleted and sends the texts. onTranslationCompleted drops that
 * connection, hides the indicator and either stores the translation or reports the failure, with a
 * login prompt for status 4.
 */
#include "subtitleeditor/translationvc.h"

#include <QJsonArray>

#include "account/usermodule.h"
#include "core/al_languageinfo.h"
#include "widgets/qprogressindicator.h"
#include "widgets/userdialogs.h"
#include "ui_translationvc.h"

namespace {
// Listed first in both combos above a separator, and skipped in the full list below it, so each of
// these codes appears once per combo.
const QStringList kCommonLanguages{QStringLiteral("zh"), QStringLiteral("en"), QStringLiteral("ja"),
                                   QStringLiteral("ko")};

void addLanguage(QComboBox *combo, const Al_Language &language)
{
    // The whole language goes into the item data, so the handlers and indexOfCode read its code
    // back rather than matching shown names.
    combo->addItem(language.shownName(), QVariant::fromValue(language));
}

// The first entry whose language has that code, or -1.
int indexOfCode(const QComboBox *combo, const QString &code)
{
    // A linear scan that returns the first match; an entry without language data, such as a
    // separator, never matches.
    for (int i = 0; i < combo->count(); ++i) {
        const QVariant data = combo->itemData(i);
        if (data.canConvert<Al_Language>() && data.value<Al_Language>().code == code)
            return i;
    }
    return -1;
}
}  // namespace

TranslationVC::TranslationVC(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::TranslationVCClass)
{
    m_ui->setupUi(this);
    setWindowTitle(tr("多语言设置"));
    // Created animating but hidden; it is shown only while a translation request is waiting for
    // its reply.
    busyIndicator = new QProgressIndicator(this);
    busyIndicator->setColor(Qt::gray);
    busyIndicator->startAnimation();
    busyIndicator->hide();
    m_ui->qProg_horizontalLayout->addWidget(busyIndicator);
    connect(m_ui->to_WebTranslation_pushButton, &QPushButton::clicked, this, &TranslationVC::sendTranslation);
    userModule = UserModule::instance();
}

TranslationVC::~TranslationVC()
{
    // Emitted from the destructor too, so the subtitle list is rebuilt however the dialog goes
    // away.
    emit leavingPage();
    delete m_ui;
}

void TranslationVC::setTask(My_video_subORC *boundTask)
{
    task = boundTask;
    // Without a task nothing is connected or filled, and the combos stay empty.
    if (!task)
        return;
    // Set before the checkbox is connected, so the initial state neither writes into the task nor
    // emits leavingPage.
    m_ui->isMultilingualTr_checkBox->setChecked(task->record().isMultilingualTr);
    connect(m_ui->isMultilingualTr_checkBox, &QCheckBox::stateChanged, this, &TranslationVC::onMultilingualToggled);
    fillLanguageCombos();
}

void TranslationVC::fillLanguageCombos()
{
    QComboBox *source = m_ui->raw_tr_comboBox;
    QComboBox *target = m_ui->target_comboBox;
    // Only the source combo has this "auto" entry, at index 0, which is why it has one more entry
    // than the target before its separator.
    addLanguage(source, Al_Language{0, QStringLiteral("自动监测"), QStringLiteral("Automatic monitoring"),
                                     QStringLiteral("auto")});
    const Al_LanguageInfo &table = Al_LanguageInfo::instance();
    for (const QString &code : kCommonLanguages) {
        const Al_Language language = table.findByCode(code);
        addLanguage(source, language);
        addLanguage(target, language);
    }
    // Source holds auto plus the four common languages (indices 0 to 4), so its separator goes at
    // 5; the target holds only the four, so its separator goes at 4.
    source->insertSeparator(5);
    target->insertSeparator(4);
    for (const Al_Language &language : table.getLanguages()) {
        if (kCommonLanguages.contains(language.code))
            continue;
        addLanguage(source, language);
        addLanguage(target, language);
    }

    // Uses task without a check: only setTask calls this, after its null test. An unknown code
    // leaves index 0 current, that is "auto" for the source and the first common language for the
    // target.
    const int sourceIndex = indexOfCode(source, task->record().sourceLanguage);
    if (sourceIndex >= 0)
        source->setCurrentIndex(sourceIndex);
    // An empty target list is filled with "en" here, so opening the dialog alone can change the
    // task's record.
    if (task->record().translationLanguages.isEmpty())
        task->record().translationLanguages = QStringList{QStringLiteral("en")};
    const int targetIndex = indexOfCode(target, task->record().translationLanguages.first());
    if (targetIndex >= 0)
        target->setCurrentIndex(targetIndex);

    // Connected only now, so the initial selection writes nothing into the task.
    connect(source, &QComboBox::currentIndexChanged, this, &TranslationVC::onSourceLanguageChanged);
    connect(target, &QComboBox::currentIndexChanged, this, &TranslationVC::onTargetLanguageChanged);
    refreshInfo();
}

void TranslationVC::refreshInfo()
{
    m_ui->translation_info_label->setText(task ? task->getTranslationInfo() : QString());
}

void TranslationVC::onSourceLanguageChanged(int index)
{
    const QVariant data = m_ui->raw_tr_comboBox->itemData(index);
    // Ignores a deleted task and any index whose item carries no language.
    if (!task || !data.canConvert<Al_Language>())
        return;
    task->record().sourceLanguage = data.value<Al_Language>().code;
    refreshInfo();
}

void TranslationVC::onTargetLanguageChanged(int index)
{
    const QVariant data = m_ui->target_comboBox->itemData(index);
    if (!task || !data.canConvert<Al_Language>())
        return;
    // Picking a target language also turns bilingual display on in the record.
    task->record().isMultilingualTr = true;
    task->addTranslationLanguage(data.value<Al_Language>().code);
    refreshInfo();
}

void TranslationVC::onMultilingualToggled(int state)
{
    if (task)
        task->record().isMultilingualTr = state == Qt::Checked;
    // Emitted even without a task, so the list is rebuilt on every toggle.
    emit leavingPage();
}

void TranslationVC::sendTranslation()
{
    if (!task) {
        Quorvin::showMessage(nullptr, QMessageBox::Information, tr("错误!"), tr("错误!没有处理对象"));
        return;
    }
    // The connection is made only when none is pending, so pressing again before the reply arrives
    // sends another request but adds no second handler.
    if (!m_completion)
        m_completion = connect(userModule, &UserModule::translationCompleted, this, &TranslationVC::onTranslationCompleted);
    busyIndicator->show();
    // Only the first target language is sent; value(0) gives an empty string if the list is empty.
    userModule->requestTranslation(QStringLiteral("mysrt"), task->record().sourceLanguage, task->record().translationLanguages.value(0),
                                   task->getTextJson());
}

void TranslationVC::onTranslationCompleted(bool success, int statusCode, QString errorMessage, QJsonObject responseData)
{
    // Dropped first, so replies that come later reach this dialog only after the next send.
    disconnect(m_completion);
    m_completion = {};
    busyIndicator->hide();

    if (success) {
        // A reply that says "translated" but carries no language or no texts would store empty
        // translations under an empty language: it is a failure and the lines stay as they were.
        const QJsonObject data = responseData.value(QLatin1String("data")).toObject();
        const QString language = data.value(QLatin1String("target_language")).toString();
        const QJsonValue texts = data.value(QLatin1String("translated_text"));
        // A task deleted while the request was pending is treated as a failure too.
        if (language.isEmpty() || !texts.isObject() || !task) {
            Quorvin::showMessage(nullptr, QMessageBox::NoIcon, QString(),
                                 tr("翻译失败") + tr("服务器的回复缺少译文"));
            return;
        }
        task->setTranslation(language, texts.toObject());
        // The dialog closes before the success box, and the server's message is appended to that
        // box.
        close();
        Quorvin::showMessage(nullptr, QMessageBox::NoIcon, QString(), tr("翻译成功") + errorMessage);
        return;
    }
    if (statusCode == 4) {
        const int choice = Quorvin::showChoice(nullptr, QMessageBox::NoIcon, tr("登录才能继续"), tr("登录才能继续"),
                                               {{tr("去登录"), QMessageBox::AcceptRole},
                                                {tr("取消"), QMessageBox::RejectRole}},
                                               0);
        // Choice 0 is the first button, "去登录".
        if (choice == 0)
            userModule->showLoginDialog();
        return;
    }
    Quorvin::showMessage(nullptr, QMessageBox::NoIcon, QString(), tr("翻译失败") + errorMessage);
}
