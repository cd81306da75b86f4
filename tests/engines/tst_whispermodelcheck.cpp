// Speech model files checked against their own header before the speech library reads them: an
// intact generated model passes (and loads); models cut short, with a header that promises other
// sizes than the file holds, or with damaged counts and tensor headers are reported as damaged,
// and the speech worker then refuses them with "The model file is damaged" instead of handing
// them to the library.
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <atomic>
#include <cstring>

#include "constants/constants.h"
#include "engines/whisper_bin_gpu_strategy.h"
#include "engines/whispermodelcheck.h"
#include "testsupport.h"
#include "whispermodel.h"

namespace {

// Byte offsets in the generated model: magic, 11 hyper-parameters, mel filters (80 x 201 floats),
// then the vocabulary.
constexpr int kHyperParameter = 4;  // + 4 * index
constexpr int kFilterCount = 48;
constexpr int kVocabularyCount = 56 + 80 * 201 * 4;
constexpr int kFirstTokenLength = kVocabularyCount + 4;

void putInt(QByteArray &bytes, int offset, qint32 value) { qToLittleEndian(value, bytes.data() + offset); }

void setModelSetting(const QString &path)
{
    QSettings settings = Quorvin::openSettings();
    settings.setValue(QLatin1String(WhisperSetting_model_selection_name), path);
    settings.sync();
}

}  // namespace

class TestWhisperModelCheck : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QByteArray m_model;

    QString writeModel(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("model.bin"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_model = TestWhisperModel::modelBytes();
        QVERIFY(m_model.size() > 1024 * 1024);
    }

    void intactModelPasses()
    {
        const QString path = writeModel(m_model);
        QCOMPARE(WhisperModelCheck::damage(path), QString());

        // ... and the library loads it.
        freeWhisperContext();
        setModelSetting(path);
        Whisper_bin_GPU_strategy worker;
        std::atomic_bool stop{false};
        worker.init(TestSupport::fixture("speech.wav"), 0, 1000, &stop, QStringLiteral("en"));
        QVERIFY(worker.isModelLoaded());
        QVERIFY(worker.modelFailure().isEmpty());
        freeWhisperContext();
    }

    // Files the library refuses by itself, as cleanly as a missing one, are left to it.
    void nonModelsAreLeftToTheLibrary_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("definitely not a speech model\n");
        QTest::newRow("three bytes of the magic") << m_model.left(3);
    }
    void nonModelsAreLeftToTheLibrary()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(WhisperModelCheck::damage(writeModel(bytes)), QString());
        QCOMPARE(WhisperModelCheck::damage(m_dir.filePath(QStringLiteral("no such file"))), QString());
    }

    void damagedModels_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("complaint");  // a part of the check's text
        const QByteArray model = TestWhisperModel::modelBytes();
        auto patched = [&](int offset, qint32 value) {
            QByteArray b = model;
            putInt(b, offset, value);
            return b;
        };
        QTest::newRow("cut to 4 KiB") << model.left(4096) << "ends inside its mel filters";
        QTest::newRow("cut inside the vocabulary") << model.left(kFirstTokenLength + 1000) << "ends inside its vocabulary";
        QTest::newRow("cut by one byte") << model.left(model.size() - 1) << "ends inside a tensor's data";
        QTest::newRow("cut in half") << model.left(model.size() / 2) << "ends inside";
        QTest::newRow("header only") << model.left(48) << "ends inside its mel filters";
        // A valid header that promises other sizes than the tensors have.
        QTest::newRow("audio context doubled") << patched(kHyperParameter + 4 * 1, 3000) << "where the header calls for";
        QTest::newRow("audio state 128") << patched(kHyperParameter + 4 * 2, 128) << "do not agree";
        QByteArray wider = patched(kHyperParameter + 4 * 2, 128);
        putInt(wider, kHyperParameter + 4 * 6, 128);
        QTest::newRow("audio and text state 128") << wider << "where the header calls for";
        QTest::newRow("two encoder layers") << patched(kHyperParameter + 4 * 4, 2) << "tensors its header calls for";
        QTest::newRow("vocabulary of a million") << patched(kHyperParameter + 4 * 0, 1000000) << "where the header calls for";
        QTest::newRow("80 mel bands declared as 128") << patched(kHyperParameter + 4 * 9, 128) << "mel filter bank";
        QTest::newRow("huge layer count") << patched(kHyperParameter + 4 * 8, 0x7fffffff) << "hyper-parameter 8";
        QTest::newRow("negative context") << patched(kHyperParameter + 4 * 5, -448) << "hyper-parameter 5";
        QTest::newRow("unknown weight type") << patched(kHyperParameter + 4 * 10, 99) << "unknown weight type";
        QTest::newRow("mel filter count") << patched(kFilterCount, 81) << "mel filter bank";
        QTest::newRow("more tokens than declared") << patched(kVocabularyCount, 51866) << "tokens for 51865 declared";
        QTest::newRow("token of 2 GB") << patched(kFirstTokenLength, 0x7fffffff) << "ends inside its vocabulary";
        QTest::newRow("trailing bytes") << model + QByteArray(7, 'x') << "ends inside a tensor's header";
        // The last tensor, a bias of 64 floats: header, dimension, name and data.
        const int lastTensor = 3 * 4 + 4 + int(strlen("decoder.blocks.0.cross_attn.out.bias")) + 64 * 4;
        QTest::newRow("a tensor repeated") << model + model.right(lastTensor) << "appears twice";
    }
    void damagedModels()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, complaint);
        const QString damage = WhisperModelCheck::damage(writeModel(bytes));
        QVERIFY2(!damage.isEmpty(), "the damaged model passed");
        QVERIFY2(damage.contains(complaint), qPrintable(damage));
    }

    // The worker never hands a damaged model to the library: the model counts as not loaded and
    // the failure names the file as damaged.
    void workerRefusesDamagedModel_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray model = TestWhisperModel::modelBytes();
        QByteArray wrongSize = model;
        putInt(wrongSize, kHyperParameter + 4 * 1, 3000);
        QTest::newRow("valid header, wrong size") << wrongSize;
        QTest::newRow("cut to 4 KiB") << model.left(4096);
    }
    void workerRefusesDamagedModel()
    {
        QFETCH(QByteArray, bytes);
        const QString path = writeModel(bytes);
        freeWhisperContext();
        setModelSetting(path);
        Whisper_bin_GPU_strategy worker;
        QStringList failures;
        connect(&worker, &Whisper_bin_GPU_strategy::failed, this, [&](const QString &text) { failures << text; });
        std::atomic_bool stop{false};
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("speech model .* is damaged:")));
        worker.init(TestSupport::fixture("speech.wav"), 0, 1000, &stop, QStringLiteral("en"));
        QVERIFY(!worker.isModelLoaded());
        QCOMPARE(failures, QStringList{QStringLiteral("模型文件已损坏：") + path});
        QCOMPARE(worker.modelFailure(), failures.value(0));

        // Once the file is mended, the next init loads it.
        QVERIFY(!writeModel(TestWhisperModel::modelBytes()).isEmpty());
        worker.init(TestSupport::fixture("speech.wav"), 0, 1000, &stop, QStringLiteral("en"));
        QVERIFY(worker.isModelLoaded());
        QVERIFY(worker.modelFailure().isEmpty());
        freeWhisperContext();
    }
};

QTEST_GUILESS_MAIN(TestWhisperModelCheck)
#include "tst_whispermodelcheck.moc"
