// The hardware decoder's change detection on every fixture video: a run that reads a few frames
// of each subtitle reads, in every sampled frame, exactly the subtitle lines that a run
// recognising every sampled frame reads there (or, where single frames are misread over a moving
// picture, the lines that stand there), gives the same subtitles after the merge, and recognises
// fewer frames; among the videos are neighbouring subtitles that differ in one character,
// subtitles over a moving background and over a texture that scrolls under them.

#include "core/subtitlemerger.h"
#include "core/subtitlesegment.h"
#include "decoderruntest.h"
#include "testsupport.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace DecoderRunTest;

namespace {
// The recognition band of a 854 x 480 picture, and its brightness with one outlined subtitle
// line drawn `fromLeft` pixels from its left (centred when negative), over a plain dark picture
// with a mid-grey sign holding dark text at its top left. `textRect` gets the line's bounds in
// the band.
const QRect kBand(0, 330, 854, 150);
constexpr int kSubtitlePixels = 34;

QImage bandWithSubtitle(const QString &text, int fromLeft, QRect *textRect, QRect *signRect)
{
    QImage band(kBand.size(), QImage::Format_Grayscale8);
    band.fill(40);
    QPainter painter(&band);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect sign(40, 10, 200, 44);
    painter.fillRect(sign, QColor(150, 150, 150));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(kSubtitlePixels);
    painter.setFont(font);
    painter.setPen(QColor(20, 20, 20));
    painter.drawText(sign, Qt::AlignCenter, QStringLiteral("EXIT 12"));
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(text);
    const int x = fromLeft >= 0 ? fromLeft : (band.width() - width) / 2;
    const int baseline = 110;
    QPainterPath path;
    path.addText(x, baseline, font, text);
    painter.strokePath(path, QPen(Qt::black, 4));
    painter.fillPath(path, Qt::white);
    *textRect = path.boundingRect().toAlignedRect().adjusted(-3, -3, 3, 3);
    *signRect = sign;
    return band;
}

// A decoder whose frame loop hands a segment to an engine only once every engine of the pool has
// loaded and is idle again. While a segment is read, every other engine is idle: each further
// frame the segment asks for is read side by side with it, whatever the load of the machine.
class OneSegmentAtATime : public MMFVideoDcode
{
public:
    using MMFVideoDcode::MMFVideoDcode;
    PPOCR_onnx_strategy *takeIdleEngine() override
    {
        waitUntilPoolIdle();
        return MMFVideoDcode::takeIdleEngine();
    }
};

// Runs ffmpeg with `arguments`; true when it made its output.
bool ffmpeg(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-loglevel", "error", "-y"} + arguments);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
}  // namespace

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
        // Whether every sampled frame reads the same in both runs, and their subtitles after the
        // merge are the same. Else single frames of the run that recognises every frame may be
        // misread (the picture behind the text moves), and the run with change detection, which
        // votes over a few readings of each subtitle, must read every sampled frame exactly as
        // the fixture's subtitles stand there, and give the subtitles a perfect reader would.
        QTest::addColumn<bool>("frameByFrame");
        for (const char *name : {"latin_1280x720", "latin_854x480", "latin_1920x1080", "chinese_1280x720",
                                 "neighbours_1280x720", "moving_1280x720"})
            QTest::newRow(name) << QString::fromLatin1(name) << 0.25 << true;
        // Subtitles that fade in: their faint first frames are read as they are, not passed as no
        // subtitle.
        QTest::newRow("fade_1280x720") << QStringLiteral("fade_1280x720") << 0.4 << true;
        // Colour bars, moving lines and a changing checkerboard at full brightness behind
        // one-character neighbours: light lines over dark bars look like strokes, some frames are
        // read more than once, and the recogniser misreads a frame now and then.
        QTest::newRow("bars_1280x720") << QStringLiteral("bars_1280x720") << 0.75 << false;
        // One-character neighbours over a zooming fractal: its light specks, bordered by dark,
        // change in every frame, and the specks right beside the strokes make the recogniser
        // misread a frame now and then.
        QTest::newRow("busy_1280x720") << QStringLiteral("busy_1280x720") << 0.4 << false;
        // Subtitles with a thin outline and a shadow over fine grain that scrolls under them:
        // thousands of light grains bordered by dark, elsewhere in every frame.
        QTest::newRow("grain_1280x720") << QStringLiteral("grain_1280x720") << 0.4 << false;
    }
    void sameSubtitlesAsRecognisingEveryFrame()
    {
        QFETCH(QString, name);
        QFETCH(double, share);
        QFETCH(bool, frameByFrame);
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
        const auto sortedByTime = [](QList<My_sub> samples) {
            std::sort(samples.begin(), samples.end(), [](const My_sub &a, const My_sub &b) { return a.time < b.time; });
            return samples;
        };
        const QList<My_sub> everyRead = subtitlesOnly(every.samples);
        const QList<My_sub> changedRead = subtitlesOnly(changed.samples);
        for (qsizetype i = 0; frameByFrame && i < everyRead.size(); ++i) {
            QVERIFY2(changedRead.at(i).texts == everyRead.at(i).texts,
                     qPrintable(QStringLiteral("%1 ms: %2 / %3")
                                    .arg(everyRead.at(i).time)
                                    .arg(changedRead.at(i).texts.join(QLatin1Char('/')),
                                         everyRead.at(i).texts.join(QLatin1Char('/')))));
        }

        if (frameByFrame) {
            const QList<My_sub_ok> expected = SubtitleMerger::mergeSamples(everyRead);
            const QList<My_sub_ok> got = SubtitleMerger::mergeSamples(changedRead);
            QVERIFY2(!expected.isEmpty(), "nothing was read");
            QCOMPARE(describe(got), describe(expected));
        } else {
            // Every sampled frame reads the subtitle lines that stand there, and nothing else.
            QList<My_sub> truth;
            for (const My_sub &sample : sortedByTime(changed.samples)) {
                My_sub shown{sample.time, {}, 1, {}};
                for (const TestSupport::ExpectedSubtitle &s : video.subtitles) {
                    if (sample.time >= s.start && sample.time < s.end)
                        shown.texts = s.text.split(QLatin1Char('\n'));
                }
                QVERIFY2(sample.texts == shown.texts,
                         qPrintable(QStringLiteral("%1 ms: %2, not %3")
                                        .arg(sample.time)
                                        .arg(sample.texts.join(QLatin1Char('/')), shown.texts.join(QLatin1Char('/')))));
                truth.append(shown);
            }
            QCOMPARE(describe(SubtitleMerger::mergeSamples(sortedByTime(changed.samples))),
                     describe(SubtitleMerger::mergeSamples(truth)));
        }

        QVERIFY2(changed.recognised < every.recognised * share,
                 qPrintable(QStringLiteral("%1 of %2").arg(changed.recognised).arg(every.recognised)));
        qInfo().noquote() << name << "frames recognised:" << changed.recognised << "of" << every.recognised;
    }

    // Twelve subtitles over a cellular pattern that scrolls under them: light cells move on
    // between and around the glyphs in every frame, and single frames of one subtitle read
    // differently. Each subtitle is still one segment of a few readings: every one of its frames
    // gets the voted text, close to the subtitle's, and the merge makes exactly one line of it,
    // neither split nor lost, with no line where no subtitle stands.
    void texturedSubtitlesGetOneVotedText()
    {
        const TestSupport::FixtureVideo video = TestSupport::fixtureVideo(QStringLiteral("scrolling_1280x720"));
        QVERIFY2(!video.path.isEmpty(), "fixture missing");
        QCOMPARE(video.subtitles.size(), 12);
        const QRect region(0, video.height * 2 / 3, video.width, video.height / 3);
        const Run every = run(video.path, region, true);
        const Run voted = run(video.path, region, false);
        QVERIFY(every.completed);
        QVERIFY(voted.completed);
        QCOMPARE(voted.samples.size(), every.samples.size());

        const auto textsDuring = [](const QList<My_sub> &samples, const TestSupport::ExpectedSubtitle &s) {
            QStringList texts;
            for (const My_sub &sample : samples) {
                if (sample.time >= s.start && sample.time < s.end)
                    texts.append(sample.texts.join(QLatin1Char('\n')));
            }
            return texts;
        };
        // The texture does what it is here for: single frames of most subtitles read differently.
        int varying = 0;
        for (const TestSupport::ExpectedSubtitle &s : video.subtitles) {
            QStringList texts = textsDuring(every.samples, s);
            texts.removeDuplicates();
            varying += texts.size() > 1;
        }
        QVERIFY2(varying >= 6, qPrintable(QString::number(varying)));

        QStringList votedTexts;
        for (const TestSupport::ExpectedSubtitle &s : video.subtitles) {
            QStringList texts = textsDuring(voted.samples, s);
            QVERIFY(texts.size() >= 5);
            texts.removeDuplicates();
            QVERIFY2(texts.size() == 1, qPrintable(s.text + QStringLiteral(": ") + texts.join(QLatin1Char('|'))));
            QVERIFY2(SubtitleMerger::similarity(texts.first(), s.text) >= SubtitleMerger::kGroupThreshold,
                     qPrintable(texts.first() + QStringLiteral(" / ") + s.text));
            votedTexts.append(texts.first());
        }
        QList<My_sub> samples = voted.samples;
        std::sort(samples.begin(), samples.end(), [](const My_sub &a, const My_sub &b) { return a.time < b.time; });
        const QList<My_sub_ok> lines = SubtitleMerger::mergeSamples(samples);
        QCOMPARE(lines.size(), video.subtitles.size());
        for (int i = 0; i < lines.size(); ++i) {
            const TestSupport::ExpectedSubtitle &s = video.subtitles.at(i);
            QCOMPARE(lines.at(i).text, votedTexts.at(i));
            QVERIFY2(lines.at(i).intime < s.end && lines.at(i).outtime > s.start, qPrintable(describe(lines)));
        }
        QVERIFY2(voted.recognised * 2 < every.recognised,
                 qPrintable(QStringLiteral("%1 of %2").arg(voted.recognised).arg(every.recognised)));
        qInfo().noquote() << "frames recognised:" << voted.recognised << "of" << every.recognised << describe(lines);
    }

    // A segment's further frames read side by side by engines that are idle meanwhile give the
    // very samples that reading them one after another on the segment's own engine gives: the
    // same readings, voted in the same order. (The same pool size both times, so that every
    // engine runs with the same threads.) The side-by-side run reads one segment at a time, so
    // that the other engines are surely idle when a segment asks for further frames.
    void sideBySideReadingChangesNoSample_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("latin over a busy picture") << QStringLiteral("busy_1280x720");
        QTest::newRow("chinese over a busy picture") << QStringLiteral("chinese_busy_1280x720");
    }
    void sideBySideReadingChangesNoSample()
    {
        QFETCH(QString, name);
        const TestSupport::FixtureVideo video = TestSupport::fixtureVideo(name);
        QVERIFY2(!video.path.isEmpty(), "fixture missing");
        const QRect region(0, video.height * 2 / 3, video.width, video.height / 3);
        Quorvin::openSettings().setValue(PPOCRSetting_PPselection_MaxThreadCount, 6);
        const Run apart = run(video.path, region, false, kStep, false);
        const Run together = run<OneSegmentAtATime>(video.path, region, false, kStep, true);
        Quorvin::openSettings().setValue(PPOCRSetting_PPselection_MaxThreadCount, 2);
        QVERIFY(apart.completed);
        QVERIFY(together.completed);
        QCOMPARE(apart.readAlongside, 0);
        // The busy picture has segments read more than once, and their further frames found the
        // other engines idle.
        QVERIFY(together.readAlongside > 0);
        qInfo("%d of %d frames read side by side", together.readAlongside, together.recognised);
        const auto byTime = [](QList<My_sub> samples) {
            std::sort(samples.begin(), samples.end(), [](const My_sub &a, const My_sub &b) { return a.time < b.time; });
            return samples;
        };
        const QList<My_sub> a = byTime(apart.samples);
        const QList<My_sub> b = byTime(together.samples);
        QCOMPARE(b.size(), a.size());
        for (int i = 0; i < a.size(); ++i) {
            QCOMPARE(b[i].time, a[i].time);
            QCOMPARE(b[i].texts, a[i].texts);
            QCOMPARE(b[i].boxes, a[i].boxes);
        }
    }

    // Whether a frame's reading holds for the frames after it that show the same subtitle: not
    // when a box cuts the line, runs into the region's side, holds no subtitle stroke (the
    // picture read as text), or nothing was read although a subtitle stands there.
    void readingSettles_data()
    {
        QTest::addColumn<int>("fromLeft");      // where the line starts; -1 centred
        QTest::addColumn<int>("cutLeft");       // columns the box leaves out on the line's left
        QTest::addColumn<int>("cutRight");      // ... and on its right
        QTest::addColumn<bool>("signRead");     // the sign got a box and a line
        QTest::addColumn<bool>("nothingRead");
        QTest::addColumn<bool>("settles");
        QTest::newRow("the whole line in its box") << -1 << 0 << 0 << false << false << true;
        QTest::newRow("the box cuts the line's end") << -1 << 0 << 40 << false << false << false;
        QTest::newRow("the box cuts the line's start") << -1 << 30 << 0 << false << false << false;
        QTest::newRow("the line runs into the region's side") << 0 << 0 << 0 << false << false << false;
        QTest::newRow("the picture read as a line too") << -1 << 0 << 0 << true << false << false;
        QTest::newRow("nothing read") << -1 << 0 << 0 << false << true << false;
    }
    void readingSettles()
    {
        QFETCH(int, fromLeft);
        QFETCH(int, cutLeft);
        QFETCH(int, cutRight);
        QFETCH(bool, signRead);
        QFETCH(bool, nothingRead);
        QFETCH(bool, settles);
        QRect line, sign;
        const QImage luma = bandWithSubtitle(QStringLiteral("That's all it says?"), fromLeft, &line, &sign);
        // Boxes as the engine gives them: around the line with some room, in video-frame pixels.
        QList<QRect> boxes{line.adjusted(-8 + cutLeft, -10, 8 - cutRight, 10).translated(kBand.topLeft())};
        QStringList texts{QStringLiteral("That's all it says?")};
        if (signRead) {
            boxes.prepend(sign.translated(kBand.topLeft()));
            texts.prepend(QStringLiteral("EXIT 12"));
        }
        if (nothingRead) {
            boxes.clear();
            texts.clear();
        }
        QCOMPARE(MMFVideoDcode::readingSettles(luma, kBand, texts, boxes), settles);
    }

    // A subtitle that appears together with a cut to a textured picture, whose first sampled
    // frame also shows a sign (dark text on grey, no subtitle strokes) that is gone from the next
    // one: the change test sees the same subtitle in all its frames, but the first frame's
    // reading, with the sign's line, is not handed on. The subtitle comes out as it does when
    // every frame is read.
    void cutOntoATexturedPictureWithASign()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cut.mp4"));
        const QString font = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        // The apostrophe would need quoting inside the filter: the line comes from a file.
        const QString lineFile = dir.filePath(QStringLiteral("line.txt"));
        {
            QFile file(lineFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("That's all it says?");
        }
        // Sampled frames (every 4th at 25 fps) at 960, 1120, 1280, ...: the cut, the sign and
        // the subtitle come at 1120, the sign leaves before 1280.
        const QString filter =
            QStringLiteral("[0:v]geq=lum='95+45*sin(X/6)*sin(Y/9)+20*sin((X+2*Y)/17)':cb=128:cr=128[texture];"
                           "[texture][1:v]overlay=enable='lt(t,1.12)',"
                           "drawbox=x=40:y=340:w=200:h=44:color=0x969696:t=fill:enable='between(t,1.12,1.19)',"
                           "drawtext=fontfile=%1:text='EXIT 12':fontsize=30:fontcolor=0x141414:x=80:y=348:"
                           "enable='between(t,1.12,1.19)',"
                           "drawtext=fontfile=%1:textfile=%2:fontsize=34:fontcolor=white:"
                           "borderw=3:bordercolor=black:x=(w-tw)/2:y=415:enable='between(t,1.12,3.2)',format=yuv420p")
                .arg(font, lineFile);
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", "nullsrc=s=854x480:r=25:d=4", "-f", "lavfi", "-i",
                        "color=c=0x101820:s=854x480:r=25:d=4", "-filter_complex", filter, "-c:v", "libx264",
                        "-g", "250", "-pix_fmt", "yuv420p", path}));

        const Run every = run(path, kBand, true);
        const Run changed = run(path, kBand, false);
        QVERIFY(every.completed);
        QVERIFY(changed.completed);
        const QList<My_sub_ok> expected = SubtitleMerger::mergeSamples(every.samples);
        const QList<My_sub_ok> got = SubtitleMerger::mergeSamples(changed.samples);
        qInfo().noquote() << "every frame:" << describe(expected) << "| changes:" << describe(got) << "|"
                          << changed.recognised << "of" << every.recognised << "frames recognised";
        QCOMPARE(describe(got), describe(expected));
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.first().text, QStringLiteral("That's all it says?"));
        // The sign's frame is read, then the next one; the rest take that reading over.
        QVERIFY2(changed.recognised < every.recognised / 2,
                 qPrintable(QStringLiteral("%1 of %2").arg(changed.recognised).arg(every.recognised)));
    }

    // One line that stands for 12 s over a fractal zooming in behind it: the picture moves under
    // it in every frame, so its segments are voted on, and the change test finds no new
    // subtitle. Its 75 sampled frames make several segments (a segment holds a bounded number of
    // frames); those after the first continue it and take its reading over: the line is read a
    // few times in all, not a few times per segment, and is one subtitle.
    void longLineOverAMovingPictureIsReadAFewTimes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.mp4"));
        const QString font = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
        QVERIFY(ffmpeg({"-f", "lavfi", "-i",
                        "mandelbrot=s=854x480:r=25:maxiter=100:start_scale=0.02:end_scale=0.004:end_pts=300,trim=duration=12",
                        "-vf",
                        QStringLiteral("drawtext=fontfile=%1:text='One long line stays over the picture':fontsize=34:"
                                       "fontcolor=white:borderw=3:bordercolor=black:x=(w-tw)/2:y=415,format=yuv420p")
                            .arg(font),
                        "-c:v", "libx264", "-preset", "veryfast", "-g", "50", path}));
        const Run changed = run(path, kBand, false);
        QVERIFY(changed.completed);
        QCOMPARE(changed.samples.size(), 75);
        QList<My_sub> samples = changed.samples;
        std::sort(samples.begin(), samples.end(), [](const My_sub &a, const My_sub &b) { return a.time < b.time; });
        const QList<My_sub_ok> lines = SubtitleMerger::mergeSamples(samples);
        qInfo().noquote() << changed.recognised << "frames recognised:" << describe(lines);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(SubtitleMerger::similarity(lines.first().text, QStringLiteral("One long line stays over the picture"))
                     >= SubtitleMerger::kGroupThreshold,
                 qPrintable(lines.first().text));
        // Five segments of three readings each would be 15.
        QVERIFY2(changed.recognised <= 2 * SubtitleSegment::kMaxReadings, qPrintable(QString::number(changed.recognised)));
    }
};

QTEST_MAIN(TestDecoderChangeDetection)
#include "tst_decoderchangedetection.moc"
