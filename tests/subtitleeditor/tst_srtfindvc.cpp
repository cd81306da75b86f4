// Find and replace over a real subtitle list, offscreen: matches across rows, case ignored,
// pattern syntax, stepping, replacing in one row and in all, the highlights cleared on close,
// patterns that match the empty string, and a list that goes away under the window.
#include <QtTest>

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>

#include <memory>

#include "core/my_video_suborc.h"
#include "srtrowparts.h"
#include "subtitleeditor/srtfindvc.h"
#include "subtitleeditor/srtqlistwidget.h"
#include "widgets/userdialogs.h"
#include "testsupport.h"
#include "screenshot.h"

namespace {

// Builds one subtitle with only its text set; an "en" translation is added only when `translation`
// is non-empty, so the default leaves the translations map empty.
My_sub_ok line(const QString &text, const QString &translation = QString())
{
    My_sub_ok l;
    l.text = text;
    if (!translation.isEmpty())
        l.translations.insert("en", translation);
    return l;
}

// How many characters of `edit` have a yellow background.
int yellowChars(QTextEdit *edit)
{
    // Walks every fragment of every block and adds up the lengths of those whose background colour
    // is exactly yellow; "abc abc" with both words marked gives 6, and a fragment spanning several
    // characters counts each of them.
    int n = 0;
    for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().background().color() == QColor(Qt::yellow))
                n += it.fragment().length();
    return n;
}

}  // namespace

// Each test builds its own Fixture, so no widget or task carries over from one test to the next;
// m_messages records every dialog that the code under test raises.
class tst_SrtFindVC : public QObject
{
    Q_OBJECT
    QList<Quorvin::DialogRequest> m_messages;

    // Members are destroyed in reverse order of declaration, so the find window goes first, then
    // the list, then the task. Neither widget outlives what it was given. The list is held by
    // pointer so that a test can destroy it while the find window still exists.
    struct Fixture
    {
        My_video_subORC task;
        std::unique_ptr<SRTQListWidget> list = std::make_unique<SRTQListWidget>();
        SrtFindVC find;
        Fixture(const QList<My_sub_ok> &lines, bool translations = false)
        {
            // The subtitles are replaced before setTask and refreshList, so the rows are built
            // from them. isMultilingualTr decides whether the translation field is shown and
            // searched.
            task.subtitles().replace(lines);
            task.record().translationLanguages = {"en"};
            task.record().isMultilingualTr = translations;
            list->resize(520, 500);
            list->setTask(&task, nullptr);
            list->refreshList();
            list->show();
            find.setListWidget(list.get());
            find.show();
        }
        QLineEdit *findText() { return find.findChild<QLineEdit *>("find_lineEdit"); }
        QLineEdit *replaceText() { return find.findChild<QLineEdit *>("replace_lineEdit"); }
        // Looks the button up by object name among the find window's children and clicks it
        // synchronously, so its handler has run by the time this returns.
        void click(const char *name) { find.findChild<QAbstractButton *>(QLatin1String(name))->click(); }
        void search(const QString &pattern)
        {
            findText()->setText(pattern);
            click("search_pushButton");
        }
        // SrtRowParts is built fresh on each call, from whatever widget the list currently has at
        // that row.
        SRT_QTextEdit *text(int row) { return SrtRowParts(list->rowWidget(row)).textEdit; }
        SRT_QTextEdit *translation(int row) { return SrtRowParts(list->rowWidget(row)).textEdit_2; }
        // The rows of the selected items, in the order that selectedItems returns them; one
        // stepped-to match gives a one-element list.
        QList<int> selectedRows()
        {
            QList<int> rows;
            for (QListWidgetItem *item : list->selectedItems())
                rows << list->row(item);
            return rows;
        }
    };

private slots:
    void initTestCase()
    {
        // Every dialog is recorded and answered with Ok at once, so no modal box waits for input
        // in an offscreen run.
        Quorvin::setDialogHandler([this](const Quorvin::DialogRequest &r) {
            m_messages << r;
            Quorvin::DialogAnswer a;
            a.button = QMessageBox::Ok;
            return a;
        });
    }
    // Runs before every test function and every data row, so each message count starts at zero.
    void init() { m_messages.clear(); }

    // "ABC def" matches "abc" with case ignored. Row 2 holds two occurrences, so 6 characters are
    // marked, but the row appears once in matches. The first match is selected.
    void findsAcrossRowsIgnoringCase()
    {
        Fixture f({line("ABC def"), line("xyz"), line("abc abc")});
        f.search("abc");
        QCOMPARE(f.find.matches, (QList<int>{0, 2}));
        QCOMPARE(f.selectedRows(), QList<int>{0});
        QCOMPARE(yellowChars(f.text(0)), 3);
        QCOMPARE(yellowChars(f.text(1)), 0);
        QCOMPARE(yellowChars(f.text(2)), 6);  // both occurrences, the row listed once
        QVERIFY(m_messages.isEmpty());
        // Highlighting wrote the unchanged texts back.
        QCOMPARE(f.task.results().at(0).text, QStringLiteral("ABC def"));
        TestScreenshot::save(&f.find, QStringLiteral("find_window"));
        TestScreenshot::save(f.list.get(), QStringLiteral("find_highlights"));
    }

    // The pattern is a regular expression: "." matches the "b" and the "-", while "ac" has nothing
    // between the two letters and is not matched.
    void patternSyntax()
    {
        Fixture f({line("abc"), line("a-c"), line("ac")});
        f.search("a.c");
        QCOMPARE(f.find.matches, (QList<int>{0, 1}));
    }

    // The matches are rows 0, 2 and 3. Previous from 0 wraps round to 3 and then goes to 2. Next
    // from 2 goes to 3 and then wraps to 0.
    void stepping()
    {
        Fixture f({line("x1"), line("no"), line("x2"), line("x3")});
        f.search("x");
        QCOMPARE(f.selectedRows(), QList<int>{0});
        f.click("Previous_pushButton");
        QCOMPARE(f.selectedRows(), QList<int>{3});
        f.click("Previous_pushButton");
        QCOMPARE(f.selectedRows(), QList<int>{2});
        f.click("next_pushButton");
        f.click("next_pushButton");
        QCOMPARE(f.selectedRows(), QList<int>{0});  // wrapped around
    }

    // Each of the four buttons, clicked before any search, must raise exactly one message;
    // Previous uses a different text from the other three.
    void beforeASearch_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("previous") << "Previous_pushButton" << QStringLiteral("先查找");
        QTest::newRow("next") << "next_pushButton" << QStringLiteral("请先查找");
        QTest::newRow("replace") << "replace_now_pushButton" << QStringLiteral("请先查找");
        QTest::newRow("replace all") << "replace_all_pushButton" << QStringLiteral("请先查找");
    }

    void beforeASearch()
    {
        QFETCH(QString, button);
        QFETCH(QString, message);
        Fixture f({line("a")});
        // The data column holds the object name as a QString, converted here because click takes a
        // Latin-1 name.
        f.click(button.toLatin1());
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.at(0).text, message);
    }

    // A search with no match leaves matches empty and raises one message that names the pattern.
    void noMatchSaysSo()
    {
        Fixture f({line("abc")});
        f.search("zzz");
        QVERIFY(f.find.matches.isEmpty());
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.at(0).text, QStringLiteral("没有查到 zzz 匹配内容"));
    }

    // Replacing "a" with "aa" must not match the inserted text again. Each of the three a's in
    // "banana" is doubled once, giving "baanaanaa", and "apple" in row 0 is untouched.
    // QTRY_COMPARE polls, because the text is written back to the task only later.
    void replaceInCurrentRowDoesNotLoop()
    {
        Fixture f({line("apple"), line("banana")});
        f.find.findChild<QRadioButton *>("replace_radioButton")->click();
        // Choosing the replace mode is what makes the replacement field visible.
        QVERIFY(f.replaceText()->isVisible());
        f.search("a");
        f.click("next_pushButton");  // the second matching row
        f.replaceText()->setText("aa");
        f.click("replace_now_pushButton");
        QTRY_COMPARE(f.task.results().at(1).text, QStringLiteral("baanaanaa"));
        QCOMPARE(f.task.results().at(0).text, QStringLiteral("apple"));
        // One undo step takes the row's replacements back.
        f.text(1)->undo();
        QCOMPARE(f.text(1)->toPlainText(), QStringLiteral("banana"));
    }

    // Case is ignored, so "Cat" becomes "Cog". Matching continues across the line break, so "at"
    // on the second line becomes "og". Row 1 has no match and is left as it was.
    void replaceAllRows()
    {
        Fixture f({line("cat hat"), line("dog"), line("Cat\nat")});
        f.find.findChild<QRadioButton *>("replace_radioButton")->click();
        f.search("at");
        f.replaceText()->setText("og");
        f.click("replace_all_pushButton");
        QTRY_COMPARE(f.task.results().at(2).text, QStringLiteral("Cog\nog"));
        QCOMPARE(f.task.results().at(0).text, QStringLiteral("cog hog"));
        QCOMPARE(f.task.results().at(1).text, QStringLiteral("dog"));
    }

    // An empty replacement clears the editor, but the emptied text is never written back, so the
    // stored subtitle keeps "gone".
    void replacementEmptyingAFieldIsNotWritten()
    {
        Fixture f({line("gone")});
        f.find.findChild<QRadioButton *>("replace_radioButton")->click();
        f.search("gone");
        f.replaceText()->clear();
        f.click("replace_all_pushButton");
        QTRY_VERIFY(f.text(0)->toPlainText().isEmpty());
        QCOMPARE(f.task.results().at(0).text, QStringLiteral("gone"));
    }

    void emptyMatchPatterns_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QList<int>>("rows");
        // Row 1 is "axxb". "x*" counts only its non-empty match "xx", giving "a#b". "()|x" matches
        // each x on its own, giving "a##b". Patterns that match only the empty string, and the
        // invalid "(", find no row and change nothing.
        QTest::addColumn<QString>("afterReplace");  // row 1's text after replacing with "#"
        QTest::newRow("x*: only the non-empty matches count") << "x*" << QList<int>{1} << "a#b";
        QTest::newRow("lone caret") << "^" << QList<int>{} << "axxb";
        QTest::newRow("end anchor") << "$" << QList<int>{} << "axxb";
        QTest::newRow("word boundary") << "\\b" << QList<int>{} << "axxb";
        QTest::newRow("lookahead") << "(?=x)" << QList<int>{} << "axxb";
        QTest::newRow("empty group or x") << "()|x" << QList<int>{1} << "a##b";
        QTest::newRow("invalid pattern") << "(" << QList<int>{} << "axxb";
    }

    void emptyMatchPatterns()
    {
        QFETCH(QString, pattern);
        QFETCH(QList<int>, rows);
        QFETCH(QString, afterReplace);
        // Row 2 mixes non-ASCII characters and a line break; it must come through every pattern
        // unchanged.
        Fixture f({line("plain"), line("axxb"), line(QStringLiteral("中文\n第二行"))});
        f.search(pattern);  // must end
        QCOMPARE(f.find.matches, rows);
        // One message appears exactly when no row matched.
        QCOMPARE(m_messages.size(), rows.isEmpty() ? 1 : 0);
        QCOMPARE(f.task.results().at(2).text, QStringLiteral("中文\n第二行"));
        // Replacing with such a pattern ends too, and inserts nothing at empty matches.
        QVERIFY(!SrtFindVC::markDocument(f.text(0)->document(), pattern, true, "#"));
        QCOMPARE(f.text(0)->toPlainText(), QStringLiteral("plain"));
        SrtFindVC::markDocument(f.text(1)->document(), pattern, true, "#");
        QCOMPARE(f.text(1)->toPlainText(), afterReplace);
    }

    // Closing the window removes every yellow mark from every row, and the stored text stays as it
    // was before the search.
    void closingClearsHighlights()
    {
        Fixture f({line("hello"), line("yellow")});
        f.search("ll");
        QCOMPARE(yellowChars(f.text(0)), 2);
        f.find.close();
        QCOMPARE(yellowChars(f.text(0)), 0);
        QCOMPARE(yellowChars(f.text(1)), 0);
        QCOMPARE(f.task.results().at(1).text, QStringLiteral("yellow"));
    }

    void hiddenTranslationsAreNotSearched_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("shown") << true;
        QTest::newRow("hidden") << false;
    }

    // The translation "traduction" contains "duct", four characters long. It is found only when
    // translations are shown, and the replacement is written to the "en" translation rather than
    // to the main text.
    void hiddenTranslationsAreNotSearched()
    {
        QFETCH(bool, shown);
        Fixture f({line("source", "traduction")}, shown);
        f.search("duct");
        QCOMPARE(f.find.matches, shown ? QList<int>{0} : QList<int>{});
        if (shown) {
            QCOMPARE(yellowChars(f.translation(0)), 4);
            f.find.findChild<QRadioButton *>("replace_radioButton")->click();
            f.replaceText()->setText("DUCT");
            f.click("replace_now_pushButton");
            QTRY_COMPARE(f.task.results().at(0).translations.value("en"), QStringLiteral("traDUCTion"));
        }
    }

    // Replace-all schedules its work, and then the list is destroyed before that work runs. The
    // window must close along with its list. When the pending work runs it must find nothing to
    // do, and later clicks on Next and Search must not act either, so both rows keep "abc".
    void listGoneUnderTheWindow()
    {
        Fixture f({line("abc"), line("abc")});
        f.find.findChild<QRadioButton *>("replace_radioButton")->click();
        f.search("abc");
        f.replaceText()->setText("z");
        f.click("replace_all_pushButton");  // timers armed, then the list goes
        f.list.reset();
        QVERIFY(!f.find.isVisible());       // the window closed with its list
        TestSupport::waitForNothingMore();                   // the armed replacements find nothing to do
        f.click("next_pushButton");
        f.click("search_pushButton");
        QCOMPARE(f.task.results().at(0).text, QStringLiteral("abc"));
    }
};

// The moc output is included because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_SrtFindVC)
#include "tst_srtfindvc.moc"
