// The hardware decoder's change detection on every fixture video: a run that recognises only the
// frames whose subtitle changed reads, in every sampled frame, exactly the subtitle lines that a
// run recognising every sampled frame reads there, gives the same subtitles after the merge, and
// recognises fewer frames; among the videos are neighbouring subtitles that differ in one
// character and subtitles over a moving background.

#include "core/subtitlemerger.h"
#include "decoderruntest.h"
#include "testsupport.h"

#include <QSet>
#include <QTest>

#include <algorithm>

using namespace DecoderRunTest;

class TestDecoderChangeDetection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useBuiltInModels(); }

    void sameSubtitlesAsRecognisingEveryFrame_data()
    {
        QTest::addColumn<QString>("name");
        // The share of the sampled frames below which the frames recognised must stay: four
        // subtitles and the gaps between them are far fewer than every sampled frame.
        QTest::addColumn<double>("share");
        // The last two have colour bars, moving lines and a changing checkerboard behind the
        // subtitles: every frame of the region differs from the one before. In the last one the
        // pattern is at full brightness (light bars beside dark ones, light lines crossing them)
        // and the subtitles are neighbours that differ in one character.
        for (const char *name : {"latin_1280x720", "latin_854x480", "latin_1920x1080", "chinese_1280x720",
                                 "neighbours_1280x720", "moving_1280x720"})
            QTest::newRow(name) << QString::fromLatin1(name) << 0.25;
        // Light lines over dark bars look like strokes: some of their frames are recognised again.
        QTest::newRow("bars_1280x720") << QStringLiteral("bars_1280x720") << 0.75;
        // Subtitles that fade in: their faint first frames are read as they are, not passed as no
        // subtitle.
        QTest::newRow("fade_1280x720") << QStringLiteral("fade_1280x720") << 0.4;
    }
    void sameSubtitlesAsRecognisingEveryFrame()
    {
        QFETCH(QString, name);
        QFETCH(double, share);
        const TestSupport::FixtureVideo video = TestSupport::fixtureVideo(name);
        QVERIFY2(!video.path.isEmpty(), "fixture missing");
        // The bottom third: one and two subtitle lines, not the logo.
        const QRect region(0, video.height * 2 / 3, video.width, video.height / 3);

        const Run every = run(video.path, region, true);
        const Run changed = run(video.path, region, false);
        QVERIFY(every.completed);
        QVERIFY(changed.completed);

        // A sample for every sampled frame, at the same times.
        auto times = [](const QList<My_sub> &samples) {
            QList<qint64> t;
            for (const My_sub &s : samples)
                t.append(s.time);
            std::sort(t.begin(), t.end());
            return t;
        };
        QCOMPARE(times(changed.samples), times(every.samples));
        QCOMPARE(every.recognised, int(every.samples.size()));

        // What the recogniser reads into the bare picture (a "十" from the test pattern's lines)
        // is no subtitle, and a run that recognises every frame reads it now and then where one
        // that takes results over does not: such lines, none of the fixture's, are left out of
        // both runs. Then every sampled frame gives the same subtitle lines in both.
        QSet<QString> subtitleLines;
        for (const TestSupport::ExpectedSubtitle &s : video.subtitles) {
            for (const QString &line : s.text.split(QLatin1Char('\n')))
                subtitleLines.insert(line);
        }
        auto subtitlesOnly = [&subtitleLines](QList<My_sub> samples) {
            for (My_sub &s : samples) {
                s.texts.removeIf([&subtitleLines](const QString &line) { return !subtitleLines.contains(line); });
            }
            std::sort(samples.begin(), samples.end(), [](const My_sub &a, const My_sub &b) { return a.time < b.time; });
            return samples;
        };
        const QList<My_sub> everyRead = subtitlesOnly(every.samples);
        const QList<My_sub> changedRead = subtitlesOnly(changed.samples);
        for (qsizetype i = 0; i < everyRead.size(); ++i) {
            QVERIFY2(changedRead.at(i).texts == everyRead.at(i).texts,
                     qPrintable(QStringLiteral("%1 ms: %2 / %3")
                                    .arg(everyRead.at(i).time)
                                    .arg(changedRead.at(i).texts.join(QLatin1Char('/')),
                                         everyRead.at(i).texts.join(QLatin1Char('/')))));
        }

        const QList<My_sub_ok> expected = SubtitleMerger::mergeSamples(everyRead);
        const QList<My_sub_ok> got = SubtitleMerger::mergeSamples(changedRead);
        QVERIFY2(!expected.isEmpty(), "nothing was read");
        QCOMPARE(describe(got), describe(expected));

        QVERIFY2(changed.recognised < every.recognised * share,
                 qPrintable(QStringLiteral("%1 of %2").arg(changed.recognised).arg(every.recognised)));
        qInfo().noquote() << name << "frames recognised:" << changed.recognised << "of" << every.recognised;
    }
};

QTEST_MAIN(TestDecoderChangeDetection)
#include "tst_decoderchangedetection.moc"
