// Short subtitles on the decoder path: cues of 0.5 to 1 s over a moving background, and lines of
// several words upright and italic, run through the decoder with PaddleOCR at the task's normal
// frame step. Every subtitle is read exactly, blanks included, in enough sampled frames for the
// merge to keep it (three), and the merge keeps every one of them with its time, except that it
// joins a subtitle with its neighbour when they differ in one character ("Look out" / "Look out!"):
// it groups neighbouring samples by the similarity of their texts.

#include "core/subtitlemerger.h"
#include "decoderruntest.h"
#include "testsupport.h"

#include <QTest>

#include <cstdio>

using namespace DecoderRunTest;

class TestDecoderPathCues : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useBuiltInModels(); }

    void everySubtitleSurvives_data()
    {
        QTest::addColumn<QString>("name");
        // Subtitles the merge folds into their neighbour (the group keeps its most frequent text).
        QTest::addColumn<QStringList>("joined");
        QTest::newRow("short cues, moving background") << QStringLiteral("short_moving_854x480")
                                                       << QStringList{"Look out!", "Which boat"};
        QTest::newRow("words") << QStringLiteral("words_1280x720") << QStringList();
        QTest::newRow("words, italic") << QStringLiteral("words_italic_1280x720") << QStringList();
    }
    void everySubtitleSurvives()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, joined);
        const TestSupport::FixtureVideo video = TestSupport::fixtureVideo(name);
        QVERIFY2(!video.path.isEmpty(), "fixture missing");
        const QRect region(0, video.height * 2 / 3, video.width, video.height / 3);
        const QList<My_sub> samples = run(video.path, region).samples;
        QVERIFY(!samples.isEmpty());
        const QList<My_sub_ok> lines = SubtitleMerger::mergeSamples(samples);
        std::printf("%s: %lld samples, lines: %s\n", qPrintable(name), qlonglong(samples.size()),
                    qPrintable(describe(lines)));

        for (const TestSupport::ExpectedSubtitle &s : video.subtitles) {
            int read = 0;
            for (const My_sub &sample : samples)
                read += sample.time >= s.start && sample.time < s.end && sample.texts.join(QLatin1Char('\n')) == s.text;
            QVERIFY2(read >= 3, qPrintable(QStringLiteral("%1: read in %2 frames").arg(s.text).arg(read)));
        }
        // Each expected subtitle in the merged lines, with its text and overlapping its time; a
        // joined one lies inside the time of the line it was joined to.
        for (const TestSupport::ExpectedSubtitle &s : video.subtitles) {
            bool found = false;
            for (const My_sub_ok &l : lines) {
                const bool overlaps = l.intime < s.end && l.outtime > s.start;
                found = found || (overlaps && (l.text == s.text || joined.contains(s.text)));
            }
            QVERIFY2(found, qPrintable(s.text));
        }
        QCOMPARE(lines.size(), video.subtitles.size() - joined.size());
    }
};

QTEST_MAIN(TestDecoderPathCues)
#include "tst_decoderpathcues.moc"
