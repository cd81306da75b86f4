// The task list view: rows per task, the deletion rules and the current row after them, the
// context menu's operations on the selected rows, and copy and paste of recognition attributes
// through the clipboard and the chooser.
#include <QtTest>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMediaMetaData>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "core/my_video_suborc.h"
#include "dialogrecorder.h"
#include "messageboxcloser.h"
#include "core/myclipdata.h"
#include "tasks/taskcustomitem.h"
#include "core/tasklistobj.h"
#include "tasks/taskqlistwidget.h"

namespace {

// Builds a heap task whose rect, range and texts the tests compare against. It has a full-frame
// crop rect for `size`, a 10000 range from 0 to 10000, one subtitle line from 1000 to 2500 and one
// sample at 1000. The list it is appended to deletes it on removal, as deletionRules checks
// through QPointer.
My_video_subORC *makeTask(const QString &path, int state, QSize size = QSize(1280, 720))
{
    auto *task = new My_video_subORC;
    task->record().raw_path = path;
    task->record().fileName = QFileInfo(path).fileName();
    task->setStoredState(state);
    task->record().duration = 10000;
    task->record().timeRange_in = 0;
    task->record().timeRange_out = 10000;
    task->record().cropRect = QRect(0, 0, size.width(), size.height());
    // The resolution stored here is the video size that pasteRegionToAnotherSize compares with the
    // copied template's size.
    task->insertMetaData(QMediaMetaData::Resolution, size);
    My_sub_ok line;
    line.intime = 1000;
    line.outtime = 2500;
    // The embedded "\n" is what the exports write as two CR LF lines, and this single line is the
    // one entry that results() reports.
    line.text = QStringLiteral("第一行\nsecond line");
    task->subtitles().replace({line});
    My_sub sample;
    sample.time = 1000;
    sample.texts = QStringList{QStringLiteral("第一行")};
    task->record().samples = {sample};
    return task;
}

// Runs `act` once `w` is shown (a modal dialog opened by the code under test).
void whenVisible(QWidget *w, std::function<void()> act)
{
    // The timer has no parent and deletes itself once `act` has run. Polling every 20 ms works
    // because the modal dialog's own event loop keeps delivering its timeouts while exec blocks
    // the test.
    auto *timer = new QTimer;
    timer->setInterval(20);
    // The timer is stopped before `act` runs, so a nested event loop inside `act` cannot fire it a
    // second time. Using the timer as the context object ties the connection's life to it.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, w, act] {
        if (w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act();
        }
    });
    timer->start();
}

// The text of the self-closing message box while it is shown, captured by polling.
class ToastWatcher : public QObject
{
public:
    // Collects the text of each message box that becomes visible after construction. The polling
    // lets a toast be caught while the call that raised it has already returned.
    ToastWatcher()
    {
        // A toast returns at once and stays for a while: one of an earlier step may still show.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                m_earlier.append(box);
        // Each 20 ms tick scans all top-level widgets; a box that stays visible over many ticks is
        // recorded once, because equal texts are not appended again.
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(w);
                    box && box->isVisible() && !m_earlier.contains(box) && !texts.contains(box->text()))
                    texts.append(box->text());
        });
        m_timer.start();
    }
    // Texts in the order first seen, without duplicates; the tests wait on it with QTRY_VERIFY.
    QStringList texts;

private:
    QTimer m_timer;
    // QPointer entries become null once an earlier box is deleted, so the contains() check never
    // compares against a freed pointer.
    QList<QPointer<QMessageBox>> m_earlier;
};

}  // namespace

// Each test builds its own list and view on the stack and drives the view's public slots directly.
// Dialogs are intercepted by DialogRecorder, or by a MessageBoxCloser for real boxes, so no test
// waits on a user.
class tst_TaskQListWidget : public QObject
{
    Q_OBJECT

    static constexpr int kEscape = -2;       // a real question box, dismissed by Escape
    static constexpr int kCloseButton = -3;  // ... or by its title bar's close button

    // Every task path and export target lives under this one directory, created once for the whole
    // run; no actual video files are placed there.
    QTemporaryDir m_dir;

    // A view over `n` tasks named a0.mp4, a1.mp4, ... in states `states` (ready by default).
    void fill(TaskListOBJ &list, TaskQListWidget &view, int n, QList<int> states = {})
    {
        // A missing state defaults to 1, so fill(list, view, 3, {3}) gives states 3, 1, 1.
        for (int i = 0; i < n; ++i)
            list.appendTask(makeTask(m_dir.filePath(QStringLiteral("a%1.mp4").arg(i)), states.value(i, 1)));
        // Every test sets the list and then calls rebuildItems, in this order, before it touches
        // any rows.
        view.setTaskList(&list);
        view.rebuildItems();
    }
    void selectRows(TaskQListWidget &view, int first, int last)
    {
        // The selection is cleared first, so only the inclusive range first..last is selected; for
        // example selectRows(view, 1, 3) selects three rows.
        view.clearSelection();
        for (int r = first; r <= last; ++r)
            view.item(r)->setSelected(true);
    }

private slots:
    void initTestCase()
    {
        // Every path below is built from m_dir, so a failed temporary directory would make all
        // later file checks meaningless.
        QVERIFY(m_dir.isValid());
    }
    // Copy tests leave serialized attributes on the clipboard, and they are cleared here so the
    // next test does not paste them.
    void cleanup() { QApplication::clipboard()->clear(); }

    // A long list builds the widgets of the rows in view (and a page or so beyond), and more as
    // it scrolls; each built row shows its own task, and the selection reaches every task
    // without building its row.
    void rowsAreBuiltAsTheyComeIntoView()
    {
        TaskListOBJ list;
        TaskQListWidget view;
        // The view is shown at a fixed 400 px height and waited on until exposed before it is
        // filled, so the lazy build sees a real viewport.
        view.resize(600, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        fill(list, view, 300);
        QCOMPARE(view.count(), 300);
        // Rows are built only after the event loop runs, so the check polls instead of reading the
        // count at once.
        QTRY_VERIFY(view.builtRowCount() > 0);
        const int firstBuilt = view.builtRowCount();
        // With 81 px rows, a 400 px viewport shows about 5 rows; a page or so beyond that is far
        // below the 60 allowed here.
        QVERIFY2(firstBuilt < 60, qPrintable(QString::number(firstBuilt)));
        QVERIFY(view.itemWidget(view.item(0)));
        // The last of the 300 rows is outside the viewport and its margin, so it has no widget
        // yet.
        QVERIFY(!view.itemWidget(view.item(299)));
        view.scrollToBottom();
        QTRY_VERIFY(view.itemWidget(view.item(299)));
        QVERIFY(view.builtRowCount() > firstBuilt);
        // Scrolling adds rows near the bottom, but fewer than half of the 300 get built.
        QVERIFY(view.builtRowCount() < 150);
        // Unbuilt rows return no widget, so qobject_cast yields null and only built rows are
        // checked against their task and index.
        for (int r = 0; r < view.count(); ++r) {
            if (auto *row = qobject_cast<TaskCustomItem *>(view.itemWidget(view.item(r)))) {
                QCOMPARE(row->taskObject(), list.tasks.at(r));
                QCOMPARE(row->index, r);
            }
        }
        // selectAll and selectedTasks work from the items alone; the unchanged count shows that no
        // row widget was built to answer them.
        const int built = view.builtRowCount();
        view.selectAll();
        QCOMPARE(view.selectedTasks(), list.tasks);
        QCOMPARE(view.builtRowCount(), built);
        // Asked for, a row is built on demand.
        QCOMPARE(view.rowWidget(150)->taskObject(), list.tasks.at(150));
    }

    void viewSettings()
    {
        TaskQListWidget view;
        // Contiguous selection keeps every selection to one run of rows, which is how all tests
        // here select them.
        QCOMPARE(view.selectionMode(), QAbstractItemView::ContiguousSelection);
        QCOMPARE(view.contextMenuPolicy(), Qt::CustomContextMenu);
    }

    void rowsFollowTheList()
    {
        TaskListOBJ list;
        TaskQListWidget view;
        fill(list, view, 3);
        QCOMPARE(view.count(), 3);
        for (int r = 0; r < 3; ++r) {
            QCOMPARE(view.rowWidget(r)->taskObject(), list.tasks.at(r));
            QCOMPARE(view.rowWidget(r)->index, r);
            // Each item carries the same fixed 500 x 81 size hint.
            QCOMPARE(view.item(r)->sizeHint(), QSize(500, 81));
        }
        // After a fill, the current row starts at the first row.
        QCOMPARE(view.currentRow(), 0);
        QSignalSpy edit(&view, &TaskQListWidget::editpushButt);
        // The row's own button, found by object name, is re-emitted by the view as editpushButt
        // with that row's index, here 2.
        view.rowWidget(2)->findChild<QPushButton *>(QStringLiteral("editpushButt"))->click();
        QCOMPARE(edit.count(), 1);
        QCOMPARE(edit.first().first().toInt(), 2);
    }

    // The signalled indexes run from the last selected row down to the first; for rows 2 to 4 they
    // are 4, 3 and 2. The current column is the row that takes the first deleted row's place: 2 in
    // the six-row case, 0 after the first of three, and -1 when nothing follows or nothing is
    // left.
    void deletionRules_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QList<int>>("signalled");
        QTest::addColumn<int>("current");
        QTest::newRow("rows 2 to 4 of six") << 6 << 2 << 4 << QList<int>{4, 3, 2} << 2;
        QTest::newRow("the last row") << 6 << 5 << 5 << QList<int>{5} << -1;
        QTest::newRow("the first row") << 3 << 0 << 0 << QList<int>{0} << 0;
        QTest::newRow("every row") << 2 << 0 << 1 << QList<int>{1, 0} << -1;
    }
    void deletionRules()
    {
        QFETCH(int, rows);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QList<int>, signalled);
        QFETCH(int, current);
        TaskListOBJ list;
        TaskQListWidget view;
        fill(list, view, rows);
        // Guarded pointers turn null when a task is destroyed, so the check can see which tasks
        // the list deleted without touching freed memory.
        QList<QPointer<My_video_subORC>> tasks;
        for (My_video_subORC *t : list.tasks)
            tasks.append(t);
        QSignalSpy deleted(&view, &TaskQListWidget::delitemSig);
        selectRows(view, first, last);
        // Choice 0 answers with the first custom button. Every makeTask row holds a subtitle line,
        // so each case raises exactly one question.
        DialogRecorder dialogs;  // the rows hold subtitles: the question is answered "删除"
        dialogs.onMessage = [](const Quorvin::DialogRequest &) {
            Quorvin::DialogAnswer a;
            a.choice = 0;
            return a;
        };
        view.deleteSelected();
        QCOMPARE(dialogs.messages().size(), 1);

        QList<int> got;
        for (const auto &args : deleted)
            got.append(args.first().toInt());
        QCOMPARE(got, signalled);
        // For example, deleting rows 2 to 4 of six leaves 6 - (4 - 2 + 1) = 3 rows.
        QCOMPARE(view.count(), rows - (last - first + 1));
        QCOMPARE(list.tasks.size(), view.count());
        for (int i = 0; i < rows; ++i)
            QCOMPARE(tasks.at(i).isNull(), i >= first && i <= last);  // the list deleted exactly these
        // The remaining rows must stay paired in order with the tasks that remain in the list.
        for (int r = 0; r < view.count(); ++r)
            QCOMPARE(view.rowWidget(r)->taskObject(), list.tasks.at(r));
        QCOMPARE(view.currentRow(), current);
    }

    // Rows built before the list changed still remove their own task, never a neighbour.
    void deleteAfterTheListChangedUnderneath()
    {
        TaskListOBJ list;
        TaskQListWidget view;
        fill(list, view, 3);
        QPointer<My_video_subORC> second = list.tasks.at(1);
        QPointer<My_video_subORC> third = list.tasks.at(2);
        // The view still shows three rows while the list now holds the old second and third tasks
        // at indexes 0 and 1.
        list.removeTask(0);  // e.g. by another view; the rows still count from the old list
        // Row 2 was built for the old third task; index 2 no longer exists in the list.
        selectRows(view, 2, 2);
        DialogRecorder dialogs;  // the row holds subtitles: the question is answered "删除"
        dialogs.onMessage = [](const Quorvin::DialogRequest &) {
            Quorvin::DialogAnswer a;
            a.choice = 0;
            return a;
        };
        view.deleteSelected();
        // Only the third task is gone, so the row is resolved through its own task object and not
        // through the index it was built with.
        QVERIFY(second);
        QVERIFY(!third);
        QCOMPARE(list.tasks.size(), 1);
    }

    // Resetting tasks that hold subtitles, and deleting a running row, ask first; only the
    // action's own button goes on. "取消", and the question closed by Escape or by its close
    // button (a real box here), change nothing.
    void destructiveActionsAskFirst_data()
    {
        // The action column holds the context-menu text, the same text the question's confirm
        // button carries.
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("answer");  // a button's index, -1 closed, or a real box dismissed
        QTest::addColumn<bool>("done");
        // Two actions times five answers give ten rows.
        for (const QString &action : {QStringLiteral("重置"), QStringLiteral("删除")}) {
            QTest::addRow("%s, confirmed", qPrintable(action)) << action << 0 << true;
            QTest::addRow("%s, 取消", qPrintable(action)) << action << 1 << false;
            QTest::addRow("%s, closed", qPrintable(action)) << action << -1 << false;
            QTest::addRow("%s, Escape on the real box", qPrintable(action)) << action << kEscape << false;
            QTest::addRow("%s, close button of the real box", qPrintable(action)) << action << kCloseButton << false;
        }
    }
    void destructiveActionsAskFirst()
    {
        QFETCH(QString, action);
        QFETCH(int, answer);
        QFETCH(bool, done);
        TaskListOBJ list;
        TaskQListWidget view;
        // Finished with subtitles, running, ready: the first two are what the questions are about.
        fill(list, view, 3, {My_video_subORC::Finished, My_video_subORC::Running, My_video_subORC::Ready});
        // With its subtitles cleared, the third task is neither running nor holding lines, so the
        // questions count only the first two tasks.
        list.tasks.at(2)->subtitles().clear();
        QList<QPointer<My_video_subORC>> tasks{list.tasks.at(0), list.tasks.at(1), list.tasks.at(2)};
        selectRows(view, 0, 2);
        const bool reset = action == QStringLiteral("重置");

        std::unique_ptr<DialogRecorder> dialogs;
        std::unique_ptr<TestSupport::MessageBoxCloser> closer;
        // Answers of -1 and above go through the recorder as a button index, with -1 meaning
        // closed; the lower values raise a real QMessageBox, which the closer finds by object name
        // and dismisses.
        if (answer >= -1) {
            dialogs = std::make_unique<DialogRecorder>();
            dialogs->onMessage = [answer](const Quorvin::DialogRequest &) {
                Quorvin::DialogAnswer a;
                a.choice = answer;
                return a;
            };
        } else {
            closer = std::make_unique<TestSupport::MessageBoxCloser>(
                answer == kEscape ? TestSupport::MessageBoxCloser::Escape : TestSupport::MessageBoxCloser::CloseButton,
                reset ? QStringLiteral("tasklist_reset_question") : QStringLiteral("tasklist_delete_running_question"));
        }
        // Mode 0 is the full reset; stateEntries shows that mode 1 resets only the state.
        if (reset)
            view.resetSelected(0);
        else
            view.deleteSelected();

        if (dialogs) {
            QCOMPARE(dialogs->messages().size(), 1);
            const Quorvin::DialogRequest &q = dialogs->messages().first();
            QCOMPARE(q.title, QStringLiteral("确认"));
            // The reset text counts 2 because the finished and the running task each hold a line;
            // the delete text counts the 1 running task. While a running task is selected, only
            // the running question is asked.
            QCOMPARE(q.text, reset ? QStringLiteral("重置会清除 2 个任务已识别的字幕，确定要重置吗？")
                                   : QStringLiteral("1 个所选任务正在识别，删除会停止识别并移除任务。确定要删除吗？"));
            QCOMPARE(q.customButtons, (QStringList{action, QStringLiteral("取消")}));
            // Both indexes point at "取消", so Enter and Escape on the box keep everything.
            QCOMPARE(q.defaultIndex, 1);
            QCOMPARE(q.rejectIndex, 1);
        } else {
            // Exactly one real box appeared, and the chosen key or button closed it.
            QCOMPARE(closer->boxes, 1);
            QVERIFY(!closer->stayedOpen);
        }
        // After a cancel, both tasks that were asked about keep their state and their one line.
        if (!done) {
            QCOMPARE(list.tasks.size(), 3);
            QCOMPARE(view.count(), 3);
            QCOMPARE(list.tasks.at(0)->state(), int(My_video_subORC::Finished));
            QCOMPARE(list.tasks.at(0)->results().size(), 1);
            QCOMPARE(list.tasks.at(1)->state(), int(My_video_subORC::Running));
            QCOMPARE(list.tasks.at(1)->results().size(), 1);
        } else if (reset) {
            QCOMPARE(list.tasks.size(), 3);
            for (My_video_subORC *t : list.tasks) {
                QCOMPARE(t->state(), int(My_video_subORC::Ready));
                QVERIFY(t->results().isEmpty());
            }
        } else {
            // A confirmed delete removes every selected task, the running one included, and the
            // guarded pointers show that each was destroyed.
            QVERIFY(list.tasks.isEmpty());
            for (const auto &t : tasks)
                QVERIFY(!t);
        }
    }

    // Nothing is asked where nothing is lost: a reset of tasks without subtitles, deleting rows
    // that neither run nor hold subtitles.
    void harmlessActionsAskNothing()
    {
        // No onMessage handler is set; the test expects that no question is raised at all.
        DialogRecorder dialogs;
        TaskListOBJ list;
        TaskQListWidget view;
        fill(list, view, 2, {My_video_subORC::Ready, My_video_subORC::Finished});
        // Both tasks lose their lines, so neither the Finished state of the second nor the reset
        // of the first has anything to lose.
        list.tasks.at(0)->subtitles().clear();
        list.tasks.at(1)->subtitles().clear();
        selectRows(view, 0, 0);
        view.resetSelected(0);
        selectRows(view, 0, 1);
        view.deleteSelected();
        QVERIFY(dialogs.messages().isEmpty());
        // Both rows are deleted without asking.
        QVERIFY(list.tasks.isEmpty());
    }

    // Deleting rows whose tasks hold subtitles asks first, whatever their state (a failed or
    // stopped run keeps the lines it read); "取消", the default, keeps every row.
    void deletingSubtitlesAsksFirst_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("answer");
        QTest::newRow("finished, 取消") << int(My_video_subORC::Finished) << 1;
        QTest::newRow("finished, 删除") << int(My_video_subORC::Finished) << 0;
        QTest::newRow("failed with kept lines, 取消") << int(My_video_subORC::Error) << 1;
        QTest::newRow("finished, closed") << int(My_video_subORC::Finished) << -1;
    }
    void deletingSubtitlesAsksFirst()
    {
        QFETCH(int, state);
        QFETCH(int, answer);
        DialogRecorder dialogs;
        dialogs.onMessage = [answer](const Quorvin::DialogRequest &) {
            Quorvin::DialogAnswer a;
            a.choice = answer;
            return a;
        };
        TaskListOBJ list;
        TaskQListWidget view;
        // Two tasks in the given state hold lines and a third Ready task holds none, so the text
        // counts 2.
        fill(list, view, 3, {state, state, My_video_subORC::Ready});
        list.tasks.at(2)->subtitles().clear();
        selectRows(view, 0, 2);
        view.deleteSelected();

        QCOMPARE(dialogs.messages().size(), 1);
        const Quorvin::DialogRequest &q = dialogs.messages().first();
        QCOMPARE(q.text, QStringLiteral("删除会丢弃 2 个任务已识别的字幕，确定要删除吗？"));
        QCOMPARE(q.customButtons, (QStringList{QStringLiteral("删除"), QStringLiteral("取消")}));
        QCOMPARE(q.defaultIndex, 1);
        QCOMPARE(q.rejectIndex, 1);
        // Answer 0 deletes all three rows, including the one without lines; 1 or -1 keeps all
        // three.
        QCOMPARE(list.tasks.size(), answer == 0 ? 0 : 3);
        QCOMPARE(view.count(), answer == 0 ? 0 : 3);
    }

    void contextMenuEntries()
    {
        TaskListOBJ list;
        TaskQListWidget view;
        fill(list, view, 2);
        view.clearSelection();
        // With nothing selected the view returns no menu; otherwise the caller owns the returned
        // menu, as the unique_ptr shows.
        QVERIFY(!view.createContextMenu());  // nothing selected: no menu
        selectRows(view, 0, 0);
        std::unique_ptr<QMenu> menu(view.createContextMenu());
        QVERIFY(menu);
        QStringList entries;
        // Separators are written as "-", so the expected list fixes both the order and the
        // grouping of the entries.
        for (QAction *a : menu->actions())
            entries.append(a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(entries, (QStringList{"显示源文件", "显示输出文件", "-", "打开编辑器", "-", "拷贝属性", "粘贴属性", "-",
                                       "重置", "仅重置状态", "状态设置完成", "-", "导出srt字幕", "导出txt文本", "-",
                                       "删除"}));
    }

    void openEditorEntryGivesTheFirstSelectedRow()
    {
        TaskListOBJ list;
        TaskQListWidget view;
        fill(list, view, 4);
        // Rows 1 to 3 are selected; the entry emits the lowest of them.
        selectRows(view, 1, 3);
        QSignalSpy edit(&view, &TaskQListWidget::editpushButt);
        std::unique_ptr<QMenu> menu(view.createContextMenu());
        for (QAction *a : menu->actions())
            if (a->text() == QStringLiteral("打开编辑器"))
                a->trigger();
        QCOMPARE(edit.count(), 1);
        QCOMPARE(edit.first().first().toInt(), 1);
    }

    void exportOnlyTheFirstSelected_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QByteArray>("expected");
        // The srt block is numbered 1, shows 1000 and 2500 ms as 00:00:01,000 and 00:00:02,500,
        // turns the line's "\n" into CR LF and ends with a blank line. The txt form keeps only the
        // text lines.
        QTest::newRow("srt") << 0 << "保存srt文件" << "Files (*.srt)"
                             << QByteArray("1\r\n00:00:01,000 --> 00:00:02,500\r\n第一行\r\nsecond line\r\n\r\n");
        QTest::newRow("txt") << 1 << "保存txt文件" << "Files (*.txt)" << QByteArray("第一行\r\nsecond line\r\n");
    }
    void exportOnlyTheFirstSelected()
    {
        QFETCH(int, mode);
        QFETCH(QString, caption);
        QFETCH(QString, filter);
        QFETCH(QByteArray, expected);
        DialogRecorder dialogs;
        const QString target = m_dir.filePath(QStringLiteral("one_%1.out").arg(mode));
        QFile::remove(target);
        // This is the path the save-file dialog answers with.
        dialogs.paths = {{target}};
        TaskListOBJ list;
        TaskQListWidget view;
        // All four rows are finished (state 3). Row 2's text is changed next, so the file would
        // differ if anything but row 1 were written.
        fill(list, view, 4, {3, 3, 3, 3});
        list.tasks[2]->subtitles().setText(0, QStringLiteral("not this one"));
        selectRows(view, 1, 3);
        view.exportSelected(mode);

        const auto asked = dialogs.ofKind(Quorvin::DialogRequest::SaveFileName);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().title, caption);
        QCOMPARE(asked.first().filter, filter);
        const QString extension = mode == 0 ? QStringLiteral(".srt") : QStringLiteral(".txt");
        // The suggested name is row 1's file name, a1.mp4, with its extension swapped for the
        // export type's and no folder.
        QCOMPARE(asked.first().directory, QStringLiteral("a1") + extension);
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes, expected);  // UTF-8, no byte-order mark, CR LF
        // Exporting from the row does not record an output path on the task.
        QVERIFY(list.tasks[1]->record().outputPath.isEmpty());
        // A name chosen without an extension is saved with the type's.
        const QString bare = m_dir.filePath(QStringLiteral("bare_%1").arg(mode));
        // Any earlier file is removed first, so the exists check can only see what this call
        // wrote.
        QFile::remove(bare + extension);
        dialogs.paths = {{bare}};
        view.exportSelected(mode);
        QVERIFY(QFile::exists(bare + extension));
    }

    // A row export that cannot be written tells the user why, and writes nothing.
    void failedExportIsShown()
    {
        DialogRecorder dialogs;
        // The folder does not exist, so opening the file for writing fails.
        const QString target = m_dir.filePath(QStringLiteral("no such folder/one.srt"));
        dialogs.paths = {{target}};
        TaskListOBJ list;
        TaskQListWidget view;
        fill(list, view, 1, {3});
        selectRows(view, 0, 0);
        view.exportSelected(0);
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.messages().first().title, QStringLiteral("导出失败！"));
        // The message names the path that failed, and no file appears there.
        QVERIFY(dialogs.messages().first().text.contains(target));
        QVERIFY(!QFileInfo::exists(target));
    }

    void showFile()
    {
        DialogRecorder dialogs;
        TaskListOBJ list;
        TaskQListWidget view;
        // A name a shell would take apart: it must reach the desktop as one path.
        QDir(m_dir.path()).mkpath(QStringLiteral("x; rm -rf y"));
        const QString odd = m_dir.filePath(QStringLiteral("x; rm -rf y/$(touch z) a.mp4"));
        list.appendTask(makeTask(odd, 3));
        list.appendTask(makeTask(m_dir.filePath(QStringLiteral("b.mp4")), 3));
        view.setTaskList(&list);
        view.rebuildItems();
        selectRows(view, 0, 1);

        // Argument 1 shows output files; both outputPath fields are still empty, so no URL is
        // opened for either row.
        view.showFile(1);  // never exported: empty output paths do nothing
        QVERIFY(dialogs.ofKind(Quorvin::DialogRequest::OpenUrl).isEmpty());

        // Argument 0 opens the folder of each selected row's source file, in row order: first the
        // odd folder for row 0, then m_dir for row 1.
        view.showFile(0);
        const auto opened = dialogs.ofKind(Quorvin::DialogRequest::OpenUrl);
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.at(0).url, QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("x; rm -rf y"))));
        QCOMPARE(opened.at(1).url, QUrl::fromLocalFile(m_dir.path()));

        // When outputPath is itself a folder, that folder is opened and not its parent.
        list.tasks[1]->record().outputPath = m_dir.path();  // a folder is opened itself
        view.showFile(1);
        QCOMPARE(dialogs.ofKind(Quorvin::DialogRequest::OpenUrl).size(), 3);
        QCOMPARE(dialogs.ofKind(Quorvin::DialogRequest::OpenUrl).last().url, QUrl::fromLocalFile(m_dir.path()));
    }

    void stateEntries()
    {
        TaskListOBJ list;
        TaskQListWidget view;
        // Rows 0 and 1 start in states 3 and 4, and row 2, which is not selected, stays at 3 as
        // the control.
        fill(list, view, 3, {3, 4, 3});
        list.tasks[1]->record().info = QStringLiteral("failed");
        selectRows(view, 0, 1);
        // No recorder is installed at this point, so a state-only reset must not ask; a real box
        // would block the test.
        view.resetSelected(1);  // state only
        QCOMPARE(list.tasks[0]->state(), 1);
        QCOMPARE(list.tasks[1]->state(), 1);
        QCOMPARE(list.tasks[0]->results().size(), 1);  // nothing else changes
        QCOMPARE(list.tasks[0]->record().samples.size(), 1);
        QCOMPARE(list.tasks[2]->state(), 3);
        // The row widget is refreshed at once: state 1 is shown as "读取".
        QCOMPARE(view.rowWidget(0)->findChild<QLabel *>(QStringLiteral("state_label"))->text(), QStringLiteral("读取"));

        // Both selected rows go to state 3, shown as "完成", again without asking.
        view.setSelectedFinished();
        QCOMPARE(list.tasks[0]->state(), 3);
        QCOMPARE(list.tasks[1]->state(), 3);
        QCOMPARE(view.rowWidget(1)->findChild<QLabel *>(QStringLiteral("state_label"))->text(), QStringLiteral("完成"));

        // A non-default crop is set so the full reset below can show that it keeps the region.
        list.tasks[0]->record().cropRect = QRect(5, 5, 10, 10);
        DialogRecorder dialogs;
        dialogs.onMessage = [](const Quorvin::DialogRequest &) {
            Quorvin::DialogAnswer a;
            a.choice = 0;  // "重置"
            return a;
        };
        view.resetSelected(0);  // full reset
        // The question is asked once because task 0 holds a line, and choice 0 confirms it.
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(list.tasks[0]->state(), 1);
        QVERIFY(list.tasks[0]->results().isEmpty());
        QVERIFY(list.tasks[0]->record().samples.isEmpty());
        // The question speaks of subtitles only: the region and the time range stay.
        QCOMPARE(list.tasks[0]->record().cropRect, QRect(5, 5, 10, 10));
        QCOMPARE(list.tasks[0]->record().timeRange_out, 10000);
    }

    void copyTheFirstSelected()
    {
        TaskListOBJ list;
        TaskQListWidget view;
        fill(list, view, 3);
        list.tasks[1]->record().cropRect = QRect(1, 2, 30, 40);
        list.tasks[1]->record().frameNumber_orc = 7;
        // Two rows are selected, but only row 1's rect and frame number reach the clipboard.
        selectRows(view, 1, 2);
        ToastWatcher toast;
        view.copyPasteAttributes(0);
        QTRY_VERIFY(!toast.texts.isEmpty());  // the toast shows after the call returned
        QCOMPARE(toast.texts, QStringList{QStringLiteral("拷贝完成/n 仅拷贝选中的第一项")});
        // The copy clears the selection.
        QVERIFY(view.selectedItems().isEmpty());
        MyClipData clip;
        // The clipboard text must parse back through MyClipData with the copied values;
        // frameNumber_orc comes back as a double.
        QVERIFY(clip.fromClipboardText(QApplication::clipboard()->text()));
        QCOMPARE(clip.cropRect, QRect(1, 2, 30, 40));
        QCOMPARE(clip.frameNumber_orc, 7.0);

        selectRows(view, 0, 0);
        ToastWatcher single;
        view.copyPasteAttributes(0);
        QTRY_VERIFY(!single.texts.isEmpty());
        // With a single row selected, the toast has no note about copying only the first.
        QCOMPARE(single.texts, QStringList{QStringLiteral("拷贝完成")});
    }

    void pasteRefused_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("message");
        // A null QString leaves the clipboard empty, which gets its own message; the other two
        // cases share the format message.
        QTest::newRow("empty") << QString() << "粘贴板没有内容";
        QTest::newRow("another program's text") << QStringLiteral("some words") << "粘贴板内容格式不正确！请从新复制";
        QTest::newRow("frame step 0")
            << QStringLiteral("AAAAAgAAAAoAAAAUAAAAbQAAAEUAAAeAAAAEOAAAAAAAAAAAAAAABAAAAAEAAAAEAGUAbgEAAAAAAAAAA+gAAAAAAAATiA==")
            << "粘贴板内容格式不正确！请从新复制";
    }
    void pasteRefused()
    {
        QFETCH(QString, clipboard);
        QFETCH(QString, message);
        DialogRecorder dialogs;
        TaskListOBJ list;
        TaskQListWidget view;
        fill(list, view, 2);
        selectRows(view, 0, 1);
        // The clipboard is set directly here, without copyAttributes, so the paste sees exactly
        // this text.
        QApplication::clipboard()->setText(clipboard);
        view.copyPasteAttributes(1);
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.messages().first().title, QStringLiteral("错误"));
        QCOMPARE(dialogs.messages().first().text, message);
        // The paste is refused before the chooser opens, with one error message titled "错误".
        QVERIFY(!view.chooser.isVisible());
    }

    // Only the in and out points ticked: they change and the collected samples go; nothing else.
    void pasteOnlyTheTimeRange()
    {
        DialogRecorder dialogs;
        TaskListOBJ list;
        TaskQListWidget view;
        fill(list, view, 3);
        My_video_subORC *source = list.tasks[0];
        source->record().timeRange_in = 2000;
        source->record().timeRange_out = 7000;
        source->record().cropRect = QRect(9, 9, 99, 99);
        source->record().frameNumber_orc = 9;
        view.copyAttributes(source);
        // The source is changed after copying and is not selected; the pasted 2000 shows that the
        // values come from the clipboard, and the source keeps its 0.
        source->record().timeRange_in = 0;

        selectRows(view, 1, 2);
        // copyPasteAttributes(1) opens the chooser modally and returns only once it closes, so the
        // ticks and the click must run from the polling callback. Only the box whose optionId is 5
        // is left ticked.
        whenVisible(&view.chooser, [&] {
            QCOMPARE(view.chooserBoxes.size(), 5);
            for (QCheckBox *box : view.chooserBoxes)
                box->setChecked(box->property("optionId").toInt() == 5);
            QList<QPushButton *> buttons = view.chooser.findChildren<QPushButton *>();
            QCOMPARE(buttons.size(), 1);
            buttons.first()->click();
        });
        ToastWatcher toast;
        view.copyPasteAttributes(1);
        QVERIFY(!view.chooser.isVisible());
        QTRY_VERIFY(!toast.texts.isEmpty());  // the toast shows after the call returned
        QCOMPARE(toast.texts, QStringList{QStringLiteral("粘贴完成")});
        for (int i : {1, 2}) {
            My_video_subORC *task = list.tasks[i];
            QCOMPARE(task->record().timeRange_in, qint64(2000));
            QCOMPARE(task->record().timeRange_out, qint64(7000));
            // Changing the range drops the collected samples, but the subtitle line stays.
            QVERIFY(task->record().samples.isEmpty());
            QCOMPARE(task->results().size(), 1);
            QCOMPARE(task->record().cropRect, QRect(0, 0, 1280, 720));
            // The crop and frame number keep makeTask's values, because their boxes were unticked.
            QCOMPARE(task->record().frameNumber_orc, 4.0);
        }
        QCOMPARE(list.tasks[0]->record().timeRange_in, qint64(0));  // not selected
        // Nothing goes through the message path here; the only feedback is the toast.
        QVERIFY(dialogs.messages().isEmpty());
    }

    // The time range pasted onto a running task (by the chooser, or by the video window's
    // "apply to all", which pastes onto every row): its range, samples and resume position
    // belong to its run and stay; the other rows change, and the message names the one kept.
    void pasteTimeRangeLeavesARunningTaskAlone()
    {
        DialogRecorder dialogs;
        TaskListOBJ list;
        TaskQListWidget view;
        // The running task sits at row 1; rows 0 and 2 are state 1.
        fill(list, view, 3, {1, My_video_subORC::Running, 1});
        My_video_subORC *source = list.tasks[0];
        source->record().timeRange_in = 2000;
        source->record().timeRange_out = 7000;
        view.copyAttributes(source);
        My_video_subORC *running = list.tasks[1];
        My_sub later;
        later.time = 4000;
        later.texts = QStringList{QStringLiteral("later")};
        // One sample from makeTask plus these two gives the three that must remain.
        running->record().samples.append(later);
        running->record().samples.append(later);
        running->record().lastPosition = 4100;

        // selectAll includes the source row, which receives the range it already has.
        view.selectAll();
        whenVisible(&view.chooser, [&] {
            for (QCheckBox *box : view.chooserBoxes)
                box->setChecked(box->property("optionId").toInt() == 5);
            view.chooser.findChild<QPushButton *>()->click();
        });
        view.copyPasteAttributes(1);

        QCOMPARE(running->record().samples.size(), 3);
        QCOMPARE(running->record().timeRange_in, qint64(0));
        QCOMPARE(running->record().timeRange_out, qint64(10000));
        QCOMPARE(running->record().lastPosition, qint64(4100));
        QCOMPARE(list.tasks[2]->record().timeRange_in, qint64(2000));
        QCOMPARE(list.tasks[2]->record().timeRange_out, qint64(7000));
        QVERIFY(list.tasks[2]->record().samples.isEmpty());
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.messages().first().title, QStringLiteral("粘贴完成"));
        // Rows in the message are one-based, so the running task at index 1 is listed as "2
        // a1.mp4".
        QCOMPARE(dialogs.messages().first().text,
                 QStringLiteral("粘贴完成\n以下视频正在识别，识别时间范围未改动\n2  a1.mp4\n"));
    }

    // A 1920 x 1080 region pasted to a 1280 x 720 task in the third row: copied unchanged, and
    // the warning lists that row.
    void pasteRegionToAnotherSize()
    {
        DialogRecorder dialogs;
        TaskListOBJ list;
        TaskQListWidget view;
        list.appendTask(makeTask(m_dir.filePath(QStringLiteral("source.mp4")), 1, QSize(1920, 1080)));
        list.appendTask(makeTask(m_dir.filePath(QStringLiteral("same.mp4")), 1, QSize(1920, 1080)));
        list.appendTask(makeTask(m_dir.filePath(QStringLiteral("smaller_video.mp4")), 1, QSize(1280, 720)));
        view.setTaskList(&list);
        view.rebuildItems();
        list.tasks[0]->record().cropRect = QRect(100, 900, 1700, 150);
        list.tasks[0]->record().engineType = PPOCR_engine;
        list.tasks[0]->record().languages = QStringList{QStringLiteral("japan")};
        view.copyAttributes(list.tasks[0]);

        // The chooser is opened here for the first time, so its boxes show their initial ticks.
        view.selectAll();
        whenVisible(&view.chooser, [&] {
            // Initially every box is ticked except optionId 5, the time range.
            for (QCheckBox *box : view.chooserBoxes)
                QCOMPARE(box->isChecked(), box->property("optionId").toInt() != 5);  // the first ticks
            view.chooser.findChild<QPushButton *>()->click();
        });
        view.copyPasteAttributes(1);
        QCOMPARE(dialogs.messages().size(), 1);
        // Only the third row is listed, as "3". Its name is cut to its first six characters plus
        // "...", and it is shown with the template's 1920x1080 against the video's 1280x720.
        const Quorvin::DialogRequest warning = dialogs.messages().first();
        QCOMPARE(warning.title, QStringLiteral("粘贴完成"));
        QCOMPARE(warning.text, QStringLiteral("粘贴完成\n以下视频尺寸不一致！可能导致错位\n"
                                              "3  smalle...  模板：1920x1080  视频：1280x720 \n"));
        // The warning does not block the paste: every row, the smaller one included, gets the
        // region unchanged, with the engine and languages.
        for (My_video_subORC *task : list.tasks) {
            QCOMPARE(task->record().cropRect, QRect(100, 900, 1700, 150));
            QCOMPARE(task->record().engineType, int(PPOCR_engine));
            QCOMPARE(task->record().languages, QStringList{QStringLiteral("japan")});
        }
    }

    // The chooser is built once: the ticks stay as the user left them, with one button.
    void chooserKeepsItsTicks()
    {
        TaskListOBJ list;
        // The chooser is a member of the view, so it and its boxes outlive each paste call.
        TaskQListWidget view;
        fill(list, view, 1);
        view.copyAttributes(list.tasks[0]);
        selectRows(view, 0, 0);
        whenVisible(&view.chooser, [&] {
            // Box 0 is unticked and box 4 ticked, the opposite of their initial state, so the
            // second opening can show that the ticks were kept.
            view.chooserBoxes.at(0)->setChecked(false);
            view.chooserBoxes.at(4)->setChecked(true);
            TestScreenshot::save(&view.chooser, QStringLiteral("attribute_chooser"));
            // A reject closes the chooser without pasting, and the paste call then returns.
            view.chooser.reject();  // closed without pasting
        });
        view.copyPasteAttributes(1);
        whenVisible(&view.chooser, [&] {
            QCOMPARE(view.chooser.windowTitle(), QStringLiteral("选择要粘贴设置属性"));
            QCOMPARE(view.chooserBoxes.size(), 5);
            QVERIFY(!view.chooserBoxes.at(0)->isChecked());
            QVERIFY(view.chooserBoxes.at(4)->isChecked());
            QCOMPARE(view.chooser.findChildren<QPushButton *>().size(), 1);
            QCOMPARE(view.chooser.findChild<QPushButton *>()->text(), QStringLiteral("确定"));
            view.chooser.reject();
        });
        // The second call reopens the same chooser, and the checks above run inside it.
        view.copyPasteAttributes(1);
    }

    // The clipboard changed while the chooser was open: nothing is applied, the chooser stays.
    void clipboardChangedWhileChoosing()
    {
        DialogRecorder dialogs;
        TaskListOBJ list;
        TaskQListWidget view;
        fill(list, view, 2);
        // A distinct crop is copied so that a paste to row 1 would be visible.
        list.tasks[0]->record().cropRect = QRect(1, 1, 2, 2);
        view.copyAttributes(list.tasks[0]);
        selectRows(view, 1, 1);
        whenVisible(&view.chooser, [&] {
            QApplication::clipboard()->setText(QStringLiteral("something else"));
            // Because the clipboard no longer holds the copied attributes, confirming applies
            // nothing and the chooser stays open.
            view.chooser.findChild<QPushButton *>()->click();
            QVERIFY(view.chooser.isVisible());
            view.chooser.reject();
        });
        view.copyPasteAttributes(1);
        // Row 1 keeps makeTask's full-frame crop.
        QCOMPARE(list.tasks[1]->record().cropRect, QRect(0, 0, 1280, 720));
    }
};

// QTEST_MAIN creates the QApplication that the widgets, the clipboard and the top-level widget
// scans need.
QTEST_MAIN(tst_TaskQListWidget)
#include "tst_taskqlistwidget.moc"
