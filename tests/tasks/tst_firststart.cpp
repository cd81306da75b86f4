// A new user's first run: an empty settings store, the program's own first-start defaults, one
// fixture video added on the task list page and run with "开始" on the default engine. The test
// itself writes no setting; the subtitles must come out as the fixture has them.
#include <QtTest>

#include <QPushButton>
#include <QSettings>

#include "constants/constants.h"
#include "core/my_video_suborc.h"
#include "core/runtestsupport.h"
#include "dialogrecorder.h"
#include "engines/configurationmanager.h"
#include "core/tasklistobj.h"
#include "tasks/tasklistwidgetsclass.h"
#include "testsupport.h"

class tst_FirstStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QSettings settings = Quorvin::openSettings();
        settings.clear();
        settings.sync();
        QVERIFY(settings.allKeys().isEmpty());
        // What the program does before its main window, on a machine of this kind.
        ConfigurationManager &configuration = ConfigurationManager::instance();
        QVERIFY(configuration.initDefaultSettings(&configuration.settings));
    }

    void defaultEngineReadsTheFixture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("band");  // the region the user draws over the subtitles
        QTest::newRow("latin 854x480") << QStringLiteral("latin_854x480") << RunTest::kBand854;
        QTest::newRow("chinese 1280x720") << QStringLiteral("chinese_1280x720") << QRect(0, 500, 1280, 220);
    }
    void defaultEngineReadsTheFixture()
    {
        QFETCH(QString, name);
        QFETCH(QRect, band);
        const TestSupport::FixtureVideo video = TestSupport::fixtureVideo(name);
        QVERIFY(!video.path.isEmpty());

        DialogRecorder dialogs;
        dialogs.onMessage = [](const Quorvin::DialogRequest &) {
            Quorvin::DialogAnswer a;
            a.button = QMessageBox::No;  // no project file for the automatic saving
            return a;
        };
        TaskListWidgetsClass page;
        page.show();
        QSignalSpy added(&page, &TaskListWidgetsClass::filesAdded);
        page.addFiles({video.path});  // returns at once; the file is probed meanwhile
        QVERIFY(added.count() > 0 || added.wait(60000));
        QCOMPARE(page.taskList()->tasks.size(), 1);
        My_video_subORC *task = page.taskList()->tasks.first();
        QTRY_COMPARE_WITH_TIMEOUT(task->state(), int(My_video_subORC::Ready), 60000);
        task->setCropRect(band);

        QSignalSpy ended(page.taskList(), &TaskListOBJ::completedSig);
        page.findChild<QPushButton *>(QStringLiteral("runpushButton"))->click();  // returns at once
        QVERIFY(ended.count() > 0 || ended.wait(600000));

        QVERIFY2(task->state() == My_video_subORC::Finished, qPrintable(task->record().info));
        QString why;
        QVERIFY2(RunTest::sameLines(task->results(), RunTest::expectedIn(video, 0, video.durationMs), &why), qPrintable(why));
        // The only question was the one about automatic saving: no model question, no error box.
        QCOMPARE(dialogs.messages().size(), dialogs.countMessages(QStringLiteral("自动保存必须设置保存工程文件")));
        QVERIFY(!Quorvin::openSettings().contains(QLatin1String(PPOCRSetting_modelFolder_name)));
    }
};

QTEST_MAIN(tst_FirstStart)
#include "tst_firststart.moc"
