#pragma once
// The speech model page of the settings panel: the folder of speech model files, the model file
// speech recognition loads, a check that it loads, the reset of the shared speech model, the
// default language of new sound-only tasks, and downloads of model files. Each choice is written
// when it changes; building the page writes nothing.
//
// GUI thread only.

#include <QList>
#include <QSettings>
#include <QString>
#include <QWidget>

#include <functional>

namespace Ui {
class WhisperCPPModelsSettingQtWidgetsClassClass;
}
class DownloadListOBJ;

class WhisperCPPModelsSettingQtWidgetsClass : public QWidget
{
    Q_OBJECT
public:
    explicit WhisperCPPModelsSettingQtWidgetsClass(QWidget *parent = nullptr);
    ~WhisperCPPModelsSettingQtWidgetsClass() override;

    // Starts the check of selectedModelPath: a pool thread loads it once in a context of its own
    // and frees it, the page is disabled meanwhile, and the user is told the result, which
    // modelChecked then carries. False when nothing is chosen (the user is told at once; no
    // check starts), true when the check started.
    bool checkModel();

    // The ten downloadable files, in the order the list shows them: {file name, size note}.
    static QList<QPair<QString, QString>> downloadFiles();

    QList<DownloadListOBJ *> downloadJobs;
    QString modelSavePath;
    QSettings settings;
    QString selectedModelPath;
    QString selectedLanguage;

signals:
    // A check has its answer and the user has been told (after "加载模型" also of the reset).
    void modelChecked(bool loaded);

private:
    // checkModel, then `then` with the answer (before modelChecked) when the check ran.
    bool startCheck(std::function<void(bool)> then);
    void fillModelList();
    void fillLanguageList();
    void chooseSavePath();
    void loadModel();

    Ui::WhisperCPPModelsSettingQtWidgetsClassClass *m_ui;
};
