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

    // Loads selectedModelPath once in a context of its own (blocking), frees it, and tells the
    // user the result. True when the model loaded.
    bool checkModel();

    // The ten downloadable files, in the order the list shows them: {file name, size note}.
    static QList<QPair<QString, QString>> downloadFiles();

    QList<DownloadListOBJ *> downloadJobs;
    QString modelSavePath;
    QSettings settings;
    QString selectedModelPath;
    QString selectedLanguage;

private:
    void fillModelList();
    void fillLanguageList();
    void chooseSavePath();
    void loadModel();

    Ui::WhisperCPPModelsSettingQtWidgetsClassClass *m_ui;
};
