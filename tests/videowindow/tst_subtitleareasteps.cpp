// The pure steps of the subtitle-area analysis on tables of boxes: grouping consecutive samples
// whose main box stays in place, the box that recurs most often, and widening it into a region
// clipped to the frame; and choosing the subtitle band: changing text lines in one band win over
// static text, patterns read in pieces, and text that never changes, and a tie is said to be one.
#include <QTest>

#include <functional>

#include "videowindow/subtitleareaanalysis.h"
#include "videowindow/subtitleareasteps.h"

// Registers the sample list as a metatype so that QTest::addColumn and QFETCH can carry it as a
// data column in the data-driven rows below.
Q_DECLARE_METATYPE(QList<BoxSample>)

namespace {
// A subtitle line near the bottom of a 1280 x 720 frame, a logo at the top right, and a second
// subtitle of another width in the same band.
const QRect kLine(440, 600, 400, 60);
// The offsets of 3 and 2 pixels stay within the 5-pixel tolerance that dominant passes, so every
// step treats kLineMoved as the same box as kLine.
const QRect kLineMoved(443, 602, 400, 60);  // within the detector's jitter of kLine
// kOther is in the same band as kLine but its area is 880 x 60 = 52800 against kLine's 24000, so
// it is the main box of any sample that holds it.
const QRect kOther(200, 600, 880, 60);
// At 90 x 40 = 3600 the logo is smaller than either line, so it is the main box only in samples
// that hold nothing else.
const QRect kLogo(1150, 28, 90, 40);

BoxSample sample(qint64 time, QList<QRect> boxes)
{
    BoxSample s;
    s.time = time;
    s.boxes = boxes;
    return s;
}

// "start-end:count" per group, with the group's boxes.
QString describe(const QList<BoxGroup> &groups)
{
    QStringList parts;
    for (const BoxGroup &g : groups) {
        QStringList times;
        for (const BoxSample &s : g.samples)
            times << QString::number(s.time);
        QStringList boxes;
        for (const QRect &r : g.boxes)
            boxes << QStringLiteral("%1,%2,%3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        parts << QStringLiteral("%1-%2[%3]{%4}").arg(g.start).arg(g.end).arg(times.join(QLatin1Char(' ')),
                                                                               boxes.join(QLatin1Char(' ')));
    }
    return parts.join(QLatin1String(" | "));
}
}  // namespace

class TestSubtitleAreaSteps : public QObject
{
    Q_OBJECT
private slots:
    void grouping_data()
    {
        QTest::addColumn<QList<BoxSample>>("samples");
        QTest::addColumn<QString>("expected");

        // With no samples, or with only one, no consecutive pair exists to form a run, so the
        // result is empty.
        QTest::newRow("no sample") << QList<BoxSample>{} << "";
        QTest::newRow("one sample forms no run") << QList<BoxSample>{sample(0, {kLine})} << "";
        // The group's boxes come from its representative sample (750: kLine then kLogo), not from
        // the first sample, which lists kLogo first.
        QTest::newRow("a subtitle that stays, logo beside it")
            << QList<BoxSample>{sample(0, {kLogo, kLine}), sample(250, {kLineMoved, kLogo}),
                                sample(500, {kLine, kLogo}), sample(750, {kLine, kLogo})}
            << "0-750[0 250 500 750]{440,600,400x60 1150,28,90x40}";
        // With 3 as the run length, an earlier run of exactly 3 is kept but the final run must be
        // longer than 3.
        QTest::newRow("earlier run of 3 survives, last run of exactly 3 is dropped")
            << QList<BoxSample>{sample(0, {kLine}), sample(250, {kLine}), sample(500, {kLine}),
                                sample(750, {kLogo}), sample(1000, {kLogo}), sample(1250, {kLogo})}
            << "0-500[0 250 500]{440,600,400x60}";
        QTest::newRow("last run of 4 survives")
            << QList<BoxSample>{sample(0, {kLine}), sample(250, {kLine}), sample(500, {kLine}),
                                sample(750, {kOther}), sample(1000, {kOther}), sample(1250, {kOther}),
                                sample(1500, {kOther})}
            << "0-500[0 250 500]{440,600,400x60} | 750-1500[750 1000 1250 1500]{200,600,880x60}";
        // kLogo and kOther are each main box of one sample only, so grouping begins at 500, where
        // two consecutive main boxes first agree.
        QTest::newRow("samples before the first similar pair belong to no run")
            << QList<BoxSample>{sample(0, {kLogo}), sample(250, {kOther}), sample(500, {kLine}),
                                sample(750, {kLine}), sample(1000, {kLine}), sample(1250, {kLine})}
            << "500-1250[500 750 1000 1250]{440,600,400x60}";
        // The kLogo run at 10-11 is too short, but the next run starts at 12, only 1 ms later, so
        // it is merged in front with its samples reversed (11 10); the start becomes 10 while the
        // boxes stay those of the kLine run.
        QTest::newRow("a short run right before the next joins it, samples reversed in front")
            << QList<BoxSample>{sample(10, {kLogo}), sample(11, {kLogo}), sample(12, {kLine}), sample(13, {kLine}),
                                sample(14, {kLine}), sample(15, {kLine})}
            << "10-15[11 10 12 13 14 15]{440,600,400x60}";
        // Here the gap is 13 - 11 = 2 ms, so the short kLogo run is dropped instead of merged.
        QTest::newRow("a short run 2 ms or more before the next is dropped")
            << QList<BoxSample>{sample(10, {kLogo}), sample(11, {kLogo}), sample(13, {kLine}), sample(14, {kLine}),
                                sample(15, {kLine}), sample(16, {kLine})}
            << "13-16[13 14 15 16]{440,600,400x60}";
        // Samples with no boxes form their own group, and the length rule does not remove it: two
        // samples are kept as 0-250 with empty boxes.
        QTest::newRow("a short run without boxes survives")
            << QList<BoxSample>{sample(0, {}), sample(250, {}), sample(500, {kLine}), sample(750, {kLine}),
                                sample(1000, {kLine}), sample(1250, {kLine})}
            << "0-250[0 250]{} | 500-1250[500 750 1000 1250]{440,600,400x60}";
        // The main box alternates between kLine and kOther because both are larger than kLogo; no
        // two neighbours agree, so nothing groups even though the logo is in every sample.
        QTest::newRow("main box is the largest, not the first")
            << QList<BoxSample>{sample(0, {kLogo, kLine}), sample(250, {kLogo, kOther}), sample(500, {kLogo, kLine}),
                                sample(750, {kLogo, kOther})}
            << "";
        // Boxes of zero width have no area and never count as main box, so identical samples still
        // give no group.
        QTest::newRow("zero-area boxes are never the main box")
            << QList<BoxSample>{sample(0, {QRect(5, 5, 0, 40)}), sample(250, {QRect(5, 5, 0, 40)}),
                                sample(500, {QRect(5, 5, 0, 40)}), sample(750, {QRect(5, 5, 0, 40)})}
            << "";
        // All main boxes tie at 24000, so the later sample (750, kLineMoved) becomes the
        // representative.
        QTest::newRow("representative: the largest main box, ties to the later sample")
            << QList<BoxSample>{sample(0, {kLine}), sample(250, {kLineMoved, kLogo}), sample(500, {kLine}),
                                sample(750, {kLineMoved})}
            << "0-750[0 250 500 750]{443,602,400x60}";
    }
    void grouping()
    {
        QFETCH(QList<BoxSample>, samples);
        QFETCH(QString, expected);
        // 0.6 and 3 are the thresholds every row above assumes; the run rows show 3 as the
        // shortest run kept before the last.
        QCOMPARE(describe(groupBoxSamples(samples, 0.6, 3)), expected);
    }

    void dominant_data()
    {
        QTest::addColumn<QList<QList<QRect>>>("groupBoxes");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("no group") << QList<QList<QRect>>{} << QRect();
        QTest::newRow("groups without boxes") << QList<QList<QRect>>{{}, {}} << QRect();
        // kLineMoved and (445,605,405,65) are each within 5 pixels of kLine in every coordinate,
        // so kLine counts 3 against kOther's 1 and is returned as the first box seen.
        QTest::newRow("most frequent wins, counted by the first box seen")
            << QList<QList<QRect>>{{kOther}, {kLine}, {kLineMoved}, {QRect(445, 605, 405, 65)}} << kLine;
        // A 6-pixel shift in x exceeds the tolerance of 5, so kLine and its shifted copy count 1
        // each and kOther wins with 2.
        QTest::newRow("a difference of 6 is another box")
            << QList<QList<QRect>>{{kOther}, {kLine}, {QRect(446, 600, 400, 60)}, {kOther}} << kOther;
        // kOther and kLine both count 2; kOther was counted first, so it wins.
        QTest::newRow("ties go to the first counted")
            << QList<QList<QRect>>{{kOther, kLine}, {kLine, kOther}} << kOther;
        // Every box of a group counts, not only the first: kLogo appears in both groups and counts
        // 2, against 1 each for the lines.
        QTest::newRow("every box of a group counts")
            << QList<QList<QRect>>{{kLine, kLogo}, {kOther, kLogo}} << kLogo;
    }
    void dominant()
    {
        QFETCH(QList<QList<QRect>>, groupBoxes);
        QFETCH(QRect, expected);
        QList<BoxGroup> groups;
        for (const QList<QRect> &boxes : groupBoxes) {
            BoxGroup g;
            g.boxes = boxes;
            groups << g;
        }
        // 5 is the per-coordinate tolerance in pixels that the rows above are built around.
        QCOMPARE(dominantBox(groups, 5), expected);
    }

    void staticBoxes_data()
    {
        QTest::addColumn<QList<BoxSample>>("samples");
        QTest::addColumn<QString>("expected");  // the boxes kept, per sample
        // It differs from kLogo by up to 9 pixels, more than dominant's tolerance, yet the row
        // expects it to be removed as the same logo.
        const QRect logoJitter(1141, 25, 95, 46);  // the same logo as the detector sees it elsewhere
        // The logo is in all four samples, so it is removed everywhere; samples left with no boxes
        // show as empty strings between the separators.
        QTest::newRow("a logo in every sample goes, subtitles stay")
            << QList<BoxSample>{sample(0, {kLogo}), sample(250, {kLine, logoJitter}), sample(500, {kLogo, kOther}),
                                sample(750, {kLogo})}
            << " | 440,600,400x60 | 200,600,880x60 | ";
        // The logo is missing from 1 sample in 4, or 25%, more than the tenth that 0.9 allows, so
        // it stays.
        QTest::newRow("a box missing from more than a tenth of the samples stays")
            << QList<BoxSample>{sample(0, {kLogo}), sample(250, {kLine, kLogo}), sample(500, {kLine}),
                                sample(750, {kLine, kLogo})}
            << "1150,28,90x40 | 440,600,400x60 1150,28,90x40 | 440,600,400x60 | 440,600,400x60 1150,28,90x40";
        // When every box is static, the samples come back unchanged instead of empty.
        QTest::newRow("nothing but static boxes: unchanged")
            << QList<BoxSample>{sample(0, {kLine}), sample(250, {kLineMoved}), sample(500, {kLine})}
            << "440,600,400x60 | 443,602,400x60 | 440,600,400x60";
        QTest::newRow("no samples") << QList<BoxSample>{} << "";
    }
    void staticBoxes()
    {
        QFETCH(QList<BoxSample>, samples);
        QFETCH(QString, expected);
        const QList<BoxSample> kept = withoutStaticBoxes(samples, 0.6, 0.9);
        // The step removes boxes only: the count and the time of each sample must come through
        // unchanged.
        QCOMPARE(kept.size(), samples.size());
        QStringList parts;
        for (int i = 0; i < kept.size(); ++i) {
            QCOMPARE(kept[i].time, samples[i].time);
            QStringList boxes;
            for (const QRect &r : kept[i].boxes)
                boxes << QStringLiteral("%1,%2,%3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
            parts << boxes.join(QLatin1Char(' '));
        }
        QCOMPARE(parts.join(QLatin1String(" | ")), expected);
    }

    void region_data()
    {
        QTest::addColumn<QList<QList<QRect>>>("groupBoxes");
        QTest::addColumn<QRect>("dominant");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QRect>("expected");
        const QSize frame(1280, 720);
        // kLine widened 2.5 times about its centre: (140, 555) 1000 x 150.
        // Lines that meet it are taken in with half their height of margin on every side.
        QTest::newRow("one line: the widened box")
            << QList<QList<QRect>>{{kLine}} << kLine << frame << QRect(140, 555, 1000, 150);
        // The upper line (y 525, height 50) meets the widened band, which starts at 555; its
        // margin of 25 pulls the top to 500, and the bottom stays at 705, giving a height of 205.
        QTest::newRow("the upper line of a two-line subtitle is taken in")
            << QList<QList<QRect>>{{kLine}, {QRect(420, 600, 440, 60), QRect(300, 525, 680, 50)}} << kLine << frame
            << QRect(140, 500, 1000, 205);
        // With a margin of 32 the line spans x 28..1352; the union is cut at the frame's 1280,
        // giving a width of 1252, and its y range 566..694 lies inside 555..705.
        QTest::newRow("a longer line in the band widens it, cut at the frame")
            << QList<QList<QRect>>{{kLine}, {QRect(60, 598, 1260, 64)}} << kLine << frame
            << QRect(28, 555, 1252, 150);
        // Neither the logo nor (100,100,300,50) meets the band 555..705, so the result is the
        // widened box alone.
        QTest::newRow("boxes elsewhere stay out")
            << QList<QList<QRect>>{{kLine, kLogo}, {QRect(100, 100, 300, 50)}} << kLine << frame
            << QRect(140, 555, 1000, 150);
        // A null dominant box yields a null region, along with the warning that region() expects.
        QTest::newRow("no dominant box") << QList<QList<QRect>>{{kLine}} << QRect() << frame << QRect();
    }
    void region()
    {
        QFETCH(QList<QList<QRect>>, groupBoxes);
        QFETCH(QRect, dominant);
        QFETCH(QSize, frame);
        QFETCH(QRect, expected);
        QList<BoxGroup> groups;
        for (const QList<QRect> &boxes : groupBoxes) {
            BoxGroup g;
            g.boxes = boxes;
            groups << g;
        }
        // ignoreMessage both silences the warning and makes the test fail if the warning is not
        // emitted, so null rows also check that the warning appears.
        if (expected.isNull())
            QTest::ignoreMessage(QtWarningMsg, "inflateAndClampRect: Invalid input rect or boundary size.");
        QCOMPARE(subtitleRegion(groups, dominant, 2.5, frame), expected);
    }

    void inflateAndClamp_data()
    {
        QTest::addColumn<QRect>("box");
        QTest::addColumn<double>("factor");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QRect>("expected");
        // Centre (960, 930); 2.5 times gives 1800 x 150, so the left edge is 960 - 900 = 60 and
        // the top is 930 - 75 = 855.
        QTest::newRow("bottom centre, cut at the bottom")
            << QRect(600, 900, 720, 60) << 2.5 << QSize(1920, 1080) << QRect(60, 855, 1800, 150);
        // Centre (640, 620); 1000 x 100 puts the top-left at (140, 570).
        QTest::newRow("inside the frame") << QRect(440, 600, 400, 40) << 2.5 << QSize(1280, 720)
                                          << QRect(140, 570, 1000, 100);
        // Widening would start at (-65, -5); the box is moved to 0 and keeps its full 250 x 50
        // instead of being cut.
        QTest::newRow("near the top-left: starts at 0 with full size")
            << QRect(10, 10, 100, 20) << 2.5 << QSize(1280, 720) << QRect(0, 0, 250, 50);
        // At the right and bottom the box is cut rather than moved: the left edge stays at 1725
        // and the top at 1018, and the size shrinks to end at 1920 and 1080.
        QTest::newRow("cut at the right and bottom edges")
            << QRect(1800, 1040, 100, 30) << 2.5 << QSize(1920, 1080) << QRect(1725, 1018, 195, 62);
        // 33 x 2.5 = 82.5 and 11 x 2.5 = 27.5 truncate to 82 and 27.
        QTest::newRow("odd sizes truncate") << QRect(100, 100, 33, 11) << 2.5 << QSize(640, 480)
                                            << QRect(75, 92, 82, 27);
        // 1500 pixels exceed the 854-pixel frame, so the box spans the whole width from 0; the top
        // is 320 - 50 = 270.
        QTest::newRow("wider than the frame") << QRect(100, 300, 600, 40) << 2.5 << QSize(854, 480)
                                              << QRect(0, 270, 854, 100);
        QTest::newRow("null box") << QRect() << 2.5 << QSize(1280, 720) << QRect();
        QTest::newRow("empty frame") << QRect(10, 10, 100, 20) << 2.5 << QSize(0, 0) << QRect();
    }
    void inflateAndClamp()
    {
        QFETCH(QRect, box);
        QFETCH(double, factor);
        QFETCH(QSize, frame);
        QFETCH(QRect, expected);
        if (expected.isNull())
            QTest::ignoreMessage(QtWarningMsg, "inflateAndClampRect: Invalid input rect or boundary size.");
        QCOMPARE(inflateAndClampRect(box, factor, frame), expected);
    }

    void sampleTimes_data()
    {
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<quint64>("upper");  // the range of each draw, 2 m
        QTest::addColumn<QList<qint64>>("first");
        QTest::addColumn<qint64>("last");
        // Draws in the middle of their range: every sample lies on its step.
        QTest::newRow("60 s: step 1500, ±750") << qint64(60000) << quint64(1500)
                                               << QList<qint64>{0, 1500, 3000} << qint64(58500);
        // 300 / 40 = 7.5 truncates to a step of 7; the last sample is 39 x 7 = 273, and m is 10.
        QTest::newRow("300 ms: step 7, ±10") << qint64(300) << quint64(20) << QList<qint64>{0, 7, 14} << qint64(273);
        // A 30 ms file gives a step below 1, raised to 1; sample 39 is clamped to 29, one below
        // the end.
        QTest::newRow("30 ms: step 1, clamped below the end") << qint64(30) << quint64(20)
                                                             << QList<qint64>{0, 1, 2} << qint64(29);
        // A zero duration means unknown, and every one of the 40 times is -1.
        QTest::newRow("unknown duration: every sample at -1") << qint64(0) << quint64(20)
                                                             << QList<qint64>{-1, -1, -1} << qint64(-1);
    }
    void sampleTimes()
    {
        QFETCH(qint64, duration);
        QFETCH(quint64, upper);
        QFETCH(QList<qint64>, first);
        QFETCH(qint64, last);
        QList<quint64> uppers;
        // The stub records each upper bound it is given and returns the middle of the range, so
        // every time lands exactly on its step.
        const QList<qint64> times = SubtitleAreaAnalysis::sampleTimes(duration, [&uppers](quint64 u) {
            uppers << u;
            return u / 2;
        });
        QCOMPARE(times.size(), 40);
        QCOMPARE(times.mid(0, 3), first);
        QCOMPARE(times.last(), last);
        // All 40 draws must be asked with the same range, 2m.
        QCOMPARE(uppers, QList<quint64>(40, upper));
        // The extremes of the draw move a sample by at most m either way, clamped to the file.
        const QList<qint64> low = SubtitleAreaAnalysis::sampleTimes(duration, [](quint64) { return 0; });
        const QList<qint64> high = SubtitleAreaAnalysis::sampleTimes(duration, [](quint64 u) { return u; });
        for (int i = 0; i < 40; ++i) {
            QVERIFY(low[i] <= times[i] && times[i] <= high[i]);
            // The spread between the extremes is at most 2m, and for a known duration it stays
            // inside 0..duration-1.
            QVERIFY(high[i] - low[i] <= qint64(upper));
            if (duration > 0)
                QVERIFY(low[i] >= 0 && high[i] < duration);
        }
    }

    // 40 samples of a 1280 x 720 frame; `make(i)` gives the boxes of sample i.
    static QList<BoxSample> samples40(const std::function<QList<QRect>(int)> &make)
    {
        QList<BoxSample> list;
        // The samples are 250 ms apart, from 0 to 9750.
        for (int i = 0; i < 40; ++i)
            list << sample(i * 250, make(i));
        return list;
    }

    void chooseSubtitleBand_data()
    {
        QTest::addColumn<QList<BoxSample>>("samples");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<QRect>("mustHold");     // inside the region when Found
        QTest::addColumn<QRect>("mustNotMeet");  // outside it

        using V = SubtitleBandChoice::Verdict;
        // Subtitles of changing width, centred at the bottom, shown in three samples of four;
        // a logo throughout.
        const auto bottomLine = [](int i) {
            // The width cycles 300, 500, 700, changing every four samples; at 700 the line spans x
            // 290..990.
            const int w = 300 + (i / 4) % 3 * 200;
            return QRect(640 - w / 2, 600, w, 56);
        };
        QTest::newRow("subtitles and a logo")
            << samples40([&](int i) { return i % 4 == 3 ? QList<QRect>{kLogo} : QList<QRect>{bottomLine(i), kLogo}; })
            << int(V::Found) << QRect(340, 600, 600, 56) << kLogo;
        // Two-line subtitles now and then: the line above joins the region.
        QTest::newRow("two lines")
            << samples40([&](int i) {
                   QList<QRect> boxes{bottomLine(i), kLogo};
                   // Every fifth sample adds a line at y 530, so the region must reach from 530
                   // down to 600 + 56 = 656, a height of 126.
                   if (i % 5 == 0)
                       boxes << QRect(500, 530, 280, 56);
                   return boxes;
               })
            << int(V::Found) << QRect(340, 530, 600, 126) << kLogo;
        // A clock: text that stays in place (its content changes, its box does not).
        QTest::newRow("only a clock and a logo")
            << samples40([](int) { return QList<QRect>{QRect(2, 2, 97, 17), kLogo}; }) << int(V::NoText) << QRect()
            << QRect();
        // A moving checkerboard read in pieces: small squares, now and then a few joined into a
        // line shape, in every sample; a box taller than wide around it.
        QTest::newRow("checkerboard pieces")
            << samples40([](int i) {
                   QList<QRect> boxes;
                   for (int k = 0; k < 8; ++k) {
                       for (const int y : {594, 610, 626})
                           boxes << QRect(800 + 32 * k + i % 3, y, 22, 13);
                       boxes << QRect(802, 450 + 32 * k, 10, 10);
                   }
                   if (i % 3 == 0)
                       boxes << QRect(862, 610, 40 + 6 * (i % 4), 17);
                   // The tall enclosing box, 79 x 111, moves by 10 pixels per sample.
                   boxes << QRect(800 + (i % 5) * 10, 450, 79, 111);
                   return boxes;
               })
            << int(V::NoText) << QRect() << QRect();
        // The same line in every other sample and the same width always (a station name that
        // blinks): no text changes there.
        QTest::newRow("unchanging text")
            << samples40([](int i) { return i % 2 ? QList<QRect>{QRect(440, 600, 400, 56)} : QList<QRect>{}; })
            << int(V::NoText) << QRect() << QRect();
        // Changing lines at the bottom, and as many at the top: neither is clearly the subtitles.
        QTest::newRow("two bands alike")
            << samples40([&](int i) {
                   const QRect b = bottomLine(i);
                   // Each bottom line is copied to y 60 with the same width, so the two bands
                   // change equally and the verdict is Unclear.
                   return QList<QRect>{b, QRect(b.x(), 60, b.width(), 56)};
               })
            << int(V::Unclear) << QRect() << QRect();
        QTest::newRow("no samples") << QList<BoxSample>() << int(V::NoText) << QRect() << QRect();
    }
    void chooseSubtitleBand()
    {
        QFETCH(QList<BoxSample>, samples);
        QFETCH(int, verdict);
        QFETCH(QRect, mustHold);
        QFETCH(QRect, mustNotMeet);
        const QSize frame(1280, 720);
        // The leading :: selects the free function rather than this class's slot of the same name.
        const SubtitleBandChoice choice = ::chooseSubtitleBand(samples, frame);
        QCOMPARE(int(choice.verdict), verdict);
        // Every verdict other than Found must come with a null region.
        if (choice.verdict != SubtitleBandChoice::Verdict::Found) {
            QVERIFY(choice.region.isNull());
            return;
        }
        QVERIFY(QRect(QPoint(0, 0), frame).contains(choice.region));
        // On failure the message prints the region that was found.
        QVERIFY2(choice.region.contains(mustHold), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(choice.region.x())
                                                                  .arg(choice.region.y()).arg(choice.region.width())
                                                                  .arg(choice.region.height())));
        QVERIFY(!choice.region.intersects(mustNotMeet));
    }
};

// The steps use only QRect, QSize and lists, so no GUI application object is created.
QTEST_GUILESS_MAIN(TestSubtitleAreaSteps)
#include "tst_subtitleareasteps.moc"
