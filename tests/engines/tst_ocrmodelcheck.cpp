// Model files in the wrong place or damaged: the text detector and recogniser check at load that
// each model's output is 32-bit float with the rank their role needs, and that the recogniser's
// classes match its character list; otherwise they do not load and their status names the file.
// Real models (swapped), small models made here whose output is fp16 or uint8, and character
// lists that are random, empty, short or one line too long.
#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "constants/constants.h"
#include "engines/ppocr_onnx_strategy.h"
#include "engines/textdetector.h"
#include "engines/textrecognizer.h"
#include "ocrtestimages.h"
#include "onnxtestmodel.h"

namespace {

// Path of a file in the built-in model folder; the tests read these files in place or copy them,
// and never write them.
QString systemFile(const char *name) { return OcrTestImages::systemModelDir() + QLatin1Char('/') + QLatin1String(name); }

// An empty result means the key list could not be opened, which initTestCase takes as a missing
// built-in folder.
QByteArray systemKeys()
{
    QFile file(systemFile("keys.txt"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "real:<file>" is a file of the built-in folder; "fp16:<det|rec>" and "uint8:<det|rec>" a model
// made here with the input of that role and an output of that element type.
QString modelFile(const QTemporaryDir &dir, const QString &choice)
{
    // For fp16:det the kind is fp16 and the role det; for real:rec.onnx the role is the file name.
    // Any kind other than real or fp16 is taken as uint8.
    const QString kind = choice.section(QLatin1Char(':'), 0, 0);
    const QString role = choice.section(QLatin1Char(':'), 1);
    if (kind == QLatin1String("real"))
        return systemFile(role.toLatin1().constData());
    const int type = kind == QLatin1String("fp16") ? OnnxTestModel::Float16 : OnnxTestModel::Uint8;
    // The detector role gets an input with free batch, height and width; the recogniser role fixes
    // the height at 48. The same shape is passed for input and output.
    const std::vector<int64_t> shape =
        role == QLatin1String("det") ? std::vector<int64_t>{-1, 3, -1, -1} : std::vector<int64_t>{-1, 3, 48, -1};
    // The colon becomes an underscore, for example fp16_det.onnx in the temporary folder; a failed
    // write returns an empty path, which each slot rejects before loading.
    const QString path = dir.filePath(QString(choice).replace(QLatin1Char(':'), QLatin1Char('_')) + QStringLiteral(".onnx"));
    return OnnxTestModel::write(path, OnnxTestModel::castModel(shape, type, shape)) ? path : QString();
}

}  // namespace

class TestOcrModelCheck : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(!systemKeys().isEmpty(), "the built-in model folder is missing"); }

    // complaint is a fragment the status must hold after the model path; the rows give the real
    // models of the other roles and two generated models.
    void detectorRefusesOtherModels_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("complaint");  // a part of the status text
        QTest::newRow("the recogniser") << "real:rec.onnx" << "有3维，这里需要4维";
        QTest::newRow("the direction classifier") << "real:cls.onnx" << "有2维，这里需要4维";
        QTest::newRow("fp16 output") << "fp16:det" << "不是32位浮点数";
        QTest::newRow("uint8 output") << "uint8:det" << "不是32位浮点数";
    }
    // The temporary folder and any model made in it are removed when the slot returns. A detector
    // that refuses its model reports loaded false and a status starting with the model path, so
    // the wrong file is named.
    void detectorRefusesOtherModels()
    {
        QFETCH(QString, model);
        QFETCH(QString, complaint);
        QTemporaryDir dir;
        const QString path = modelFile(dir, model);
        QVERIFY(!path.isEmpty());
        TextDetector detector(path, false);
        QVERIFY(!detector.loaded);
        QVERIFY2(detector.status.startsWith(path), qPrintable(detector.status));
        QVERIFY2(detector.status.contains(complaint), qPrintable(detector.status));
        // Safe to call: finds nothing.
        QVERIFY(detector.detect(QImage(320, 180, QImage::Format_RGB32)).isEmpty());
    }

    void recogniserRefusesOtherModels_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("complaint");
        QTest::newRow("the detector") << "real:det.onnx" << "有4维，这里需要3维";
        QTest::newRow("the direction classifier") << "real:cls.onnx" << "有2维，这里需要3维";
        QTest::newRow("fp16 output") << "fp16:rec" << "不是32位浮点数";
        QTest::newRow("uint8 output") << "uint8:rec" << "不是32位浮点数";
    }
    // The real key list is passed, so only the model check can fail; a recogniser that refused its
    // model returns no text for a crop.
    void recogniserRefusesOtherModels()
    {
        QFETCH(QString, model);
        QFETCH(QString, complaint);
        QTemporaryDir dir;
        const QString path = modelFile(dir, model);
        QVERIFY(!path.isEmpty());
        TextRecognizer recognizer(path, systemFile("keys.txt"), false);
        QVERIFY(!recognizer.loaded);
        QVERIFY2(recognizer.status.startsWith(path), qPrintable(recognizer.status));
        QVERIFY2(recognizer.status.contains(complaint), qPrintable(recognizer.status));
        QVERIFY(recognizer.recognize(QImage(200, 40, QImage::Format_RGB32)).empty());
    }

    // The model reads 6625 classes: 6623 characters, the blank and the space.
    void recogniserChecksItsCharacterList_data()
    {
        // Rows: the valid list, the same list with CR LF line ends, 48 KiB of random bytes, an
        // empty file, a list cut short and a list with one extra line.
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<bool>("loads");
        const QByteArray real = systemKeys();
        QByteArray random(48 * 1024, Qt::Uninitialized);
        // A fixed seed gives the same random bytes on every run.
        QRandomGenerator generator(7);
        for (char &c : random)
            c = char(generator.bounded(256));
        QTest::newRow("the list of the model") << real << true;
        // That this row loads shows a CR before each LF counts neither as part of a character nor
        // as an extra line.
        QTest::newRow("the list with CR LF line ends") << QByteArray(real).replace("\n", "\r\n") << true;
        QTest::newRow("random bytes") << random << false;
        QTest::newRow("empty") << QByteArray() << false;
        // Keeps the lines up to the first line end at or after byte 2000, so the list has fewer
        // lines than the model has classes.
        QTest::newRow("short") << real.left(real.indexOf('\n', 2000)) << false;
        // A missing final line end is added first, so x becomes exactly one more line instead of
        // being glued to the last key.
        QTest::newRow("one line too many") << real + (real.endsWith('\n') ? "" : "\n") + "x\n" << false;
    }
    void recogniserChecksItsCharacterList()
    {
        QFETCH(QByteArray, keys);
        QFETCH(bool, loads);
        QTemporaryDir dir;
        const QString keysPath = dir.filePath(QStringLiteral("keys.txt"));
        {
            QFile file(keysPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(keys);
        }
        TextRecognizer recognizer(systemFile("rec.onnx"), keysPath, false);
        QCOMPARE(recognizer.loaded, loads);
        if (!loads) {
            // A failed list check names the key file rather than the model, and states the 6625
            // classes the model reads.
            QVERIFY2(recognizer.status.startsWith(keysPath), qPrintable(recognizer.status));
            QVERIFY2(recognizer.status.contains(QStringLiteral("识别6625类")), qPrintable(recognizer.status));
        }
    }

    // The engine reports which of its files is wrong.
    void engineNamesTheWrongFile_data()
    {
        // Rows vary only the detector file, the recogniser file and the key list; cls.onnx is
        // always the real classifier. Swapping detector and recogniser fails both, a classifier or
        // fp16 model in the detector's place fails only the detector, and a two-line list fails
        // only the recogniser.
        QTest::addColumn<QString>("detFile");  // from the built-in folder, or "fp16"
        QTest::addColumn<QString>("recFile");
        QTest::addColumn<QByteArray>("keys");  // empty: the built-in list
        QTest::addColumn<bool>("detLoads");
        QTest::addColumn<bool>("recLoads");
        QTest::newRow("complete") << "det.onnx" << "rec.onnx" << QByteArray() << true << true;
        QTest::newRow("detector and recogniser swapped") << "rec.onnx" << "det.onnx" << QByteArray() << false << false;
        QTest::newRow("classifier in the detector's place") << "cls.onnx" << "rec.onnx" << QByteArray() << false << true;
        QTest::newRow("fp16 detector") << "fp16" << "rec.onnx" << QByteArray() << false << true;
        QTest::newRow("short character list") << "det.onnx" << "rec.onnx" << QByteArray("a\nb\n") << true << false;
    }
    void engineNamesTheWrongFile()
    {
        QFETCH(QString, detFile);
        QFETCH(QString, recFile);
        QFETCH(QByteArray, keys);
        QFETCH(bool, detLoads);
        QFETCH(bool, recLoads);
        QTemporaryDir dir;
        // The folder is built in a fresh temporary directory under the file names the engine
        // loads, whatever model each name holds.
        const QString det = dir.filePath(QStringLiteral("det.onnx"));
        if (detFile == QLatin1String("fp16"))
            QVERIFY(OnnxTestModel::write(det, OnnxTestModel::castModel({-1, 3, -1, -1}, OnnxTestModel::Float16,
                                                                       {-1, 3, -1, -1})));
        else
            QVERIFY(QFile::copy(systemFile(detFile.toLatin1().constData()), det));
        QVERIFY(QFile::copy(systemFile(recFile.toLatin1().constData()), dir.filePath(QStringLiteral("rec.onnx"))));
        QVERIFY(QFile::copy(systemFile("cls.onnx"), dir.filePath(QStringLiteral("cls.onnx"))));
        {
            QFile file(dir.filePath(QStringLiteral("keys.txt")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(keys.isEmpty() ? systemKeys() : keys);
        }
        {
            QSettings settings = Quorvin::openSettings();
            settings.setValue(QLatin1String(PPOCRSetting_modelFolder_name), dir.path());
            settings.setValue(QLatin1String(PPOCRSetting_model_selection_IsRunGPU), false);
        }
        PPOCR_onnx_strategy engine;
        // loadModel() succeeds only when detector and recogniser both load; a part that failed
        // still has its object, so its loaded flag can be read.
        QCOMPARE(engine.loadModel(), detLoads && recLoads);
        QCOMPARE(engine.detector->loaded, detLoads);
        QCOMPARE(engine.recognizer->loaded, recLoads);
        QCOMPARE(engine.status.contains(QStringLiteral("det error:\n") + engine.detPath), !detLoads);
        // The recogniser's culprit is the key file when a custom list was written and the model
        // file otherwise; only the short-list row writes a custom list, and there the model is the
        // real recogniser.
        const QString recCulprit = keys.isEmpty() ? engine.recPath : engine.keysPath;
        QVERIFY2(engine.status.contains(QStringLiteral("rec error:\n") + recCulprit) == !recLoads,
                 qPrintable(engine.status));
        // Every file exists in the folder, so no failure may be reported as a missing file.
        QVERIFY(!engine.status.contains(QStringLiteral("文件不存在")));
    }
};

QTEST_MAIN(TestOcrModelCheck)
#include "tst_ocrmodelcheck.moc"
