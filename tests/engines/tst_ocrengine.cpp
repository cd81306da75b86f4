// Both OCR engines seen only through OcrEngine, as the frame worker and the preview use them: an
// engine that cannot read yet reads nothing, a loaded one reads a rendered line as a picture and
// as a frame's region, and says how many readings may run at once.
#include <QSettings>
#include <QTest>

#include <functional>
#include <memory>

#include "constants/constants.h"
#include "engines/ocrengine.h"
#include "engines/ppocr_onnx_strategy.h"
#include "engines/winocrengine.h"
#include "testsupport.h"
#include "textimage.h"

namespace {
using MakeEngine = std::function<std::unique_ptr<OcrEngine>(bool load)>;

std::unique_ptr<OcrEngine> makePaddle(bool load)
{
    auto engine = std::make_unique<PPOCR_onnx_strategy>();
    if (load)
        engine->loadModel();
    return engine;
}

std::unique_ptr<OcrEngine> makeSecond(bool load)
{
    auto engine = std::make_unique<WinOcrEngine>();
    if (load)
        engine->setLanguage(QStringLiteral("en-US"));
    return engine;
}

// The canvas the preview reads a region on.
const QSize kCanvas(960, 768);
}  // namespace

Q_DECLARE_METATYPE(MakeEngine)

class TestOcrEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QSettings settings = Quorvin::openSettings();
        settings.setValue(QLatin1String(PPOCRSetting_modelFolder_name), QLatin1String(kPPOCRSystemModel));
        settings.setValue(QLatin1String(PPOCRSetting_model_selection_IsRunGPU), false);
        settings.setValue(QLatin1String(PPOCRSetting_PPselection_isMergeRect), false);
    }

    void engines_data()
    {
        QTest::addColumn<MakeEngine>("make");
        QTest::addColumn<bool>("givesBoxes");
        QTest::addColumn<int>("parallel");  // readings at once when four are wanted
        QTest::addColumn<QString>("language");
        QTest::newRow("PaddleOCR") << MakeEngine(makePaddle) << true << 1 << QStringLiteral("other");
        QTest::newRow("second engine") << MakeEngine(makeSecond) << false << 4 << QStringLiteral("en-US");
    }

    void notLoadedReadsNothing_data() { engines_data(); }
    void notLoadedReadsNothing()
    {
        QFETCH(MakeEngine, make);
        const std::unique_ptr<OcrEngine> engine = make(false);
        QVERIFY(!engine->isLoaded());
        const OcrReading reading = engine->read(TestSupport::textImage({"Hello World"}));
        QVERIFY(reading.lines.isEmpty());
        QVERIFY(reading.boxes.isEmpty());
    }

    void loadedReadsAPictureAndARegion_data() { engines_data(); }
    void loadedReadsAPictureAndARegion()
    {
        QFETCH(MakeEngine, make);
        QFETCH(bool, givesBoxes);
        QFETCH(int, parallel);
        QFETCH(QString, language);
        const std::unique_ptr<OcrEngine> engine = make(true);
        QVERIFY(engine->isLoaded());
        QVERIFY(!engine->engineName().isEmpty());
        bool listed = false;
        for (const LanguageEntry &entry : engine->engineLanguages())
            listed = listed || entry.code == language;
        QVERIFY(listed);

        const QImage picture = TestSupport::textImage({"Hello World"});
        for (const OcrReading &reading : {engine->read(picture), engine->readRegion(picture, kCanvas)}) {
            QCOMPARE(reading.lines, QStringList{"Hello World"});
            QCOMPARE(!reading.boxes.isEmpty(), givesBoxes);
            // Boxes in the picture's pixels, also when read on a larger canvas.
            for (const QRect &box : reading.boxes)
                QVERIFY2(picture.rect().adjusted(-4, -4, 4, 4).contains(box),
                         qPrintable(QStringLiteral("%1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
        }
        QCOMPARE(engine->allowParallelReadings(4), parallel);
    }
};

QTEST_MAIN(TestOcrEngine)
#include "tst_ocrengine.moc"
