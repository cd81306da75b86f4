// The settings panel's general and OCR model pages: building a page writes nothing, each control
// writes its own key, the folder list and its refresh, the storage folder, the GPU switch with no,
// one and two graphics adapters, the model check with a real and a broken model folder.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "constants/constants.h"
#include "app/downloadlistobj.h"
#include "app/generalsetting.h"
#include "app/ppocrsettingqtwidgetsclass.h"
#include "app/settingspanelqtwidgetsclass.h"
#include "engines/configurationmanager.h"
#include "screenshot.h"
#include "widgets/userdialogs.h"

namespace {
// Takes a snapshot of every key in the store with its value. Tests take one before an action and
// one after, and compare them with QMap equality, which checks keys and values alike, to show that
// the action wrote nothing.
QMap<QString, QVariant> storedValues()
{
    QSettings s = Quorvin::openSettings();
    QMap<QString, QVariant> values;
    for (const QString &key : s.allKeys())
        values.insert(key, s.value(key));
    return values;
}
// Reads one key by its C-string name. An absent key gives an invalid QVariant, which is what the
// "absent" row of languageChoice compares against.
QVariant stored(const char *key) { return Quorvin::openSettings().value(QLatin1String(key)); }
}  // namespace

// Every slot starts from an empty store, because init clears it. The handler installed in
// initTestCase records each dialog request instead of showing it, so tests count the requests and
// inspect their fields.
class TestSettingsPages : public QObject
{
    Q_OBJECT
    QList<Quorvin::DialogRequest> dialogs;
    // Holds the paths the folder chooser hands back. When it is empty the chooser returns no
    // paths, which storageFolderChoice treats as a cancelled choice.
    QStringList chosenFolder;  // answer of the folder chooser

    // Finds a child of type T by object name. When there is no such child, it logs the name and
    // returns null.
    template<typename T>
    static T *child(QWidget *page, const char *name)
    {
        T *w = page->findChild<T *>(QLatin1String(name));
        if (!w)
            qWarning() << "no child" << name;
        return w;
    }

private slots:
    void initTestCase()
    {
        // Set before any page is built. storageFolderChoice expects each download job's URL to be
        // this base followed by the file name.
        qputenv("QUORVIN_OCR_MODEL_BASE", "http://127.0.0.1:9/ocr/resolve/main/");
        // Answers every request with Ok. For a directory choice it returns chosenFolder, so a test
        // sets chosenFolder before a click to make a choice and leaves it empty to cancel.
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
        // init runs before each test function and before each data row. Every row therefore starts
        // with an empty store, no recorded dialogs, no chosen folder and an empty adapter source.
        Quorvin::openSettings().clear();
        dialogs.clear();
        chosenFolder.clear();
        // An empty source here keeps a list faked by a gpuSwitch row from reaching later tests.
        ConfigurationManager::instance().setAdapterSource({});
    }
    void cleanupTestCase()
    {
        // The handler captures this object, so it is removed before the object goes away.
        Quorvin::setDialogHandler({});
        ConfigurationManager::instance().setAdapterSource({});
    }

    // There are two rows: a panel built on an empty store, and one built on a store holding
    // out-of-range, unknown and missing-path values.
    void buildingWritesNothing_data()
    {
        QTest::addColumn<bool>("populated");
        QTest::newRow("empty store") << false;
        QTest::newRow("values out of range and odd") << true;
    }
    // Building the whole panel must leave the store exactly as it was and raise no dialog, even
    // where the shown value differs from the stored one.
    void buildingWritesNothing()
    {
        QFETCH(bool, populated);
        if (populated) {
            QSettings s = Quorvin::openSettings();
            // "EN" is not the exact code "en", so the language box shows index 0 (see
            // languageChoice).
            s.setValue(QLatin1String(QSettings_KEY_GeneralSettin_rj_language), QStringLiteral("EN"));
            s.setValue(QLatin1String(QSettings_KEY_GeneralSettin_IsAutoSaveProject), false);
            // 150 lies above what the thread box shows (99), and a frame step of 0 is shown as 1.
            // Both are checked below, and neither may be written back.
            s.setValue(QLatin1String(PPOCRSetting_PPselection_MaxThreadCount), 150);
            s.setValue(QLatin1String(PPOCRSetting_PPselection_frameNumber_orc), 0);
            s.setValue(QLatin1String(PPOCRSetting_modelFolder_name), QStringLiteral("/no/such/folder"));
            s.setValue(QLatin1String(PPOCRSetting_model_selection_IsRunGPU), true);
            s.setValue(QLatin1String(WhisperSetting_model_selection_language), QStringLiteral("xx"));
            s.setValue(QLatin1String(WhisperSetting_model_selection_name), QStringLiteral("/no/such/model.bin"));
        }
        const auto before = storedValues();
        {
            SettingSpanelQtWidgetsClass panel;
            // Lets any work queued during construction run inside this scope, so that a late write
            // would still show up in the comparison after the panel is destroyed.
            QCoreApplication::processEvents();
            if (populated) {
                auto *threads = child<QSpinBox>(&panel, "maxThreadCount_spinBox");
                // The control clamps only what it displays. The store still holds 150, which the
                // comparison at the end of this test confirms.
                QCOMPARE(threads->value(), 99);  // shown clamped
                QCOMPARE(child<QSpinBox>(&panel, "frameNumber_orc_spinBox")->value(), 1);
                QCOMPARE(child<QComboBox>(&panel, "rj_language_comboBox")->currentIndex(), 0);
                QVERIFY(!child<QCheckBox>(&panel, "is_autoSaveProject_checkBox")->isChecked());
                QVERIFY(child<QCheckBox>(&panel, "isRunGPU_checkBox")->isChecked());
                // A folder that does not exist is not among the entries, so the first entry is
                // shown.
                QCOMPARE(child<QComboBox>(&panel, "model_allModel_selection_comboBox")->currentIndex(), 0);
            } else {
                // Nothing stored: the engine reads with the first built-in folder, and the page
                // shows that one as the current choice.
                auto *folders = child<QComboBox>(&panel, "model_allModel_selection_comboBox");
                QCOMPARE(folders->currentIndex(), 0);
                QCOMPARE(folders->currentText(), QStringLiteral("系统自带-简体中文-轻量模型"));
                QVERIFY(child<QCheckBox>(&panel, "is_autoSaveProject_checkBox")->isChecked());
            }
        }
        // Both the keys and the values must be unchanged after the panel is destroyed.
        QCOMPARE(storedValues(), before);
        QVERIFY(dialogs.isEmpty());
    }

    // Only the exact lowercase code "en" selects index 1. Other case, a trailing blank, an empty
    // string and an absent key all fall back to index 0.
    void languageChoice_data()
    {
        QTest::addColumn<QVariant>("storedLanguage");
        QTest::addColumn<int>("shown");
        QTest::newRow("en") << QVariant(QStringLiteral("en")) << 1;
        QTest::newRow("EN") << QVariant(QStringLiteral("EN")) << 0;
        QTest::newRow("en with a blank") << QVariant(QStringLiteral("en ")) << 0;
        QTest::newRow("zh") << QVariant(QStringLiteral("zh")) << 0;
        QTest::newRow("empty") << QVariant(QString()) << 0;
        QTest::newRow("absent") << QVariant() << 0;
    }
    void languageChoice()
    {
        QFETCH(QVariant, storedLanguage);
        QFETCH(int, shown);
        // An invalid QVariant stands for the "absent" row, so the key is left unset.
        if (storedLanguage.isValid())
            Quorvin::openSettings().setValue(QLatin1String(QSettings_KEY_GeneralSettin_rj_language), storedLanguage);
        // A key without the leading blank is another key and changes nothing.
        Quorvin::openSettings().setValue(QStringLiteral("QSettings_KEY_GeneralSettin_rj_language"), QStringLiteral("en"));
        // The page reads the store when it is built, so the store is prepared first.
        GeneralSetting page;
        auto *box = child<QComboBox>(&page, "rj_language_comboBox");
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->itemData(0).toString(), QStringLiteral("zh"));
        QCOMPARE(box->itemData(1).toString(), QStringLiteral("en"));
        QCOMPARE(box->currentIndex(), shown);
        // Showing a fallback does not rewrite the store. For example, the "EN" row still has "EN"
        // stored after the page is built.
        QCOMPARE(stored(QSettings_KEY_GeneralSettin_rj_language), storedLanguage);

        // Picking entries stores their codes and shows the restart message each time.
        box->setCurrentIndex(1 - shown);
        // Two changes, each storing the item data of the new entry. The last one decides the
        // stored code: for the "en" row, shown is 1, so the box goes to 0 and then back to 1, and
        // "en" is stored.
        box->setCurrentIndex(shown);
        QCOMPARE(stored(QSettings_KEY_GeneralSettin_rj_language).toString(), shown == 1 ? QStringLiteral("en") : QStringLiteral("zh"));
        // The restart message comes once per change, so two changes give two requests.
        QCOMPARE(dialogs.size(), 2);
        for (const auto &d : dialogs) {
            QCOMPARE(d.title, QStringLiteral("提示"));
            QCOMPARE(d.text, QStringLiteral("重启软件，语言设置生效"));
            QCOMPARE(d.icon, QMessageBox::Warning);
            QCOMPARE(d.buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
            // The message is parented to the page that changed.
            QCOMPARE(d.parent, &page);
        }
    }

    // With an empty store the box starts checked. Each click stores the new state as a bool.
    void autoSaveCheckBoxWritesItsKey()
    {
        GeneralSetting page;
        auto *box = child<QCheckBox>(&page, "is_autoSaveProject_checkBox");
        QVERIFY(box->isChecked());
        box->click();
        QCOMPARE(stored(QSettings_KEY_GeneralSettin_IsAutoSaveProject), QVariant(false));
        box->click();
        QCOMPARE(stored(QSettings_KEY_GeneralSettin_IsAutoSaveProject), QVariant(true));
        // Resized and shown before the screenshot so that the capture has a laid-out page.
        page.resize(600, 400);
        page.show();
        TestScreenshot::save(&page, QStringLiteral("settings_general"));
    }

    // Each row names a spin box, the value to set and the one key that value must land in.
    void ocrControlsWriteTheirKeys_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("key");
        QTest::newRow("device") << "gpu_Device_location_spinBox" << 3 << PPOCRSetting_gpu_Device_location;
        QTest::newRow("threads") << "maxThreadCount_spinBox" << 7 << PPOCRSetting_PPselection_MaxThreadCount;
        QTest::newRow("frame step") << "frameNumber_orc_spinBox" << 12 << PPOCRSetting_PPselection_frameNumber_orc;
        QTest::newRow("region width") << "optimize_Region_w_spinBox" << 250 << PPOCRSetting_model_selection_Optimize_Region_w;
    }
    void ocrControlsWriteTheirKeys()
    {
        QFETCH(QString, control);
        QFETCH(int, value);
        QFETCH(QString, key);
        PPOCRSettingQtWidgetsClass page;
        // child takes a const char*, so the control name from the row is converted to Latin-1.
        auto *box = child<QSpinBox>(&page, control.toLatin1().constData());
        box->setValue(value);
        // The value is read back through a newly opened settings object.
        QCOMPARE(Quorvin::openSettings().value(key).toInt(), value);
        // Only that key (no other value was touched).
        QCOMPARE(Quorvin::openSettings().allKeys(), QStringList{key});
    }

    // The store is empty, so the box starts unchecked: the first click stores true and the second
    // stores false.
    void mergeCheckBoxWritesItsKey()
    {
        PPOCRSettingQtWidgetsClass page;
        child<QCheckBox>(&page, "isMergeRect_checkBox")->click();
        QCOMPARE(stored(PPOCRSetting_PPselection_isMergeRect), QVariant(true));
        child<QCheckBox>(&page, "isMergeRect_checkBox")->click();
        QCOMPARE(stored(PPOCRSetting_PPselection_isMergeRect), QVariant(false));
    }

    // Rows give the number of adapters, whether the box ends checked, and the expected message
    // title, where empty means no message. No adapter is refused with a warning, one adapter turns
    // on silently, and two turn on with a reminder.
    void gpuSwitch_data()
    {
        QTest::addColumn<int>("adapters");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("messageTitle");
        QTest::newRow("no adapter") << 0 << false << "警告";
        QTest::newRow("one adapter") << 1 << true << "";
        QTest::newRow("two adapters") << 2 << true << "提醒";
    }
    void gpuSwitch()
    {
        QFETCH(int, adapters);
        QFETCH(bool, on);
        QFETCH(QString, messageTitle);
        // The page gets its adapters through ConfigurationManager, which now calls this fake. Each
        // adapter has 4ull << 30 bytes, that is 4 GiB of memory, and its index as its last field.
        ConfigurationManager::instance().setAdapterSource([adapters] {
            QList<Quorvin::GraphicsAdapter> list;
            for (int i = 0; i < adapters; ++i)
                list.append({QStringLiteral("Adapter %1").arg(i), 4ull << 30, 0, 0, 0x10de, quint32(i)});
            // A present optional is returned even for zero adapters, so the "no adapter" row tests
            // an empty list rather than a failed query.
            return std::optional<QList<Quorvin::GraphicsAdapter>>(list);
        });
        PPOCRSettingQtWidgetsClass page;
        auto *box = child<QCheckBox>(&page, "isRunGPU_checkBox");
        // In the "no adapter" row the page leaves the box unchecked after the click, and it stores
        // false.
        box->click();
        QCOMPARE(box->isChecked(), on);
        QCOMPARE(stored(PPOCRSetting_model_selection_IsRunGPU), QVariant(on));
        QCOMPARE(dialogs.size(), messageTitle.isEmpty() ? 0 : 1);
        if (!messageTitle.isEmpty()) {
            QCOMPARE(dialogs[0].title, messageTitle);
            QCOMPARE(dialogs[0].text, adapters == 0 ? QStringLiteral("电脑没有检查GPU设备！")
                                                    : QStringLiteral("多个GPU设备！\n请在任务栏管理器-性能 获取高性能显卡的位置,\n然后在 显卡硬件位置 上填写。\n"));
        }
        // The dialog count must stay as it was after the box is unchecked.
        if (on) {  // turning it off asks nothing
            box->click();
            QCOMPARE(stored(PPOCRSetting_model_selection_IsRunGPU), QVariant(false));
            QCOMPARE(dialogs.size(), messageTitle.isEmpty() ? 0 : 1);
        }
    }

    void folderListAndRefresh()
    {
        QTemporaryDir root;
        QDir().mkpath(root.filePath(QStringLiteral("b_model")));
        QDir().mkpath(root.filePath(QStringLiteral("A_model")));
        // A dot-prefixed folder is not hidden from the list. It sorts first, since '.' comes
        // before letters.
        QDir().mkpath(root.filePath(QStringLiteral(".hidden_model")));  // listed like any other
        // A plain file in the save folder does not become an entry; the count below leaves it out.
        QFile(root.filePath(QStringLiteral("c_file.onnx"))).open(QIODevice::WriteOnly);
        const QString chosen = QDir(root.filePath(QStringLiteral("b_model"))).absolutePath();
        QSettings s = Quorvin::openSettings();
        s.setValue(QLatin1String(PPOCRSetting_model_save_path), root.path());
        s.setValue(QLatin1String(PPOCRSetting_modelFolder_name), chosen);
        PPOCRSettingQtWidgetsClass page;
        auto *box = child<QComboBox>(&page, "model_allModel_selection_comboBox");
        // Two built-in entries, the separator, then the sub-folders by name ignoring case.
        QCOMPARE(box->count(), 6);
        QCOMPARE(box->itemData(0).toString(), QString::fromLatin1(kPPOCRSystemModel));
        QCOMPARE(box->itemData(1).toString(), QString::fromLatin1(kPPOCRSystemModel2));
        QCOMPARE(box->itemText(3), QStringLiteral(".hidden_model"));
        // A sub-folder entry carries its absolute path as item data.
        QCOMPARE(box->itemData(3).toString(), QDir(root.filePath(QStringLiteral(".hidden_model"))).absolutePath());
        QCOMPARE(box->itemText(4), QStringLiteral("A_model"));
        QCOMPARE(box->itemText(5), QStringLiteral("b_model"));
        // The stored absolute path of b_model selects its entry.
        QCOMPARE(box->currentText(), QStringLiteral("b_model"));

        // The folder goes away; a refresh shows the first entry and keeps the stored choice.
        QVERIFY(QDir(chosen).removeRecursively());
        // The refresh rebuilds the list without b_model, which gives 5 entries. The stored choice
        // is no longer listed, so index 0 is shown, yet the store keeps the old path.
        QTest::mouseClick(child<QPushButton>(&page, "model_up_pushButton"), Qt::LeftButton);
        QCOMPARE(box->count(), 5);
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(stored(PPOCRSetting_modelFolder_name).toString(), chosen);

        // Picking an entry stores it.
        box->setCurrentIndex(4);
        // A sub-folder entry stores its absolute path.
        QCOMPARE(stored(PPOCRSetting_modelFolder_name).toString(), QDir(root.filePath(QStringLiteral("A_model"))).absolutePath());
        box->setCurrentIndex(1);
        // A built-in entry stores its constant rather than a path.
        QCOMPARE(stored(PPOCRSetting_modelFolder_name).toString(), QString::fromLatin1(kPPOCRSystemModel2));
    }

    void storageFolderChoice()
    {
        QTemporaryDir first, second;
        QDir().mkpath(second.filePath(QStringLiteral("Mixed Case Model")));
        Quorvin::openSettings().setValue(QLatin1String(PPOCRSetting_model_save_path), first.path());
        Quorvin::openSettings().setValue(QLatin1String(PPOCRSetting_modelFolder_name), QString::fromLatin1(kPPOCRSystemModel));
        PPOCRSettingQtWidgetsClass page;
        // Two download jobs are listed, both aimed at the current save folder.
        QCOMPARE(page.downloadJobs.size(), 2);
        QCOMPARE(page.downloadJobs[0]->url, QStringLiteral("http://127.0.0.1:9/ocr/resolve/main/ch_ppocr_server_v2.0_rec_infer.onnx"));
        QCOMPARE(page.downloadJobs[1]->name, QStringLiteral("ch_ppocr_server_v2.0_det_infer.onnx"));
        QCOMPARE(page.downloadJobs[0]->destDir, first.path());

        // Cancelled: nothing changes.
        QTest::mouseClick(child<QPushButton>(&page, "model_save_path_pushButton"), Qt::LeftButton);
        // init left chosenFolder empty, so the chooser returned nothing; the save path stays as it
        // was. The chooser opens at the current save path.
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs[0].kind, Quorvin::DialogRequest::ExistingDirectory);
        QCOMPARE(dialogs[0].title, QStringLiteral("选择保存目录"));
        QCOMPARE(dialogs[0].directory, first.path());
        QCOMPARE(stored(PPOCRSetting_model_save_path).toString(), first.path());

        // From here on the chooser returns the second folder.
        chosenFolder = {second.path()};
        QTest::mouseClick(child<QPushButton>(&page, "model_save_path_pushButton"), Qt::LeftButton);
        QCOMPARE(stored(PPOCRSetting_model_save_path).toString(), second.path());
        // The label shows the path with native separators.
        QCOMPARE(child<QLabel>(&page, "model_save_path_label")->text(), QDir::toNativeSeparators(second.path()));
        // Every download job now targets the new save folder.
        for (DownloadListOBJ *job : page.downloadJobs)
            QCOMPARE(job->destDir, second.path());
        auto *box = child<QComboBox>(&page, "model_allModel_selection_comboBox");
        // The list is rebuilt from the new save folder, and its only sub-folder follows the two
        // built-in entries and the separator.
        QCOMPARE(box->itemText(3), QStringLiteral("Mixed Case Model"));
        // Changing the save folder does not change the stored model choice.
        QCOMPARE(box->currentIndex(), 0);  // the built-in choice stays selected
        QCOMPARE(stored(PPOCRSetting_modelFolder_name).toString(), QString::fromLatin1(kPPOCRSystemModel));

        // "显示存储位置" opens exactly that folder, letters and blanks as they are.
        const QString mixed = second.filePath(QStringLiteral("Mixed Case Model"));
        // The mixed-case folder with blanks becomes the save folder itself, so the show button
        // opens it.
        chosenFolder = {mixed};
        QTest::mouseClick(child<QPushButton>(&page, "model_save_path_pushButton"), Qt::LeftButton);
        // Cleared so that only the show button's request is counted.
        dialogs.clear();
        QTest::mouseClick(child<QPushButton>(&page, "show_model_path_pushButton"), Qt::LeftButton);
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs[0].kind, Quorvin::DialogRequest::OpenUrl);
        QVERIFY(dialogs[0].url.isLocalFile());
        // The path comes back from the URL exactly as it was given, blanks and case included.
        QCOMPARE(dialogs[0].url.toLocalFile(), mixed);

        dialogs.clear();
        QTest::mouseClick(child<QPushButton>(&page, "to_web_d_pushButton"), Qt::LeftButton);
        QCOMPARE(dialogs.size(), 1);
        // The help button asks to open the OCR model help page at its download anchor.
        QCOMPARE(dialogs[0].url, QUrl(sitePage(kPageOcrModelHelp)));
        QCOMPARE(dialogs[0].url.fragment(), QStringLiteral("PPOCRDownloadModel"));
    }

    void verifyModelFolder_data()
    {
        // The three rows are the built-in folder, an unset key, and an empty temporary folder;
        // only the empty folder fails the check.
        QTest::addColumn<QString>("choice");  // "<empty>" stands for the folder without models
        QTest::addColumn<bool>("builtIn");
        QTest::addColumn<QString>("screenshot");
        QTest::newRow("built-in folder loads") << QString::fromLatin1(kPPOCRSystemModel) << true << QStringLiteral("settings_ocr");
        // A null QString leaves the key unset. The page then uses the first built-in folder, as
        // buildingWritesNothing shows, so the check passes.
        QTest::newRow("nothing stored, first start") << QString() << true << QStringLiteral("settings_ocr_first_start");
        QTest::newRow("folder without models") << QStringLiteral("<empty>") << false << QString();
    }
    void verifyModelFolder()
    {
        QFETCH(QString, choice);
        QFETCH(bool, builtIn);
        QFETCH(QString, screenshot);
        QTemporaryDir empty;
        // The marker is replaced by the path of a real, empty temporary folder.
        if (choice == QLatin1String("<empty>"))
            choice = empty.path();
        // isNull rather than isEmpty, so only the null row leaves the key unset.
        if (!choice.isNull())
            Quorvin::openSettings().setValue(QLatin1String(PPOCRSetting_modelFolder_name), choice);
        // The snapshot is taken after seeding, so the comparison at the end covers only the check.
        const auto before = storedValues();
        PPOCRSettingQtWidgetsClass page;
        // The models load on a pool thread: meanwhile the GUI thread runs its events, with the
        // page disabled so that no second check can start, and the answer comes later.
        int ticksWhileDisabled = 0;
        QTimer tick;
        // Each 1 ms tick that finds the page disabled is counted. A positive count means the GUI
        // thread ran its timers while the check was in progress.
        connect(&tick, &QTimer::timeout, this, [&] { ticksWhileDisabled += page.isEnabled() ? 0 : 1; });
        tick.start(1);
        // The signal marks the point where the page has handled the check's answer.
        QSignalSpy checked(&page, &PPOCRSettingQtWidgetsClass::modelChecked);
        QTest::mouseClick(child<QPushButton>(&page, "verify_pushButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 1, 120000);
        tick.stop();
        QVERIFY(page.isEnabled());
        // Only rows with a loadable folder must see a tick; the failing folder's check may end
        // before the first tick.
        if (builtIn)
            QVERIFY(ticksWhileDisabled > 0);
        QCOMPARE(dialogs.size(), 1);
        if (builtIn) {
            QCOMPARE(dialogs[0].icon, QMessageBox::NoIcon);
            QVERIFY2(dialogs[0].text.startsWith(QStringLiteral("可加载模型文件夹\n")), qPrintable(dialogs[0].text));
        } else {
            QCOMPARE(dialogs[0].icon, QMessageBox::Warning);
            QCOMPARE(dialogs[0].title, QStringLiteral("不可加载模型文件夹"));
            QVERIFY(dialogs[0].text.startsWith(QStringLiteral("不可加模型文件夹\n\n")));
            // The text must be longer than the prefix plus one more newline, so a reason follows
            // the prefix.
            QVERIFY(dialogs[0].text.size() > QStringLiteral("不可加模型文件夹\n\n\n").size());  // says why
        }
        QCOMPARE(dialogs[0].parent, &page);
        QCOMPARE(storedValues(), before);  // the check reads the store, never writes it
        page.resize(640, 600);
        page.show();
        // The failing row has no screenshot name, so nothing is saved for it.
        if (!screenshot.isEmpty())
            TestScreenshot::save(&page, screenshot);
    }

    // A folder chosen from the list that fails the check does not stay in use: the folder that
    // was in use is stored and shown again, and the page says so until a check passes.
    void failedChoiceGoesBack()
    {
        QTemporaryDir saveDir;
        // An empty sub-folder under the save path: it is listed as an entry but cannot pass the
        // check.
        QVERIFY(QDir(saveDir.path()).mkdir(QStringLiteral("broken")));
        QSettings settings = Quorvin::openSettings();
        settings.setValue(QLatin1String(PPOCRSetting_model_save_path), saveDir.path());
        settings.setValue(QLatin1String(PPOCRSetting_modelFolder_name), QString::fromLatin1(kPPOCRSystemModel));
        // Written out before the page opens its own settings object.
        settings.sync();
        PPOCRSettingQtWidgetsClass page;
        page.resize(640, 600);
        page.show();
        auto *box = child<QComboBox>(&page, "model_allModel_selection_comboBox");
        auto *state = child<QLabel>(&page, "modelFolderState_label");
        QVERIFY(state);
        // The note is hidden while no choice has failed.
        QVERIFY(!state->isVisible());
        const QString builtInText = box->currentText();
        const int broken = box->findText(QStringLiteral("broken"));
        QVERIFY(broken >= 0);
        box->setCurrentIndex(broken);
        // Choosing an entry stores its absolute path right away, before any check.
        QCOMPARE(Quorvin::openSettings().value(QLatin1String(PPOCRSetting_modelFolder_name)).toString(),
                 QDir(saveDir.path()).absoluteFilePath(QStringLiteral("broken")));

        QSignalSpy checked(&page, &PPOCRSettingQtWidgetsClass::modelChecked);
        QTest::mouseClick(child<QPushButton>(&page, "verify_pushButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 1, 120000);
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs[0].title, QStringLiteral("不可加载模型文件夹"));
        // After the failed check, the store goes back to the built-in folder that was in use.
        QCOMPARE(Quorvin::openSettings().value(QLatin1String(PPOCRSetting_modelFolder_name)).toString(),
                 QString::fromLatin1(kPPOCRSystemModel));
        QCOMPARE(box->currentText(), builtInText);
        QVERIFY(state->isVisible());
        // The note names both the failed folder and the folder back in use.
        QVERIFY(state->text().contains(QStringLiteral("broken")));
        QVERIFY(state->text().contains(builtInText));
        TestScreenshot::save(&page, QStringLiteral("settings_ocr_failed_choice"));

        // The folder in use passes: the note goes.
        QTest::mouseClick(child<QPushButton>(&page, "verify_pushButton"), Qt::LeftButton);
        // The signal spy keeps counting, so the second check's signal makes two.
        QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 2, 120000);
        QCOMPARE(dialogs.size(), 2);
        QCOMPARE(dialogs[1].icon, QMessageBox::NoIcon);
        QVERIFY(!state->isVisible());
    }

    // A page closed while its check runs: the check ends on its own, the busy cursor goes, and
    // nothing is told to or written for the page that is gone.
    void pageClosedDuringTheCheck()
    {
        // The built-in folder makes the check take long enough to still be running when the page
        // is deleted.
        Quorvin::openSettings().setValue(QLatin1String(PPOCRSetting_modelFolder_name), QString::fromLatin1(kPPOCRSystemModel));
        const auto before = storedValues();
        auto *page = new PPOCRSettingQtWidgetsClass;
        page->show();
        QTest::mouseClick(child<QPushButton>(page, "verify_pushButton"), Qt::LeftButton);
        // Right after the click the page is disabled and a busy cursor is set, so the check is
        // still in progress.
        QVERIFY(!page->isEnabled());
        QVERIFY(QApplication::overrideCursor());
        // The page is deleted while its check is still running off the GUI thread.
        delete page;
        // The busy cursor goes only when the check ends, which can take up to two minutes.
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::overrideCursor(), 120000);
        // No dialog is raised and no key is written for the deleted page.
        QVERIFY(dialogs.isEmpty());
        QCOMPARE(storedValues(), before);
    }

    void gpuHelpButton()
    {
        PPOCRSettingQtWidgetsClass page;
        QTest::mouseClick(child<QToolButton>(&page, "gpuhelp_toolButton"), Qt::LeftButton);
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs[0].title, QStringLiteral("帮助"));
        QCOMPARE(dialogs[0].icon, QMessageBox::Information);
        // The store stays empty, so opening the help writes nothing.
        QVERIFY(storedValues().isEmpty());
    }
};

// QTEST_MAIN builds the application and runs each private slot, each data row separately, with
// init before each.
QTEST_MAIN(TestSettingsPages)
#include "tst_settingspages.moc"
