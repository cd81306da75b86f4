// Start-up: the interface language rule, Qt's own dialog texts in that language, the warning
// about a settings store that cannot be written, and the program itself started offscreen: its
// first-start defaults and the update check that asks the (local) update service about two
// seconds after start.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTest>
#include <QTranslator>

#include "constants/constants.h"
#include "app/settingspanelqtwidgetsclass.h"
#include "app/startup.h"
#include "httptestserver.h"
#include "screenshot.h"
#include "widgets/userdialogs.h"

// Every dialog request is recorded and answered with a default DialogAnswer, so no real box blocks
// a test.
class TestStartup : public QObject
{
    Q_OBJECT
    QList<Quorvin::DialogRequest> dialogs;

private slots:
    void initTestCase()
    {
        Quorvin::setDialogHandler([this](const Quorvin::DialogRequest &request) {
            dialogs.append(request);
            return Quorvin::DialogAnswer{};
        });
    }
    void init() { dialogs.clear(); }
    void cleanupTestCase() { Quorvin::setDialogHandler({}); }

    void interfaceLanguage_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("english");
        // Only the exact lower-case en turns on English; other case, a trailing blank, zh and an
        // absent key all keep the Chinese source texts.
        QTest::newRow("en") << QVariant(QStringLiteral("en")) << true;
        QTest::newRow("EN") << QVariant(QStringLiteral("EN")) << false;
        QTest::newRow("en with a blank") << QVariant(QStringLiteral("en ")) << false;
        QTest::newRow("zh") << QVariant(QStringLiteral("zh")) << false;
        QTest::newRow("absent") << QVariant() << false;
    }
    void interfaceLanguage()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, english);
        // Each row writes its own ini file in a temporary folder, so the user's real settings are
        // never read or written.
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
        if (value.isValid())
            settings.setValue(QLatin1String(QSettings_KEY_GeneralSettin_rj_language), value);
        // The key without its leading blank is not the language key.
        settings.setValue(QStringLiteral("QSettings_KEY_GeneralSettin_rj_language"), QStringLiteral("en"));
        QTranslator translator;
        // True only when the English translation was installed; the three translate calls then
        // show, for three contexts, whether it took effect application-wide.
        QCOMPARE(Quorvin::installInterfaceTranslation(translator, settings), english);
        QCOMPARE(QCoreApplication::translate("SettingSpanelQtWidgetsClassClass", "设置"),
                 english ? QStringLiteral("Setting") : QStringLiteral("设置"));
        QCOMPARE(QCoreApplication::translate("UpdateChecker", "下次再说"), english ? QStringLiteral("Not now") : QStringLiteral("下次再说"));
        QCOMPARE(QCoreApplication::translate("MainWindow", "项目列表"), english ? QStringLiteral("Task list") : QStringLiteral("项目列表"));
        if (english) {
            // How the settings look in English (the speech page, whose texts are longest).
            SettingSpanelQtWidgetsClass panel;
            // The speech tab is chosen before showing, so the screenshot shows its English texts
            // and tab 0 carries the English title.
            panel.selectModelTab(SettingSpanelQtWidgetsClass::SpeechModelTab);
            panel.resize(720, 640);
            panel.show();
            QVERIFY(QTest::qWaitForWindowExposed(&panel));
            QCOMPARE(panel.tabWidget()->tabText(0), QStringLiteral("Whisper Settings"));
            TestScreenshot::save(&panel, QStringLiteral("settings_panel_english"));
        }
        // The translator is a local object, so it leaves the application before it is destroyed,
        // and the next row starts from the source texts.
        QCoreApplication::removeTranslator(&translator);
    }

    // Qt's own dialogs (file chooser, message box buttons) speak the interface language.
    void qtOwnTexts_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("yes");
        QTest::addColumn<QString>("lookIn");
        QTest::addColumn<bool>("installed");  // English needs none: Qt's texts are English already
        QTest::newRow("absent, Chinese") << QVariant() << QStringLiteral("是(&Y)") << QStringLiteral("查找范围：") << true;
        QTest::newRow("zh") << QVariant(QStringLiteral("zh")) << QStringLiteral("是(&Y)") << QStringLiteral("查找范围：") << true;
        QTest::newRow("en") << QVariant(QStringLiteral("en")) << QStringLiteral("&Yes") << QStringLiteral("Look in:") << false;
    }
    void qtOwnTexts()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, yes);
        QFETCH(QString, lookIn);
        QFETCH(bool, installed);
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
        if (value.isValid())
            settings.setValue(QLatin1String(QSettings_KEY_GeneralSettin_rj_language), value);
        QTranslator translator;
        // A Qt translation is installed for Chinese, absent or zh alike, and none for English; the
        // guard removes it on any return, a failed compare included.
        QCOMPARE(Quorvin::installQtTranslation(translator, settings), installed);
        auto removeTranslator = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });

        QMessageBox box(QMessageBox::Warning, QStringLiteral("t"), QStringLiteral("t"), QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Yes)->text(), yes);

        QFileDialog chooser(nullptr, QStringLiteral("t"), dir.path());
        // Qt's own widget dialog, whose lookInLabel child can be found by name; a native dialog
        // has no such Qt child.
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        auto *label = chooser.findChild<QLabel *>(QStringLiteral("lookInLabel"));
        QVERIFY(label);
        QCOMPARE(label->text(), lookIn);
        // Only the absent row has a null value, so only the Chinese chooser is captured.
        if (value.isNull())
            TestScreenshot::save(&chooser, QStringLiteral("file_chooser_chinese"));
    }

    void unwritableSettingsAreReportedOnce()
    {
        QTemporaryDir dir;
        // A folder where the settings file should be: the store cannot be written.
        const QString path = dir.filePath(QStringLiteral("quorvinocr.conf"));
        // A directory stands where the settings file should be, so the store cannot be written
        // there.
        QVERIFY(QDir().mkpath(path));
        QSettings broken(path, QSettings::IniFormat);
        // A value is set first, so the check has pending data to write.
        broken.setValue(QLatin1String(PPOCRSetting_PPselection_MaxThreadCount), 4);
        QVERIFY(!Quorvin::checkSettingsWritable(broken));
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs[0].icon, QMessageBox::Warning);
        // The warning names the path in native separators, so a user can find the file.
        QVERIFY(dialogs[0].text.contains(QDir::toNativeSeparators(path)));

        dialogs.clear();
        QSettings fine(dir.filePath(QStringLiteral("fine.conf")), QSettings::IniFormat);
        fine.setValue(QLatin1String(PPOCRSetting_PPselection_MaxThreadCount), 4);
        // A writable store passes and raises no dialog, so the warning appears only on failure.
        QVERIFY(Quorvin::checkSettingsWritable(fine));
        QVERIFY(dialogs.isEmpty());
    }

    void programStartsAndChecksForUpdatesTwoSecondsLater()
    {
        // The program is expected to sit in the same folder as the test binary.
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/QuorvinOCR");
        QVERIFY(QFileInfo::exists(program));
        TestHttp::Server server;
        TestHttp::Route equal;
        // The local server answers the update query with version 2.8, so the test waits only for
        // the request, not for any dialog.
        equal.body = "[{\"acf\":{\"win_version\":2.8,\"win_new_content\":\"\"}}]";
        equal.contentType = "application/json";
        const QByteArray query = QByteArray("/wp-json/wp/v2/pages?slug=") + kUpdatePageName;
        server.setRoute(query, equal);

        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // HOME and XDG_CONFIG_HOME point into a temporary folder so the child writes its settings
        // there; the offscreen platform needs no display, and the host and port send the update
        // check to the local server.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QUORVIN_UPDATE_HOST"), QStringLiteral("127.0.0.1"));
        env.insert(QStringLiteral("QUORVIN_UPDATE_PORT"), QString::number(server.port()));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer clock;
        process.start(program, {});
        QVERIFY(process.waitForStarted(30000));
        // The clock starts once the process has started, so launch time is excluded; 1900 ms
        // leaves 100 ms of slack under two seconds.
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(!server.requestsFor(query).isEmpty(), 60000);
        const qint64 askedAfter = clock.elapsed();
        QVERIFY2(askedAfter >= 1900, qPrintable(QString::number(askedAfter)));
        // The program is still running when the request arrives, so the start and the check did
        // not end it.
        QCOMPARE(process.state(), QProcess::Running);
        process.terminate();
        process.waitForFinished(30000);

        // The first start filled the GPU choice and the thread count.
        QSettings written(home.filePath(QStringLiteral("config/orvalle/quorvinocr.conf")), QSettings::IniFormat);
        QVERIFY(written.contains(QLatin1String(PPOCRSetting_model_selection_IsRunGPU)));
        QVERIFY(written.value(QLatin1String(PPOCRSetting_PPselection_MaxThreadCount)).toInt() >= 1);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
