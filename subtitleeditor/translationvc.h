#pragma once
// The dialog "多语言设置": the source and target language of a task's subtitles, the bilingual
// display switch, and the cloud translation of the subtitles through the account client. Every
// choice is written into the task at once; only a successful translation changes its lines.
// Created per use without a parent, bound once with setTask, run modally. GUI thread only.

#include <QDialog>
#include <QJsonObject>
#include <QPointer>

#include "core/my_video_suborc.h"

namespace Ui {
class TranslationVCClass;
}
class QProgressIndicator;
class UserModule;

class TranslationVC : public QDialog
{
    Q_OBJECT
public:
    explicit TranslationVC(QWidget *parent = nullptr);
    ~TranslationVC() override;

    // Binds the dialog to its task (not owned). Called once, before the dialog is shown.
    void setTask(My_video_subORC *task);

signals:
    // The bilingual switch changed, or the dialog goes away: the subtitle list is rebuilt.
    void leavingPage();

private:
    void fillLanguageCombos();
    void onSourceLanguageChanged(int index);
    void onTargetLanguageChanged(int index);
    void onMultilingualToggled(int state);
    void sendTranslation();
    void onTranslationCompleted(bool success, int statusCode, QString errorMessage, QJsonObject responseData);
    void refreshInfo();

    Ui::TranslationVCClass *m_ui;
    QPointer<My_video_subORC> task;
    UserModule *userModule = nullptr;
    QProgressIndicator *busyIndicator = nullptr;
    QMetaObject::Connection m_completion;
};
