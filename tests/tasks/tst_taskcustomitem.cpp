// Task rows: texts, dot colours and extras per state, the missing-file row and its relink, and
// a row that outlives its task.
#include <QtTest>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/my_video_suborc.h"
#include "dialogrecorder.h"
#include "screenshot.h"
#include "tasks/taskcustomitem.h"
#include "testsupport.h"

namespace {
// Finds a child of the row by object name and stops the whole run with qFatal when it is absent,
// so no test goes on to dereference a null pointer; a renamed widget in the row shows up as "no
// <name>".
template<class T>
T *child(QWidget &row, const char *name)
{
    T *w = row.findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no %s", name);
    return w;
}
QLabel *label(QWidget &row, const char *name) { return child<QLabel>(row, name); }
QPushButton *button(QWidget &row, const char *name) { return child<QPushButton>(row, name); }

// Colour at (5, 5) of the state dot, the middle of its 10 by 10 pixmap (checked in stateShown); a
// corner pixel is transparent instead.
QColor dotCentre(QLabel *label)
{
    return label->pixmap().toImage().pixelColor(5, 5);
}
}  // namespace

class tst_TaskCustomItem : public QObject
{
    Q_OBJECT
private slots:
    // A row made without a task keeps index -1 and still has its fixed 500 by 81 size and its
    // button texts.
    void rowWithoutTask()
    {
        TaskCustomItem row;
        QCOMPARE(row.index, -1);
        QVERIFY(!row.taskObject());
        QCOMPARE(row.size(), QSize(500, 81));
        QCOMPARE(button(row, "editpushButt")->text(), QStringLiteral("编辑"));
    }

    void stateShown_data()
    {
        // The state is the stored integer 0 to 5; missing marks the file as gone, which replaces
        // the finished state's text and dot with the error red and shows the relink button.
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("dot");
        QTest::addColumn<bool>("progressShown");
        QTest::addColumn<bool>("relinkShown");
        QTest::newRow("new") << 0 << false << "未知状态" << QColor(81, 79, 189) << false << false;
        QTest::newRow("ready") << 1 << false << "读取" << QColor(142, 142, 146) << false << false;
        QTest::newRow("running") << 2 << false << "识别中" << QColor(78, 201, 176) << true << false;
        QTest::newRow("finished") << 3 << false << "完成" << QColor(0, 220, 84) << false << false;
        QTest::newRow("error") << 4 << false << "错误" << QColor(255, 59, 48) << false << false;
        QTest::newRow("cancelled") << 5 << false << "取消" << QColor(255, 142, 0) << false << false;
        QTest::newRow("missing file over a finished task") << 3 << true << "文件丢失" << QColor(255, 59, 48) << false
                                                           << true;
    }
    void stateShown()
    {
        QFETCH(int, state);
        QFETCH(bool, missing);
        QFETCH(QString, text);
        QFETCH(QColor, dot);
        QFETCH(bool, progressShown);
        QFETCH(bool, relinkShown);
        // Each field the row shows gets a known value, so every label can be checked in every
        // state.
        My_video_subORC task;
        task.record().raw_path = QStringLiteral("/videos/clip.mp4");
        task.record().fileName = QStringLiteral("clip.mp4");
        task.record().duration = 3723000;  // 1 h 2 min 3 s
        task.setStoredState(state);
        task.setFileMissing(missing);
        // Progress is a fraction: 0.505 is expected to show as 50 on the bar, checked only for the
        // running row, the one state where the bar is shown.
        task.record().progress = 0.505f;
        task.record().info = QStringLiteral("decoder failed");
        TaskCustomItem row(&task, 3);
        // Shown, because isVisible is false for every child of a hidden top-level widget, which
        // would make the bar and button checks meaningless.
        row.show();
        QCOMPARE(row.index, 3);
        QCOMPARE(label(row, "name_label")->text(), QStringLiteral("clip.mp4"));
        QCOMPARE(label(row, "durationlabel")->text(), QStringLiteral("01:02:03"));
        // The info label is checked only for the word TimeRange, not its whole text.
        QVERIFY(label(row, "info_label")->text().contains(QStringLiteral("TimeRange")));
        QCOMPARE(label(row, "state_label")->text(), text);
        QCOMPARE(dotCentre(label(row, "state_image_label")), dot);
        QCOMPARE(label(row, "state_image_label")->pixmap().size(), QSize(10, 10));
        // The corner is fully transparent: the dot is drawn round inside a clear square.
        QCOMPARE(label(row, "state_image_label")->pixmap().toImage().pixelColor(0, 0).alpha(), 0);  // round dot
        QCOMPARE(child<QProgressBar>(row, "progressBar")->isVisible(), progressShown);
        QCOMPARE(button(row, "Relink_pushButton")->isVisible(), relinkShown);
        if (progressShown)
            QCOMPARE(child<QProgressBar>(row, "progressBar")->value(), 50);
        // Only a plain error row (state 4 with its file present) puts the task's info in its
        // tooltip; the missing-file row over a finished task has none.
        QCOMPARE(label(row, "state_label")->toolTip(), state == 4 && !missing ? task.record().info : QString());
    }

    // A run that failed part-way kept its lines and goes on from where it stopped: the row's
    // text says where (not only its tooltip); once a run has read the rest, the failure goes.
    void failedRunSaysWhereItStopped()
    {
        // A range of 0 to 10000 ms stopped at 5000 ms, with an info the row splits: the label gets
        // the state word and, on a second line, the info up to its full-width colon, while the
        // tooltip keeps all of it.
        My_video_subORC task;
        task.record().raw_path = QStringLiteral("/videos/clip.mp4");
        task.record().fileName = QStringLiteral("clip.mp4");
        task.record().duration = 10000;
        task.record().timeRange_in = 0;
        task.record().timeRange_out = 10000;
        task.record().lastPosition = 5000;
        task.setStoredState(My_video_subORC::Error);
        task.record().info = QStringLiteral("在 00:00:05 处停止：视频在5000毫秒处结束");
        TaskCustomItem row(&task, 0);
        row.resize(500, 81);
        row.show();
        // Waits until the window is painted so the saved screenshot shows the row, not an empty
        // frame.
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QCOMPARE(label(row, "state_label")->text(), QStringLiteral("错误\n在 00:00:05 处停止"));
        QCOMPARE(label(row, "state_label")->toolTip(), task.record().info);
        QVERIFY(label(row, "state_label")->isVisible());
        TestScreenshot::save(&row, QStringLiteral("task_row_failed_part_way"));

        // The state of a run that read the rest: finished, with info and lastPosition cleared;
        // refreshView is called by hand here and must drop both the second line and the tooltip.
        task.setStoredState(My_video_subORC::Finished);
        task.record().info.clear();
        task.record().lastPosition = 0;
        row.refreshView();
        QCOMPARE(label(row, "state_label")->text(), QStringLiteral("完成"));
        QCOMPARE(label(row, "state_label")->toolTip(), QString());
    }

    // Never shown: the name is shortened when the row is built. Both ends stay, the text fits the
    // label's maximum width, and the full name goes to the tooltip.
    void longNameKeepsItsEndsAndShowsWhole()
    {
        My_video_subORC task;
        task.record().fileName = QStringLiteral("a very long film name of the season finale.mp4");
        task.setStoredState(1);
        TaskCustomItem row(&task, 0);
        QLabel *name = label(row, "name_label");
        QVERIFY(name->text() != task.record().fileName);
        QVERIFY(name->text().endsWith(QStringLiteral(".mp4")));
        QVERIFY(name->text().startsWith(QStringLiteral("a ")));
        QVERIFY(name->fontMetrics().horizontalAdvance(name->text()) <= name->maximumWidth());
        QCOMPARE(name->toolTip(), task.record().fileName);
    }

    // State 9 has no entry: after refreshView the row keeps the text and dot it had for state 3.
    void unknownStateLeavesTheRowAsItWas()
    {
        My_video_subORC task;
        task.setStoredState(3);
        TaskCustomItem row(&task, 0);
        task.setStoredState(9);
        row.refreshView();
        QCOMPARE(label(row, "state_label")->text(), QStringLiteral("完成"));
        QCOMPARE(dotCentre(label(row, "state_image_label")), QColor(0, 220, 84));
    }

    // The test emits completedSig itself, standing for the end of a run; the row must re-read the
    // state from that signal, with no refreshView call.
    void refreshedWhenTheRunCompletes()
    {
        My_video_subORC task;
        task.setStoredState(2);
        TaskCustomItem row(&task, 0);
        QCOMPARE(label(row, "state_label")->text(), QStringLiteral("识别中"));
        task.setStoredState(3);
        emit task.completedSig();
        QCOMPARE(label(row, "state_label")->text(), QStringLiteral("完成"));
    }

    // The button reports the position the row was built with, 4.
    void editButtonReportsThePosition()
    {
        My_video_subORC task;
        TaskCustomItem row(&task, 4);
        QSignalSpy spy(&row, &TaskCustomItem::editpushButt);
        button(row, "editpushButt")->click();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toInt(), 4);
    }

    // A moved video: the row offers to relink; after choosing the file the row shows the state.
    void relinkAMissingFile()
    {
        // The recorder answers the open-file dialog with a real fixture; the dialog is expected to
        // start from the old raw_path. Afterwards the task points at the fixture, is no longer
        // missing, the relink button hides and the row shows the state again.
        DialogRecorder dialogs;
        const QString video = TestSupport::fixture(QStringLiteral("latin_854x480.mp4"));
        dialogs.paths = {{video}};
        My_video_subORC task;
        task.record().raw_path = QStringLiteral("/moved/latin_854x480.mp4");
        task.setStoredState(3);
        task.setFileMissing(true);
        TaskCustomItem row(&task, 0);
        row.show();
        QVERIFY(button(row, "Relink_pushButton")->isVisible());
        button(row, "Relink_pushButton")->click();
        const auto asked = dialogs.ofKind(Quorvin::DialogRequest::OpenFileName);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().title, QStringLiteral("链接文件"));
        QCOMPARE(asked.first().directory, QStringLiteral("/moved/latin_854x480.mp4"));
        QCOMPARE(asked.first().filter, QStringLiteral("Files (*)"));
        QVERIFY(!task.fileMissing());
        QCOMPARE(task.record().raw_path, video);
        QVERIFY(!button(row, "Relink_pushButton")->isVisible());
        QCOMPARE(label(row, "state_label")->text(), QStringLiteral("完成"));
    }

    void cancelledRelinkChangesNothing()
    {
        // A recorder without paths answers the file dialog as cancelled: the task keeps its
        // missing flag and its old path.
        DialogRecorder dialogs;  // no path: cancelled
        My_video_subORC task;
        task.record().raw_path = QStringLiteral("/moved/a.mp4");
        task.setFileMissing(true);
        TaskCustomItem row(&task, 0);
        button(row, "Relink_pushButton")->click();
        QVERIFY(task.fileMissing());
        QCOMPARE(task.record().raw_path, QStringLiteral("/moved/a.mp4"));
    }

    void rowOutlivesItsTask()
    {
        // The task is deleted under the row: taskObject must then be null, and refreshView and
        // chooseRelinkFile touch nothing, so the label still shows "读取" from state 1.
        auto *task = new My_video_subORC;
        task->setStoredState(1);
        TaskCustomItem row(task, 0);
        delete task;
        QVERIFY(!row.taskObject());
        row.refreshView();       // nothing to show, nothing touched
        row.chooseRelinkFile();  // no dialog either
        QCOMPARE(label(row, "state_label")->text(), QStringLiteral("读取"));
    }

    void screenshotOfRows()
    {
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        QList<My_video_subORC *> tasks;
        const QStringList names{QStringLiteral("ready.mp4"), QStringLiteral("running.mp4"), QStringLiteral("done.mp4"),
                                QStringLiteral("failed.mp4"), QStringLiteral("missing.mp4")};
        for (int i = 0; i < names.size(); ++i) {
            // Each task has the page as parent and goes with it; rows 0 to 3 take states 1 to 4,
            // row 4 is finished with its file missing, and durations grow by 65 s a row.
            auto *task = new My_video_subORC(&page);
            task->record().fileName = names.at(i);
            task->record().duration = 65000 * (i + 1);
            task->record().timeRange_in = 0;
            task->record().timeRange_out = task->record().duration;
            task->record().cropRect = QRect(0, 600, 1280, 120);
            task->setStoredState(i == 4 ? 3 : i + 1);
            task->record().progress = 0.42f;
            task->setFileMissing(i == 4);
            task->record().info = QStringLiteral("decoder failed");
            layout->addWidget(new TaskCustomItem(task, i));
        }
        // Five rows of 81 pixels with a few to spare for the layout's spacing.
        page.resize(640, 5 * 85);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        TestScreenshot::save(&page, QStringLiteral("taskcustomitem_states"));
    }
};

// A full application, since the rows are widgets.
QTEST_MAIN(tst_TaskCustomItem)
#include "tst_taskcustomitem.moc"
