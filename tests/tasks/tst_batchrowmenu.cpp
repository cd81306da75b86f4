// The row menu's state entries ("仅重置状态", "状态设置完成") on the running task of a batch: its
// run ends there and then, and the batch goes on with the next task.
#include <QMediaPlayer>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "constants/constants.h"
#include "core/my_video_suborc.h"
#include "core/tasklistobj.h"
#include "tasks/taskqlistwidget.h"
#include "batchtestsupport.h"
#include "testsupport.h"

using TestSupport::fixture;
using TestSupport::addReady;
using TestSupport::ints;
using TestSupport::kReadyTimeoutMs;
using TestSupport::kRunTimeoutMs;
using TestSupport::runBatch;

class tst_BatchRowMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QSettings s = Quorvin::openSettings();
        s.setValue(PPOCRSetting_PPselection_MaxThreadCount, 2);  // a small pool: CI has two cores
        s.setValue(PPOCRSetting_modelFolder_name, kPPOCRSystemModel);
    }

    // The row menu's state entries on the running player-driven task: its run ends there and
    // then, and the batch goes on with the next task instead of waiting for Stop.
    void rowMenuStateEntryOnTheRunningTask_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("state");
        QTest::newRow("reset state only") << QStringLiteral("仅重置状态") << int(My_video_subORC::Ready);
        QTest::newRow("set finished") << QStringLiteral("状态设置完成") << int(My_video_subORC::Finished);
    }
    void rowMenuStateEntryOnTheRunningTask()
    {
        QFETCH(QString, entry);
        QFETCH(int, state);
        TaskListOBJ list;
        My_video_subORC *played = addReady(list, "latin_1280x720.mp4", 10000);
        My_video_subORC *next = addReady(list, "latin_854x480.mp4", 1000);
        QVERIFY(played && next);
        played->record().engineType = WinOCR_engine;
        played->record().languages = QStringList{QStringLiteral("en-US")};
        played->record().frameNumber_orc = 1;
        My_sub_ok previous;
        previous.text = QStringLiteral("from an earlier run");
        played->subtitles().replace({previous});
        TaskQListWidget view;
        view.setTaskList(&list);
        view.rebuildItems();

        QSignalSpy completed(&list, &TaskListOBJ::completedSig);
        QSignalSpy one(&list, &TaskListOBJ::completeOneSig);
        QSignalSpy playedCompleted(played, &My_video_subORC::completedSig);
        bool chosen = false;
        connect(&list, &TaskListOBJ::progress_updataSig, this, [&](int tag) {
            if (tag != 0 || chosen)
                return;
            chosen = true;
            QTimer::singleShot(0, &view, [&] {
                view.clearSelection();
                view.item(0)->setSelected(true);
                std::unique_ptr<QMenu> menu(view.createContextMenu());
                QVERIFY(menu);
                const QList<QAction *> actions = menu->actions();
                const auto action = std::find_if(actions.begin(), actions.end(), [&](QAction *a) { return a->text() == entry; });
                QVERIFY(action != actions.end());
                (*action)->trigger();
                // Only so that a batch left waiting reports here instead of hanging the test.
                QTimer::singleShot(kRunTimeoutMs, &list, &TaskListOBJ::stopTasks);
            });
        });
        QVERIFY(runBatch(list));

        QVERIFY(chosen);
        QCOMPARE(completed.count(), 1);
        QCOMPARE(playedCompleted.count(), 1);
        QCOMPARE(ints(one), (QList<int>{0, 1}));
        QCOMPARE(played->state(), state);
        QCOMPARE(played->results().size(), 1);  // the stopped run leaves the earlier lines
        QCOMPARE(played->results().first().text, previous.text);
        // The player is let go once the run is over; one still there must not play.
        QVERIFY(!played->player() || played->player()->playbackState() != QMediaPlayer::PlayingState);
        QCOMPARE(next->state(), int(My_video_subORC::Finished));
    }

};

QTEST_MAIN(tst_BatchRowMenu)
#include "tst_batchrowmenu.moc"
