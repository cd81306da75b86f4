// The speech model settings page: the model list and how its refills store the choice, the model
// check with a model that loads (the tests' tiny model) and a file that is no model, the reset of
// the shared model, the language list, the storage folder and the download jobs.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "constants/constants.h"
#include "app/downloadlistobj.h"
#include "app/whispercppmodelssettingqtwidgetsclass.h"
#include "screenshot.h"
#include "widgets/userdialogs.h"
#include "whispermodel.h"

namespace {
// Reads a key from the same store the page writes, so each test checks what the page stored rather
// than what its widgets show.
QVariant stored(const char *key) { return Quorvin::openSettings().value(QLatin1String(key)); }
// Writes a small file for the page's folder listing; a failed QVERIFY here returns only from this
// helper, not from the calling test.
void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}
}  // namespace

// The handler installed in initTestCase appends every dialog request to dialogs and answers
// directory choosers with chosenFolder; init clears both before each test, so each test counts
// only its own dialogs.
class TestSpeechPage : public QObject
{
    Q_OBJECT
    QList<Quorvin::DialogRequest> dialogs;
    // Paths the handler returns when the page asks for an existing directory; while empty, the
    // chooser yields no path.
    QStringList chosenFolder;
    // One temporary folder for the whole test case: it holds the loadable model, the text file and
    // two entries the list must skip, and init stores it as the model folder before each test.
    QTemporaryDir folder;
    QString modelPath;  // a tiny model that loads
    QString textPath;   // a text file that does not

    // Finds a page widget by its object name; findChild gives null when no child has that name.
    template<typename T>
    static T *child(QWidget *page, const char *name)
    {
        return page->findChild<T *>(QLatin1String(name));
    }
    // Item text is the file name and item data the absolute path, as the first test checks.
    QComboBox *models(QWidget *page) { return child<QComboBox>(page, "model_selection_comboBox"); }

private slots:
    void initTestCase()
    {
        // Set before any page is built, so every download job's URL starts with this local base
        // (newFolderStoresItsFirstFile compares the first one).
        qputenv("QUORVIN_WHISPER_MODEL_BASE", "http://127.0.0.1:9/whisper/resolve/main/");
        modelPath = folder.filePath(QStringLiteral("ggml-tiny-test.bin"));
        textPath = folder.filePath(QStringLiteral("notes.txt"));
        QVERIFY(TestWhisperModel::write(modelPath));
        writeText(textPath, "not a model\n");
        // The hidden file and the sub.bin folder exist only so the list can be shown to leave them
        // out, which leaves two files in the list.
        writeText(folder.filePath(QStringLiteral(".hidden.bin")), "hidden");
        QDir().mkpath(folder.filePath(QStringLiteral("sub.bin")));
        // Every dialog the page would open goes through this function: the request is recorded, Ok
        // is the answer, and only directory requests get chosenFolder as their paths.
        Quorvin::setDialogHandler([this](const Quorvin::DialogRequest &request) {
            dialogs.append(request);
            Quorvin::DialogAnswer answer;
            answer.button = QMessageBox::Ok;
            answer.paths = request.kind == Quorvin::DialogRequest::ExistingDirectory ? chosenFolder : QStringList();
            return answer;
        });
    }
    void init()
    {
        // Starting from an empty store with only the folder set means no model choice is stored
        // when a page is built.
        Quorvin::openSettings().clear();
        Quorvin::openSettings().setValue(QLatin1String(WhisperSetting_model_save_path), folder.path());
        dialogs.clear();
        chosenFolder.clear();
    }
    // Removes the handler whose lambda captures this before the test object goes away.
    void cleanupTestCase() { Quorvin::setDialogHandler({}); }

    void listShowsEveryFileAndBuildingStoresNothing()
    {
        // Key snapshot taken before the page exists; the later compare shows that filling the list
        // and showing index 0 wrote nothing.
        const QStringList before = Quorvin::openSettings().allKeys();
        WhisperCPPModelsSettingQtWidgetsClass page;
        QComboBox *box = models(&page);
        // Files only, hidden ones and folders left out, by name.
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->itemText(0), QStringLiteral("ggml-tiny-test.bin"));
        QCOMPARE(box->itemText(1), QStringLiteral("notes.txt"));
        // The data holds the absolute path used for loading, while the text shows only the name.
        QCOMPARE(box->itemData(1).toString(), QFileInfo(textPath).absoluteFilePath());
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(Quorvin::openSettings().allKeys(), before);
        // selectedModelPath stays empty although index 0 is shown, since nothing has been stored
        // yet.
        QVERIFY(page.selectedModelPath.isEmpty());
        // The greyed-out controls show their stored values; the GPU switch shows off, as the
        // speech library here has no graphics device to take the work.
        QVERIFY(!child<QCheckBox>(&page, "w_isRunGPU_checkBox")->isEnabled());
        QVERIFY(!child<QCheckBox>(&page, "w_isRunGPU_checkBox")->isChecked());
        // Nothing is stored after init, so 10 is the value the page shows by default.
        QCOMPARE(child<QSpinBox>(&page, "maxLen_spinBox")->value(), 10);
        QVERIFY(!child<QPushButton>(&page, "openTerminalpushButton")->isEnabled());
        // With nothing chosen the check says so, instead of naming an empty path.
        QVERIFY(!page.checkModel());
        // One warning is raised through the handler and the check returns false without touching
        // the list.
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs[0].icon, QMessageBox::Warning);
        QCOMPARE(dialogs[0].title, QStringLiteral("不可加载模型"));
        QCOMPARE(dialogs[0].text, QStringLiteral("没有选择模型文件"));
        // The page is sized and shown so the screenshots capture a laid-out window; the second
        // shot switches the tab widget to index 0 first.
        page.resize(640, 600);
        page.show();
        TestScreenshot::save(&page, QStringLiteral("settings_speech"));
        child<QTabWidget>(&page, "tabWidget")->setCurrentIndex(0);
        TestScreenshot::save(&page, QStringLiteral("settings_speech_downloads"));
    }

    // No graphics device for the speech library here: the switch shows off whatever is stored,
    // and the stored value is left alone.
    void gpuSwitchOffWithoutADevice_data()
    {
        QTest::addColumn<QVariant>("storedValue");
        QTest::newRow("nothing stored") << QVariant();
        QTest::newRow("stored on") << QVariant(true);
        QTest::newRow("stored off") << QVariant(false);
    }
    void gpuSwitchOffWithoutADevice()
    {
        QFETCH(QVariant, storedValue);
        // With no stored value the key stays absent, and the last compare then expects an invalid
        // QVariant, which shows the page did not write the key.
        if (storedValue.isValid())
            Quorvin::openSettings().setValue(QLatin1String(WhisperSetting_IsRunGPU), storedValue);
        WhisperCPPModelsSettingQtWidgetsClass page;
        auto *gpu = child<QCheckBox>(&page, "w_isRunGPU_checkBox");
        QVERIFY(!gpu->isChecked());
        QVERIFY(!gpu->isEnabled());
        // For all three rows the stored value reads back unchanged: the page shows off without
        // writing back.
        QCOMPARE(stored(WhisperSetting_IsRunGPU), storedValue);
    }

    // A first start with an empty model folder: the check says that no model file was chosen.
    void checkWithAnEmptyFolder()
    {
        QTemporaryDir empty;
        // The empty folder replaces the one init stored, so the list has no items and nothing can
        // be chosen.
        Quorvin::openSettings().setValue(QLatin1String(WhisperSetting_model_save_path), empty.path());
        WhisperCPPModelsSettingQtWidgetsClass page;
        QCOMPARE(models(&page)->count(), 0);
        QTest::mouseClick(child<QPushButton>(&page, "verify_pushButton"), Qt::LeftButton);
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs[0].title, QStringLiteral("不可加载模型"));
        QCOMPARE(dialogs[0].text, QStringLiteral("没有选择模型文件"));
        // The warning is parented to the page, the same as the warnings checkModel raises.
        QCOMPARE(dialogs[0].parent, &page);
    }

    void checkModel_data()
    {
        QTest::addColumn<bool>("loads");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("tiny model loads") << true << false;
        QTest::newRow("text file does not") << false << false;
        // A model whose header promises more than the file holds never reaches the library,
        // which would otherwise allocate without bound or fail with an unreadable message.
        QTest::newRow("model cut short does not") << false << true;
    }
    void checkModel()
    {
        QFETCH(bool, loads);
        QFETCH(bool, damaged);
        // Absolute path, because the combo box data it is compared with holds absolute paths.
        QString path = QFileInfo(loads ? modelPath : textPath).absoluteFilePath();
        const QString damagedPath = folder.filePath(QStringLiteral("ggml-damaged.bin"));
        // The cut-down file is written into the shared folder, so the guard deletes it on every
        // return, a failed check included, and later tests again see two files there.
        auto removeDamaged = qScopeGuard([&] { QFile::remove(damagedPath); });
        if (damaged) {
            QFile source(modelPath);
            QVERIFY(source.open(QIODevice::ReadOnly));
            QFile cut(damagedPath);
            QVERIFY(cut.open(QIODevice::WriteOnly));
            // Keeps the first 4096 bytes of the tiny model; the compare also shows the model file
            // holds at least that many bytes.
            QCOMPARE(cut.write(source.read(4096)), qint64(4096));
            cut.close();
            path = QFileInfo(damagedPath).absoluteFilePath();
        }
        // Storing the path before the page is built makes the page select the item with that data,
        // as the next compare checks.
        Quorvin::openSettings().setValue(QLatin1String(WhisperSetting_model_selection_name), path);
        WhisperCPPModelsSettingQtWidgetsClass page;
        QCOMPARE(models(&page)->currentData().toString(), path);
        // The model loads on a pool thread: the click returns with the page disabled, and the
        // answer comes later.
        QSignalSpy checked(&page, &WhisperCPPModelsSettingQtWidgetsClass::modelChecked);
        QTest::mouseClick(child<QPushButton>(&page, "verify_pushButton"), Qt::LeftButton);
        // Either the page is still disabled just after the click, or the answer already came; both
        // pass because the pool thread may finish before this line runs.
        QVERIFY(!page.isEnabled() || checked.size() == 1);
        // Up to two minutes for the load on a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 1, 120000);
        QVERIFY(page.isEnabled());
        // The signal's first argument carries the load result, true only for the tiny model.
        QCOMPARE(checked[0][0].toBool(), loads);
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs[0].parent, &page);
        if (loads) {
            QCOMPARE(dialogs[0].icon, QMessageBox::NoIcon);
            QCOMPARE(dialogs[0].text, QStringLiteral("可加载模型\n") + path);
        } else {
            QCOMPARE(dialogs[0].icon, QMessageBox::Warning);
            QCOMPARE(dialogs[0].title, QStringLiteral("不可加载模型"));
            QCOMPARE(dialogs[0].text, QStringLiteral("不可加载模型\n") + path);
        }
        // "加载模型": the check, and when it passed the reset message.
        dialogs.clear();
        // The load button runs the check again, so modelChecked fires a second time; the reset
        // message is a second dialog after a pass.
        QTest::mouseClick(child<QPushButton>(&page, "model_load_pushButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 2, 120000);
        QCOMPARE(dialogs.size(), loads ? 2 : 1);
        if (loads)
            QCOMPARE(dialogs[1].text, QStringLiteral("完成!\n已经重置Whisper模型加载\n"));
        // Neither the check nor the load button changes the stored choice.
        QCOMPARE(stored(WhisperSetting_model_selection_name).toString(), path);
    }

    // Refresh re-reads the folder: the stored choice is kept while its file exists, otherwise the
    // first file by name is stored, and with no files left the choice becomes empty.
    void refreshAfterTheStoredFileWasDeleted()
    {
        QTemporaryDir own;
        const QString a = own.filePath(QStringLiteral("a.bin")), b = own.filePath(QStringLiteral("b.bin"));
        writeText(a, "a");
        writeText(b, "b");
        Quorvin::openSettings().setValue(QLatin1String(WhisperSetting_model_save_path), own.path());
        Quorvin::openSettings().setValue(QLatin1String(WhisperSetting_model_selection_name), b);
        WhisperCPPModelsSettingQtWidgetsClass page;
        QPushButton *refresh = child<QPushButton>(&page, "model_up_pushButton");
        // b.bin, not the first item, is shown because its path was stored.
        QCOMPARE(models(&page)->currentText(), QStringLiteral("b.bin"));

        QTest::mouseClick(refresh, Qt::LeftButton);  // still there: unchanged
        QCOMPARE(stored(WhisperSetting_model_selection_name).toString(), b);
        QCOMPARE(models(&page)->currentText(), QStringLiteral("b.bin"));

        QVERIFY(QFile::remove(b));
        QTest::mouseClick(refresh, Qt::LeftButton);  // gone: the first file is stored
        QCOMPARE(stored(WhisperSetting_model_selection_name).toString(), a);
        // selectedModelPath follows the choice that refresh stored.
        QCOMPARE(page.selectedModelPath, a);

        QVERIFY(QFile::remove(a));
        QTest::mouseClick(refresh, Qt::LeftButton);  // the last one gone: an empty choice
        QCOMPARE(models(&page)->count(), 0);
        // The stored choice reads back as an empty string, whether the key holds one or is gone.
        QCOMPARE(stored(WhisperSetting_model_selection_name).toString(), QString());
    }

    void oneFileShownButStoredOnlyByRefresh()
    {
        QTemporaryDir own;
        const QString only = own.filePath(QStringLiteral("ggml-base.bin"));
        writeText(only, "x");
        Quorvin::openSettings().setValue(QLatin1String(WhisperSetting_model_save_path), own.path());
        WhisperCPPModelsSettingQtWidgetsClass page;
        QCOMPARE(models(&page)->currentText(), QStringLiteral("ggml-base.bin"));
        // Setting the index it already has emits no change signal in QComboBox, so no store
        // handler runs.
        models(&page)->setCurrentIndex(0);  // selecting it again changes nothing
        QVERIFY(!Quorvin::openSettings().contains(QLatin1String(WhisperSetting_model_selection_name)));
        // Refresh stores the shown file even though it is the only one and was already shown.
        QTest::mouseClick(child<QPushButton>(&page, "model_up_pushButton"), Qt::LeftButton);
        QCOMPARE(stored(WhisperSetting_model_selection_name).toString(), only);
    }

    void newFolderStoresItsFirstFile()
    {
        QTemporaryDir full, empty;
        writeText(full.filePath(QStringLiteral("z.bin")), "z");
        writeText(full.filePath(QStringLiteral("m.bin")), "m");
        WhisperCPPModelsSettingQtWidgetsClass page;
        // Jobs are built with the page: ten of them, the first URL being the base from
        // initTestCase plus the file name.
        QCOMPARE(page.downloadJobs.size(), 10);
        QCOMPARE(page.downloadJobs.first()->url, QStringLiteral("http://127.0.0.1:9/whisper/resolve/main/ggml-tiny.bin"));
        QCOMPARE(page.downloadJobs.last()->name, QStringLiteral("ggml-large.bin"));
        QCOMPARE(page.downloadJobs[7]->sizeText, QStringLiteral("English(1.53GB)"));

        chosenFolder = {full.path()};
        // The chooser returns full, so the page stores that folder and then picks its first file
        // by name.
        QTest::mouseClick(child<QPushButton>(&page, "model_save_path_pushButton"), Qt::LeftButton);
        QCOMPARE(stored(WhisperSetting_model_save_path).toString(), full.path());
        // m.bin sorts before z.bin, so m.bin is stored although z.bin was written first; every
        // job's destination follows the new folder.
        QCOMPARE(stored(WhisperSetting_model_selection_name).toString(), QFileInfo(full.filePath(QStringLiteral("m.bin"))).absoluteFilePath());
        for (DownloadListOBJ *job : page.downloadJobs)
            QCOMPARE(job->destDir, full.path());

        chosenFolder = {empty.path()};
        QTest::mouseClick(child<QPushButton>(&page, "model_save_path_pushButton"), Qt::LeftButton);
        // A chosen folder without files leaves the stored choice empty.
        QCOMPARE(stored(WhisperSetting_model_selection_name).toString(), QString());

        dialogs.clear();
        QTest::mouseClick(child<QPushButton>(&page, "show_model_path_pushButton"), Qt::LeftButton);
        QCOMPARE(dialogs.size(), 1);
        // The show-folder button sends one request whose URL is the folder as a local file URL.
        QCOMPARE(dialogs[0].url.toLocalFile(), empty.path());
        dialogs.clear();
        QTest::mouseClick(child<QPushButton>(&page, "to_web_d_pushButton"), Qt::LeftButton);
        // The web button opens the help page built by sitePage.
        QCOMPARE(dialogs[0].url, QUrl(sitePage(kPageSpeechModelHelp)));
    }

    void languageList()
    {
        // An unknown code: the page shows the first item, auto, but leaves the stored code as it
        // is.
        Quorvin::openSettings().setValue(QLatin1String(WhisperSetting_model_selection_language), QStringLiteral("xx"));
        WhisperCPPModelsSettingQtWidgetsClass page;
        QComboBox *box = child<QComboBox>(&page, "language_comboBox");
        QCOMPARE(box->count(), 101);
        QCOMPARE(box->itemData(0).toString(), QStringLiteral("auto"));
        QCOMPARE(box->itemText(0), QStringLiteral("自动"));
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(stored(WhisperSetting_model_selection_language).toString(), QStringLiteral("xx"));
        const int zh = box->findData(QStringLiteral("zh"));
        QVERIFY(zh > 0);
        // Picking an item stores its data at once, and a second page built afterwards shows it as
        // current.
        box->setCurrentIndex(zh);
        QCOMPARE(stored(WhisperSetting_model_selection_language).toString(), QStringLiteral("zh"));
        WhisperCPPModelsSettingQtWidgetsClass again;
        QCOMPARE(child<QComboBox>(&again, "language_comboBox")->currentData().toString(), QStringLiteral("zh"));
    }
};

QTEST_MAIN(TestSpeechPage)
#include "tst_speechpage.moc"
