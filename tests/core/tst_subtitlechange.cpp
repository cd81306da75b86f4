// Change detection on the subtitle's own pixels: frames painted with subtitle text (white with a
// dark outline, as burnt-in subtitles are drawn) over still, moving and bright backgrounds, at
// the region sizes of 480p to 1080p videos, with H.264-like noise; neighbouring subtitles that
// differ in one character must count as a change.
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTest>

#include "core/subtitlechange.h"
#include "platform/videodecoder.h"
#include "testsupport.h"

namespace {
enum class Background { Still, MovingStripes, MovingBright, Noisy, BarsWithLines, BusySpecks, DriftingLeaves, FineGrain };

// The recognition region of one frame: `lines` centred, white with a black outline, over a
// background that moves with `frame`. The outline is a pixel wide outside the glyphs unless
// `outlineWidth` (pixels outside them) says otherwise.
QImage region(QSize size, const QStringList &lines, Background background, int frame, int pixelSize,
             qreal opacity = 1.0, int outlineWidth = 0)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    switch (background) {
    case Background::Still:
    case Background::Noisy:
        image.fill(QColor(48, 80, 112));
        break;
    case Background::MovingStripes:
        // Mid-tone diagonal stripes in colour, moving 7 pixels a frame.
        image.fill(QColor(90, 90, 90));
        for (int x = -size.height(); x < size.width() + size.height(); x += 24) {
            const int shift = (x + frame * 7) % (2 * size.width());
            painter.setPen(QPen(QColor::fromHsv(((x / 24 * 40) % 360 + 360) % 360, 160, 150), 12));
            painter.drawLine(shift, 0, shift - size.height(), size.height());
        }
        break;
    case Background::BarsWithLines:
        // Grey bars from light to black side by side, and light lines a few pixels wide running
        // straight across the region above and below the text, moving from frame to frame: over
        // the dark bars they are light strokes bordered by dark, as a test pattern has them.
        for (int i = 0; i < 7; ++i) {
            static const int levels[] = {75, 150, 224, 28, 110, 180, 40};
            painter.fillRect(QRect(i * size.width() / 7, 0, size.width() / 7 + 1, size.height()),
                             QColor(levels[i], levels[i], levels[i]));
        }
        painter.setPen(QPen(QColor(235, 235, 235), std::max(3, size.height() / 25)));
        for (int y : {3 + (frame * 3) % (size.height() / 8), size.height() * 7 / 8 - (frame * 5) % (size.height() / 8)})
            painter.drawLine(-10, y, size.width() + 10, y + size.height() / 16);
        break;
    case Background::BusySpecks: {
        // The detail of a busy picture (foliage, a crowd, a fractal zooming in): light specks a
        // few pixels wide, each beside a dark patch, in other places in every frame. Against the
        // mid-tone picture they are bordered like strokes, but dark on some sides only.
        image.fill(QColor(96, 104, 88));
        QRandomGenerator random(quint32(frame + 1000));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const int specks = size.width() * size.height() / 600;
        for (int i = 0; i < specks; ++i) {
            const QPointF centre(random.bounded(size.width()), random.bounded(size.height()));
            const qreal r = 1.0 + random.bounded(2.0);
            const qreal angle = random.bounded(2 * M_PI);
            painter.setBrush(QColor(20, 24, 16));
            painter.drawEllipse(centre + QPointF(std::cos(angle), std::sin(angle)) * (r + 1), r + 1.5, r + 1.5);
            const int light = 210 + int(random.bounded(40));
            painter.setBrush(QColor(light, light, light - 20));
            painter.drawEllipse(centre, r, r);
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
        break;
    }
    case Background::DriftingLeaves: {
        // Dense foliage drifting a few pixels a frame: light leaves as large as glyphs, filled
        // evenly a little darker than white text, over mid-tone shade with a dark shadow on one
        // side. They pass for glyphs without an outline, many in every frame, each elsewhere.
        image.fill(QColor(60, 92, 40));
        QRandomGenerator random(77);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QPointF drift(3.0 * frame, 1.5 * frame);
        const int leaves = size.width() * size.height() / 9000;
        for (int i = 0; i < leaves; ++i) {
            const QPointF centre(random.bounded(size.width() + 60) - 30, random.bounded(size.height() + 60) - 30);
            const qreal rx = 5.0 + random.bounded(5.0);
            const qreal ry = 4.0 + random.bounded(4.0);
            const int light = 195 + int(random.bounded(30));
            painter.setBrush(QColor(40, 70, 30));
            painter.drawEllipse(centre + drift + QPointF(rx * 0.6, ry * 0.6), rx, ry);
            painter.setBrush(QColor(light * 9 / 10, light, light * 7 / 10));
            painter.drawEllipse(centre + drift, rx, ry);
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
        break;
    }
    case Background::FineGrain:
        // Interleaved waves: light and dark grain 3 to 7 pixels across over most of the
        // brightness range, scrolling up 2 pixels a frame. Its light grains are bordered by dark
        // all round, thousands of them, each elsewhere in every sampled frame.
        for (int y = 0; y < size.height(); ++y) {
            QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            const double v = y + 2.0 * frame;
            for (int x = 0; x < size.width(); ++x) {
                const int level = int(128 + 90 * std::sin(x * 0.9 + 3 * std::sin(v * 0.21)) * std::sin(v * 0.7 + 2 * std::sin(x * 0.13)));
                row[x] = qRgb(level, level, level);
            }
        }
        break;
    case Background::MovingBright:
        // A bright sky with a soft gradient moving across it: bright but without edges.
        for (int x = 0; x < size.width(); ++x) {
            painter.setPen(QColor::fromHsv(210, 40, 200 + int(40 * std::sin((x + frame * 11) / 90.0))));
            painter.drawLine(x, 0, x, size.height());
        }
        break;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // A subtitle fading in: outline and fill drawn over the picture with the same opacity.
    painter.setOpacity(opacity);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(pixelSize);
    const QFontMetrics metrics(font);
    const int step = pixelSize * 14 / 10;
    int baseline = (size.height() - step * int(lines.size())) / 2 + metrics.ascent();
    for (const QString &line : lines) {
        QPainterPath path;
        path.addText((size.width() - metrics.horizontalAdvance(line)) / 2.0, baseline, font, line);
        painter.strokePath(path, QPen(Qt::black, outlineWidth > 0 ? 2 * outlineWidth : std::max(2, pixelSize / 20)));
        painter.fillPath(path, Qt::white);
        baseline += step;
    }
    painter.end();
    QImage luma = image.convertToFormat(QImage::Format_Grayscale8);
    if (background == Background::Noisy) {
        // Up to +-12 levels on every pixel, different each frame.
        QRandomGenerator random(quint32(frame + 1));
        for (int y = 0; y < luma.height(); ++y) {
            uchar *row = luma.scanLine(y);
            for (int x = 0; x < luma.width(); ++x)
                row[x] = uchar(std::clamp(int(row[x]) + int(random.bounded(25)) - 12, 0, 255));
        }
    }
    return luma;
}
}  // namespace

Q_DECLARE_METATYPE(Background)

class TestSubtitleChange : public QObject
{
    Q_OBJECT

private slots:
    // Region sizes and font sizes of the decoder's regions (bottom bands of 480p to 1080p).
    void sizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<Background>("background");
        const struct { const char *name; QSize size; int pixelSize; } regions[] = {
            {"854x80, 34 px", QSize(854, 80), 34},
            {"1280x120, 51 px", QSize(1280, 120), 51},
            {"1920x180, 64 px", QSize(1920, 180), 64},
            {"1920x180, 24 px", QSize(1920, 180), 24},
        };
        const struct { const char *name; Background background; } backgrounds[] = {
            {"still", Background::Still},
            {"moving stripes", Background::MovingStripes},
            {"moving bright sky", Background::MovingBright},
            {"noisy", Background::Noisy},
            {"bars with moving lines", Background::BarsWithLines},
        };
        for (const auto &r : regions)
            for (const auto &b : backgrounds)
                QTest::addRow("%s, %s", r.name, b.name) << r.size << r.pixelSize << b.background;
    }

    void sameSubtitleOverChangingBackground_data() { sizes_data(); }
    void sameSubtitleOverChangingBackground()
    {
        QFETCH(QSize, size);
        QFETCH(int, pixelSize);
        QFETCH(Background, background);
        SubtitleChange change;
        QVERIFY(change.isNewSubtitle(region(size, {QStringLiteral("Hello.")}, background, 0, pixelSize)));
        for (int frame = 1; frame <= 12; ++frame)
            QVERIFY2(!change.isNewSubtitle(region(size, {QStringLiteral("Hello.")}, background, frame * 4, pixelSize)),
                     qPrintable(QStringLiteral("frame %1").arg(frame)));
    }

    void neighboursDifferingInOneCharacter_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<Background>("background");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        const QSize sizes[] = {QSize(854, 80), QSize(1920, 180)};
        const int pixelSizes[] = {34, 24};
        const struct { const char *name; QStringList first, second; } pairs[] = {
            {"full stop to exclamation mark", {"Hello."}, {"Hello!"}},
            {"comma to full stop", {"Yes, sir"}, {"Yes. sir"}},
            {"one letter", {"The quick brown fox"}, {"The quick brown box"}},
            {"one character added", {"Good night"}, {"Good night."}},
            {"Chinese character", {"今天天气很好"}, {"今天天气真好"}},
            {"second line appears", {"Welcome"}, {"Welcome", "Second line"}},
            {"subtitle disappears", {"Good night"}, {}},
        };
        for (int s = 0; s < 2; ++s)
            for (const auto &p : pairs)
                for (Background b : {Background::Still, Background::MovingStripes, Background::Noisy,
                                     Background::BarsWithLines})
                    // The lines run above and below the text: in the 80-pixel region two lines of
                    // text fill it from top to bottom.
                    if (b != Background::BarsWithLines || sizes[s].height() >= 180) {
                        QTest::addRow("%dx%d %s, background %d", sizes[s].width(), sizes[s].height(), p.name, int(b))
                            << sizes[s] << pixelSizes[s] << b << p.first << p.second;
                    }
    }
    void neighboursDifferingInOneCharacter()
    {
        QFETCH(QSize, size);
        QFETCH(int, pixelSize);
        QFETCH(Background, background);
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        SubtitleChange change;
        QVERIFY(change.isNewSubtitle(region(size, first, background, 0, pixelSize)));
        QVERIFY(!change.isNewSubtitle(region(size, first, background, 2, pixelSize)));
        QVERIFY(change.isNewSubtitle(region(size, second, background, 4, pixelSize)));
        // The new subtitle is now the reference.
        QVERIFY(!change.isNewSubtitle(region(size, second, background, 6, pixelSize)));
        QVERIFY(change.isNewSubtitle(region(size, first, background, 8, pixelSize)));
    }

    // A subtitle that fades in starts with its first faint frame, over a still or a noisy
    // picture: after frames without a subtitle, the frame that shows it at a quarter of its opacity is
    // another subtitle, and so is each frame in which it has clearly brightened since; once it
    // is whole, it stays the same subtitle.
    void fadeInStartsWithTheFaintFrame_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<Background>("background");
        const struct { const char *name; QSize size; int pixelSize; } regions[] = {
            {"854x80, 34 px", QSize(854, 80), 34},
            {"1920x180, 64 px", QSize(1920, 180), 64},
        };
        // Not over the moving stripes: there the faint strokes are found no earlier than the
        // picture's own light patches, which do not count as a subtitle.
        const struct { const char *name; Background background; } backgrounds[] = {
            {"still", Background::Still},
            {"noisy", Background::Noisy},
        };
        for (const auto &r : regions)
            for (const auto &b : backgrounds)
                QTest::addRow("%s, %s", r.name, b.name) << r.size << r.pixelSize << b.background;
    }
    void fadeInStartsWithTheFaintFrame()
    {
        QFETCH(QSize, size);
        QFETCH(int, pixelSize);
        QFETCH(Background, background);
        const QStringList text{QStringLiteral("Good night")};
        SubtitleChange change;
        QVERIFY(change.isNewSubtitle(region(size, {}, background, 0, pixelSize)));
        QVERIFY(!change.isNewSubtitle(region(size, {}, background, 4, pixelSize)));
        QVERIFY(change.isNewSubtitle(region(size, text, background, 8, pixelSize, 0.25)));
        QVERIFY(change.isNewSubtitle(region(size, text, background, 12, pixelSize, 0.5)));
        int frame = 16;
        for (qreal opacity : {0.75, 1.0, 1.0})
            change.isNewSubtitle(region(size, text, background, frame += 4, pixelSize, opacity));
        for (int i = 0; i < 4; ++i)
            QVERIFY(!change.isNewSubtitle(region(size, text, background, frame += 4, pixelSize)));
    }

    // Outlined subtitles over a busy picture whose light specks move in every frame: the same
    // subtitle stays the same, one character more or less is another, and once outlined
    // subtitles were seen, the picture alone between them stays the same too. A subtitle
    // without an outline that then appears is still new.
    // Between outlined subtitles the picture alone is no new subtitle, however busy: light specks,
    // or leaves as large as glyphs. A subtitle drawn without an outline is still one.
    void outlinedSubtitlesOverABusyPicture_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("outlineWidth");
        QTest::addColumn<Background>("background");
        QTest::newRow("854x80, 34 px, outline 2") << QSize(854, 80) << 34 << 2 << Background::BusySpecks;
        QTest::newRow("1280x120, 44 px, outline 3") << QSize(1280, 120) << 44 << 3 << Background::BusySpecks;
        QTest::newRow("1920x180, 64 px, outline 3") << QSize(1920, 180) << 64 << 3 << Background::BusySpecks;
        QTest::newRow("1920x180, 32 px, outline 2") << QSize(1920, 180) << 32 << 2 << Background::BusySpecks;
        QTest::newRow("leaves, 1920x180, 64 px, outline 3") << QSize(1920, 180) << 64 << 3 << Background::DriftingLeaves;
    }
    void outlinedSubtitlesOverABusyPicture()
    {
        QFETCH(QSize, size);
        QFETCH(int, pixelSize);
        QFETCH(int, outlineWidth);
        QFETCH(Background, background);
        int frame = 0;
        const auto next = [&](const QStringList &lines, int outline) {
            return region(size, lines, background, frame += 4, pixelSize, 1.0, outline);
        };
        const QStringList hello{QStringLiteral("Hello.")};
        const QStringList exclaimed{QStringLiteral("Hello!")};
        SubtitleChange change;
        QVERIFY(change.isNewSubtitle(next({}, outlineWidth)));
        QVERIFY(change.isNewSubtitle(next(hello, outlineWidth)));
        for (int i = 0; i < 8; ++i)
            QVERIFY2(!change.isNewSubtitle(next(hello, outlineWidth)), qPrintable(QStringLiteral("same, frame %1").arg(i)));
        QVERIFY(change.isNewSubtitle(next(exclaimed, outlineWidth)));
        QVERIFY(!change.isNewSubtitle(next(exclaimed, outlineWidth)));
        QVERIFY(change.isNewSubtitle(next({}, outlineWidth)));
        for (int i = 0; i < 6; ++i)
            QVERIFY2(!change.isNewSubtitle(next({}, outlineWidth)), qPrintable(QStringLiteral("picture, frame %1").arg(i)));
        QVERIFY(!change.referenceHasStrokes());
        // Another style: a thin outline that leaves no dark ring.
        QVERIFY(change.isNewSubtitle(next({QStringLiteral("Plain words")}, 0)));
        QVERIFY(change.isNewSubtitle(next({QStringLiteral("Good night")}, outlineWidth)));
        QVERIFY(change.referenceHasBusyPicture());
        QVERIFY(change.isNewSubtitle(next({QStringLiteral("Good night.")}, outlineWidth)));
    }

    // Subtitles drawn with a thin outline (no dark ring round their strokes) over fine grain that
    // scrolls under them: once such a subtitle was seen, the grain alone neither makes the same
    // subtitle new nor the picture between two subtitles, while a changed letter, the end of a
    // subtitle and the next one are new. A subtitle of small strokes over a calm picture after
    // it is still new, and so is a one-character change of it.
    void glyphSubtitlesOverFineGrain_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("pixelSize");
        QTest::newRow("854x80, 34 px") << QSize(854, 80) << 34;
        QTest::newRow("1280x120, 44 px") << QSize(1280, 120) << 44;
        QTest::newRow("1920x180, 64 px") << QSize(1920, 180) << 64;
    }
    void glyphSubtitlesOverFineGrain()
    {
        QFETCH(QSize, size);
        QFETCH(int, pixelSize);
        int frame = 0;
        const auto next = [&](const QStringList &lines) {
            return region(size, lines, Background::FineGrain, frame += 4, pixelSize, 1.0, 1);
        };
        SubtitleChange change;
        QVERIFY(change.isNewSubtitle(next({})));
        QVERIFY(change.isNewSubtitle(next({QStringLiteral("Hello there")})));
        for (int i = 0; i < 8; ++i)
            QVERIFY2(!change.isNewSubtitle(next({QStringLiteral("Hello there")})), qPrintable(QStringLiteral("same, frame %1").arg(i)));
        QVERIFY(change.referenceHasStrokes());
        QVERIFY(change.referenceHasBusyPicture());
        QVERIFY(change.isNewSubtitle(next({QStringLiteral("Hello where")})));
        QVERIFY(!change.isNewSubtitle(next({QStringLiteral("Hello where")})));
        QVERIFY(change.isNewSubtitle(next({})));
        for (int i = 0; i < 6; ++i)
            QVERIFY2(!change.isNewSubtitle(next({})), qPrintable(QStringLiteral("picture, frame %1").arg(i)));
        // The grain alone holds no subtitle: a reading of nothing there holds.
        QVERIFY(!change.referenceHasStrokes());
        QVERIFY(change.isNewSubtitle(next({QStringLiteral("Good night")})));
        QVERIFY(!change.isNewSubtitle(next({QStringLiteral("Good night")})));
        // The scene changes to a calm picture and a subtitle in a small font.
        const int small = qMax(24, pixelSize * 3 / 8);
        const auto calm = [&](const QStringList &lines) {
            return region(size, lines, Background::Still, frame += 4, small);
        };
        QVERIFY(change.isNewSubtitle(calm({})));
        QVERIFY(change.isNewSubtitle(calm({QStringLiteral("Yes, sir")})));
        QVERIFY(!change.isNewSubtitle(calm({QStringLiteral("Yes, sir")})));
        QVERIFY(change.isNewSubtitle(calm({QStringLiteral("Yes. sir")})));
    }

    // The fixture videos of twelve subtitles over a scrolling cellular pattern, every fourth
    // frame of their bottom third as the decoder samples it: a new subtitle exactly where one
    // appears or goes, and nowhere else. In the bright one, light cells that the outlines of
    // neighbouring glyphs close round are nearly as bright as the text and move on in every frame.
    // The same subtitles with a thin outline and a shadow over scrolling fine grain likewise, from
    // the first subtitle on: before it, nothing tells the grain from subtitles of that style.
    void scrollingTextureVideo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fromFirstSubtitle");
        QTest::newRow("scrolling") << QStringLiteral("scrolling_1280x720") << false;
        QTest::newRow("scrolling, bright cells") << QStringLiteral("scrolling_bright_1280x720") << false;
        QTest::newRow("fine grain, thin outline and shadow") << QStringLiteral("grain_1280x720") << true;
    }
    void scrollingTextureVideo()
    {
        QFETCH(QString, name);
        QFETCH(bool, fromFirstSubtitle);
        const TestSupport::FixtureVideo video = TestSupport::fixtureVideo(name);
        QVERIFY2(!video.path.isEmpty(), "fixture missing");
        const QRect band(0, video.height * 2 / 3, video.width, video.height / 3);
        const Quorvin::VideoDecodingScope scope;
        auto reader = Quorvin::createVideoDecoder();
        QVERIFY(reader->open(video.path));
        const auto shows = [&](qint64 t) {
            for (const TestSupport::ExpectedSubtitle &s : video.subtitles) {
                if (t >= s.start && t < s.end)
                    return s.text;
            }
            return QString();
        };
        SubtitleChange change;
        QString shown = QStringLiteral("(none yet)");
        int index = 0;
        int sampled = 0;
        for (Quorvin::VideoReadResult r = reader->readSample(); r.ok && !r.endOfStream; r = reader->readSample(), ++index) {
            if (index % 4 != 0)
                continue;
            ++sampled;
            const qint64 t = r.timestamp / 10000;
            const QString now = shows(t);
            const bool isNew = change.isNewSubtitle(r.sample->takeLumaRegion(band));
            if (fromFirstSubtitle && t < video.subtitles.value(0).start)
                continue;
            QVERIFY2(isNew == (now != shown), qPrintable(QStringLiteral("%1 ms: \"%2\" after \"%3\", new: %4")
                                                             .arg(t).arg(now, shown).arg(isNew)));
            shown = now;
        }
        QCOMPARE(sampled, 125);
    }

    // The reference is the last frame found new: a slow drift is measured against it, not
    // against the frame before.
    void comparesWithTheLastNewFrame()
    {
        const QSize size(640, 80);
        SubtitleChange change;
        QImage frame = region(size, {QStringLiteral("Fade")}, Background::Still, 0, 40);
        QVERIFY(change.isNewSubtitle(frame));
        int newFrames = 0;
        for (int step = 1; step <= 8; ++step) {
            // The text darkens by 16 levels a frame: never a jump on its own, a change in sum.
            QImage dimmer = frame;
            for (int y = 0; y < dimmer.height(); ++y) {
                uchar *row = dimmer.scanLine(y);
                for (int x = 0; x < dimmer.width(); ++x)
                    if (row[x] > 200)
                        row[x] = uchar(row[x] - 16 * step);
            }
            newFrames += change.isNewSubtitle(dimmer) ? 1 : 0;
        }
        QVERIFY(newFrames >= 1);
    }

    void otherSizesAndReset()
    {
        SubtitleChange change;
        const QImage a = region(QSize(640, 80), {QStringLiteral("Same")}, Background::Still, 0, 40);
        QVERIFY(change.isNewSubtitle(a));
        QVERIFY(!change.isNewSubtitle(a));
        QVERIFY(change.isNewSubtitle(region(QSize(640, 96), {QStringLiteral("Same")}, Background::Still, 0, 40)));
        change.reset();
        QVERIFY(change.isNewSubtitle(region(QSize(640, 96), {QStringLiteral("Same")}, Background::Still, 0, 40)));
        // A region without any text at all stays the same.
        const QImage empty = region(QSize(640, 80), {}, Background::MovingStripes, 0, 40);
        QVERIFY(change.isNewSubtitle(empty));
        QVERIFY(!change.isNewSubtitle(region(QSize(640, 80), {}, Background::MovingStripes, 5, 40)));
        QCOMPARE(SubtitleChange::changedTextPixels(a, a, empty.copy(0, 0, 10, 10), empty.copy(0, 0, 10, 10)), -1);
    }

    // The mask holds the text's bright strokes, not a bright background without edges.
    void maskHoldsTheStrokes()
    {
        const QImage text = region(QSize(640, 80), {QStringLiteral("Mask")}, Background::MovingBright, 0, 40);
        const QImage mask = SubtitleChange::subtitleMask(text, SubtitleChange::radiusFor(text.height()));
        int set = 0;
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width(); ++x)
                set += mask.constScanLine(y)[x] ? 1 : 0;
        // "Mask" in 40 px bold: a few hundred stroke pixels; the sky is 51200 pixels.
        QVERIFY2(set > 200 && set < 4000, qPrintable(QString::number(set)));
        // Far from the text (the left edge) nothing is set.
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < 100; ++x)
                QCOMPARE(int(mask.constScanLine(y)[x]), 0);
    }
};

QTEST_MAIN(TestSubtitleChange)
#include "tst_subtitlechange.moc"
