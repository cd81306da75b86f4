// Text recogniser: greedy CTC decoding, the character list, loading and its failures, and
// reading real text lines with the real model, one crop and as a batch of frame records.
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "constants/constants.h"
#include "engines/ocrframedata.h"
#include "engines/ppocr_onnx_strategy.h"
#include "engines/textrecognizer.h"
#include "ocrtestimages.h"

Q_DECLARE_METATYPE(std::vector<int>)

namespace {
// One step a class: a score of 1 for the class, 0 for the others.
std::vector<float> oneHot(const std::vector<int> &classes, int classCount)
{
    std::vector<float> scores(classes.size() * size_t(classCount), 0.0f);
    for (size_t t = 0; t < classes.size(); ++t)
        scores[t * size_t(classCount) + size_t(classes[t])] = 1.0f;
    return scores;
}

// A text line as a detector crop holds it: white text with a dark outline on a dark background.
QImage lineCrop(const QString &text, const QString &family, int pixelSize = 32)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    const int width = QFontMetrics(font).horizontalAdvance(text) + pixelSize;
    return OcrTestImages::subtitleImage(QSize(width, pixelSize * 3 / 2), {text}, family, pixelSize, 1.0);
}

QString readOne(TextRecognizer &recognizer, const QImage &crop) { return QString::fromStdString(recognizer.recognize(crop)); }

// A crop record as the engine makes it of a detected line: the crop fitted into 48 rows of its
// canvas width (PPOCR_onnx_strategy::cropCanvasWidth), the rest of the canvas zero bytes.
std::unique_ptr<OcrFrameData> cropRecord(const QString &text, const QString &family, int pixelSize)
{
    const QImage crop = lineCrop(text, family, pixelSize);
    const int width = PPOCR_onnx_strategy::cropCanvasWidth(crop.size());
    return std::make_unique<OcrFrameData>(crop.scaled(width, 48, Qt::KeepAspectRatio, Qt::FastTransformation), width, 48, -1);
}

QStringList trimmed(const std::vector<std::string> &texts)
{
    QStringList list;
    for (const std::string &text : texts)
        list.append(QString::fromStdString(text).trimmed());
    return list;
}

// One crop of a batch: its text, font and size.
struct Line
{
    QString text;
    QString family;
    int pixelSize;
};
}  // namespace
Q_DECLARE_METATYPE(QList<Line>)

class TestTextRecognizer : public QObject
{
    Q_OBJECT

    std::unique_ptr<TextRecognizer> m_recognizer;
    QString modelPath() const { return OcrTestImages::systemModelDir() + QStringLiteral("/rec.onnx"); }
    QString keysPath() const { return OcrTestImages::systemModelDir() + QStringLiteral("/keys.txt"); }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(modelPath()), qPrintable(modelPath()));
        m_recognizer = std::make_unique<TextRecognizer>(modelPath(), keysPath(), false);
        QVERIFY2(m_recognizer->loaded, qPrintable(m_recognizer->status));
        QVERIFY(OcrTestImages::fontInstalled(QStringLiteral("DejaVu Sans")));
        QVERIFY(OcrTestImages::fontInstalled(QStringLiteral("WenQuanYi Micro Hei")));
    }

    void loadsModelAndCharacterList()
    {
        QCOMPARE(m_recognizer->status, modelPath() + QStringLiteral(" is OK \n") + keysPath() + QStringLiteral(" is OK \n"));
        QCOMPARE(m_recognizer->inputHeight, 48);
        QCOMPARE(m_recognizer->inputShapes.front().size(), size_t(4));
        // Every class of the model but the blank has a character: the list's lines and " ".
        QCOMPARE(qint64(m_recognizer->keys.size()) + 1, m_recognizer->outputShapes.front().back());
        QCOMPARE(m_recognizer->keys.back(), std::string(" "));
    }

    void decodeScores_data()
    {
        QTest::addColumn<std::vector<int>>("classes");
        QTest::addColumn<QString>("text");
        // keys: a b c d e -> class k is keys[k - 1]
        QTest::newRow("repeat after a blank counts again") << std::vector<int>{0, 3, 3, 0, 3, 5} << "cce";
        QTest::newRow("plain repeats collapse") << std::vector<int>{1, 1, 1, 2, 2} << "ab";
        QTest::newRow("only blanks") << std::vector<int>{0, 0, 0} << "";
        QTest::newRow("class past the end of the keys yields nothing") << std::vector<int>{1, 6, 7, 2, 99} << "ab";
        QTest::newRow("no steps") << std::vector<int>{} << "";
    }
    void decodeScores()
    {
        QFETCH(std::vector<int>, classes);
        QFETCH(QString, text);
        const std::vector<std::string> keys{"a", "b", "c", "d", "e"};
        const std::vector<float> scores = oneHot(classes, 100);
        std::vector<int> best;
        QCOMPARE(QString::fromStdString(TextRecognizer::decodeScores(scores.data(), int64_t(classes.size()), 100, keys, &best)), text);
        QCOMPARE(best, classes);
    }

    // Blank steps between two characters in which the space class was the runner-up: a word gap
    // where both sides separate their words, none where either side is Chinese.
    void decodeWordGaps_data()
    {
        QTest::addColumn<QList<int>>("classes");  // 0 blank, 1..6 the keys below
        QTest::addColumn<QList<float>>("space");  // the space score of each blank step
        QTest::addColumn<QString>("text");
        // keys: a b 你 好 . " " -> class 6 is the space
        QTest::newRow("runner-up space between latin letters") << QList<int>{1, 0, 0, 0, 2} << QList<float>{0, 0.05f, 0.3f, 0.1f, 0} << "a b";
        QTest::newRow("at the threshold") << QList<int>{1, 0, 2} << QList<float>{0, TextRecognizer::kWordGapSpaceScore, 0} << "a b";
        QTest::newRow("just below it, inside a word") << QList<int>{1, 0, 2} << QList<float>{0, 0.079f, 0} << "ab";
        QTest::newRow("between chinese characters") << QList<int>{3, 0, 4} << QList<float>{0, 0.4f, 0} << "你好";
        QTest::newRow("latin then chinese") << QList<int>{1, 0, 3} << QList<float>{0, 0.4f, 0} << "a你";
        QTest::newRow("before a full stop") << QList<int>{1, 0, 5} << QList<float>{0, 0.4f, 0} << "a.";
        QTest::newRow("after a full stop") << QList<int>{5, 0, 1} << QList<float>{0, 0.4f, 0} << ". a";
        QTest::newRow("before the first character and after the last") << QList<int>{0, 1, 0} << QList<float>{0.5f, 0, 0.5f} << "a";
        QTest::newRow("the model's own space stays one") << QList<int>{1, 0, 6, 0, 2} << QList<float>{0, 0.4f, 0, 0.4f, 0} << "a b";
        QTest::newRow("a repeat of a letter is no gap") << QList<int>{1, 1, 2} << QList<float>{0, 0, 0} << "ab";
    }
    void decodeWordGaps()
    {
        QFETCH(QList<int>, classes);
        QFETCH(QList<float>, space);
        QFETCH(QString, text);
        const std::vector<std::string> keys{"a", "b", "\xe4\xbd\xa0", "\xe5\xa5\xbd", ".", " "};
        const int classCount = 7;
        std::vector<float> scores(size_t(classes.size()) * classCount, 0.0f);
        for (qsizetype t = 0; t < classes.size(); ++t) {
            float *row = scores.data() + t * classCount;
            if (classes[t] == 0) {
                row[6] = space[t];
                row[0] = 1.0f - space[t];
            } else {
                row[classes[t]] = 0.9f;
                row[6] = 0.1f;  // a space scored beside a character counts for nothing
            }
        }
        QCOMPARE(QString::fromStdString(TextRecognizer::decodeScores(scores.data(), classes.size(), classCount, keys)), text);
        // Without the space class at the end of the list, no gap reads as a blank.
        const std::vector<std::string> noSpace(keys.begin(), keys.end() - 1);
        QCOMPARE(QString::fromStdString(TextRecognizer::decodeScores(scores.data(), classes.size(), classCount, noSpace)),
                 QString(text).remove(QLatin1Char(' ')));
    }

    void separatesWords_data()
    {
        QTest::addColumn<uint>("codePoint");
        QTest::addColumn<bool>("spaced");
        QTest::newRow("latin") << uint('a') << true;
        QTest::newRow("digit") << uint('7') << true;
        QTest::newRow("latin with accent") << 0xE9u << true;
        QTest::newRow("cyrillic") << 0x0416u << true;
        QTest::newRow("hangul") << 0xD55Cu << true;
        QTest::newRow("han") << 0x4F60u << false;
        QTest::newRow("han extension B") << 0x20000u << false;
        QTest::newRow("hiragana") << 0x3042u << false;
        QTest::newRow("katakana") << 0x30ABu << false;
        QTest::newRow("ideographic full stop") << 0x3002u << false;
        QTest::newRow("full-width question mark") << 0xFF1Fu << false;
        QTest::newRow("thai") << 0x0E01u << false;
        QTest::newRow("space itself") << uint(' ') << false;
    }
    void separatesWords()
    {
        QFETCH(uint, codePoint);
        QFETCH(bool, spaced);
        QCOMPARE(TextRecognizer::separatesWords(char32_t(codePoint)), spaced);
    }

    void decodeTiesAndLowScores()
    {
        const std::vector<std::string> keys{"a", "b"};
        // Equal scores: the first (the blank) wins.
        const std::vector<float> equal{0.5f, 0.5f, 0.5f};
        std::vector<int> best;
        QCOMPARE(TextRecognizer::decodeScores(equal.data(), 1, 3, keys, &best), std::string());
        QCOMPARE(best, std::vector<int>{0});
        // A step whose scores are all at most -10000 gives class 0.
        const std::vector<float> low{-20000.0f, -10000.0f, -10000.0f};
        QCOMPARE(TextRecognizer::decodeScores(low.data(), 1, 3, keys, &best), std::string());
        QCOMPARE(best, std::vector<int>{0});
        // Decoding against an empty list (keys.txt did not open) reads past nothing.
        const std::vector<float> letters = oneHot({1, 2, 1}, 3);
        QCOMPARE(TextRecognizer::decodeScores(letters.data(), 3, 3, {}, nullptr), std::string());
    }

    void characterListWithCrLfLines()
    {
        QTemporaryDir dir;
        const QString keys = dir.filePath(QStringLiteral("keys.txt"));
        QFile file(keys);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a\r\nb\r\n\r\n\xe5\xad\x97\r\n");  // a, b, an empty line, 字
        // Filled up to the model's 6623 characters: a list of another length does not load.
        for (int i = 4; i < 6623; ++i)
            file.write("x\r\n");
        file.close();
        TextRecognizer recognizer(modelPath(), keys, false);
        QVERIFY(recognizer.loaded);
        QCOMPARE(recognizer.keys.size(), size_t(6624));
        QCOMPARE(std::vector<std::string>(recognizer.keys.begin(), recognizer.keys.begin() + 4),
                 (std::vector<std::string>{"a", "b", "", "\xe5\xad\x97"}));
        QCOMPARE(recognizer.keys.back(), std::string(" "));
        // Class 6624, the last, is the space appended after the list.
        const std::vector<float> scores = oneHot({1, 0, 6624, 2, 4}, 6625);
        QCOMPARE(QString::fromStdString(TextRecognizer::decodeScores(scores.data(), 5, 6625, recognizer.keys)),
                 QStringLiteral("a b字"));
    }

    // Without its character list the model's classes mean nothing: the recogniser does not load,
    // and its status names the list.
    void missingCharacterListIsReported()
    {
        TextRecognizer recognizer(modelPath(), QStringLiteral("/nonexistent/keys.txt"), false);
        QVERIFY(!recognizer.loaded);
        QVERIFY(recognizer.keys.empty());
        QVERIFY2(recognizer.status.startsWith(QStringLiteral("/nonexistent/keys.txt")), qPrintable(recognizer.status));
        QCOMPARE(readOne(recognizer, lineCrop(QStringLiteral("Hello"), QStringLiteral("DejaVu Sans"))), QString());
    }

    void loadFailures_data()
    {
        QTest::addColumn<QByteArray>("content");  // "-" for no file at all
        QTest::newRow("missing file") << QByteArray("-");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("corrupt file") << QByteArray("\x08\x07garbage").repeated(100);
    }
    void loadFailures()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rec.onnx"));
        if (content != "-") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        TextRecognizer recognizer(path, keysPath(), false);
        QVERIFY(!recognizer.loaded);
        QVERIFY(!recognizer.status.isEmpty());
        QVERIFY(!recognizer.status.contains(QStringLiteral("is OK")));
        // Not loaded: nothing is read, nothing crashes.
        QCOMPARE(readOne(recognizer, lineCrop(QStringLiteral("Hello"), QStringLiteral("DejaVu Sans"))), QString());
        OcrFrameData crop(QImage(10, 10, QImage::Format_RGB32), 960, 48, -1);
        std::vector<OcrFrameData *> crops{&crop};
        QCOMPARE(recognizer.recognizeBatch(crops, 960, 48), std::vector<std::string>(1));
    }

    void gpuRequestFallsBackToCpu()
    {
        Quorvin::openSettings().setValue(QLatin1String(PPOCRSetting_gpu_Device_location), 0);
        TextRecognizer recognizer(modelPath(), keysPath(), true);
        QVERIFY(recognizer.loaded);
        QCOMPARE(readOne(recognizer, lineCrop(QStringLiteral("Hello"), QStringLiteral("DejaVu Sans"))), QStringLiteral("Hello"));
    }

    void recognizeReadsOneCrop_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::newRow("latin") << "The quick brown fox" << "DejaVu Sans";
        QTest::newRow("chinese") << "今天天气很好" << "WenQuanYi Micro Hei";
        QTest::newRow("mixed") << "Hello你好世界" << "WenQuanYi Micro Hei";
        QTest::newRow("english words") << "So what brings you back to the harbour?" << "DejaVu Sans";
    }
    void recognizeReadsOneCrop()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        const QImage crop = lineCrop(text, family);
        QCOMPARE(readOne(*m_recognizer, crop).trimmed(), text);
        // The crop is scaled to the model's height with its own width.
        QCOMPARE(m_recognizer->inputWidth, int(std::ceil(float(crop.width()) / float(crop.height()) * 48.0f)));
    }

    void emptyCropReadsNothing_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("height 0") << QSize(50, 0);
        QTest::newRow("width 0") << QSize(0, 50);
        QTest::newRow("null") << QSize();
    }
    void emptyCropReadsNothing()
    {
        QFETCH(QSize, size);
        const QImage crop = size.isValid() ? QImage(size, QImage::Format_RGB32) : QImage();
        QCOMPARE(readOne(*m_recognizer, crop), QString());
    }

    void recognizeBatchReadsEachCropInOrder()
    {
        std::vector<OcrFrameData *> none;
        QVERIFY(m_recognizer->recognizeBatch(none, 960, 48).empty());

        OcrFrameData first(lineCrop(QStringLiteral("Good night"), QStringLiteral("DejaVu Sans")), 320, 48, -1);
        OcrFrameData second(lineCrop(QStringLiteral("晚安朋友"), QStringLiteral("WenQuanYi Micro Hei")), 192, 48, -1);
        std::vector<OcrFrameData *> crops{&first, &second};
        const std::vector<std::string> texts = m_recognizer->recognizeBatch(crops, 960, 48);
        QVERIFY(crops.empty());  // taken over and emptied; the records themselves stay intact
        QVERIFY(first.data && second.data);
        QCOMPARE(texts.size(), size_t(2));
        QCOMPARE(QString::fromStdString(texts[0]).trimmed(), QStringLiteral("Good night"));
        QCOMPARE(QString::fromStdString(texts[1]).trimmed(), QStringLiteral("晚安朋友"));
    }

    // A crop record read alone on the engine's tensor for it (its canvas and 32 columns of 0, at
    // least 640) reads what it reads on the full 960-wide tensor: no stray characters after the
    // text, no final full stop lost on a short line, and the blanks between words, read from the
    // space class in the gaps, stay where they are.
    void ownWidthReadsAsTheFullWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixelSize");
        QTest::newRow("english sentence, 1080p size") << "So what brings you back to the harbour?" << "DejaVu Sans" << 51;
        QTest::newRow("english words, small font") << "We need to talk about it" << "DejaVu Sans" << 24;
        QTest::newRow("punctuation between words") << "Yes, sir. I thought you quit." << "DejaVu Sans" << 34;
        QTest::newRow("comma, no full stop after it") << "Yes, sir" << "DejaVu Sans" << 30;
        QTest::newRow("no full stop after the last word") << "Welcome to the show" << "DejaVu Sans" << 44;
        QTest::newRow("one short word") << "OK" << "DejaVu Sans" << 34;
        QTest::newRow("another short word") << "Go" << "DejaVu Sans" << 30;
        QTest::newRow("chinese") << "欢迎收看第二行字幕" << "WenQuanYi Micro Hei" << 44;
        QTest::newRow("english then chinese") << "Welcome to the show, 欢迎收看" << "WenQuanYi Micro Hei" << 64;
        // Short lines, whose canvas and 32 columns made a short tensor: "小心" and "好" without
        // their full stop, "OK電".
        QTest::newRow("two characters and a full stop") << "小心。" << "WenQuanYi Micro Hei" << 16;
        QTest::newRow("one character and a full stop") << "好。" << "WenQuanYi Micro Hei" << 12;
        QTest::newRow("one short word, small") << "OK" << "DejaVu Sans" << 24;
        QTest::newRow("one short word, large") << "OK" << "DejaVu Sans" << 48;
    }
    void ownWidthReadsAsTheFullWidth()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, pixelSize);
        const std::unique_ptr<OcrFrameData> crop = cropRecord(text, family, pixelSize);
        const int width = PPOCR_onnx_strategy::cropTensorWidth(int(crop->width));
        QVERIFY(width < 960);
        std::vector<OcrFrameData *> own{crop.get()};
        const QStringList atOwnWidth = trimmed(m_recognizer->recognizeBatch(own, width, 48));
        std::vector<OcrFrameData *> full{crop.get()};
        const QStringList atFullWidth = trimmed(m_recognizer->recognizeBatch(full, 960, 48));
        QCOMPARE(atFullWidth, QStringList{text});
        QCOMPARE(atOwnWidth, atFullWidth);
    }

    // The crops of one frame in one session run on the engine's tensor for the widest: each reads
    // what it reads alone at that width, in the order of the crops, whatever the widths of the
    // others.
    void recognizeBatchMatchesOneAtATime_data()
    {
        QTest::addColumn<QList<Line>>("lines");
        QTest::addColumn<int>("width");  // 0: the engine's tensor width for the widest crop
        const QString latin = QStringLiteral("DejaVu Sans");
        const QString han = QStringLiteral("WenQuanYi Micro Hei");
        QTest::newRow("two lines of a frame") << QList<Line>{{"Which boat is yours?", latin, 51}, {"I thought you quit.", latin, 51}} << 0;
        QTest::newRow("very different widths, the narrow one first")
            << QList<Line>{{"OK", latin, 34}, {"So what brings you back to the harbour?", latin, 51}} << 0;
        QTest::newRow("latin, chinese and a short word")
            << QList<Line>{{"Welcome to the show", latin, 44}, {"欢迎收看第二行字幕", han, 44}, {"Go", latin, 30}} << 0;
        QTest::newRow("the same line twice") << QList<Line>{{"Good night", latin, 40}, {"Good night", latin, 40}} << 0;
        QTest::newRow("one crop") << QList<Line>{{"Do not look back now", latin, 40}} << 0;
        QTest::newRow("on the full 960") << QList<Line>{{"Hello World", latin, 40}, {"今天天气很好", han, 40}} << 960;
    }
    void recognizeBatchMatchesOneAtATime()
    {
        QFETCH(QList<Line>, lines);
        QFETCH(int, width);
        std::vector<std::unique_ptr<OcrFrameData>> owned;
        std::vector<OcrFrameData *> crops;
        QStringList expected;
        int widest = 0;
        for (const Line &line : lines) {
            owned.push_back(cropRecord(line.text, line.family, line.pixelSize));
            crops.push_back(owned.back().get());
            expected.append(line.text);
            widest = std::max(widest, int(owned.back()->width));
        }
        if (width == 0)
            width = PPOCR_onnx_strategy::cropTensorWidth(widest);

        const std::int64_t runsBefore = m_recognizer->sessionRuns;
        const QStringList batch = trimmed(m_recognizer->recognizeBatch(crops, width, 48));
        QCOMPARE(m_recognizer->sessionRuns, runsBefore + 1);  // one run for the whole batch
        QVERIFY(crops.empty());

        QStringList alone;
        for (const std::unique_ptr<OcrFrameData> &crop : owned) {
            std::vector<OcrFrameData *> one{crop.get()};
            alone += trimmed(m_recognizer->recognizeBatch(one, width, 48));
        }
        QCOMPARE(batch, alone);
        QCOMPARE(batch, expected);

        // No crops: no run, no texts.
        std::vector<OcrFrameData *> none;
        const std::int64_t runs = m_recognizer->sessionRuns;
        QVERIFY(m_recognizer->recognizeBatch(none, width, 48).empty());
        QCOMPARE(m_recognizer->sessionRuns, runs);
    }
};

QTEST_MAIN(TestTextRecognizer)
#include "tst_textrecognizer.moc"
