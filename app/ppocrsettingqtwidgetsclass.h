#pragma once
// The OCR model page of the settings panel: the folder of the user's OCR model folders, the model
// folder the PaddleOCR engine loads, the GPU and device, the number of parallel engines, the
// frame step of new tasks, box merging, and downloads of model files. Each control writes its key
// when it changes; building the page writes nothing. A running recognition is never called: the
// engines read the keys when they load.
//
// GUI thread only.

#include <QList>
#include <QSettings>
#include <QString>
#include <QWidget>

namespace Ui {
class PPOCRSettingQtWidgetsClassClass;
}
class DownloadListOBJ;
class QLabel;

class PPOCRSettingQtWidgetsClass : public QWidget
{
    Q_OBJECT
public:
    explicit PPOCRSettingQtWidgetsClass(QWidget *parent = nullptr);
    ~PPOCRSettingQtWidgetsClass() override;

    // The two downloadable files, in the order the list shows them: {file name, size note}.
    static QList<QPair<QString, QString>> downloadFiles();

    QList<DownloadListOBJ *> downloadJobs;
    QString modelSavePath;
    QSettings settings;
    QString selectedFolder;

signals:
    // "验证模型" has its answer: the check ended and the user has been told (loaded: the engine
    // loaded the chosen folder).
    void modelChecked(bool loaded);

private:
    void refreshFolderList();
    void chooseSavePath();
    // Starts the check of the chosen folder on a pool thread; the answer comes in showCheckResult.
    void verifyModel();
    void showCheckResult(bool loaded, const QString &status);
    void onGpuToggled(bool on);

    Ui::PPOCRSettingQtWidgetsClassClass *m_ui;
    // The folder in use when the page was made or last checked good: a choice that fails the
    // check goes back to it.
    QString m_lastGoodFolder;
    QLabel *m_folderState = nullptr;  // under the model choice: says when a choice failed
};
