// The OCR frame record: fitting an image into its canvas, the view of its buffer, mapping boxes
// back to the source frame, and ownership of the buffer.
#include <QTest>

#include <algorithm>
#include <type_traits>
#include <utility>

#include "engines/ocrframedata.h"

namespace {
// An image of `size` with a gradient and a diagonal line, so that any misplaced or stale byte shows.
QImage patterned(QSize size, QImage::Format format, int seed)
{
    // Drawn in ARGB32 and converted at the end, so one pattern reaches every tested layout; alpha
    // varies only for an ARGB32 target and is 255 elsewhere. With seed 1, pixel (2, 0) has red (2
    // * 7 + 1) % 256 = 15, and red and green differ at every pixel between seeds 1 and 2, so bytes
    // left from an earlier image show.
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgba((x * 7 + seed) % 256, (y * 13 + seed) % 256, x == y ? 255 : 40,
                                       format == QImage::Format_ARGB32 ? (x + y + seed) % 256 : 255));
    return image.convertToFormat(format);
}

QImage filled(int w, int h, QColor color, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    image.fill(color);
    return image;
}

// True when every byte of rows [from, to) of the record is zero.
bool rowsZero(const OcrFrameData &record, int from, int to)
{
    // Walks the full stride of each row, padding past the image width included; from is inclusive
    // and to exclusive.
    for (int y = from; y < to; ++y)
        for (qint64 x = 0; x < record.stride; ++x)
            if (record.data[y * record.stride + x] != 0)
                return false;
    return true;
}
}  // namespace

class TestOcrFrameData : public QObject
{
    Q_OBJECT
private slots:
    // fitted is the source scaled by the smaller of the two canvas ratios, up or down: 1920 x 1080
    // into 960 x 768 takes min(0.5, 0.711) = 0.5, giving 960 x 540, and 400 x 2000 into 768 x 960
    // takes min(1.92, 0.48) = 0.48, giving 192 x 960.
    void fitsImageIntoCanvas_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<QSize>("fitted");
        QTest::newRow("1080p frame in the preview canvas") << QSize(1920, 1080) << QSize(960, 768) << QSize(960, 540);
        QTest::newRow("small image scaled up") << QSize(480, 100) << QSize(960, 768) << QSize(960, 200);
        QTest::newRow("wide strip in the decoder canvas") << QSize(1920, 180) << QSize(768, 960) << QSize(768, 72);
        QTest::newRow("tall frame in the decoder canvas") << QSize(400, 2000) << QSize(768, 960) << QSize(192, 960);
    }
    void fitsImageIntoCanvas()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, canvas);
        QFETCH(QSize, fitted);
        // A partly transparent source in another format, so that conversion is exercised too.
        const OcrFrameData record(filled(source.width(), source.height(), QColor(200, 100, 50, 255), QImage::Format_RGB888),
                                  canvas.width(), canvas.height(), 1234);
        // Whatever the source layout, the record is an ARGB32 canvas of exactly the canvas size
        // with four bytes a pixel and no row padding; it keeps the source size and the time
        // passed, starts with a null source rectangle at the origin and owns its buffer.
        QCOMPARE(record.time, 1234);
        QCOMPARE(record.pixelFormat, std::uint8_t(Argb32));
        QCOMPARE(record.width, canvas.width());
        QCOMPARE(record.height, canvas.height());
        QCOMPARE(record.stride, canvas.width() * 4);
        QCOMPARE(record.sourceSize, source);
        QVERIFY(record.sourceRect.isNull());
        QCOMPARE(record.sourceRect.topLeft(), QPoint(0, 0));
        QVERIFY(record.ownsData);

        // toImage() wraps the record's buffer without copying, so the image lasts only as long as
        // the record keeps that buffer.
        const QImage view = record.toImage();
        QCOMPARE(view.size(), canvas);
        QCOMPARE(view.format(), QImage::Format_ARGB32);
        QCOMPARE(view.constBits(), record.data);  // a view, not a copy
        // In memory blue, green, red, alpha at the first pixel.
        QCOMPARE(int(record.data[0]), 50);
        QCOMPARE(int(record.data[1]), 100);
        QCOMPARE(int(record.data[2]), 200);
        QCOMPARE(int(record.data[3]), 255);
        // The image ends at the fitted size; everything right of and below it is zero.
        QCOMPARE(view.pixel(fitted.width() - 1, fitted.height() - 1), qRgba(200, 100, 50, 255));
        if (fitted.width() < canvas.width())
            QCOMPARE(view.pixel(fitted.width(), 0), qRgba(0, 0, 0, 0));
        QVERIFY(rowsZero(record, fitted.height(), canvas.height()));
    }

    // The expected boxes scale by source size over fitted size, cut toward zero, then add the
    // top-left of sourceRect. First row: 1920 x 180 fits as 768 x 72, a factor of 2.5, so (40, 4,
    // 200, 20) becomes (100, 10, 500, 50), then moves down 900. Tall row: 7 * 400 / 192 = 14.58
    // gives 14 and 3 * 400 / 192 = 6.25 gives 6.
    void mapToSource_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<QRect>("sourceRect");
        QTest::addColumn<QRect>("box");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("wide strip at the bottom of a 1080p frame")
            << QSize(1920, 180) << QSize(768, 960) << QRect(0, 900, 1920, 180) << QRect(40, 4, 200, 20)
            << QRect(100, 910, 500, 50);
        QTest::newRow("whole frame, null source rectangle")
            << QSize(1920, 1080) << QSize(960, 768) << QRect() << QRect(96, 10, 480, 20) << QRect(192, 20, 960, 40);
        QTest::newRow("tall frame, quotients cut toward zero")
            << QSize(400, 2000) << QSize(768, 960) << QRect(10, 20, 400, 2000) << QRect(7, 7, 3, 3)
            << QRect(10 + 14, 20 + 14, 6, 6);
        QTest::newRow("enlarged small image maps back down")
            << QSize(480, 100) << QSize(960, 768) << QRect(5, 6, 480, 100) << QRect(100, 50, 300, 30)
            << QRect(55, 31, 150, 15);
    }
    // sourceRect is set after construction; a null rectangle maps from the origin, as the second
    // row shows.
    void mapToSource()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, canvas);
        QFETCH(QRect, sourceRect);
        QFETCH(QRect, box);
        QFETCH(QRect, expected);
        OcrFrameData record(filled(source.width(), source.height(), Qt::white), canvas.width(), canvas.height(), -1);
        record.sourceRect = sourceRect;
        QCOMPARE(record.mapToSource(box), expected);
    }

    // An empty image still gets an allocated, all-zero canvas; with nothing fitted the mapping is
    // not scaled, only shifted by the top-left of sourceRect: (1, 2) + (10, 20) = (11, 22), size
    // unchanged.
    void emptyImageGivesZeroCanvasAndUnscaledMapping()
    {
        OcrFrameData record(QImage(), 960, 768, -1);
        QVERIFY(record.data);
        QVERIFY(rowsZero(record, 0, 768));
        record.sourceRect = QRect(10, 20, 0, 0);
        QCOMPARE(record.mapToSource(QRect(1, 2, 3, 4)), QRect(11, 22, 3, 4));
    }

    void nullViews_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("pixelFormat");
        QTest::addColumn<bool>("isNull");
        QTest::newRow("width 0") << 0 << 768 << 3 << true;
        QTest::newRow("height 0") << 960 << 0 << 3 << true;
        QTest::newRow("unknown pixel format") << 16 << 16 << 1 << true;
        QTest::newRow("RGB888 layout") << 16 << 16 << 0 << false;
    }
    // The buffer is filled as ARGB32 from the 8 x 8 picture; only pixelFormat is overwritten
    // afterwards, so this checks how toImage() reads the fields, not the pixels.
    void nullViews()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, pixelFormat);
        QFETCH(bool, isNull);
        OcrFrameData record(filled(8, 8, Qt::red), width, height, -1);
        record.pixelFormat = std::uint8_t(pixelFormat);
        QCOMPARE(record.toImage().isNull(), isNull);
        if (!isNull && pixelFormat == Rgb888)
            QCOMPARE(record.toImage().format(), QImage::Format_RGB888);
    }

    // A record refilled with another image holds exactly what a fresh record of that image
    // holds, whatever the previous image covered; the buffer stays the same.
    void refillEqualsAFreshRecord_data()
    {
        // Every case refills a 768 x 960 canvas; the pairs grow and shrink the fitted area in each
        // direction, so a refill must clear what the earlier image covered and the new one does
        // not.
        QTest::addColumn<QSize>("before");
        QTest::addColumn<QSize>("after");
        QTest::addColumn<int>("format");
        QTest::newRow("a taller strip, then a lower one") << QSize(1280, 240) << QSize(1280, 120) << int(QImage::Format_Grayscale8);
        QTest::newRow("a lower strip, then a taller one") << QSize(1280, 120) << QSize(1280, 240) << int(QImage::Format_Grayscale8);
        QTest::newRow("a wide strip, then a narrow tall image") << QSize(1920, 180) << QSize(300, 700) << int(QImage::Format_RGB32);
        QTest::newRow("a narrow tall image, then a wide strip") << QSize(300, 700) << QSize(1920, 180) << int(QImage::Format_RGB32);
        QTest::newRow("with transparency") << QSize(640, 90) << QSize(500, 100) << int(QImage::Format_ARGB32);
        QTest::newRow("the same size again") << QSize(1280, 120) << QSize(1280, 120) << int(QImage::Format_Grayscale8);
    }
    // refill() puts a new image and time into the same buffer and returns true; the result is
    // compared byte for byte over stride * height with a record built fresh from the same image
    // and seed.
    void refillEqualsAFreshRecord()
    {
        QFETCH(QSize, before);
        QFETCH(QSize, after);
        QFETCH(int, format);
        const auto f = QImage::Format(format);
        OcrFrameData reused(patterned(before, f, 1), 768, 960, 10);
        reused.sourceRect = QRect(0, 600, 1280, 120);
        const uchar *buffer = reused.data;
        QVERIFY(reused.refill(patterned(after, f, 2), 20));
        const OcrFrameData fresh(patterned(after, f, 2), 768, 960, 20);
        QCOMPARE(reused.data, buffer);
        QCOMPARE(reused.time, 20);
        QCOMPARE(reused.sourceSize, after);
        // refill() leaves sourceRect as it was while the scale of mapToSource follows the new
        // image, so only the mapped sizes are compared with the fresh record.
        QCOMPARE(reused.sourceRect, QRect(0, 600, 1280, 120));
        QVERIFY(std::equal(reused.data, reused.data + reused.stride * reused.height, fresh.data));
        QCOMPARE(reused.mapToSource(QRect(40, 4, 200, 20)).size(), fresh.mapToSource(QRect(40, 4, 200, 20)).size());

        // The move hands the buffer to moved and leaves reused with none, which is why its refill
        // then returns false.
        OcrFrameData moved(std::move(reused));
        QVERIFY(!reused.refill(patterned(after, f, 3), 30));  // no buffer of its own any more
        QVERIFY(moved.refill(QImage(), 30));                   // nothing: the canvas is zero again
        QVERIFY(rowsZero(moved, 0, int(moved.height)));
    }

    void ownsItsBufferAndMovesIt()
    {
        // The record owns a raw buffer, so it can only be moved, and the move must not throw.
        static_assert(!std::is_copy_constructible_v<OcrFrameData>, "a copy would free the buffer twice");
        static_assert(!std::is_copy_assignable_v<OcrFrameData>, "a copy would free the buffer twice");
        static_assert(std::is_nothrow_move_constructible_v<OcrFrameData>);

        OcrFrameData first(filled(20, 10, Qt::green), 40, 20, 7);
        first.sourceRect = QRect(1, 2, 20, 10);
        const uchar *buffer = first.data;
        // The move constructor takes the pointer, ownership, time and sourceRect, and leaves first
        // with no buffer, not owning, and a null view.
        OcrFrameData second(std::move(first));
        QCOMPARE(second.data, buffer);
        QVERIFY(second.ownsData);
        QCOMPARE(second.time, 7);
        QCOMPARE(second.sourceRect, QRect(1, 2, 20, 10));
        QVERIFY(!first.data);
        QVERIFY(!first.ownsData);
        QVERIFY(first.toImage().isNull());

        OcrFrameData third(filled(4, 4, Qt::blue), 8, 8, 0);
        third = std::move(second);  // third's own buffer is freed, second's taken over
        QCOMPARE(third.data, buffer);
        // The buffer taken over still holds first's canvas: the green 20 x 10 picture fills 40 x
        // 20 enlarged twice, so pixel (0, 0) is opaque green.
        QCOMPARE(third.toImage().pixel(0, 0), qRgba(0, 255, 0, 255));
        QVERIFY(!second.data);
    }
};

QTEST_GUILESS_MAIN(TestOcrFrameData)
#include "tst_ocrframedata.moc"
