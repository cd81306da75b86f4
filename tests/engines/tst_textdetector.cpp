// Text detector: loading and its failures, the component search of the one-image path and the
// contour post-processing of the batch path on small synthetic probability maps, box merging,
// and detection with the real model.
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

#include "constants/constants.h"
#include "engines/ocrframedata.h"
#include "engines/textdetector.h"
#include "ocrtestimages.h"

namespace {
using Map = std::vector<float>;

// A map of `h` rows of `w` values, zero but for `rect` set to `value`.
Map mapWith(int w, int h, const QList<QRect> &rects, float value)
{
    // Row-major layout, so pixel (x, y) sits at y * w + x. QRect's right() and bottom() are
    // inclusive: a 40 x 10 rect at (20, 10) fills columns 20..59 and rows 10..19. No bounds check
    // is made, so every rect must lie inside the w x h map.
    Map map(size_t(w) * h, 0.0f);
    for (const QRect &rect : rects)
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                map[size_t(y) * w + x] = value;
    return map;
}

// A black 8-bit probability image with the given rectangles painted at `value`.
QImage probabilityWith(int w, int h, const QList<QRect> &rects, int value = 255)
{
    // A QImage is not cleared when it is built, so the fill(0) is what makes everything outside
    // the rects black. Grayscale8 holds one byte per pixel, so scanLine(y)[x] is that pixel's
    // value.
    QImage image(w, h, QImage::Format_Grayscale8);
    image.fill(0);
    for (const QRect &rect : rects)
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                image.scanLine(y)[x] = uchar(value);
    return image;
}

// Both lists are taken by value and sorted by top-left corner (y first, then x). This lets
// detector output, whose order is not checked, be compared with the expected list.
bool sameRects(QList<QRect> a, QList<QRect> b)
{
    auto order = [](const QRect &l, const QRect &r) { return std::make_pair(l.y(), l.x()) < std::make_pair(r.y(), r.x()); };
    std::sort(a.begin(), a.end(), order);
    std::sort(b.begin(), b.end(), order);
    return a == b;
}
}  // namespace

// Model-free steps (component search, map post-processing) run on m_unloaded. Steps that need
// inference use m_detector, which all slots share.
class TestTextDetector : public QObject
{
    Q_OBJECT

    // One detector that could not load: it carries the thresholds for the model-free steps.
    std::unique_ptr<TextDetector> m_unloaded;
    // Loaded once in initTestCase. mergeSwitchMergesBatchBoxes turns its mergeRects on and back
    // off, so every other slot sees the default set by loading.
    std::unique_ptr<TextDetector> m_detector;

private slots:
    // QtTest runs this once before any slot. If the model file is missing, the failure here stops
    // the rest of the slots as well.
    void initTestCase()
    {
        // The path does not exist, so this detector never loads. It is still built, which is all
        // componentBoxes and boxesFromMap need.
        m_unloaded = std::make_unique<TextDetector>(QStringLiteral("/nonexistent/det.onnx"), false);
        const QString model = OcrTestImages::systemModelDir() + QStringLiteral("/det.onnx");
        QVERIFY2(QFile::exists(model), qPrintable(model));
        m_detector = std::make_unique<TextDetector>(model, false);
        QVERIFY2(m_detector->loaded, qPrintable(m_detector->status));
    }

    // The status string must match exactly, including the trailing space and newline. A freshly
    // loaded detector has exactly one input name and starts with merging off.
    void loadsTheModel()
    {
        const QString model = OcrTestImages::systemModelDir() + QStringLiteral("/det.onnx");
        QCOMPARE(m_detector->status, model + QStringLiteral(" is OK \n"));
        QCOMPARE(m_detector->inputNames.size(), size_t(1));
        QVERIFY(!m_detector->outputNames.empty());
        QVERIFY(!m_detector->mergeRects);
    }

    // Three ways to fail. The "-" row writes no file. The empty row writes a file of zero bytes,
    // because open() creates it. The corrupt row writes 50 lines of plain text.
    void loadFailures_data()
    {
        QTest::addColumn<QByteArray>("content");  // "-" for no file at all
        QTest::newRow("missing file") << QByteArray("-");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("corrupt file") << QByteArray("this is not an ONNX model\n").repeated(50);
    }
    void loadFailures()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("det.onnx"));
        if (content != "-") {
            // The file is closed when this block ends, so its content is on disk before the
            // detector reads the path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        TextDetector detector(path, false);
        QVERIFY(!detector.loaded);
        QVERIFY(!detector.status.isEmpty());
        QVERIFY(!detector.status.contains(QStringLiteral("is OK")));
        // A detector that did not load finds nothing, and does not crash.
        QVERIFY(detector.detect(QImage(100, 50, QImage::Format_RGB32)).isEmpty());
        // Passing the same record twice checks that a batch always returns one list per entry,
        // even when nothing could be detected.
        OcrFrameData record(QImage(100, 50, QImage::Format_RGB32), 96, 96, -1);
        const auto lists = detector.detectBatch({&record, &record});
        QCOMPARE(lists.size(), size_t(2));
        QVERIFY(lists[0].empty() && lists[1].empty());
    }

    void gpuRequestWithoutDirectMLDoesNotLoad()
    {
        // With this device setting stored, asking for the GPU (true below) must stop loading with
        // this exact status.
        Quorvin::openSettings().setValue(QLatin1String(PPOCRSetting_gpu_Device_location), 3);
        TextDetector detector(OcrTestImages::systemModelDir() + QStringLiteral("/det.onnx"), true);
        QVERIFY(!detector.loaded);
        QCOMPARE(detector.status, QStringLiteral("Failed to append DML execution provider."));
    }

    // Worked example for the 1 x 4 row. Widened to 15 x 4, then d = int(60 / 19) = 3, giving
    // QRect(10, 7, 21, 10). The ratio rows fit the widened areas: the 6 x 5 mark becomes 20 x 5 =
    // 100 against 50 x 20 = 1000, exactly 0.1, and is dropped. The 7 x 5 mark gives 105 and stays.
    // A lone small box is kept.
    void componentBoxes_data()
    {
        QTest::addColumn<QList<QRect>>("white");
        QTest::addColumn<QList<QRect>>("expected");
        // Widened by 7 on each side, then grown by d = (int)(w * h / (w + h)) on every side.
        QTest::newRow("4 x 1 component is a box") << QList<QRect>{QRect(20, 10, 4, 1)} << QList<QRect>{QRect(13, 10, 18, 1)};
        QTest::newRow("1 x 4 component is a box") << QList<QRect>{QRect(20, 10, 1, 4)} << QList<QRect>{QRect(10, 7, 21, 10)};
        QTest::newRow("3 x 3 component is no box") << QList<QRect>{QRect(20, 10, 3, 3)} << QList<QRect>{};
        QTest::newRow("area ratio 0.1 goes")
            << QList<QRect>{QRect(20, 10, 36, 20), QRect(20, 60, 6, 5)} << QList<QRect>{QRect(-1, -4, 78, 48)};
        QTest::newRow("area ratio above 0.1 stays")
            << QList<QRect>{QRect(20, 10, 36, 20), QRect(20, 60, 7, 5)}
            << QList<QRect>{QRect(-1, -4, 78, 48), QRect(9, 56, 29, 13)};
        QTest::newRow("a single small box is kept") << QList<QRect>{QRect(50, 50, 5, 1)} << QList<QRect>{QRect(43, 50, 19, 1)};
    }
    void componentBoxes()
    {
        QFETCH(QList<QRect>, white);
        QFETCH(QList<QRect>, expected);
        QVERIFY(sameRects(m_unloaded->componentBoxes(probabilityWith(120, 80, white)), expected));
    }

    // The six pixels touch only at their corners, so finding one box proves diagonal neighbours
    // join a component. The bounding 6 x 6 box at (10, 10) widens to 20 x 6 at x = 3, then grows
    // by 4, giving (-1, 6, 28, 14).
    void componentsAreEightConnectedAndPureWhite()
    {
        // A diagonal staircase is one component.
        QImage diagonal = probabilityWith(40, 40, {});
        for (int i = 0; i < 6; ++i)
            diagonal.scanLine(10 + i)[10 + i] = 255;
        const QList<QRect> boxes = m_unloaded->componentBoxes(diagonal);
        QCOMPARE(boxes.size(), 1);
        // bounding 6 x 6 -> widened 20 x 6 -> d = 4
        QCOMPARE(boxes.first(), QRect(-1, 6, 28, 14));
        // Almost white is not text on this path.
        QVERIFY(m_unloaded->componentBoxes(probabilityWith(40, 40, {QRect(5, 5, 20, 10)}, 254)).isEmpty());
    }

    // The 0.5 and 0.49 rows bracket the score cut: a uniform map of exactly 0.5 keeps its box,
    // while 0.49 loses it. The expected integer edges 14 and 64 come from the fractional 14.15 and
    // 64.85, so the fractions are dropped.
    void boxesFromMap_data()
    {
        QTest::addColumn<QList<QRect>>("blocks");
        QTest::addColumn<float>("value");
        QTest::addColumn<QList<QRect>>("expected");
        // A 40 x 10 block: rotated rectangle 39 x 9 through the pixel centres, area 351,
        // perimeter 96, every edge moved out by 5.85: corners (14.15, 4.15) to (64.85, 24.85).
        QTest::newRow("block") << QList<QRect>{QRect(20, 10, 40, 10)} << 0.9f << QList<QRect>{QRect(14, 4, 51, 21)};
        QTest::newRow("score exactly 0.5 stays") << QList<QRect>{QRect(20, 10, 40, 10)} << 0.5f << QList<QRect>{QRect(14, 4, 51, 21)};
        QTest::newRow("score below 0.5 goes") << QList<QRect>{QRect(20, 10, 40, 10)} << 0.49f << QList<QRect>{};
        QTest::newRow("below the binary threshold") << QList<QRect>{QRect(20, 10, 40, 10)} << 0.3f << QList<QRect>{};
        QTest::newRow("2 x 2 block is too small") << QList<QRect>{QRect(20, 10, 2, 2)} << 1.0f << QList<QRect>{};
        QTest::newRow("two blocks")
            << QList<QRect>{QRect(20, 10, 40, 10), QRect(20, 40, 40, 10)} << 1.0f
            << QList<QRect>{QRect(14, 4, 51, 21), QRect(14, 34, 51, 21)};
        // One pixel thin: the rotated rectangle has no width and its corners meet, which must
        // drop the contour rather than turn NaN into a box.
        QTest::newRow("one-pixel horizontal line") << QList<QRect>{QRect(10, 20, 30, 1)} << 1.0f << QList<QRect>{};
        QTest::newRow("one-pixel vertical line") << QList<QRect>{QRect(50, 5, 1, 30)} << 1.0f << QList<QRect>{};
    }
    // boxesFromMap reads a bare float pointer. The map must therefore hold exactly width * height
    // values in row-major order, here 100 x 60.
    void boxesFromMap()
    {
        QFETCH(QList<QRect>, blocks);
        QFETCH(float, value);
        QFETCH(QList<QRect>, expected);
        const Map map = mapWith(100, 60, blocks, value);
        const QList<QRect> boxes = m_unloaded->boxesFromMap(map.data(), 100, 60);
        QVERIFY2(sameRects(boxes, expected), qPrintable(QDebug::toString(boxes)));
    }

    // Thirty isolated pixels on a diagonal are dropped, just like the straight one-pixel lines,
    // even though each pixel is at full score.
    void thinDiagonalLineIsDropped()
    {
        Map map(100 * 60, 0.0f);
        for (int i = 0; i < 30; ++i)
            map[size_t(10 + i) * 100 + 20 + i] = 1.0f;
        QVERIFY(m_unloaded->boxesFromMap(map.data(), 100, 60).isEmpty());
    }

    // The offset distance is area * ratio / perimeter. For this square that is 100 * 1.6 / 40 = 4,
    // so each corner moves 4 outward on both axes.
    void unclip()
    {
        const QList<QPointF> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
        const QList<QPointF> expanded = TextDetector::unclip(square, 1.6f);
        QCOMPARE(expanded.size(), 4);
        // Area 100, perimeter 40: every edge moves out by 4.
        QList<QPointF> rounded;
        // Rounding to thousandths absorbs floating-point noise from the offsetting. contains() is
        // used instead of an ordered comparison because the order of the returned corners is not
        // fixed.
        for (const QPointF &p : expanded)
            rounded.append(QPointF(qRound(p.x() * 1000) / 1000.0, qRound(p.y() * 1000) / 1000.0));
        for (const QPointF &corner : {QPointF(-4, -4), QPointF(14, -4), QPointF(14, 14), QPointF(-4, 14)})
            QVERIFY2(rounded.contains(corner), qPrintable(QDebug::toString(expanded)));

        // A strip 0.2 high and a square collapsed to one point both give an empty list rather than
        // a polygon. Callers must therefore handle an empty result.
        QVERIFY(TextDetector::unclip({{0, 0}, {10, 0}, {10, 0.2}, {0, 0.2}}, 1.6f).isEmpty());
        QVERIFY(TextDetector::unclip({{3, 3}, {3, 3}, {3, 3}, {3, 3}}, 1.6f).isEmpty());
    }

    // Boxes merge only when they share a pixel. (0, 0, 10, 10) spans columns 0..9 and (9, 0, 10,
    // 10) spans 9..18, so they share column 9 and unite to width 19. Spans 0..9 and 10..19 only
    // touch. The bar over columns 5..29 links both outer boxes into (0, 0, 35, 10). Output order
    // is compared exactly.
    void mergeBoxes_data()
    {
        QTest::addColumn<QList<QRect>>("boxes");
        QTest::addColumn<QList<QRect>>("merged");
        QTest::newRow("one shared column")
            << QList<QRect>{QRect(0, 0, 10, 10), QRect(9, 0, 10, 10), QRect(30, 0, 5, 5)}
            << QList<QRect>{QRect(0, 0, 19, 10), QRect(30, 0, 5, 5)};
        QTest::newRow("touching boxes stay apart")
            << QList<QRect>{QRect(0, 0, 10, 10), QRect(10, 0, 10, 10)} << QList<QRect>{QRect(0, 0, 10, 10), QRect(10, 0, 10, 10)};
        QTest::newRow("a merge that reaches a third box")
            << QList<QRect>{QRect(0, 0, 10, 10), QRect(25, 0, 10, 10), QRect(5, 5, 25, 2)} << QList<QRect>{QRect(0, 0, 35, 10)};
        QTest::newRow("empty") << QList<QRect>{} << QList<QRect>{};
    }
    void mergeBoxes()
    {
        QFETCH(QList<QRect>, boxes);
        QFETCH(QList<QRect>, merged);
        QCOMPARE(TextDetector::mergeBoxes(boxes), merged);
    }

    // A line box over four strokes of rows 46..73 in a 400 x 120 picture, and what lies beyond
    // its right end (x 299): only a small mark of the strokes' colour at the line's foot, clear
    // of the picture around it and within a box height, takes the box over it, to as far beyond
    // it as the box reaches below its strokes (6).
    void coverLineEndMarks_data()
    {
        QTest::addColumn<QList<QRect>>("beyond");   // more rectangles in the strokes' colour
        QTest::addColumn<bool>("darkText");         // dark strokes on a light picture
        QTest::addColumn<QList<QRect>>("boxes");    // the line's box first
        QTest::addColumn<QList<QRect>>("expected");
        // The line box's right end is 299 and its bottom is 79, 6 below the strokes' last row 73.
        // The strokes are 20 x 28 at x = 108, 153, 198 and 243.
        const QRect line(100, 40, 200, 40);
        const QList<QRect> mark{QRect(310, 64, 9, 9)};
        // 324 is the mark's right edge 318 plus the 6 the box reaches below its strokes. Likewise
        // the cut mark, ending at 304, extends the box to 310.
        const QRect reached(QPoint(100, 40), QPoint(324, 79));
        QTest::newRow("clean picture beyond the end") << QList<QRect>{} << false << QList<QRect>{line} << QList<QRect>{line};
        QTest::newRow("a mark at the foot") << mark << false << QList<QRect>{line} << QList<QRect>{reached};
        QTest::newRow("a dark mark on a light picture") << mark << true << QList<QRect>{line} << QList<QRect>{reached};
        QTest::newRow("a mark cut by the box's end")
            << QList<QRect>{QRect(296, 64, 9, 9)} << false << QList<QRect>{line} << QList<QRect>{QRect(QPoint(100, 40), QPoint(310, 79))};
        QTest::newRow("a mark at the line's top") << QList<QRect>{QRect(310, 46, 9, 9)} << false << QList<QRect>{line}
                                                  << QList<QRect>{line};
        QTest::newRow("a character, not a mark") << QList<QRect>{QRect(310, 46, 20, 28)} << false << QList<QRect>{line}
                                                 << QList<QRect>{line};
        // The mark starts at 345, 46 past the box end at 299. That is more than the box height of
        // 40.
        QTest::newRow("farther than a box height") << QList<QRect>{QRect(345, 64, 9, 9)} << false << QList<QRect>{line}
                                                   << QList<QRect>{line};
        QTest::newRow("picture crossing the band") << QList<QRect>{QRect(310, 64, 9, 9), QRect(312, 20, 3, 80)} << false
                                                   << QList<QRect>{line} << QList<QRect>{line};
        QTest::newRow("a mark next to picture of the same colour")
            << QList<QRect>{QRect(310, 64, 9, 9), QRect(320, 60, 9, 16)} << false << QList<QRect>{line} << QList<QRect>{line};
        QTest::newRow("a mark with more strokes after it") << QList<QRect>{QRect(310, 64, 9, 9), QRect(326, 46, 10, 28)} << false
                                                          << QList<QRect>{line} << QList<QRect>{line};
        // A box that begins at 305, before the mark at 310, leaves both boxes unchanged.
        QTest::newRow("the next box of the line begins before the mark")
            << mark << false << QList<QRect>{line, QRect(305, 40, 60, 40)} << QList<QRect>{line, QRect(305, 40, 60, 40)};
        QTest::newRow("the mark's own box goes")
            << mark << false << QList<QRect>{line, QRect(306, 60, 17, 17)} << QList<QRect>{reached};
        QTest::newRow("a box of another line stays")
            << mark << false << QList<QRect>{line, QRect(150, 85, 40, 20)} << QList<QRect>{reached, QRect(150, 85, 40, 20)};
    }
    void coverLineEndMarks()
    {
        QFETCH(QList<QRect>, beyond);
        QFETCH(bool, darkText);
        QFETCH(QList<QRect>, boxes);
        QFETCH(QList<QRect>, expected);
        // The painter lives in its own block, so painting is finished before coverLineEndMarks
        // reads the picture.
        QImage picture(400, 120, QImage::Format_ARGB32);
        picture.fill(darkText ? QColor(220, 220, 210) : QColor(30, 45, 70));
        {
            QPainter painter(&picture);
            const QColor stroke = darkText ? Qt::black : Qt::white;
            for (int x = 108; x < 280; x += 45)
                painter.fillRect(QRect(x, 46, 20, 28), stroke);
            for (const QRect &rect : beyond)
                painter.fillRect(rect, stroke);
        }
        // The boxes are changed in place. The whole picture is passed as the second argument.
        TextDetector::coverLineEndMarks(picture, picture.rect(), boxes);
        QCOMPARE(boxes, expected);
    }

    void detectFindsTheSubtitleInFrameCoordinates_data()
    {
        QTest::addColumn<QString>("video");
        QTest::addColumn<QRect>("subtitleArea");  // where the fixture draws the line, roughly
        QTest::newRow("854 x 480, not scaled") << "latin_854x480" << QRect(200, 380, 460, 70);
        QTest::newRow("1920 x 1080, scaled by one half") << "latin_1920x1080" << QRect(480, 860, 960, 150);
    }
    void detectFindsTheSubtitleInFrameCoordinates()
    {
        QFETCH(QString, video);
        QFETCH(QRect, subtitleArea);
        const QImage frame = OcrTestImages::fixtureFrame(video, 4000);  // "The quick brown fox"
        QVERIFY(!frame.isNull());
        const QList<QRect> boxes = m_detector->detect(frame);
        // The logo at the top right and the subtitle line.
        QVERIFY2(boxes.size() >= 2, qPrintable(QDebug::toString(boxes)));
        // The logo sits in the top half, so the first box whose centre lies below mid-height is
        // taken as the subtitle. The three checks are loose bounds, because the exact box depends
        // on the model.
        const auto subtitle = std::find_if(boxes.cbegin(), boxes.cend(), [&](const QRect &b) { return b.center().y() > frame.height() / 2; });
        QVERIFY(subtitle != boxes.cend());
        QVERIFY2(subtitleArea.intersects(*subtitle), qPrintable(QDebug::toString(*subtitle)));
        QVERIFY(subtitle->width() > subtitleArea.width() / 2);
        QVERIFY(subtitle->height() < subtitleArea.height() * 2);
    }

    // An empty batch gives an empty result, not a list holding an empty list.
    void detectBatchGivesOneListPerRecord()
    {
        QVERIFY(m_detector->detectBatch({}).empty());

        const QImage frame = OcrTestImages::fixtureFrame(QStringLiteral("latin_1280x720"), 6500);  // two lines
        QVERIFY(!frame.isNull());
        // The bottom 240 rows of the 720-row frame. Scaled by 0.6, the 1280 x 240 region becomes
        // 768 x 144 at the top of the 768-wide canvas.
        const QRect region(0, 480, 1280, 240);
        OcrFrameData text(frame.copy(region), 768, 960, 6500);
        QImage blank(frame.size(), QImage::Format_RGB32);
        blank.fill(QColor(30, 45, 70));
        OcrFrameData empty(blank.copy(region), 768, 960, 6540);
        const auto lists = m_detector->detectBatch({&empty, &text});
        // The record order is kept in the result. The blank record comes first and gets no boxes,
        // while the text record gets one box per subtitle line, all inside that 768 x 144 strip.
        QCOMPARE(lists.size(), size_t(2));
        QVERIFY(lists[0].empty());
        QCOMPARE(lists[1].size(), size_t(2));
        // Boxes are in canvas pixels: the region was scaled by 0.6 into the top of the canvas.
        for (const QRect &box : lists[1])
            QVERIFY2(QRect(0, 0, 768, 144).contains(box.intersected(QRect(-20, -20, 808, 184))), qPrintable(QDebug::toString(box)));
    }

    // The two records differ only in their two size arguments, which are swapped. Only the first
    // gets boxes, so a batch does not handle records whose sizes disagree.
    void recordOfAnotherCanvasSizeGetsNoBoxes()
    {
        const QImage frame = OcrTestImages::fixtureFrame(QStringLiteral("latin_1280x720"), 1500);
        OcrFrameData decoder(frame, 768, 960, 0);
        OcrFrameData preview(frame, 960, 768, 0);
        const auto lists = m_detector->detectBatch({&decoder, &preview});
        QCOMPARE(lists.size(), size_t(2));
        QVERIFY(!lists[0].empty());
        QVERIFY(lists[1].empty());
    }

    void mergeSwitchMergesBatchBoxes()
    {
        // Two lines close together: with merging they become one box around both.
        const QImage image = OcrTestImages::subtitleImage(QSize(960, 224), {QStringLiteral("abc"), QStringLiteral("xyz")},
                                                          QStringLiteral("DejaVu Sans"), 40, 0.7);
        // The image is 960 x 224 and the record's sizes are 960 and 224, matching it.
        OcrFrameData record(image, 960, 224, -1);
        const auto apart = m_detector->detectBatch({&record});
        QVERIFY2(apart.front().size() == 2, qPrintable(QDebug::toString(QList<QRect>(apart.front().cbegin(), apart.front().cend()))));
        // Merging is switched off again before any check runs. A failing check returns from the
        // slot early, and this keeps the shared detector from being left with merging on.
        m_detector->mergeRects = true;
        const auto merged = m_detector->detectBatch({&record});
        m_detector->mergeRects = false;
        QCOMPARE(merged.front().size(), size_t(1));
        // The merged box must cover both separate line boxes, not just one of them.
        QVERIFY(merged.front().front().contains(apart.front()[0]));
        QVERIFY(merged.front().front().contains(apart.front()[1]));
    }
};

QTEST_MAIN(TestTextDetector)
#include "tst_textdetector.moc"
