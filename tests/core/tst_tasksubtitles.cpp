// The task's subtitles: every change goes through one interface and is told once by `changed`;
// a change that changes nothing, or points outside the list, is not told and leaves the lines
// as they were; the task's record, export and translation read and write through it.
#include <QDataStream>
#include <QSignalSpy>
#include <QTest>

#include <functional>

#include "core/my_video_suborc.h"
#include "core/taskrecord.h"
#include "core/tasksubtitles.h"

namespace {
// Builds a subtitle line with only its start, end and text set; every other field of the My_sub_ok
// keeps its default-constructed value.
My_sub_ok line(qint64 in, qint64 out, const QString &text)
{
    My_sub_ok l;
    l.intime = in;
    l.outtime = out;
    l.text = text;
    return l;
}

// Keeps only the texts, in list order, so a row can check order and wording alone; times and
// translations are not compared, which is why the "times" and "translation" rows still expect a,
// b, c.
QStringList textsOf(const QList<My_sub_ok> &lines)
{
    QStringList texts;
    for (const My_sub_ok &l : lines)
        texts.append(l.text);
    return texts;
}

using Change = std::function<void(TaskSubtitles &)>;
}  // namespace

// Lets QTest::addColumn and QFETCH carry the std::function as a column value.
Q_DECLARE_METATYPE(Change)

class TestTaskSubtitles : public QObject
{
    Q_OBJECT

private slots:
    // Each row runs on the three lines a (0–1000), b (1000–2000) and c (2000–3000), and gives the
    // texts expected afterwards and how many times changed must fire.
    void eachChangeIsToldOnce_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("signals_");
        QTest::newRow("replace") << Change([](TaskSubtitles &s) { s.replace({line(0, 1, "x")}); })
                                 << QStringList{"x"} << 1;
        QTest::newRow("clear") << Change([](TaskSubtitles &s) { s.clear(); }) << QStringList{} << 1;
        // Index 1 in a, b, c puts the new line before b.
        QTest::newRow("insert in the middle") << Change([](TaskSubtitles &s) { QVERIFY(s.insert(1, line(5, 6, "n"))); })
                                              << QStringList{"a", "n", "b", "c"} << 1;
        QTest::newRow("append") << Change([](TaskSubtitles &s) { s.append(line(9, 10, "z")); })
                                << QStringList{"a", "b", "c", "z"} << 1;
        QTest::newRow("remove") << Change([](TaskSubtitles &s) { QVERIFY(s.remove(0)); }) << QStringList{"b", "c"} << 1;
        // Moving index 0 to index 2, the last index, takes a to the end; index 3 in the "move past
        // the end" row is not an index of three lines and is refused.
        QTest::newRow("move to the end") << Change([](TaskSubtitles &s) { QVERIFY(s.move(0, 2)); })
                                         << QStringList{"b", "c", "a"} << 1;
        QTest::newRow("text") << Change([](TaskSubtitles &s) { QVERIFY(s.setText(2, "C")); })
                              << QStringList{"a", "b", "C"} << 1;
        // Line b runs 1000–2000, so 1500–2500 is a real change and fires once.
        QTest::newRow("times") << Change([](TaskSubtitles &s) { QVERIFY(s.setTimes(1, 1500, 2500)); })
                               << QStringList{"a", "b", "c"} << 1;
        QTest::newRow("translation") << Change([](TaskSubtitles &s) { QVERIFY(s.setTranslation(0, "en", "A")); })
                                     << QStringList{"a", "b", "c"} << 1;
        // All three texts change, yet the row expects one signal for the whole conversion, not one
        // per line.
        QTest::newRow("every text") << Change([](TaskSubtitles &s) { s.convertTexts([](const QString &t) { return t.toUpper(); }); })
                                    << QStringList{"A", "B", "C"} << 1;
        // Nothing changes: nobody is told.
        QTest::newRow("same text") << Change([](TaskSubtitles &s) { QVERIFY(s.setText(0, "a")); })
                                   << QStringList{"a", "b", "c"} << 0;
        // Line a was built with 0 and 1000, so these times equal the current ones and nothing
        // fires.
        QTest::newRow("same times") << Change([](TaskSubtitles &s) { QVERIFY(s.setTimes(0, 0, 1000)); })
                                    << QStringList{"a", "b", "c"} << 0;
        QTest::newRow("texts that stay") << Change([](TaskSubtitles &s) { s.convertTexts([](const QString &t) { return t; }); })
                                         << QStringList{"a", "b", "c"} << 0;
        // Outside the list: refused, and the lines stay as they were.
        QTest::newRow("insert past the end") << Change([](TaskSubtitles &s) { QVERIFY(!s.insert(4, line(0, 1, "x"))); })
                                             << QStringList{"a", "b", "c"} << 0;
        // A list of three has indices 0 to 2, so index 3 is refused.
        QTest::newRow("remove past the end") << Change([](TaskSubtitles &s) { QVERIFY(!s.remove(3)); })
                                             << QStringList{"a", "b", "c"} << 0;
        QTest::newRow("text before the start") << Change([](TaskSubtitles &s) { QVERIFY(!s.setText(-1, "x")); })
                                               << QStringList{"a", "b", "c"} << 0;
        QTest::newRow("move past the end") << Change([](TaskSubtitles &s) { QVERIFY(!s.move(0, 3)); })
                                           << QStringList{"a", "b", "c"} << 0;
    }
    void eachChangeIsToldOnce()
    {
        QFETCH(Change, change);
        QFETCH(QStringList, texts);
        QFETCH(int, signals_);
        My_video_subORC task;
        // The lines are set before the spy exists, so this replace is not counted in signals_.
        task.subtitles().replace({line(0, 1000, "a"), line(1000, 2000, "b"), line(2000, 3000, "c")});
        QSignalSpy changed(&task.subtitles(), &TaskSubtitles::changed);
        change(task.subtitles());
        QCOMPARE(changed.size(), signals_);
        // Read through the task rather than the interface, so the row also checks that the task
        // sees the lines the interface changed.
        QCOMPARE(textsOf(task.results()), texts);
    }

    void timesAndTranslationsLand()
    {
        TaskSubtitles subtitles;
        subtitles.replace({line(0, 1000, "a"), line(1000, 2000, "b")});
        const QString uuid = subtitles.lines().at(1).uuid;
        QVERIFY(subtitles.setTimes(1, 1500, 2500));
        QVERIFY(subtitles.setTranslation(1, "en", "B"));
        QCOMPARE(subtitles.indexOf(uuid), 1);
        QCOMPARE(subtitles.find(uuid)->intime, 1500);
        QCOMPARE(subtitles.find(uuid)->outtime, 2500);
        QCOMPARE(subtitles.find(uuid)->translations.value("en"), QStringLiteral("B"));
        // An unknown uuid gives a null result from find and -1 from indexOf.
        QVERIFY(!subtitles.find(QStringLiteral("no such line")));
        QCOMPARE(subtitles.indexOf(QStringLiteral("no such line")), -1);
    }

    // The task's own writers go through the interface: the translation, the reset, the record.
    void theTaskWritesThroughIt()
    {
        My_video_subORC task;
        // Here the spy is made before replace, so the expected count of 2 is one signal for
        // replace and one for the whole translation covering both lines.
        QSignalSpy changed(&task.subtitles(), &TaskSubtitles::changed);
        task.subtitles().replace({line(0, 1000, "a"), line(1000, 2000, "b")});
        // The JSON keys are line indices as strings, so "1" sets the translation of the second
        // line.
        task.setTranslation(QStringLiteral("fr"), QJsonObject{{"0", "A"}, {"1", "B"}});
        QCOMPARE(changed.size(), 2);
        QCOMPARE(task.results().at(1).translations.value("fr"), QStringLiteral("B"));

        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            task.record().raw_path = QStringLiteral("/nowhere/clip.mp4");
            out << task;
        }
        My_video_subORC read;
        QSignalSpy readChanged(&read.subtitles(), &TaskSubtitles::changed);
        QDataStream in(bytes);
        // Reading the record fills the subtitles through the interface, which gives the single
        // changed signal counted next.
        QVERIFY(Quorvin::readTaskRecord(in, read));
        QCOMPARE(readChanged.size(), 1);
        QCOMPARE(textsOf(read.results()), (QStringList{"a", "b"}));

        // Resetting empties the lines and fires once more, bringing the count from 1 to 2.
        read.resetTask();
        QCOMPARE(readChanged.size(), 2);
        QVERIFY(read.results().isEmpty());
    }
};

// QTEST_MAIN picks the application class from the Qt modules that are linked, unlike the GUI-less
// main of the question test.
QTEST_MAIN(TestTaskSubtitles)
#include "tst_tasksubtitles.moc"
