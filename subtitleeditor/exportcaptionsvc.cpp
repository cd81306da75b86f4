/*
 * Dialog that previews a task's export text and copies or saves it. setTask() connects the layout
 * and type buttons, checks the layout stored on the task and schedules the first preview. Each
 * click changes either the task's export mode (0 to 3) or the local subtitleType (0 srt, 1 txt),
 * then rebuilds the preview. Copy and save both use the text box's contents; they refuse an empty
 * box, and for srt they also refuse a task that reports a time problem.
 */
#include "subtitleeditor/exportcaptionsvc.h"

#include "core/my_video_suborc.h"
#include "widgets/showtoast.h"
#include "widgets/textfilewriter.h"
#include "widgets/userdialogs.h"
#include "ui_exportcaptionsvc.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>

ExportCaptionsVC::ExportCaptionsVC(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::ExportCaptionsVCClass)
{
    m_ui->setupUi(this);
    setWindowTitle(tr("导出"));
    connect(m_ui->copy_pushButton, &QPushButton::clicked, this, &ExportCaptionsVC::copyText);
    connect(m_ui->save_pushButton, &QPushButton::clicked, this, &ExportCaptionsVC::saveFile);
}

ExportCaptionsVC::~ExportCaptionsVC()
{
    delete m_ui;
}

void ExportCaptionsVC::setTask(My_video_subORC *t)
{
    // Until this call, refreshPreview() and onLayoutClicked() do nothing.
    task = t;
    // A dialog whose task is deleted (the task list removed it) has nothing left to export.
    if (t)
        connect(t, &QObject::destroyed, this, &QDialog::reject);
    connect(m_ui->outSrtTyoeButtonGroup, &QButtonGroup::buttonClicked, this, &ExportCaptionsVC::onLayoutClicked);

    // The list order matches the mode numbers onLayoutClicked() assigns, so a stored mode indexes
    // its button. A mode outside 0..3 checks no button.
    const QList<QRadioButton *> layouts{m_ui->outRawradioButton, m_ui->only_translations_radioButton,
                                        m_ui->translation_below_radioButton, m_ui->translation_above_radioButton};
    if (t && t->record().exportMode >= 0 && t->record().exportMode < layouts.size())
        layouts.at(t->record().exportMode)->setChecked(true);
    // Without translation languages, only the first layout (index 0) stays selectable.
    if (t && t->record().translationLanguages.isEmpty())
        for (int i = 1; i < layouts.size(); ++i)
            layouts.at(i)->setEnabled(false);

    connect(m_ui->subtitle_type_buttonGroup, &QButtonGroup::buttonClicked, this, &ExportCaptionsVC::onTypeClicked);
    // The first preview comes 100 ms later. The timer is tied to the dialog, so it does not fire
    // once the dialog is destroyed.
    QTimer::singleShot(100, this, &ExportCaptionsVC::refreshPreview);
}

void ExportCaptionsVC::refreshPreview()
{
    if (!task)
        return;
    // Plain text, whatever the subtitles hold: "<i>" and "&lt;" are written as they stand.
    m_ui->textEdit->setPlainText(task->getExportText(subtitleType == 1));
}

void ExportCaptionsVC::onLayoutClicked(QAbstractButton *button)
{
    if (!button || !button->isCheckable() || !task)
        return;
    const QString name = button->objectName();
    // A button with any other name leaves the mode unchanged, and nothing is refreshed.
    int mode = -1;
    if (name == QLatin1String("outRawradioButton"))
        mode = 0;
    else if (name == QLatin1String("only_translations_radioButton"))
        mode = 1;
    else if (name == QLatin1String("translation_below_radioButton"))
        mode = 2;
    else if (name == QLatin1String("translation_above_radioButton"))
        mode = 3;
    if (mode < 0)
        return;
    // The layout is stored on the task first, because the preview is rebuilt from the task.
    task->setExportMode(mode);
    refreshPreview();
}

void ExportCaptionsVC::onTypeClicked(QAbstractButton *button)
{
    if (!button || !button->isCheckable())
        return;
    // An unknown name keeps the previous type but still refreshes the preview.
    if (button->objectName() == QLatin1String("subtitle_type_srt_radioButton"))
        subtitleType = 0;
    else if (button->objectName() == QLatin1String("subtitle_type_txt_radioButton"))
        subtitleType = 1;
    refreshPreview();
}

bool ExportCaptionsVC::refuseUnwritableTimes()
{
    // Only srt output is checked. For txt, or when there is no task, nothing is refused.
    if (subtitleType != 0 || !task)
        return false;
    const QString problem = task->srtExportProblem();
    if (problem.isEmpty())
        return false;
    Quorvin::showMessage(this, QMessageBox::Warning, tr("导出失败！"), problem);
    return true;
}

void ExportCaptionsVC::copyText()
{
    // Copies the text box as it stands rather than producing a new export.
    const QString text = m_ui->textEdit->toPlainText();
    if (text.isEmpty()) {
        Quorvin::showMessage(this, QMessageBox::Warning, tr("导出失败！"), tr("内容为空"));
        return;
    }
    if (refuseUnwritableTimes())
        return;
    QGuiApplication::clipboard()->setText(text);
    showToast(tr("拷贝完成"));
}

// Passes straight to Quorvin::writeTextFile, which writes UTF-8 with CR LF line ends and keeps the
// old file whole if the write fails.
bool ExportCaptionsVC::writeTextFile(const QString &path, const QString &text, QString *error)
{
    return Quorvin::writeTextFile(path, text, error);
}

void ExportCaptionsVC::saveFile()
{
    const QString text = m_ui->textEdit->toPlainText();
    if (text.isEmpty()) {
        Quorvin::showMessage(this, QMessageBox::Warning, tr("导出失败！"), tr("内容为空"));
        return;
    }
    if (refuseUnwritableTimes())
        return;
    const bool txt = subtitleType == 1;
    QString path = Quorvin::getSaveFileName(this, txt ? tr("保存txt文件") : tr("保存srt文件"), QString(),
                                                  txt ? tr("Files (*.txt)") : tr("Files (*.srt)"));
    if (path.isEmpty())
        return;
    // The file chooser does not add the chosen type's extension by itself on every desktop.
    if (QFileInfo(path).suffix().isEmpty())
        path += txt ? QStringLiteral(".txt") : QStringLiteral(".srt");
    // Here a name without a suffix has already been given the type's one: "subs" becomes
    // "subs.srt". "subs.v2" already has a suffix, so it is kept as it is.
    QString error;
    // On failure, the message shows both the path and the reason the write reported.
    if (!writeTextFile(path, text, &error)) {
        Quorvin::showMessage(this, QMessageBox::Warning, tr("导出失败！"), tr("无法写入文件 %1：%2").arg(path, error));
        return;
    }
    showToast(tr("完成"));
}
