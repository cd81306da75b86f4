// Merging per-frame samples into timed lines, and the position filter. Every expected result
// below was worked out by hand from the grouping, extension, joining and overlap rules.
#include <QTest>

#include <cmath>

#include "core/subtitlemerger.h"

namespace {

My_sub sample(qint64 time, const QStringList &texts, const QList<QRect> &boxes = {})
{
    My_sub s;
    s.time = time;
    s.texts = texts;
    s.boxes = boxes;
    return s;
}

// Samples from `from` on, `step` ms apart, all reading `text` (an empty text reads nothing).
QList<My_sub> run(qint64 from, int count, const QString &text, qint64 step = 100)
{
    QList<My_sub> out;
    for (int i = 0; i < count; ++i)
        out.append(sample(from + i * step, text.isEmpty() ? QStringList{} : QStringList{text}));
    return out;
}

// "in-out text" per line; compact and readable in a failure message.
QStringList describe(const QList<My_sub_ok> &lines)
{
    QStringList out;
    for (const My_sub_ok &l : lines)
        out << QStringLiteral("%1-%2 %3").arg(l.intime).arg(l.outtime).arg(l.text);
    return out;
}

My_sub_ok line(qint64 in, qint64 out, const QString &text, const QList<My_sub> &samples)
{
    My_sub_ok l;
    l.intime = in;
    l.outtime = out;
    l.text = text;
    l.list = samples;
    return l;
}

// A box of the given centre and height (100 px wide).
QRect box(int centre, int height = 40) { return QRect(centre - 50, 600, 100, height); }

// Four ordinary subtitle lines whose single box sits at centre `c`, 40 px high, 1000 ms apart.
QList<My_sub_ok> usualLines(int c, qint64 from = 10000)
{
    QList<My_sub_ok> lines;
    for (int i = 0; i < 4; ++i) {
        const QString t = QStringLiteral("line %1").arg(i);
        lines << line(from + i * 1000, from + i * 1000 + 800, t, {sample(from + i * 1000, {t}, {box(c)})});
    }
    return lines;
}

}  // namespace

class TestMergeSamples : public QObject
{
    Q_OBJECT
private slots:
    void similarity_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<double>("expected");
        QTest::newRow("equal") << "HELLO" << "HELLO" << 1.0;
        QTest::newRow("one of three differs") << "abc" << "abd" << 2.0 / 3.0;
        QTest::newRow("over the longer length") << "ab" << "abcd" << 0.5;
        QTest::newRow("subsequence, not substring") << "HELLO" << "WORLD" << 0.2;
        QTest::newRow("one empty") << "" << "abc" << 0.0;
        // Counted over UTF-8 bytes: the two characters share only their middle byte BD.
        QTest::newRow("utf-8 bytes") << "你" << "好" << 1.0 / 3.0;
        QTest::newRow("chinese, one of four differs") << "你好世界" << "你好世间" << 9.0 / 12.0;
    }
    void similarity()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(double, expected);
        QCOMPARE(SubtitleMerger::similarity(a, b), expected);
        QCOMPARE(SubtitleMerger::similarity(b, a), expected);
    }

    void similarityOfTwoEmptyTextsIsNaN() { QVERIFY(std::isnan(SubtitleMerger::similarity({}, {}))); }

    void merge_data()
    {
        QTest::addColumn<QList<My_sub>>("samples");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("nothing") << QList<My_sub>{} << QStringList{};
        QTest::newRow("one sample") << run(0, 1, "A") << QStringList{};
        // A subtitle on screen at the end, read twice, is kept; its end is one interval past.
        QTest::newRow("two equal samples") << QList<My_sub>{sample(0, {"A"}), sample(500, {"A"})}
                                           << QStringList{"0-1000 A"};
        // The last subtitle seen only in the last two or three samples is kept, and so is one
        // read once in the very last sample; empty readings at the end give nothing.
        QTest::newRow("last subtitle in the last two samples")
            << run(0, 4, "aaaa") + run(400, 2, "bbbb") << QStringList{"0-400 aaaa", "400-600 bbbb"};
        QTest::newRow("last subtitle in the last three samples")
            << run(0, 4, "aaaa") + run(400, 3, "bbbb") << QStringList{"0-400 aaaa", "400-700 bbbb"};
        QTest::newRow("last subtitle read once, in the last sample")
            << run(0, 4, "aaaa") + run(400, 1, "bbbb") << QStringList{"0-400 aaaa", "400-500 bbbb"};
        QTest::newRow("one subtitle to the end") << run(0, 5, "aaaa") << QStringList{"0-500 aaaa"};
        // A last sample at the time of the one before (a damaged record) would give a line that
        // ends where it starts: none.
        QTest::newRow("last sample at the time of the one before")
            << QList<My_sub>{sample(0, {"aaaa"}), sample(500, {"aaaa"}), sample(500, {"bbbb"})}
            << QStringList{"0-500 aaaa"};
        QTest::newRow("read once before the end, then nothing")
            << run(0, 4, "aaaa") + run(400, 1, "bbbb") + run(500, 3, "") << QStringList{"0-400 aaaa"};
        // The end reaches past the last 'A' by one frame interval.
        QTest::newRow("A then nothing") << run(0, 4, "A", 250) + run(1000, 2, "", 250) << QStringList{"0-1000 A"};

        const QList<My_sub> helloWorld{sample(0, {"HELLO"}),  sample(200, {"HELLO"}), sample(400, {"WORLD"}),
                                       sample(600, {"WORLD"}), sample(800, {"WORLD"}), sample(1000, {"END"})};
        // WORLD's start comes back to its first frame; its end never looks at the last sample,
        // which is END's alone: read once in the video's last sample, it is kept.
        QTest::newRow("HELLO WORLD END") << helloWorld
                                         << QStringList{"0-400 HELLO", "400-1000 WORLD", "1000-1200 END"};
        QList<My_sub> shuffled{helloWorld[3], helloWorld[5], helloWorld[0], helloWorld[4], helloWorld[2], helloWorld[1]};
        QTest::newRow("arrival order is not time order")
            << shuffled << QStringList{"0-400 HELLO", "400-1000 WORLD", "1000-1200 END"};

        // A subtitle seen in one frame only never makes a group of two.
        QTest::newRow("one-frame subtitle dropped")
            << run(0, 3, "aaaa", 200) + run(600, 1, "bbbb", 200) + run(800, 3, "cccc", 200) + run(1400, 1, "", 200)
            << QStringList{"0-600 aaaa", "800-1400 cccc"};

        // Same text with 600 ms of nothing between: joined; with 700 ms they stay two lines.
        QTest::newRow("gap 600 joined")
            << run(0, 3, "aaaa") + run(300, 6, "") + run(900, 3, "aaaa") + run(1200, 2, "")
            << QStringList{"0-1200 aaaa"};
        QTest::newRow("gap 700 apart")
            << run(0, 3, "aaaa") + run(300, 7, "") + run(1000, 3, "aaaa") + run(1300, 2, "")
            << QStringList{"0-300 aaaa", "1000-1300 aaaa"};
        QTest::newRow("different texts not joined")
            << run(0, 3, "aaaa") + run(300, 2, "") + run(500, 3, "zzzz") + run(800, 2, "")
            << QStringList{"0-300 aaaa", "500-800 zzzz"};

        // Uneven frame times: 'a' ends at 2*200-100 = 300, past 'b''s start at 250; cut there.
        QTest::newRow("overlap cut") << run(0, 3, "a") + run(250, 4, "b") + run(650, 2, "")
                                     << QStringList{"0-250 a", "250-650 b"};

        // Trailing spaces make the samples differ when grouped (9/15) but not when extended
        // (trimmed, 9/10): the second line's start runs back to 0, the first line is cut to
        // nothing and removed.
        QTest::newRow("line cut to nothing removed")
            << run(0, 3, "aaaaaaaaaa") + run(300, 4, "aaaaaaaaab     ") + run(700, 2, "")
            << QStringList{"0-700 aaaaaaaaab"};

        // Majority of the group; a tie goes to the first sample.
        QTest::newRow("majority text")
            << QList<My_sub>{sample(0, {"abcdefghij"}), sample(100, {"abcdefghiX"}), sample(200, {"abcdefghiX"}),
                             sample(300, {""}), sample(400, {""})}
            << QStringList{"0-300 abcdefghiX"};
        QTest::newRow("tie goes to first")
            << QList<My_sub>{sample(0, {"abcdefghiX"}), sample(100, {"abcdefghij"}), sample(200, {"abcdefghij"}),
                             sample(300, {"abcdefghiX"}), sample(400, {}), sample(500, {})}
            << QStringList{"0-400 abcdefghiX"};

        // Two lines on screen become one text with a line break.
        QList<My_sub> twoLines;
        for (int i = 0; i < 3; ++i)
            twoLines << sample(i * 100, {"first  ", " second"});
        QTest::newRow("two lines") << twoLines + run(300, 2, "") << QStringList{"0-300 first  \n second"};

        // A line that reads empty never becomes a blank line inside the text (it would end an SRT
        // cue there): left out between lines and at either end.
        QList<My_sub> gapped;
        QList<My_sub> blankFirst;
        for (int i = 0; i < 3; ++i) {
            gapped << sample(i * 100, {"Top", "", "Bottom"});
            blankFirst << sample(i * 100, {"  ", "Meet me at seven", " "});
        }
        QTest::newRow("empty line between two lines") << gapped + run(300, 2, "") << QStringList{"0-300 Top\nBottom"};
        QTest::newRow("blank lines around one line") << blankFirst + run(300, 2, "")
                                                     << QStringList{"0-300 Meet me at seven"};
    }
    void merge()
    {
        QFETCH(QList<My_sub>, samples);
        QFETCH(QStringList, expected);
        QCOMPARE(describe(SubtitleMerger::mergeSamples(samples)), expected);
    }

    // The merged line keeps the samples of its group, not those of lines joined into it.
    void mergedLineKeepsItsGroupSamples()
    {
        const QList<My_sub> samples = run(0, 3, "aaaa") + run(300, 6, "") + run(900, 3, "aaaa") + run(1200, 2, "");
        const QList<My_sub_ok> lines = SubtitleMerger::mergeSamples(samples);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].list, (QList<My_sub>{samples[0], samples[1], samples[2]}));
        QCOMPARE(lines[0].formatTag, QStringLiteral("2"));
        QVERIFY(lines[0].translations.isEmpty());
        QVERIFY(lines[0].test_text.isEmpty());
        QVERIFY(!lines[0].uuid.isEmpty());
    }

    void filterWithoutBoxesReturnsLinesUnchanged()
    {
        const QList<My_sub_ok> lines{line(0, 900, "  a ", {sample(0, {"a"})}), line(1000, 1900, "b", {})};
        const QList<My_sub_ok> out = SubtitleMerger::filterByPosition(lines, 1920);
        QCOMPARE(describe(out), describe(lines));
        QCOMPARE(out[0].uuid, lines[0].uuid);
        QVERIFY(SubtitleMerger::filterByPosition({}, 1920).isEmpty());
        // A first line without samples at all is the same case.
        QCOMPARE(describe(SubtitleMerger::filterByPosition({line(0, 10, "x", {})}, 1920)), QStringList{"0-10 x"});
    }

    // The second text line's box lies `offset` px right of the usual centre.
    void filterCentreTolerance_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("expected");
        QTest::newRow("1920: 192 kept") << 1920 << 192 << "keep\nlogo";
        QTest::newRow("1920: 193 dropped") << 1920 << 193 << "keep";
        QTest::newRow("1920: -192 kept") << 1920 << -192 << "keep\nlogo";
        QTest::newRow("1920: -193 dropped") << 1920 << -193 << "keep";
        QTest::newRow("150: 15 kept") << 150 << 15 << "keep\nlogo";
        QTest::newRow("150: 16 dropped") << 150 << 16 << "keep";
        // 10% of 80 px is 8, too tight: 20 px is used instead.
        QTest::newRow("80: 20 kept") << 80 << 20 << "keep\nlogo";
        QTest::newRow("80: 21 dropped") << 80 << 21 << "keep";
    }
    void filterCentreTolerance()
    {
        QFETCH(int, width);
        QFETCH(int, offset);
        QFETCH(QString, expected);
        const int c = 500;
        QList<My_sub_ok> lines = usualLines(c);
        lines << line(20000, 21000, "keep\nlogo", {sample(20000, {"keep", "logo"}, {box(c), box(c + offset)})});
        const QList<My_sub_ok> out = SubtitleMerger::filterByPosition(lines, width);
        QCOMPARE(out.size(), 5);
        QCOMPARE(out.last().text, expected);
    }

    void filterHeightTolerance_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("kept");
        // Usual height 40: 0.6 x 40 = 24 either way.
        QTest::newRow("64 kept") << 64 << true;
        QTest::newRow("65 dropped") << 65 << false;
        QTest::newRow("16 kept") << 16 << true;
        QTest::newRow("15 dropped") << 15 << false;
    }
    void filterHeightTolerance()
    {
        QFETCH(int, height);
        QFETCH(bool, kept);
        QList<My_sub_ok> lines = usualLines(960);
        lines << line(20000, 21000, "main\nodd", {sample(20000, {"main", "odd"}, {box(960), box(960, height)})});
        const QList<My_sub_ok> out = SubtitleMerger::filterByPosition(lines, 1920);
        QCOMPARE(out.last().text, kept ? QStringLiteral("main\nodd") : QStringLiteral("main"));
    }

    void filterDropsLineWithoutGoodBox()
    {
        QList<My_sub_ok> lines = usualLines(960);
        lines.insert(2, line(11500, 11700, "sign", {sample(11500, {"sign"}, {box(300)})}));
        QCOMPARE(describe(SubtitleMerger::filterByPosition(lines, 1920)), describe(usualLines(960)));
    }

    // A logo line removed from a subtitle whose middle line read empty: the kept text has no
    // blank line inside.
    void filterKeepsNoEmptyLine()
    {
        QList<My_sub_ok> lines = usualLines(960);
        lines << line(20000, 21000, "A\nB\nQTV",
                      {sample(20000, {"A", "", "B", "QTV"}, {box(960), box(960), box(960), box(1800, 20)})});
        QCOMPARE(SubtitleMerger::filterByPosition(lines, 1920).last().text, QStringLiteral("A\nB"));
    }

    void filterKeepsLineWithoutMatchingSampleTrimmed()
    {
        QList<My_sub_ok> lines = usualLines(960);
        lines << line(20000, 21000, "  edited by hand ", {sample(20000, {"original"}, {box(300)})});
        QCOMPARE(SubtitleMerger::filterByPosition(lines, 1920).last().text, QStringLiteral("edited by hand"));
    }

    // After the filter, equal neighbours closer than 500 ms are joined with their samples.
    void filterJoinsEqualNeighbours_data()
    {
        QTest::addColumn<qint64>("secondStart");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("gap 499 joined") << qint64(20499) << QStringList{"19000-21500 same"};
        QTest::newRow("gap 500 apart") << qint64(20500) << QStringList{"19000-20000 same", "20500-21500 same"};
    }
    void filterJoinsEqualNeighbours()
    {
        QFETCH(qint64, secondStart);
        QFETCH(QStringList, expected);
        QList<My_sub_ok> lines = usualLines(960, 0);
        // The first has a logo line that the filter removes, which makes the two texts equal.
        lines << line(19000, 20000, "same\nQTV", {sample(19000, {"same", "QTV"}, {box(960), box(1800, 20)})});
        lines << line(secondStart, 21500, "same", {sample(secondStart, {"same"}, {box(960)})});
        const QList<My_sub_ok> out = SubtitleMerger::filterByPosition(lines, 1920);
        QCOMPARE(describe(out.mid(4)), expected);
        QCOMPARE(out[4].list.size(), expected.size() == 1 ? 2 : 1);
    }
};

QTEST_GUILESS_MAIN(TestMergeSamples)
#include "tst_mergesamples.moc"
