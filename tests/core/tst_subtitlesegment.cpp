// The frames of one subtitle and the vote over their readings: which frames are read, when the
// vote is decided, the text it chooses where single readings differ, and that the samples given
// the voted text make one subtitle after the merge.

#include "core/subtitlemerger.h"
#include "core/subtitlesegment.h"

#include <QHash>
#include <QTest>

namespace {
// A frame image that tells which frame it is by its size.
QImage frameNumber(int i) { return QImage(i + 1, 1, QImage::Format_Grayscale8); }
int numberOf(const QImage &frame) { return frame.width() - 1; }

SubtitleSegment segmentOf(int frames)
{
    SubtitleSegment s;
    for (int i = 0; i < frames; ++i)
        s.addFrame(i * 160, frameNumber(i));
    return s;
}
}  // namespace

class TestSubtitleSegment : public QObject
{
    Q_OBJECT

private slots:
    void vote_data()
    {
        QTest::addColumn<QStringList>("readings");
        QTest::addColumn<QString>("voted");
        QTest::newRow("one reading") << QStringList{"Hello"} << "Hello";
        QTest::newRow("two of three the same") << QStringList{"Hel1o", "Hello", "Hello"} << "Hello";
        QTest::newRow("two that differ: the first") << QStringList{"Hel1o", "Hello"} << "Hel1o";
        QTest::newRow("each wrong in another character")
            << QStringList{"Hel1o World", "Hello Wor1d", "He1lo World"} << "Hello World";
        QTest::newRow("a character dropped by one") << QStringList{"Hello World", "Helo World", "Hello Wrld"}
                                                    << "Hello World";
        QTest::newRow("a speck read into the line by one") << QStringList{"Go home", "Go. home", "Go home'"}
                                                           << "Go home";
        QTest::newRow("a character two readings add") << QStringList{"Look out", "Look out!", "Lo0k out!"}
                                                       << "Look out!";
        QTest::newRow("two lines") << QStringList{"Welcome to the show\nSecond 1ine here",
                                                  "We1come to the show\nSecond line here",
                                                  "Welcome to the show\nSecond line hero"}
                                   << "Welcome to the show\nSecond line here";
        QTest::newRow("Chinese") << QStringList{"欢迎收看节目", "欢迎收看节日", "欢迊收看节目"} << "欢迎收看节目";
        QTest::newRow("empty by majority") << QStringList{"", "十", ""} << "";
        QTest::newRow("nothing to vote on") << QStringList{} << "";
    }
    void vote()
    {
        QFETCH(QStringList, readings);
        QFETCH(QString, voted);
        QCOMPARE(SubtitleSegment::vote(readings), voted);
    }

    // The frames read, in order: the middle one, then those a sixth in from the start and from
    // the end, and, when those three readings all differ, those a third in from either end; no
    // more than the segment has. Readings of one subtitle that all differ leave the vote to decide.
    void framesRead_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<QList<int>>("read");
        QTest::newRow("one frame") << 1 << QList<int>{0};
        QTest::newRow("two frames") << 2 << QList<int>{1, 0};
        QTest::newRow("three frames") << 3 << QList<int>{1, 0, 2};
        QTest::newRow("seven frames") << 7 << QList<int>{3, 1, 5, 2, 4};
        QTest::newRow("eight frames") << 8 << QList<int>{4, 1, 6, 2, 5};
        QTest::newRow("a full one") << int(SubtitleSegment::kMaxFrames) << QList<int>{8, 2, 13, 5, 10};
    }
    void framesRead()
    {
        QFETCH(int, frames);
        QFETCH(QList<int>, read);
        SubtitleSegment s = segmentOf(frames);
        QCOMPARE(s.times().size(), frames);
        QCOMPARE(s.isFull(), frames >= SubtitleSegment::kMaxFrames);
        QList<int> got;
        QImage frame;
        qint64 time = -1;
        const QStringList readings{"Good night", "Good nighf", "Gcod night", "Good niqht", "Goodnight"};
        while (s.nextFrame(&frame, &time)) {
            QCOMPARE(time, numberOf(frame) * 160);
            got.append(numberOf(frame));
            s.addReading({readings.at(got.size() - 1)}, {});
        }
        QCOMPARE(got, read);
        QCOMPARE(s.framesRead(), read.size());
        QVERIFY(!s.splitsIntoParts());
        SubtitleSegment::Reading last;
        QVERIFY(s.readingOf(frames - 1, &last));
        QCOMPARE(last.lines, QStringList{"Good night"});  // voted, or the first of two
    }

    // Over a busy picture a character of a subtitle may read wrong in a third of its frames, with
    // other specks read into some readings: the first three readings all differ, and two of them
    // have the wrong character. Two more readings decide it.
    void threeReadingsThatAllDifferReadTwoMore()
    {
        SubtitleSegment s = segmentOf(15);
        const QHash<int, QStringList> readings{{7, {"Fragtal line 1 behind the words"}},
                                               {2, {"Fragtal line 1 behind the words", "门真"}},
                                               {12, {"Fractal line 1 behind the words"}},
                                               {5, {"Fractal line 1 behind the words"}},
                                               {10, {"Fractal line 1 behind the words"}}};
        QList<int> read;
        QImage frame;
        while (s.nextFrame(&frame, nullptr)) {
            read.append(numberOf(frame));
            s.addReading(readings.value(numberOf(frame)), {});
        }
        QCOMPARE(read, (QList<int>{7, 2, 12, 5, 10}));
        QVERIFY(!s.splitsIntoParts());
        QCOMPARE(s.result().lines, QStringList{"Fractal line 1 behind the words"});
    }

    // Two readings that agree decide the vote; a frame that could not be read takes no part in
    // it and the next kept frame is read instead.
    void readingStops()
    {
        SubtitleSegment agree = segmentOf(9);
        agree.addReading({"Hello"}, {QRect(1, 2, 3, 4)});
        QVERIFY(agree.nextFrame(nullptr, nullptr));
        agree.addReading({"Hello"}, {QRect(1, 2, 3, 5)});
        QVERIFY(!agree.nextFrame(nullptr, nullptr));
        QCOMPARE(agree.result().lines, QStringList{"Hello"});
        QCOMPARE(agree.result().boxes, QList<QRect>{QRect(1, 2, 3, 4)});

        SubtitleSegment failing = segmentOf(9);
        failing.addReading({}, {}, false);
        failing.addReading({"Hello"}, {});
        QImage frame;
        QVERIFY(failing.nextFrame(&frame, nullptr));
        QCOMPARE(numberOf(frame), 7);  // a sixth in from the end
        failing.addReading({}, {}, false);
        QVERIFY(!failing.nextFrame(nullptr, nullptr));
        QCOMPARE(failing.readings(), 1);
        QCOMPARE(failing.framesRead(), 3);
        QCOMPARE(failing.result().lines, QStringList{"Hello"});

        // A clean first reading ends the reading; nothing read at all gives no result.
        SubtitleSegment clean = segmentOf(5);
        clean.addReading({"Hello", "World"}, {});
        clean.finishReading();
        QVERIFY(!clean.nextFrame(nullptr, nullptr));
        QCOMPARE(clean.result().lines, (QStringList{"Hello", "World"}));
        QVERIFY(segmentOf(3).result().lines.isEmpty());
    }

    // Readings that cannot be of one subtitle (a line where another frame reads nothing, or
    // lines far apart): the change test missed a change in the segment. The segment splits where
    // neighbouring readings disagree, found by halving rather than by reading every frame, and
    // each part is voted on: every frame of a part gets that part's text, even where the frames
    // of one subtitle read differently over a busy picture.
    void readingsOfTwoSubtitlesSplitIntoParts_data()
    {
        QTest::addColumn<QStringList>("before");  // what the frames before the change read, in turn
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("change");  // the first frame of the second subtitle
        QTest::addColumn<QString>("votedBefore");
        QTest::addColumn<QString>("votedAfter");
        QTest::newRow("a line, then nothing") << QStringList{"Yes, sir"} << QStringList{""} << 7 << "Yes, sir" << "";
        QTest::newRow("nothing, then a line") << QStringList{""} << QStringList{"Yes, sir"} << 3 << "" << "Yes, sir";
        QTest::newRow("two other lines") << QStringList{"Yes, sir"} << QStringList{"Go home now"} << 6 << "Yes, sir"
                                         << "Go home now";
        QTest::newRow("two lines, each frame read another way")
            << QStringList{"Yes, sir", "Yes. sir", "Yes, sin", "Ves, sir", "Yes, sir'"}
            << QStringList{"Go home now", "Go h0me now", "Go home n0w", "Ga home now", "Go home now."} << 9
            << "Yes, sir" << "Go home now";
    }
    void readingsOfTwoSubtitlesSplitIntoParts()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(int, change);
        QFETCH(QString, votedBefore);
        QFETCH(QString, votedAfter);
        const int n = SubtitleSegment::kMaxFrames;
        const auto linesOf = [](const QString &t) { return t.isEmpty() ? QStringList() : QStringList{t}; };
        SubtitleSegment s = segmentOf(n);
        QImage frame;
        QList<int> read;
        while (s.nextFrame(&frame, nullptr)) {
            const int i = numberOf(frame);
            read.append(i);
            const QStringList &texts = i < change ? before : after;
            s.addReading(linesOf(texts.at(i % texts.size())), {});
        }
        QVERIFY(s.splitsIntoParts());
        // Both frames next to the change were read, and far from every frame.
        QVERIFY2(read.contains(change - 1) && read.contains(change), qPrintable(QTest::toString(read)));
        QVERIFY2(read.size() <= n / 2, qPrintable(QString::number(read.size())));
        for (int i = 0; i < n; ++i) {
            SubtitleSegment::Reading r;
            QVERIFY2(s.readingOf(i, &r), qPrintable(QString::number(i)));
            QCOMPARE(r.lines, linesOf(i < change ? votedBefore : votedAfter));
        }
        SubtitleSegment::Reading held;
        QVERIFY(!s.heldReading(&held));
    }

    // Over a busy picture the first and last frames of one subtitle may read far apart while each
    // is close to the ones between: neighbours agree, so the segment is one subtitle with the
    // voted text, and no frame beyond the vote's five is read.
    void driftingReadingsStayOneSubtitle()
    {
        SubtitleSegment s = segmentOf(12);
        const QHash<int, QString> readings{
            {6, "abcdefgh"}, {2, "abcdWXYZ"}, {10, "QRSTefgh"}, {4, "abcdeXYZ"}, {8, "QRcdefgh"}};
        QImage frame;
        while (s.nextFrame(&frame, nullptr))
            s.addReading({readings.value(numberOf(frame))}, {});
        QVERIFY(!SubtitleSegment::oneSubtitle(readings[2], readings[10]));
        QVERIFY(!s.splitsIntoParts());
        QCOMPARE(s.framesRead(), 5);
        for (int i = 0; i < 12; ++i) {
            SubtitleSegment::Reading r;
            QVERIFY(s.readingOf(i, &r));
            QCOMPARE(r.lines, QStringList{"abcdefgh"});
        }
    }

    // A part votes over at most kMaxReadings readings, those nearest its middle: the frames read
    // by the halving next to the change (where a subtitle fades) do not outvote them.
    void partVotesOverReadingsNearItsMiddle()
    {
        SubtitleSegment s = segmentOf(16);
        QImage frame;
        while (s.nextFrame(&frame, nullptr)) {
            const int i = numberOf(frame);
            // The second subtitle from frame 3 on; frames 3 to 5 fade in and read it badly.
            const QString text = i < 3 ? QString() : i < 6 ? QStringLiteral("Welc0me h0me") : QStringLiteral("Welcome home");
            s.addReading(text.isEmpty() ? QStringList() : QStringList{text}, {});
        }
        QVERIFY(s.splitsIntoParts());
        SubtitleSegment::Reading r;
        QVERIFY(s.readingOf(4, &r));
        QCOMPARE(r.lines, QStringList{"Welcome home"});
        QVERIFY(s.readingOf(1, &r));
        QVERIFY(r.lines.isEmpty());
    }

    // Readings over the picture alone that end early (the second engine stops reading a bare
    // picture whose readings differ): the frames read keep their own, those between get nothing.
    void endedSplitGivesFramesBetweenNothing()
    {
        SubtitleSegment s = segmentOf(12);
        s.addReading({"~~ ,,"}, {});   // frame 6
        s.addReading({"Il ii"}, {});    // frame 2
        QVERIFY(s.splitsIntoParts());
        s.finishReading();
        SubtitleSegment::Reading r;
        QVERIFY(s.readingOf(6, &r));
        QCOMPARE(r.lines, QStringList{"~~ ,,"});
        QVERIFY(s.readingOf(2, &r));
        QCOMPARE(r.lines, QStringList{"Il ii"});
        for (int i : {0, 4, 9, 11})
            QVERIFY2(!s.readingOf(i, &r), qPrintable(QString::number(i)));
    }

    // A subtitle whose frames read differently, each wrong somewhere: every frame gets the voted
    // text, and the merge makes one subtitle of them with that text, over the whole segment. Given
    // their own readings instead, the merge does not find that text.
    void votedFramesMakeOneSubtitle()
    {
        const QStringList readings{"Hel1o World", "Hello Wor1d", "He11o World", "Hello World.", "HeIlo World",
                                   "Hello Wcrld", "Hello  World", "Hallo World"};
        SubtitleSegment s;
        for (int i = 0; i < readings.size(); ++i)
            s.addFrame(1000 + i * 160, QImage(8, 8, QImage::Format_Grayscale8));
        QImage frame;
        qint64 time = 0;
        while (s.nextFrame(&frame, &time))
            s.addReading({readings.at((time - 1000) / 160)}, {});
        const SubtitleSegment::Reading voted = s.result();
        QCOMPARE(voted.lines, QStringList{"Hello World"});

        // The frames around it show nothing.
        QList<My_sub> samples, own;
        for (qint64 t : {520, 680, 840}) {
            samples.append({t, {}, 1, {}});
            own.append({t, {}, 1, {}});
        }
        for (int i = 0; i < readings.size(); ++i) {
            samples.append({s.times().at(i), voted.lines, 1, {}});
            own.append({s.times().at(i), {readings.at(i)}, 1, {}});
        }
        for (qint64 t : {2280, 2440, 2600}) {
            samples.append({t, {}, 1, {}});
            own.append({t, {}, 1, {}});
        }
        const QList<My_sub_ok> lines = SubtitleMerger::mergeSamples(samples);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().text, QStringLiteral("Hello World"));
        QCOMPARE(lines.first().intime, 1000);
        QCOMPARE(lines.first().outtime, 1000 + 8 * 160);
        const QList<My_sub_ok> ownLines = SubtitleMerger::mergeSamples(own);
        QVERIFY(ownLines.size() != 1 || ownLines.first().text != QStringLiteral("Hello World"));
    }

    // What a segment hands on to the one that continues it: the voted reading when the readings
    // were of one subtitle, nothing when no frame was recognised or each frame split into parts. The
    // continuation gives it to every frame without reading one.
    void continuationTakesOverTheHeldReading_data()
    {
        QTest::addColumn<QStringList>("readings");
        QTest::addColumn<QList<bool>>("recognised");
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("text");
        QTest::newRow("voted") << QStringList{"Hel1o", "Hello", "Hello"} << QList<bool>{true, true, true} << true << "Hello";
        QTest::newRow("nothing read") << QStringList{"", ""} << QList<bool>{true, true} << true << "";
        QTest::newRow("not recognised") << QStringList{"Hello"} << QList<bool>{false} << false << "";
        QTest::newRow("two subtitles") << QStringList{"Hello", "Goodbye, then"} << QList<bool>{true, true} << false << "";
    }
    void continuationTakesOverTheHeldReading()
    {
        QFETCH(QStringList, readings);
        QFETCH(QList<bool>, recognised);
        QFETCH(bool, held);
        QFETCH(QString, text);
        SubtitleSegment first = segmentOf(SubtitleSegment::kMaxFrames);
        for (int i = 0; i < readings.size(); ++i) {
            QVERIFY(first.nextFrame(nullptr, nullptr));
            first.addReading(readings[i].isEmpty() ? QStringList{} : QStringList{readings[i]}, {QRect(1, 2, 3, 4)},
                             recognised[i]);
        }
        first.finishReading();
        SubtitleSegment::Reading reading;
        QCOMPARE(first.heldReading(&reading), held);
        if (!held)
            return;
        QCOMPARE(reading.lines.join(QLatin1Char('\n')), text);

        SubtitleSegment next = segmentOf(5);
        next.reuse(reading);
        QVERIFY(!next.nextFrame(nullptr, nullptr));
        QCOMPARE(next.framesRead(), 0);
        for (int i = 0; i < 5; ++i) {
            SubtitleSegment::Reading got;
            QVERIFY(next.readingOf(i, &got));
            QCOMPARE(got.lines, reading.lines);
            QCOMPARE(got.boxes, QList<QRect>{QRect(1, 2, 3, 4)});
        }
    }
};

QTEST_MAIN(TestSubtitleSegment)
#include "tst_subtitlesegment.moc"
