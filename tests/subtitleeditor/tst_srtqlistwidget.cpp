// The subtitle list editor on a real list with real rows, offscreen: rows edit the task's
// subtitles in place by uuid, bad times keep the subtitle, insert and delete, the playhead selects
// its row, keys, and a task deleted under the list.
#include <QtTest>

#include <memory>
#include <utility>

#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "core/my_video_suborc.h"
#include "core/srtqtime.h"
#include "subtitleeditor/playerframesource.h"
#include "subtitleeditor/srt_qtextedit.h"
#include "subtitleeditor/srtcustomitem.h"
#include "subtitleeditor/srtqlistwidget.h"
#include "menuchooser.h"
#include "srtrowparts.h"
#include "screenshot.h"
#include "subtitlelines.h"

using TestSupport::chooseMenuAction;

namespace {

using TestSupport::line;

// Chooses the first action of the next popup menu that opens.
void chooseFirstMenuAction()
{
    // A zero-delay timer fires from inside the menu's own event loop. If no popup is open yet, it
    // schedules itself again and keeps polling until one is. It must therefore be armed before the
    // action that opens the menu, because that action blocks until the menu closes.
    QTimer::singleShot(0, [] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu) {
            chooseFirstMenuAction();
            return;
        }
        // Making the first action the active one and pressing Return triggers that action and
        // closes the menu.
        menu->setActiveAction(menu->actions().constFirst());
        QTest::keyClick(menu, Qt::Key_Return);
    });
}


// A window that plays the task, as the rows see it: a position and the text of the frame shown.
class PlayingWindow : public QWidget, public PlayerFrameSource
{
    Q_OBJECT
    Q_INTERFACES(PlayerFrameSource)
public:
    // A fixed position of 61234 ms, which a row shows as "00:01:01,234".
    qint64 getPosition() const override { return 61234; }
    // The image is ignored; this always reports that "seen" was recognised.
    bool recognizeCurrentFrame(QImage *, QString *outText) override
    {
        *outText = QStringLiteral("seen");
        return true;
    }
};

}  // namespace

class tst_SRTQListWidget : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        // Declared before the list, so the list is destroyed first and never sees its task go
        // away.
        My_video_subORC task;
        SRTQListWidget list;
        explicit Fixture(const QList<My_sub_ok> &lines)
        {
            task.subtitles().replace(lines);
            list.resize(520, 400);
            list.setTask(&task, nullptr);
            list.refreshList();
            list.show();
        }
        // Each call to row() replaces the held parts, so a pointer returned earlier must not be
        // used after the next call.
        std::unique_ptr<SrtRowParts> m_parts;
        SrtRowParts *row(int r)
        {
            m_parts = std::make_unique<SrtRowParts>(list.rowWidget(r));
            return m_parts.get();
        }
    };

private slots:
    // Times appear as HH:MM:SS,mmm, and the index label counts from 0. A typed character reaches
    // the task at once, with no polling needed. After a refresh, row 0 is current.
    void rowsShowTheSubtitles()
    {
        Fixture f({line(0, 1500, "first"), line(2000, 3999, "<i>Hello</i>"), line(4000, 5000, "third")});
        f.task.record().translationLanguages = {"en"};
        QCOMPARE(f.list.count(), 3);
        QCOMPARE(f.row(0)->lineEdit->text(), QStringLiteral("00:00:00,000"));
        QCOMPARE(f.row(0)->lineEdit_2->text(), QStringLiteral("00:00:01,500"));
        QCOMPARE(f.row(2)->index_label->text(), QStringLiteral("2"));
        // Subtitle text is plain text: markup shows as written and stays in what is written back.
        QCOMPARE(f.row(1)->textEdit->toPlainText(), QStringLiteral("<i>Hello</i>"));
        QTextCursor c = f.row(1)->textEdit->textCursor();
        c.movePosition(QTextCursor::End);
        f.row(1)->textEdit->setTextCursor(c);
        QTest::keyClicks(f.row(1)->textEdit, QStringLiteral("!"));
        QCOMPARE(f.task.results().at(1).text, QStringLiteral("<i>Hello</i>!"));
        QCOMPARE(f.list.currentRow(), 0);
        TestScreenshot::save(&f.list, QStringLiteral("subtitle_rows"));
    }

    void timeEdit_data()
    {
        QTest::addColumn<bool>("startField");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("expectedIn");
        QTest::addColumn<qint64>("expectedOut");
        QTest::addColumn<QString>("refusal");  // the reason in the field's tool tip; empty: taken
        // Every row starts from a subtitle running 1000 to 2000 ms. The last column holds the
        // tool-tip reason for a refusal, and is empty when the value is taken.
        const QString format = QStringLiteral("error format '00:00:00,000'");
        QTest::newRow("start, valid") << true << "00:00:01,250" << qint64(1250) << qint64(2000) << "";
        QTest::newRow("end, valid") << false << "01:02:03,004" << qint64(1000) << qint64(3723004) << "";
        QTest::newRow("start 1:2 passes the validator, not the parse") << true << "1:2" << qint64(1000) << qint64(2000) << format;
        QTest::newRow("end, empty") << false << "" << qint64(1000) << qint64(2000) << format;
        QTest::newRow("start, minutes out of range") << true << "00:61:00,000" << qint64(1000) << qint64(2000) << format;
        QTest::newRow("end before start is refused")
            << false << "00:00:00,500" << qint64(1000) << qint64(2000) << QStringLiteral("结束时间必须晚于开始时间");
        // A subtitle of no length is never shown, and no SRT reader reads it as written.
        QTest::newRow("end equal to start is refused")
            << false << "00:00:01,000" << qint64(1000) << qint64(2000) << QStringLiteral("结束时间必须晚于开始时间");
        // A start at or past the end moves the end as well and keeps the 1000 ms length: a start
        // of 2000 gives an end of 3000, and 3600000 gives 3601000.
        QTest::newRow("start equal to end moves the end") << true << "00:00:02,000" << qint64(2000) << qint64(3000) << "";
        // A start beyond the end moves the subtitle, keeping its length.
        QTest::newRow("start just after the end moves the end") << true << "00:00:02,001" << qint64(2001) << qint64(3001) << "";
        QTest::newRow("start far after the end") << true << "01:00:00,000" << qint64(3600000) << qint64(3601000) << "";
        // Times run past a day (a long recording), up to what an SRT file holds.
        QTest::newRow("start past a day") << true << "25:00:00,000" << qint64(90000000) << qint64(90001000) << "";
        // A start of 99:59:59,500 (359999500 ms) plus the 1000 ms length would end past
        // 99:59:59,999, so the edit is refused and nothing moves.
        QTest::newRow("moved end would pass 99 hours")
            << true << "99:59:59,500" << qint64(1000) << qint64(2000) << QStringLiteral("结束时间不能超过 99:59:59,999");
    }

    void timeEdit()
    {
        QFETCH(bool, startField);
        QFETCH(QString, typed);
        QFETCH(qint64, expectedIn);
        QFETCH(qint64, expectedOut);
        QFETCH(QString, refusal);
        Fixture f({line(1000, 2000, "a")});
        QLineEdit *field = startField ? f.row(0)->lineEdit : f.row(0)->lineEdit_2;
        field->setFocus();
        field->selectAll();
        // Select-all followed by Backspace empties the field. The "empty" row then types nothing
        // at all.
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, typed);
        // editingFinished is emitted directly, so even text the validator would not let through
        // Return is handed to the handler.
        emit field->editingFinished();
        QCOMPARE(f.task.results().at(0).intime, expectedIn);
        QCOMPARE(f.task.results().at(0).outtime, expectedOut);
        // A refusal shows as a red style sheet plus the reason in the tool tip. Afterwards both
        // fields show the stored times, not what was typed.
        QCOMPARE(field->styleSheet().contains(QLatin1String("red")), !refusal.isEmpty());
        QCOMPARE(field->toolTip(), refusal);
        // Both fields show what is stored, a refused value included.
        QCOMPARE(f.row(0)->lineEdit->text(), SRTQTimeText(expectedIn));
        QCOMPARE(f.row(0)->lineEdit_2->text(), SRTQTimeText(expectedOut));
    }

    // Moving a subtitle from 1000-2000 to 5000-6000 by typing the start first and then the end:
    // the order of the edits does not matter, and a refusal is cleared by the next value taken.
    void moveBySubtitleStart()
    {
        Fixture f({line(1000, 2000, "a")});
        // Typing over a full selection replaces it, and Return commits the edit.
        auto type = [&f](QLineEdit *field, const QString &text) {
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, text);
            QTest::keyClick(field, Qt::Key_Return);
        };
        // An end of 500, before the 1000 start, is refused, and the field goes back to showing the
        // stored 2000.
        type(f.row(0)->lineEdit_2, QStringLiteral("00:00:00,500"));  // refused: before the start
        QVERIFY(!f.row(0)->lineEdit_2->toolTip().isEmpty());
        QCOMPARE(f.row(0)->lineEdit_2->text(), QStringLiteral("00:00:02,000"));
        // A start of 5000 moves the end to 6000, keeping the 1000 ms length. Taking that value
        // also clears the earlier refusal on the end field.
        type(f.row(0)->lineEdit, QStringLiteral("00:00:05,000"));
        QCOMPARE(f.task.results().at(0).intime, 5000);
        QCOMPARE(f.task.results().at(0).outtime, 6000);
        QCOMPARE(f.row(0)->lineEdit_2->text(), QStringLiteral("00:00:06,000"));
        QVERIFY(f.row(0)->lineEdit_2->toolTip().isEmpty());  // it shows the stored end again
        QVERIFY(!f.row(0)->lineEdit_2->styleSheet().contains(QLatin1String("red")));
        type(f.row(0)->lineEdit_2, QStringLiteral("00:00:06,500"));
        QCOMPARE(f.task.results().at(0).outtime, 6500);
        type(f.row(0)->lineEdit_2, QStringLiteral("00:00:06,000"));
        QCOMPARE(f.task.results().at(0).outtime, 6000);
        // The export numbers subtitles from 1, while the row labels count from 0.
        QCOMPARE(f.task.getSrtText(), QStringLiteral("1\n00:00:05,000 --> 00:00:06,000\na\n\n"));
        TestScreenshot::save(&f.list, QStringLiteral("subtitle_row_moved_by_start"));
    }

    // The validator drops the letters as they are typed, so "0a0:b" leaves only "00:".
    void validatorKeepsLettersOut()
    {
        Fixture f({line(1000, 2000, "a")});
        QLineEdit *field = f.row(0)->lineEdit;
        field->clear();
        QTest::keyClicks(field, QStringLiteral("0a0:b"));
        QCOMPARE(field->text(), QStringLiteral("00:"));
    }

    // Clearing the text marks the field red but writes nothing back, so both the task and the
    // export keep "keep me". Return inside the text inserts a line break, giving "new\ntext".
    void emptiedTextKeepsTheSubtitle()
    {
        Fixture f({line(1000, 2000, "keep me")});
        f.row(0)->textEdit->clear();
        QVERIFY(f.row(0)->textEdit->styleSheet().contains(QLatin1String("red")));
        QCOMPARE(f.task.results().at(0).text, QStringLiteral("keep me"));
        QCOMPARE(f.task.getSrtText(), QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nkeep me\n\n"));
        QTest::keyClicks(f.row(0)->textEdit, QStringLiteral("new"));
        QTest::keyClick(f.row(0)->textEdit, Qt::Key_Return);
        QTest::keyClicks(f.row(0)->textEdit, QStringLiteral("text"));
        QCOMPARE(f.task.results().at(0).text, QStringLiteral("new\ntext"));
    }

    void translationField_data()
    {
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<bool>("multilingual");
        // With languages {"en","fr"} the typed "x" goes to "en", giving "Hix". With no language,
        // the visible field writes nothing. When translations are hidden, both the field and its
        // label are hidden.
        QTest::addColumn<QString>("expected");  // translations["en"] after typing "x"
        QTest::newRow("language, shown") << QStringList{"en", "fr"} << true << "Hix";
        QTest::newRow("no language: typing changes nothing") << QStringList{} << true << "Hi";
        QTest::newRow("hidden") << QStringList{"en"} << false << "Hi";
    }

    void translationField()
    {
        QFETCH(QStringList, languages);
        QFETCH(bool, multilingual);
        QFETCH(QString, expected);
        My_sub_ok l = line(0, 1000, "a");
        l.translations.insert("en", "Hi");
        // The task and the list are built here rather than in a Fixture, so that the record's
        // languages and flag are set before setTask and refreshList build the row.
        My_video_subORC task;
        task.subtitles().replace({l});
        task.record().translationLanguages = languages;
        task.record().isMultilingualTr = multilingual;
        SRTQListWidget list;
        list.setTask(&task, nullptr);
        list.refreshList();
        list.show();
        SrtRowParts parts(list.rowWidget(0));
        SrtRowParts *row = &parts;
        QCOMPARE(row->textEdit_2->isVisible(), multilingual);
        QCOMPARE(row->label->isVisible(), multilingual);
        if (multilingual) {
            QTextCursor c = row->textEdit_2->textCursor();
            c.movePosition(QTextCursor::End);
            row->textEdit_2->setTextCursor(c);
            QTest::keyClicks(row->textEdit_2, QStringLiteral("x"));
        }
        QCOMPARE(task.results().at(0).translations.value("en"), expected);
    }

    // A subtitle moved by its start takes its place in start order in the list and the task,
    // and its row stays the one selected, in sight; the export follows the same order.
    void startEditKeepsStartOrder()
    {
        QList<My_sub_ok> lines;
        for (int i = 0; i < 40; ++i)
            lines.append(line(1000 + i * 2000, 2000 + i * 2000, QStringLiteral("line %1").arg(i)));
        Fixture f(lines);
        const QString moved = f.task.results().at(0).uuid;
        QLineEdit *start = f.row(0)->lineEdit;
        start->setFocus();
        start->selectAll();
        QTest::keyClicks(start, QStringLiteral("00:01:10,500"));  // between line 34 (69 s) and line 35 (71 s)
        QTest::keyClick(start, Qt::Key_Return);
        QTRY_COMPARE(SRTQListWidget::subtitleIndex(&f.task, moved), 34);
        for (int i = 1; i < f.task.results().size(); ++i)
            QVERIFY(f.task.results().at(i - 1).intime <= f.task.results().at(i).intime);
        QCOMPARE(f.list.count(), 40);
        QCOMPARE(f.list.currentRow(), 34);
        QCOMPARE(f.list.rowWidget(34)->uuid, moved);
        QCOMPARE(f.row(34)->lineEdit->text(), QStringLiteral("00:01:10,500"));
        QCOMPARE(f.row(34)->textEdit->toPlainText(), QStringLiteral("line 0"));
        // After the move, every row label is renumbered to its new position.
        for (int r = 0; r < 40; ++r)
            QCOMPARE(f.row(r)->index_label->text(), QString::number(r));
        // The moved row must be selected and must also be scrolled into the visible part of the
        // viewport.
        const QRect shown = f.list.visualItemRect(f.list.item(34));
        QVERIFY(f.list.viewport()->rect().intersects(shown));
        QVERIFY(f.task.getSrtText().startsWith(QStringLiteral("1\n00:00:03,000 --> 00:00:04,000\nline 1\n")));
        TestScreenshot::save(&f.list, QStringLiteral("subtitle_rows_resorted"));
    }

    void insertAfter_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<qint64>("newIn");
        QTest::addColumn<qint64>("newOut");
        QTest::addColumn<int>("at");
        // The subtitles are a 1000–7000, b 5000–8000 and c 8500–9000. After c, which is last, the
        // new subtitle runs 9000–12000.
        QTest::newRow("after the last row: 3000 ms long") << 2 << qint64(9000) << qint64(12000) << 3;
        // After b, which ends at 8000, the new subtitle fills the gap up to c's start at 8500.
        QTest::newRow("gap to the successor: filled") << 1 << qint64(8000) << qint64(8500) << 2;
        // An end before the start would be neither shown nor exported: 3000 ms, and the new
        // subtitle goes to its place in start order, after the overlapping successor.
        QTest::newRow("successor starts before this end: 3000 ms, in start order") << 0 << qint64(7000) << qint64(10000) << 2;
    }

    void insertAfter()
    {
        QFETCH(int, row);
        QFETCH(qint64, newIn);
        QFETCH(qint64, newOut);
        QFETCH(int, at);
        Fixture f({line(1000, 7000, "a"), line(5000, 8000, "b"), line(8500, 9000, "c")});
        // The add button inserts after its own row. The new subtitle has empty text, becomes the
        // current row, and all labels are renumbered.
        f.row(row)->addpushButton->click();
        QCOMPARE(f.task.results().size(), 4);
        QCOMPARE(f.task.results().at(at).intime, newIn);
        QCOMPARE(f.task.results().at(at).outtime, newOut);
        QVERIFY(f.task.results().at(at).text.isEmpty());
        QCOMPARE(f.list.count(), 4);
        QCOMPARE(f.list.currentRow(), at);
        for (int r = 0; r < 4; ++r)
            QCOMPARE(f.row(r)->index_label->text(), QString::number(r));
        QCOMPARE(f.row(at)->lineEdit->text(), SRTQTimeText(newIn));
    }

    void deleteFirstOfThree()
    {
        Fixture f({line(0, 1000, "a"), line(1000, 2000, "b"), line(2000, 3000, "c")});
        // QPointer becomes null once the row widget is deleted. QTRY_VERIFY waits, because the
        // view deletes the widget only after the click's signal has returned.
        QPointer<SRTCustomItem> first = f.list.rowWidget(0);
        f.row(0)->delpushButton->click();
        QCOMPARE(f.task.results().size(), 2);
        QCOMPARE(f.task.results().at(0).text, QStringLiteral("b"));
        QCOMPARE(f.list.count(), 2);
        QCOMPARE(f.row(0)->index_label->text(), QStringLiteral("0"));
        QCOMPARE(f.row(1)->index_label->text(), QStringLiteral("1"));
        QTRY_VERIFY(first.isNull());  // deleted by the view after its signal, not during it
        f.list.refreshList();
        QCOMPARE(f.list.currentRow(), 0);
    }

    void newBlockOnEmptyList()
    {
        Fixture f({});
        QCOMPARE(f.list.count(), 0);
        // The menu chooser is armed before the right press, because the press opens the menu and
        // blocks until the menu closes.
        chooseFirstMenuAction();
        QTest::mousePress(f.list.viewport(), Qt::RightButton, {}, QPoint(20, 20));
        QCOMPARE(f.task.results().size(), 1);
        // The first action of the empty list's menu adds one subtitle running 0–3000.
        QCOMPARE(f.task.results().at(0).intime, 0);
        QCOMPARE(f.task.results().at(0).outtime, 3000);
        QCOMPARE(f.list.count(), 1);
        QCOMPARE(f.row(0)->index_label->text(), QStringLiteral("0"));
        QCOMPARE(f.row(0)->lineEdit_2->text(), QStringLiteral("00:00:03,000"));
        // A right press on a list with rows neither opens a menu nor selects.
        f.list.setCurrentRow(-1);
        QTest::mousePress(f.list.viewport(), Qt::RightButton, {}, QPoint(20, 20));
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(f.list.currentRow(), -1);
    }

    // The subtitles are a 1000–2000, b 1500–2500 and c 3000–4000, and row 1 is current before each
    // call.
    void playheadSelectsItsRow_data()
    {
        QTest::addColumn<qlonglong>("time");
        QTest::addColumn<int>("expected");
        // An end counts as inside, so 2000 selects a. At 1800, where a and b overlap, the earlier
        // row wins. At 10000 no subtitle is playing, so the selection stays at row 1.
        QTest::newRow("exactly at an end") << qlonglong(2000) << 0;
        QTest::newRow("overlap: the earlier row") << qlonglong(1800) << 0;
        QTest::newRow("inside the third") << qlonglong(3500) << 2;
        QTest::newRow("in a gap: unchanged") << qlonglong(10000) << 1;
    }

    void playheadSelectsItsRow()
    {
        QFETCH(qlonglong, time);
        QFETCH(int, expected);
        Fixture f({line(1000, 2000, "a"), line(1500, 2500, "b"), line(3000, 4000, "c")});
        f.list.setCurrentRow(1);
        f.list.nowTime(time);
        QCOMPARE(f.list.currentRow(), expected);
    }

    // The seek button asks for the middle of the subtitle: 1000 and 1999 give 1499.
    void seekButtonAsksForTheMiddle()
    {
        Fixture f({line(1000, 1999, "a")});
        QSignalSpy seek(&f.list, &SRTQListWidget::setVideoPosition);
        f.row(0)->seektoolButton->click();
        QCOMPARE(seek.count(), 1);
        QCOMPARE(seek.at(0).at(0).toLongLong(), 1499);
    }

    void rowsAskThePlayingWindow_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("expectedStart");
        QTest::addColumn<QString>("expectedText");
        // Only a shown window that plays the task is asked. It then gives the start time 61234 and
        // the text "seen", appended after "a".
        QTest::newRow("shown: its position and frame text") << "shown" << "00:01:01,234" << "aseen";
        QTest::newRow("hidden: not asked") << "hidden" << "00:00:00,000" << "a";
        QTest::newRow("deleted: never used") << "deleted" << "00:00:00,000" << "a";
        QTest::newRow("a widget that plays nothing") << "plain" << "00:00:00,000" << "a";
        QTest::newRow("no window") << "none" << "00:00:00,000" << "a";
    }

    void rowsAskThePlayingWindow()
    {
        QFETCH(QString, window);
        QFETCH(QString, expectedStart);
        QFETCH(QString, expectedText);
        My_video_subORC task;
        task.subtitles().replace({line(1000, 2000, "a")});
        // The player has no parent, so the test owns it. "plain" is an ordinary widget that does
        // not provide PlayerFrameSource.
        QWidget *player = nullptr;
        if (window == QLatin1String("plain"))
            player = new QWidget;
        else if (window != QLatin1String("none"))
            player = new PlayingWindow;
        SRTQListWidget list;
        list.resize(520, 400);
        list.setTask(&task, player);
        list.refreshList();
        list.show();
        if (player && window != QLatin1String("hidden"))
            player->show();
        if (window == QLatin1String("deleted"))
            delete std::exchange(player, nullptr);
        SrtRowParts row(list.rowWidget(0));

        // The choice is armed before the context-menu signal is emitted, since emitting it opens
        // the menu and blocks.
        chooseMenuAction(QStringLiteral("插入当前时间点"));
        emit row.lineEdit->customContextMenuRequested(QPoint(5, 5));
        QCOMPARE(row.lineEdit->text(), expectedStart);

        // The cursor is moved to the end so the recognised text is appended after "a".
        QTextCursor c = row.textEdit->textCursor();
        c.movePosition(QTextCursor::End);
        row.textEdit->setTextCursor(c);
        chooseMenuAction(QStringLiteral("识别当前时间内容"));
        emit row.textEdit->customContextMenuRequested(QPoint(5, 5));
        QCOMPARE(row.textEdit->toPlainText(), expectedText);
        delete player;
    }

    void keys()
    {
        Fixture f({line(0, 1000, "a"), line(1000, 2000, "b")});
        f.list.setCurrentRow(1);
        // Down from the last row clears the selection, and a second Down selects row 0. Up from
        // row 0 clears the selection again.
        QTest::keyClick(&f.list, Qt::Key_Down);
        QCOMPARE(f.list.currentRow(), -1);
        QTest::keyClick(&f.list, Qt::Key_Down);
        QCOMPARE(f.list.currentRow(), 0);
        QTest::keyClick(&f.list, Qt::Key_Up);
        QCOMPARE(f.list.currentRow(), -1);
        f.list.setCurrentRow(1);
        // The window has to be active for the focus check that follows.
        f.list.activateWindow();
        // Return moves focus into the current row's text field. QTRY_COMPARE waits until the focus
        // change has arrived.
        QTest::keyClick(&f.list, Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.row(1)->textEdit));
        // Ctrl+Up in a text field reaches the list as a move up.
        QTest::keyClick(f.row(1)->textEdit, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(f.list.currentRow(), 0);
        QCOMPARE(f.task.results().at(1).text, QStringLiteral("b"));

        Fixture empty({});
        QTest::keyClick(&empty.list, Qt::Key_Return);  // nothing to focus, nothing happens
        QCOMPARE(empty.list.currentRow(), -1);
    }

    void editsOfAGoneSubtitleDoNothing()
    {
        Fixture f({line(1000, 2000, "a")});
        SrtRowParts parts(f.list.rowWidget(0));
        SrtRowParts *row = &parts;
        // The subtitles are replaced without rebuilding the list, so the row's uuid no longer
        // names any subtitle.
        f.task.subtitles().replace({line(5000, 6000, "replaced")});  // new records, new uuids, no rebuild
        // Typing, a time edit, seek, add and delete on that row must all do nothing: no seek is
        // emitted, and the new subtitle is left untouched.
        QTest::keyClicks(row->textEdit, QStringLiteral("x"));
        row->lineEdit->setText(QStringLiteral("00:00:00,001"));
        emit row->lineEdit->editingFinished();
        QSignalSpy seek(&f.list, &SRTQListWidget::setVideoPosition);
        row->seektoolButton->click();
        row->addpushButton->click();
        row->delpushButton->click();
        QCOMPARE(seek.count(), 0);
        QCOMPARE(f.task.results().size(), 1);
        QCOMPARE(f.task.results().at(0).text, QStringLiteral("replaced"));
        QCOMPARE(f.task.results().at(0).intime, 5000);
    }

    // The task is deleted while the list is still bound to it. The list drops its rows and its
    // binding, and nowTime and refreshList after that leave it empty.
    void taskDeletedUnderTheList()
    {
        auto *task = new My_video_subORC;
        task->subtitles().replace({line(0, 1000, "a"), line(1000, 2000, "b")});
        SRTQListWidget list;
        list.setTask(task, nullptr);
        list.refreshList();
        list.show();
        delete task;
        QCOMPARE(list.count(), 0);
        QVERIFY(!list.boundTask());
        list.nowTime(500);
        list.refreshList();
        QCOMPARE(list.count(), 0);
    }

private:
    // Formats times the same way the rows show them, so expected field text can be computed from
    // milliseconds.
    static QString SRTQTimeText(qint64 ms) { return SRTQTime::srtText(ms); }
};

QTEST_MAIN(tst_SRTQListWidget)
#include "tst_srtqlistwidget.moc"
