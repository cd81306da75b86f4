// The numbers the OCR models are fed: the detector's tensors (one image and a batch of frame
// records) and the recogniser's (one crop and a batch of crop records), built from pixels of known
// values: channel order, means and deviations, zero padding and the part of a canvas the tensor
// covers; and the canvas width a text crop gets.
#include <QImage>
#include <QTest>

#include <cmath>
#include <memory>
#include <vector>

#include "engines/ocrframedata.h"
#include "engines/ppocr_onnx_strategy.h"
#include "engines/textdetector.h"
#include "engines/textrecognizer.h"

Q_DECLARE_METATYPE(std::vector<int64_t>)

namespace {
using Shape = std::vector<int64_t>;

// Value at (n, c, y, x) of a planar {N, C, H, W} tensor.
float at(const std::vector<float> &t, const Shape &s, int64_t n, int64_t c, int64_t y, int64_t x)
{
    return t[size_t(((n * s[1] + c) * s[2] + y) * s[3] + x)];
}

// A picture of one colour with a second colour in its top-left pixel.
QImage twoColours(QSize size, QColor fill, QColor corner)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(fill);
    image.setPixelColor(0, 0, corner);
    return image;
}

bool near(float a, double b) { return std::abs(double(a) - b) < 1e-5; }

// The normalisations the models were trained with.
double detValue(int byte, int plane)
{
    static const double mean[3] = {0.485, 0.456, 0.406};
    static const double stddev[3] = {0.229, 0.224, 0.225};
    return (byte / 255.0 - mean[plane]) / stddev[plane];
}
double recValue(int red) { return (red / 255.0 - 0.5) * 2.0; }
}  // namespace

class TestOcrTensors : public QObject
{
    Q_OBJECT

    // The tensors need no model: a detector that could not load builds them all the same.
    std::unique_ptr<TextDetector> m_detector;

private slots:
    void initTestCase() { m_detector = std::make_unique<TextDetector>(QStringLiteral("/nonexistent/det.onnx"), false); }

    // Planes 0, 1, 2 from blue, green, red of the ARGB record, each with its own mean and
    // deviation, for every pixel the picture fills.
    void detectorBatchChannelsAndNormalisation_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::newRow("primary red") << QColor(255, 0, 0);
        QTest::newRow("primary blue") << QColor(0, 0, 255);
        QTest::newRow("three distinct bytes") << QColor(10, 128, 250);
        QTest::newRow("white") << QColor(255, 255, 255);
    }
    void detectorBatchChannelsAndNormalisation()
    {
        QFETCH(QColor, colour);
        // Canvas and picture of the same size: no scaling blurs the pixels.
        OcrFrameData record(twoColours(QSize(64, 32), QColor(1, 2, 3), colour), 64, 32, 0);
        std::vector<float> tensor;
        std::vector<bool> usable;
        const Shape shape = m_detector->batchTensor({&record}, tensor, &usable);
        QCOMPARE(shape, (Shape{1, 3, 32, 64}));
        QCOMPARE(tensor.size(), size_t(3 * 32 * 64));
        QVERIFY(usable.at(0));
        const int bytes[3] = {colour.blue(), colour.green(), colour.red()};
        for (int c = 0; c < 3; ++c) {
            QVERIFY2(near(at(tensor, shape, 0, c, 0, 0), detValue(bytes[c], c)), qPrintable(QString::number(c)));
            // The rest of the picture, blue 3, green 2, red 1.
            QVERIFY(near(at(tensor, shape, 0, c, 31, 63), detValue(3 - c, c)));
        }
    }

    // The tensor covers the rows and columns the pictures fill and 128 more, rounded up to 32, at
    // most the canvas; the canvas's zero bytes inside it are normalised like any black pixel.
    void detectorBatchCoversThePicture_data()
    {
        QTest::addColumn<QList<QSize>>("pictures");
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<Shape>("shape");
        QTest::newRow("1920 x 180 strip in the decoder's canvas: 768 x 72")
            << QList<QSize>{{1920, 180}} << QSize(768, 960) << Shape{1, 3, 224, 768};
        QTest::newRow("1280 x 240 region: 768 x 144") << QList<QSize>{{1280, 240}} << QSize(768, 960) << Shape{1, 3, 288, 768};
        QTest::newRow("1080p frame in the preview canvas: 960 x 540")
            << QList<QSize>{{1920, 1080}} << QSize(960, 768) << Shape{1, 3, 672, 960};
        QTest::newRow("tall picture: 720 x 960") << QList<QSize>{{600, 800}} << QSize(768, 960) << Shape{1, 3, 960, 768};
        QTest::newRow("a batch takes its largest picture")
            << QList<QSize>{{1920, 180}, {1280, 240}} << QSize(768, 960) << Shape{2, 3, 288, 768};
        QTest::newRow("a multiple of 32 gets 128 more") << QList<QSize>{{640, 64}} << QSize(640, 480) << Shape{1, 3, 192, 640};
        QTest::newRow("picture filling its canvas") << QList<QSize>{{64, 32}} << QSize(64, 32) << Shape{1, 3, 32, 64};
    }
    void detectorBatchCoversThePicture()
    {
        QFETCH(QList<QSize>, pictures);
        QFETCH(QSize, canvas);
        QFETCH(Shape, shape);
        std::vector<std::unique_ptr<OcrFrameData>> records;
        std::vector<OcrFrameData *> batch;
        for (const QSize &size : pictures) {
            records.push_back(std::make_unique<OcrFrameData>(twoColours(size, Qt::white, Qt::white), canvas.width(),
                                                             canvas.height(), 0));
            batch.push_back(records.back().get());
        }
        std::vector<float> tensor;
        const Shape got = m_detector->batchTensor(batch, tensor);
        QCOMPARE(got, shape);
        QCOMPARE(tensor.size(), size_t(shape[0] * shape[1] * shape[2] * shape[3]));

        // Inside the first picture white, beyond it (still inside the tensor) the canvas's zeros.
        const QSize filled = pictures.front().scaled(canvas, Qt::KeepAspectRatio);
        for (int c = 0; c < 3; ++c) {
            QVERIFY(near(at(tensor, got, 0, c, filled.height() / 2, filled.width() / 2), detValue(255, c)));
            if (filled.height() < shape[2])
                QVERIFY(near(at(tensor, got, 0, c, shape[2] - 1, 0), detValue(0, c)));
            if (filled.width() < shape[3])
                QVERIFY(near(at(tensor, got, 0, c, 0, shape[3] - 1), detValue(0, c)));
        }
    }

    // A record of another canvas size or pixel layout is not searched: its planes stay 0, not
    // the normalised black of a searched record.
    void detectorBatchSkipsOddRecords()
    {
        OcrFrameData good(twoColours(QSize(64, 32), Qt::white, Qt::white), 64, 32, 0);
        OcrFrameData otherSize(twoColours(QSize(64, 64), Qt::white, Qt::white), 64, 64, 0);
        OcrFrameData otherLayout(twoColours(QSize(64, 32), Qt::white, Qt::white), 64, 32, 0);
        otherLayout.pixelFormat = Rgb888;
        std::vector<float> tensor;
        std::vector<bool> usable;
        const Shape shape = m_detector->batchTensor({&good, &otherSize, &otherLayout}, tensor, &usable);
        QCOMPARE(shape, (Shape{3, 3, 32, 64}));
        QCOMPARE(usable, (std::vector<bool>{true, false, false}));
        for (int n = 1; n < 3; ++n)
            for (int c = 0; c < 3; ++c)
                QCOMPARE(at(tensor, shape, n, c, 5, 5), 0.0f);
        QVERIFY(near(at(tensor, shape, 0, 0, 5, 5), detValue(255, 0)));
    }

    void detectorBatchWithoutRecords()
    {
        std::vector<float> tensor(5, 1.0f);
        QVERIFY(m_detector->batchTensor({}, tensor).empty());
        QVERIFY(TextDetector::batchTensorSize({}).isEmpty());
    }

    // The one-image path: every plane from the red component with its own mean and deviation;
    // a picture is scaled down (never up) into a black canvas covered 128 pixels beyond it, to the
    // next multiple of 32.
    void detectorImageTensor_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<Shape>("shape");
        QTest::newRow("640 x 360 as it is") << QSize(640, 360) << 1.0 << Shape{1, 3, 512, 768};
        QTest::newRow("1920 x 1080 halved") << QSize(1920, 1080) << 0.5 << Shape{1, 3, 672, 960};
        QTest::newRow("small 100 x 20") << QSize(100, 20) << 1.0 << Shape{1, 3, 160, 256};
        QTest::newRow("square 960 fills the canvas") << QSize(960, 960) << 1.0 << Shape{1, 3, 960, 960};
    }
    void detectorImageTensor()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        QFETCH(Shape, shape);
        const QColor colour(200, 100, 50);
        std::vector<float> tensor;
        double s = 0;
        const Shape got = m_detector->imageTensor(twoColours(size, colour, colour), tensor, &s);
        QCOMPARE(got, shape);
        QCOMPARE(s, scale);
        QCOMPARE(tensor.size(), size_t(shape[1] * shape[2] * shape[3]));
        const int inY = int(size.height() * scale) / 2;
        const int inX = int(size.width() * scale) / 2;
        for (int c = 0; c < 3; ++c) {
            // Red 200 in all three planes, each plane normalised with its own mean and deviation.
            QVERIFY2(near(at(tensor, got, 0, c, inY, inX), detValue(200, c)), qPrintable(QString::number(c)));
            if (int(size.height() * scale) < shape[2])
                QVERIFY(near(at(tensor, got, 0, c, shape[2] - 1, inX), detValue(0, c)));
        }
    }

    // Crop records: every plane from the red byte as (red / 255 - 0.5) * 2; the record's own zero
    // bytes give -1; past the record's width the tensor holds 0.
    void recogniserBatchTensor()
    {
        // A 96 x 48 picture in a 160 x 48 crop record, red 255 but its top-left pixel red 64.
        OcrFrameData first(twoColours(QSize(96, 48), QColor(255, 10, 20), QColor(64, 200, 100)), 160, 48, -1);
        // A 40 x 48 picture in its own 64 x 48 record, red 128.
        OcrFrameData second(twoColours(QSize(40, 48), QColor(128, 0, 0), QColor(128, 0, 0)), 64, 48, -1);
        std::vector<OcrFrameData *> crops{&first, &second};
        std::vector<float> tensor;
        const Shape shape = TextRecognizer::batchTensor(crops, 200, 48, tensor);
        QCOMPARE(shape, (Shape{2, 3, 48, 200}));
        QCOMPARE(tensor.size(), size_t(2 * 3 * 48 * 200));
        for (int c = 0; c < 3; ++c) {
            QVERIFY(near(at(tensor, shape, 0, c, 0, 0), recValue(64)));
            QVERIFY(near(at(tensor, shape, 0, c, 47, 95), recValue(255)));
            QVERIFY(near(at(tensor, shape, 0, c, 20, 96), -1.0));    // the record's zero bytes
            QVERIFY(near(at(tensor, shape, 0, c, 20, 159), -1.0));
            QCOMPARE(at(tensor, shape, 0, c, 20, 160), 0.0f);        // past the record
            QCOMPARE(at(tensor, shape, 0, c, 47, 199), 0.0f);
            QVERIFY(near(at(tensor, shape, 1, c, 10, 39), recValue(128)));
            QVERIFY(near(at(tensor, shape, 1, c, 10, 40), -1.0));
            QCOMPARE(at(tensor, shape, 1, c, 10, 64), 0.0f);
        }
    }

    // The crops of one frame in one tensor as wide as the widest crop record: each crop's pixels,
    // its record's zero bytes (-1) up to its own record width, then 0 up to the tensor's width. A
    // crop alone runs at its own width with no 0 column at all.
    void recogniserBatchTensorOfCropsOfDifferentWidths_data()
    {
        QTest::addColumn<QList<QSize>>("pictures");  // picture sizes, each in a record of...
        QTest::addColumn<QList<int>>("records");     // ...this width, 48 high
        QTest::addColumn<int>("width");              // the tensor's width
        QTest::newRow("one crop at its own width") << QList<QSize>{{240, 48}} << QList<int>{288} << 288;
        QTest::newRow("a narrow crop beside a full-width one")
            << QList<QSize>{{96, 48}, {950, 48}} << QList<int>{160, 960} << 960;
        QTest::newRow("three widths, the widest in the middle")
            << QList<QSize>{{240, 48}, {480, 48}, {20, 48}} << QList<int>{288, 544, 64} << 544;
        QTest::newRow("two crops of one width") << QList<QSize>{{100, 48}, {130, 48}} << QList<int>{160, 160} << 160;
    }
    void recogniserBatchTensorOfCropsOfDifferentWidths()
    {
        QFETCH(QList<QSize>, pictures);
        QFETCH(QList<int>, records);
        QFETCH(int, width);
        std::vector<std::unique_ptr<OcrFrameData>> owned;
        std::vector<OcrFrameData *> crops;
        for (qsizetype i = 0; i < pictures.size(); ++i) {
            // Crop i has red 100 + i, so that a crop landing in another's slot shows.
            const QColor colour(int(100 + i), 0, 0);
            owned.push_back(std::make_unique<OcrFrameData>(twoColours(pictures[i], colour, colour), records[i], 48, -1));
            crops.push_back(owned.back().get());
        }
        std::vector<float> tensor;
        const Shape shape = TextRecognizer::batchTensor(crops, width, 48, tensor);
        QCOMPARE(shape, (Shape{int64_t(crops.size()), 3, 48, width}));
        QCOMPARE(tensor.size(), size_t(crops.size() * 3 * 48 * width));
        for (qsizetype i = 0; i < pictures.size(); ++i) {
            const int picture = pictures[i].width();
            for (int c = 0; c < 3; ++c) {
                for (int y : {0, 47}) {
                    QVERIFY(near(at(tensor, shape, i, c, y, 0), recValue(int(100 + i))));
                    QVERIFY(near(at(tensor, shape, i, c, y, picture - 1), recValue(int(100 + i))));
                    if (picture < records[i]) {
                        QVERIFY(near(at(tensor, shape, i, c, y, picture), -1.0));
                        QVERIFY(near(at(tensor, shape, i, c, y, records[i] - 1), -1.0));
                    }
                    if (records[i] < width) {
                        QCOMPARE(at(tensor, shape, i, c, y, records[i]), 0.0f);
                        QCOMPARE(at(tensor, shape, i, c, y, width - 1), 0.0f);
                    }
                }
            }
        }
    }

    void recogniserBatchCutsAndSkips()
    {
        // A record wider and taller than the tensor is cut; one of another layout stays all 0.
        OcrFrameData wide(twoColours(QSize(300, 60), QColor(255, 0, 0), QColor(255, 0, 0)), 300, 60, -1);
        OcrFrameData odd(twoColours(QSize(32, 48), QColor(255, 0, 0), QColor(255, 0, 0)), 32, 48, -1);
        odd.pixelFormat = Rgb888;
        std::vector<OcrFrameData *> crops{&wide, &odd};
        std::vector<float> tensor;
        const Shape shape = TextRecognizer::batchTensor(crops, 128, 48, tensor);
        QCOMPARE(shape, (Shape{2, 3, 48, 128}));
        QVERIFY(near(at(tensor, shape, 0, 2, 47, 127), 1.0));
        for (int c = 0; c < 3; ++c)
            QCOMPARE(at(tensor, shape, 1, c, 10, 10), 0.0f);
        std::vector<OcrFrameData *> none;
        QVERIFY(TextRecognizer::batchTensor(none, 128, 48, tensor).empty());
    }

    // One crop: scaled to the model's height with its own width, every plane from red.
    void recogniserCropTensor_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<Shape>("shape");
        QTest::newRow("200 x 40 to 240 x 48") << QSize(200, 40) << Shape{1, 3, 48, 240};
        QTest::newRow("10 x 40 to 12 x 48") << QSize(10, 40) << Shape{1, 3, 48, 12};
        QTest::newRow("96 x 48 as it is") << QSize(96, 48) << Shape{1, 3, 48, 96};
        QTest::newRow("no height") << QSize(10, 0) << Shape{};
    }
    void recogniserCropTensor()
    {
        QFETCH(QSize, size);
        QFETCH(Shape, shape);
        const QImage crop = size.isEmpty() ? QImage() : twoColours(size, QColor(51, 200, 100), QColor(51, 200, 100));
        std::vector<float> tensor;
        const Shape got = TextRecognizer::cropTensor(crop, 48, 3, tensor);
        QCOMPARE(got, shape);
        if (shape.empty())
            return;
        QCOMPARE(tensor.size(), size_t(3 * shape[2] * shape[3]));
        for (int c = 0; c < 3; ++c)
            QVERIFY(near(at(tensor, got, 0, c, 24, shape[3] / 2), recValue(51)));
    }

    // The canvas of a text crop for the recogniser: its width fitted into 960 x 48, plus 64 less
    // its remainder by 32, at most 960.
    void cropCanvasWidth_data()
    {
        QTest::addColumn<QSize>("crop");
        QTest::addColumn<int>("width");
        QTest::newRow("240 x 48") << QSize(240, 48) << 288;
        QTest::newRow("96 x 48") << QSize(96, 48) << 160;
        QTest::newRow("950 x 48") << QSize(950, 48) << 960;
        QTest::newRow("1000 x 100 fits as 480 x 48") << QSize(1000, 100) << 544;
        QTest::newRow("3000 x 48 fits as 960 wide") << QSize(3000, 48) << 960;
        QTest::newRow("20 x 10 fits as 96 x 48") << QSize(20, 10) << 160;
    }
    void cropCanvasWidth()
    {
        QFETCH(QSize, crop);
        QFETCH(int, width);
        QCOMPARE(PPOCR_onnx_strategy::cropCanvasWidth(crop), width);
    }

    // The recogniser's tensor for the crops of a frame: the widest canvas and 32 columns of 0,
    // at least 640 and at most 960.
    void cropTensorWidth_data()
    {
        QTest::addColumn<int>("widestCanvas");
        QTest::addColumn<int>("width");
        QTest::newRow("288: the narrowest tensor") << 288 << 640;
        QTest::newRow("160: the narrowest tensor") << 160 << 640;
        QTest::newRow("608") << 608 << 640;
        QTest::newRow("640") << 640 << 672;
        QTest::newRow("928") << 928 << 960;
        QTest::newRow("960") << 960 << 960;
    }
    void cropTensorWidth()
    {
        QFETCH(int, widestCanvas);
        QFETCH(int, width);
        QCOMPARE(PPOCR_onnx_strategy::cropTensorWidth(widestCanvas), width);
    }

    // The output steps that cover a crop's picture, at the tensor's left: every step that starts
    // inside it (the model gives one step for every 8 columns).
    void recogniserPictureSteps_data()
    {
        QTest::addColumn<QSize>("picture");  // fitted into a record 48 high of...
        QTest::addColumn<int>("record");     // ...this width
        QTest::addColumn<int>("width");      // the tensor's
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("covered");
        QTest::newRow("78 of a 128 canvas on a 160 tensor") << QSize(78, 48) << 128 << 160 << 20 << 10;
        QTest::newRow("80 ends on a step boundary") << QSize(80, 48) << 128 << 160 << 20 << 10;
        QTest::newRow("81 starts one step more") << QSize(81, 48) << 128 << 160 << 20 << 11;
        QTest::newRow("picture fills a 960 canvas") << QSize(960, 48) << 960 << 960 << 120 << 120;
        QTest::newRow("larger picture fitted to the canvas") << QSize(400, 96) << 288 << 320 << 40 << 25;
        QTest::newRow("canvas wider than the tensor") << QSize(300, 48) << 300 << 128 << 16 << 16;
        QTest::newRow("no steps") << QSize(78, 48) << 128 << 160 << 0 << 0;
    }
    void recogniserPictureSteps()
    {
        QFETCH(QSize, picture);
        QFETCH(int, record);
        QFETCH(int, width);
        QFETCH(int, steps);
        QFETCH(int, covered);
        const OcrFrameData crop(twoColours(picture, Qt::white, Qt::white), record, 48, -1);
        QCOMPARE(TextRecognizer::pictureSteps(crop, width, steps), int64_t(covered));
    }
};

QTEST_GUILESS_MAIN(TestOcrTensors)
#include "tst_ocrtensors.moc"
