// The PaddleOCR engine: model folder choice and the status texts of incomplete or broken
// folders, grouping of recognised items into lines, and reading real subtitle frames (fixture
// videos and drawn lines, Latin and Chinese) through both paths with the real models.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>
#include <vector>

#include "constants/constants.h"
#include "engines/ocrframedata.h"
#include "engines/ppocr_onnx_strategy.h"
#include "engines/textdetector.h"
#include "engines/textrecognizer.h"
#include "ocrtestimages.h"

using Items = QList<PPOCR_onnx_strategy::OcrItem>;
// Registers the item list type with the meta-type system so a QTest data column can carry it;
// groupLines_data declares its first column with this type.
Q_DECLARE_METATYPE(Items)

namespace {
// Lists the four files a model folder holds. makeFolder, userFolderWithNonAsciiPath and
// otherFolderChoices all loop over it, so a name added here is linked into every fixture folder
// and is expected in the missing-file lines of otherFolderChoices.
const QStringList kModelFiles{QStringLiteral("rec.onnx"), QStringLiteral("det.onnx"), QStringLiteral("cls.onnx"),
                              QStringLiteral("keys.txt")};

// Besides the folder choice, it writes GPU use and rectangle merging as off, so every engine built
// afterwards starts from the same CPU, unmerged setup. Tests that pick another folder call it
// again with the system model before they end, so the next test finds that setup.
void chooseFolder(const QString &choice)
{
    QSettings settings = Quorvin::openSettings();
    settings.setValue(QLatin1String(PPOCRSetting_modelFolder_name), choice);
    settings.setValue(QLatin1String(PPOCRSetting_model_selection_IsRunGPU), false);
    settings.setValue(QLatin1String(PPOCRSetting_PPselection_isMergeRect), false);
}

// A model folder in `dir` linking the built-in files, but for `missing` (absent) and `broken`
// (present with `brokenContent`).
QString makeFolder(const QTemporaryDir &dir, const QString &missing, const QString &broken = {},
                   const QByteArray &brokenContent = {})
{
    // Each name takes one of three paths: it is skipped when it equals missing, written with
    // brokenContent when it equals broken, or linked otherwise. An empty missing or broken matches
    // no name, so makeFolder(dir, "") links all four files.
    for (const QString &name : kModelFiles) {
        const QString target = dir.filePath(name);
        if (name == missing)
            continue;
        if (name == broken) {
            QFile file(target);
            if (file.open(QIODevice::WriteOnly))
                file.write(brokenContent);
            continue;
        }
        // Makes a symbolic link to the installed model file rather than a copy, so the fixture
        // folder costs no disk space; its result is not checked.
        QFile::link(OcrTestImages::systemModelDir() + QLatin1Char('/') + name, target);
    }
    return dir.path();
}

// Builds the per-file success line that the engine's status is compared against. For example,
// ok("/m/rec.onnx") gives "/m/rec.onnx is OK \n", and the blank before the newline is part of the
// expected text.
QString ok(const QString &path) { return path + QStringLiteral(" is OK \n"); }
}  // namespace

// initTestCase loads one engine from the system folder, and the reading tests share it. The folder
// tests build and load their own engines, so the shared one keeps its loaded state for the whole
// run.
class TestPPOCROnnxStrategy : public QObject
{
    Q_OBJECT

    std::unique_ptr<PPOCR_onnx_strategy> m_engine;

private slots:
    // Fails at once if the installed model folder has no det.onnx; otherwise every reading test
    // would fail later for that one reason. The engine's status text becomes the failure message
    // when loading fails.
    void initTestCase()
    {
        QVERIFY(QFile::exists(OcrTestImages::systemModelDir() + QStringLiteral("/det.onnx")));
        chooseFolder(QLatin1String(kPPOCRSystemModel));
        m_engine = std::make_unique<PPOCR_onnx_strategy>();
        QVERIFY2(m_engine->loadModel(), qPrintable(m_engine->status));
    }

    // The system choice must resolve to ppOCRModel beside the executable. The status holds the
    // recogniser's files (rec, then keys), a blank line, then the detector's file and another
    // blank line; cls.onnx gets no line of its own.
    void systemFolderLoads()
    {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/ppOCRModel");
        QCOMPARE(m_engine->detPath, folder + QStringLiteral("/det.onnx"));
        QCOMPARE(m_engine->recPath, folder + QStringLiteral("/rec.onnx"));
        QCOMPARE(m_engine->clsPath, folder + QStringLiteral("/cls.onnx"));
        QCOMPARE(m_engine->keysPath, folder + QStringLiteral("/keys.txt"));
        QVERIFY(m_engine->loaded);
        QCOMPARE(m_engine->status, ok(m_engine->recPath) + ok(m_engine->keysPath) + QStringLiteral("\n") +
                                       ok(m_engine->detPath) + QStringLiteral("\n"));
        QVERIFY(m_engine->detector && m_engine->recognizer);
        // This is false because initTestCase called chooseFolder, which writes merging off.
        QVERIFY(!m_engine->detector->mergeRects);
    }

    // The merge switch is read when the model loads, so it is set after chooseFolder and before a
    // fresh engine is built. The chooseFolder call at the end turns merging off again for later
    // tests.
    void mergeSwitchReachesTheDetector()
    {
        chooseFolder(QLatin1String(kPPOCRSystemModel));
        Quorvin::openSettings().setValue(QLatin1String(PPOCRSetting_PPselection_isMergeRect), true);
        PPOCR_onnx_strategy engine;
        QVERIFY(engine.loadModel());
        QVERIFY(engine.detector->mergeRects);
        chooseFolder(QLatin1String(kPPOCRSystemModel));
    }

    // In each row one file is taken out or replaced. The two flags say whether the recogniser half
    // and the detector half load: rec.onnx or keys.txt going wrong breaks the recogniser, and an
    // absent or empty det.onnx breaks the detector. In the cls.onnx row both halves load, yet
    // loadModel is still expected to fail.
    void incompleteFolders_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("broken");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("recLoads");
        QTest::addColumn<bool>("detLoads");
        QTest::newRow("no cls.onnx") << "cls.onnx" << "" << QByteArray() << true << true;
        QTest::newRow("no keys.txt") << "keys.txt" << "" << QByteArray() << false << true;
        QTest::newRow("no det.onnx") << "det.onnx" << "" << QByteArray() << true << false;
        QTest::newRow("no rec.onnx") << "rec.onnx" << "" << QByteArray() << false << true;
        QTest::newRow("empty det.onnx") << "" << "det.onnx" << QByteArray() << true << false;
        // "not a model" is 11 bytes, so the file holds 11 × 99 = 1089 bytes of text where the
        // model file should be.
        QTest::newRow("corrupt rec.onnx") << "" << "rec.onnx" << QByteArray("not a model").repeated(99) << false << true;
    }
    void incompleteFolders()
    {
        QFETCH(QString, missing);
        QFETCH(QString, broken);
        QFETCH(QByteArray, content);
        QFETCH(bool, recLoads);
        QFETCH(bool, detLoads);
        QTemporaryDir dir;
        // The temporary folder's absolute path is stored as a user-chosen folder; dir removes it
        // when the test returns.
        chooseFolder(makeFolder(dir, missing, broken, content));
        PPOCR_onnx_strategy engine;
        QVERIFY(!engine.loadModel());
        QVERIFY(!engine.loaded);

        // The file check comes first, then the recogniser's report, then the detector's.
        QString expected;
        // The missing-file line uses dir.filePath, so the engine must report the same absolute
        // path it built from the setting.
        if (!missing.isEmpty())
            expected += QStringLiteral("文件不存在：") + dir.filePath(missing) + QStringLiteral("\n");
        // Either way the recogniser's section ends with a blank line. On failure, the engine's own
        // recogniser status is embedded and read back from the engine rather than written out
        // here, so only its presence and its place in the order are checked.
        if (recLoads) {
            // The recogniser reports itself only once its character list has been read.
            if (missing != QLatin1String("keys.txt"))
                expected += ok(engine.recPath) + ok(engine.keysPath);
            expected += QStringLiteral("\n");
        } else {
            // The recognizer object must exist even when its load failed, since its status is read
            // here.
            expected += QStringLiteral("rec error:\n") + engine.recognizer->status + QStringLiteral("\n");
            QVERIFY(!engine.recognizer->status.isEmpty());
        }
        if (detLoads) {
            expected += ok(engine.detPath) + QStringLiteral("\n");
        } else {
            expected += QStringLiteral("det error:\n") + engine.detector->status + QStringLiteral("\n");
            QVERIFY(!engine.detector->status.isEmpty());
        }
        // The whole text is compared exactly, so the order of the sections and every newline are
        // part of the contract.
        QCOMPARE(engine.status, expected);

        // An engine that did not load must still be safe to call.
        QStringList lines;
        QList<QRect> boxes;
        // The image content is never set; only the call's survival matters here.
        engine.ocrImage(QImage(320, 180, QImage::Format_RGB32), lines, boxes);
        OcrFrameData record(QImage(64, 64, QImage::Format_RGB32), 768, 960, 0);
        QList<QStringList> texts;
        QList<QList<QRect>> frameBoxes;
        // Even with nothing loaded, ocrFrames must give one text entry and one box entry per
        // record; the two size checks below hold it to that.
        engine.ocrFrames({&record}, texts, frameBoxes);
        QCOMPARE(texts.size(), 1);
        QCOMPARE(frameBoxes.size(), 1);
        chooseFolder(QLatin1String(kPPOCRSystemModel));
    }

    // The folder name mixes Chinese, a space and a non-ASCII Latin letter; the engine must pass it
    // to the model loader intact. detPath must equal the QString built here.
    void userFolderWithNonAsciiPath()
    {
        QTemporaryDir dir;
        // QTemporaryDir removes the folder and its links when dir goes out of scope.
        const QString folder = dir.filePath(QStringLiteral("我的模型 ü"));
        QVERIFY(QDir().mkpath(folder));
        for (const QString &name : kModelFiles)
            QVERIFY(QFile::link(OcrTestImages::systemModelDir() + QLatin1Char('/') + name, folder + QLatin1Char('/') + name));
        chooseFolder(folder);
        PPOCR_onnx_strategy engine;
        QVERIFY2(engine.loadModel(), qPrintable(engine.status));
        QCOMPARE(engine.detPath, folder + QStringLiteral("/det.onnx"));
        chooseFolder(QLatin1String(kPPOCRSystemModel));
    }

    // The one row picks the second built-in choice, whose folder under models/ the test expects
    // not to be installed. The path is therefore resolved but nothing loads.
    void otherFolderChoices_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("folder");
        QTest::newRow("second built-in folder, not installed")
            << QString::fromLatin1(kPPOCRSystemModel2) << QCoreApplication::applicationDirPath() + QStringLiteral("/models/PPOCRv5_SC_TC_EN_JP");
    }
    void otherFolderChoices()
    {
        QFETCH(QString, choice);
        QFETCH(QString, folder);
        chooseFolder(choice);
        PPOCR_onnx_strategy engine;
        // Loading fails, yet detPath is still filled in. The status must then name all four files
        // as missing and carry both error headers.
        QVERIFY(!engine.loadModel());
        QCOMPARE(engine.detPath, folder + QStringLiteral("/det.onnx"));
        for (const QString &name : kModelFiles)
            QVERIFY(engine.status.contains(QStringLiteral("文件不存在：") + folder + QLatin1Char('/') + name + QLatin1Char('\n')));
        QVERIFY(engine.status.contains(QStringLiteral("rec error:\n")));
        QVERIFY(engine.status.contains(QStringLiteral("det error:\n")));
        chooseFolder(QLatin1String(kPPOCRSystemModel));
    }

    // Nothing chosen yet (a first start): the engine loads the first folder that comes with the
    // program, the one the settings page shows as chosen.
    void noChoiceLoadsTheFirstBuiltInFolder_data()
    {
        // The two rows cover a key that was never written and a key that holds an empty string;
        // both must mean "nothing chosen".
        QTest::addColumn<bool>("absent");
        QTest::newRow("key absent") << true;
        QTest::newRow("key empty") << false;
    }
    void noChoiceLoadsTheFirstBuiltInFolder()
    {
        QFETCH(bool, absent);
        // chooseFolder writes the empty choice first. For the absent row the key is then removed,
        // and sync writes the removal so the engine's own settings object sees it.
        chooseFolder(QString());
        if (absent) {
            QSettings settings = Quorvin::openSettings();
            settings.remove(QLatin1String(PPOCRSetting_modelFolder_name));
            settings.sync();
        }
        PPOCR_onnx_strategy engine;
        QVERIFY2(engine.loadModel(), qPrintable(engine.status));
        QCOMPARE(engine.detPath, QCoreApplication::applicationDirPath() + QStringLiteral("/ppOCRModel/det.onnx"));
        const QImage frame = OcrTestImages::fixtureFrame(QStringLiteral("latin_1280x720"), 1500);
        // The crop from y 480 with height 240 is the lower third of a 720-line frame (720 × 2 / 3
        // = 480). Reading "Hello World" proves the fallback folder really works, not just that its
        // paths resolve.
        QCOMPARE(engine.ocrImageLines(frame.copy(QRect(0, 480, 1280, 240))), QStringList{QStringLiteral("Hello World")});
        // Falling back must not write the choice back: an absent key stays absent and an empty key
        // stays present.
        QCOMPARE(Quorvin::openSettings().contains(QLatin1String(PPOCRSetting_modelFolder_name)), !absent);
        chooseFolder(QLatin1String(kPPOCRSystemModel));
    }

    // Built but never loaded, the engine must read nothing and not fail.
    void engineWithoutModelsReadsNothing()
    {
        PPOCR_onnx_strategy engine;  // loadModel never called
        QVERIFY(engine.ocrImageLines(QImage(100, 100, QImage::Format_RGB32)).isEmpty());
        OcrFrameData record(QImage(64, 64, QImage::Format_RGB32), 768, 960, 0);
        QList<QStringList> texts;
        QList<QList<QRect>> boxes;
        // The same record is passed twice, and two empty text lists and two box entries still come
        // back, one per pointer.
        engine.ocrFrames({&record, &record}, texts, boxes);
        QCOMPARE(texts, (QList<QStringList>{{}, {}}));
        QCOMPARE(boxes.size(), 2);
    }

    // Each row gives items as box and text, the grouping factor, and the lines and boxes expected
    // in output order.
    void groupLines_data()
    {
        QTest::addColumn<Items>("items");
        QTest::addColumn<double>("factor");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<QRect>>("boxes");
        // All three items are 30 high. At factor 0.7 the limit is 21: b, 10 below a, joins, while
        // c is only 15 below b but 25 below a and starts a new line. The distance is therefore
        // measured from the line's first top, not from the item before. At 0.5 the limit is 15 and
        // gives the same split.
        const Items stacked{{QRect(0, 100, 50, 30), "a"}, {QRect(60, 110, 50, 30), "b"}, {QRect(0, 125, 50, 30), "c"}};
        const QList<QRect> stackedBoxes{QRect(0, 100, 50, 30), QRect(60, 110, 50, 30), QRect(0, 125, 50, 30)};
        QTest::newRow("tops 100, 110, 125 at 0.7") << stacked << 0.7 << QStringList{"a b", "c"} << stackedBoxes;
        QTest::newRow("tops 100, 110, 125 at 0.5") << stacked << 0.5 << QStringList{"a b", "c"} << stackedBoxes;
        // Within a line, pieces are ordered by left edge, and the boxes follow that order, not the
        // input order.
        QTest::newRow("items sorted by their left edge")
            << Items{{QRect(300, 10, 50, 20), "A"}, {QRect(10, 12, 50, 20), "B"}} << 0.5 << QStringList{"B A"}
            << QList<QRect>{QRect(10, 12, 50, 20), QRect(300, 10, 50, 20)};
        const QList<QRect> pair{QRect(10, 12, 50, 20), QRect(300, 10, 50, 20)};
        // Each piece is trimmed, then Latin pieces are joined with one blank while Chinese or
        // Japanese pieces join directly. The rows below fix each mix: Latin then CJK gets no
        // blank, but Cyrillic then digits does.
        QTest::newRow("english words, one blank between them, none at the ends")
            << Items{{pair[1], " back now "}, {pair[0], "Do not look "}} << 0.5 << QStringList{"Do not look back now"} << pair;
        QTest::newRow("chinese pieces join without a blank")
            << Items{{pair[1], " 很好"}, {pair[0], "今天天气"}} << 0.5 << QStringList{"今天天气很好"} << pair;
        QTest::newRow("japanese pieces join without a blank")
            << Items{{pair[1], "ございました。"}, {pair[0], "ありがとう"}} << 0.5 << QStringList{"ありがとうございました。"} << pair;
        QTest::newRow("english then chinese, no blank") << Items{{pair[1], "你好"}, {pair[0], "Hello"}} << 0.5
                                                        << QStringList{"Hello你好"} << pair;
        QTest::newRow("cyrillic and digits are spaced") << Items{{pair[1], "2024"}, {pair[0], "Привет"}} << 0.5
                                                        << QStringList{"Привет 2024"} << pair;
        // The blank piece adds no text, yet both boxes come back, so a line's box count can exceed
        // its visible words.
        QTest::newRow("a piece of only blanks adds nothing, keeps its box")
            << Items{{pair[1], "  "}, {pair[0], "Yes"}} << 0.5 << QStringList{"Yes"} << pair;
        // A line that reads empty would be an empty line inside the subtitle.
        QTest::newRow("a line whose pieces all read empty is left out with its boxes")
            << Items{{QRect(0, 100, 50, 30), "Top"}, {QRect(0, 140, 50, 30), " "}, {QRect(60, 142, 50, 30), ""},
                     {QRect(0, 180, 50, 30), "Bottom"}}
            << 0.5 << QStringList{"Top", "Bottom"} << QList<QRect>{QRect(0, 100, 50, 30), QRect(0, 180, 50, 30)};
        // A line made only of blank text is dropped with its box, so nothing is appended.
        QTest::newRow("a single piece reading empty gives no line")
            << Items{{QRect(0, 0, 5, 5), "  "}} << 0.5 << QStringList{} << QList<QRect>{};
        QTest::newRow("one item alone") << Items{{QRect(0, 0, 5, 5), "A"}} << 0.5 << QStringList{"A"}
                                        << QList<QRect>{QRect(0, 0, 5, 5)};
        // Heights of 20 at factor 0.5 give a limit of 10: y at 9 below x joins, and z at 19 below
        // x does not. Equality counts as a new line.
        QTest::newRow("just below the factor joins, at it does not")
            << Items{{QRect(0, 100, 10, 20), "x"}, {QRect(20, 109, 10, 20), "y"}, {QRect(40, 119, 10, 20), "z"}} << 0.5
            << QStringList{"x y", "z"} << QList<QRect>{QRect(0, 100, 10, 20), QRect(20, 109, 10, 20), QRect(40, 119, 10, 20)};
        QTest::newRow("nothing") << Items{} << 0.5 << QStringList{} << QList<QRect>{};
    }
    void groupLines()
    {
        QFETCH(Items, items);
        QFETCH(double, factor);
        QFETCH(QStringList, lines);
        QFETCH(QList<QRect>, boxes);
        // The outputs are pre-filled so the comparison proves groupLines appends and leaves
        // earlier entries alone.
        QStringList gotLines{QStringLiteral("earlier")};
        QList<QRect> gotBoxes{QRect(1, 1, 1, 1)};
        PPOCR_onnx_strategy::groupLines(items, factor, gotLines, gotBoxes);
        QCOMPARE(gotLines, QStringList{QStringLiteral("earlier")} + lines);  // appended, not replaced
        QCOMPARE(gotBoxes, QList<QRect>{QRect(1, 1, 1, 1)} + boxes);
    }

    // A full stop set apart from the last character gets too little probability to join its
    // line's box: both paths reach the box over it, so the line reads whole and its box covers it.
    void fullStopSetApartIsRead_data()
    {
        // Each row draws line plus a full stop set apart by gapPercent, at a given pixel size,
        // with or without an outline. The rows at 80 are named as the cases where the mark is
        // found as a separate box.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("gapPercent");
        QTest::addColumn<bool>("outline");
        QTest::newRow("720p, centred in its cell") << "你好" << QSize(1280, 720) << 51 << 40 << true;
        QTest::newRow("720p, centred, plain") << "你好" << QSize(1280, 720) << 51 << 35 << false;
        QTest::newRow("1080p, centred, plain") << "你好" << QSize(1920, 1080) << 77 << 40 << false;
        QTest::newRow("480p, small, centred") << "我知道了" << QSize(854, 480) << 29 << 40 << true;
        QTest::newRow("720p, letter-spaced") << "小心" << QSize(1280, 720) << 51 << 60 << true;
        QTest::newRow("720p, letter-spaced, small") << "我知道了" << QSize(1280, 720) << 36 << 60 << false;
        QTest::newRow("720p, wide apart, found as a box of its own") << "你好" << QSize(1280, 720) << 51 << 80 << true;
        QTest::newRow("480p, wide apart") << "没事的" << QSize(854, 480) << 34 << 80 << true;
    }
    void fullStopSetApartIsRead()
    {
        QFETCH(QString, line);
        QFETCH(QSize, frame);
        QFETCH(int, pixelSize);
        QFETCH(int, gapPercent);
        QFETCH(bool, outline);
        QRect markRect;
        // markRect comes back in whole-frame pixels. The ocrImage path below shifts it by the
        // region's corner because that path sees only the crop.
        const QImage image = OcrTestImages::subtitleWithMarkApart(frame, line, QStringLiteral("。"), QStringLiteral("WenQuanYi Micro Hei"),
                                                                  pixelSize, gapPercent, outline, &markRect);
        const QStringList expected{line + QStringLiteral("。")};
        // The lower third, as the decoder hands it over and as the player path reads it.
        const QRect region(0, frame.height() * 2 / 3, frame.width(), frame.height() - frame.height() * 2 / 3);
        OcrFrameData record(image.copy(region), 768, 960, 0);
        // With sourceRect set, ocrFrames returns boxes in the source frame's pixels, which is why
        // markRect is compared untranslated here.
        record.sourceRect = region;
        QList<QStringList> texts;
        QList<QList<QRect>> boxes;
        m_engine->ocrFrames({&record}, texts, boxes);
        // value(0) gives an empty list rather than crashing if ocrFrames returned no entry, so a
        // failure shows as a clean mismatch.
        QCOMPARE(texts.value(0), expected);
        // Exactly one box means the mark was merged into the line's box, not reported on its own.
        QCOMPARE(boxes.value(0).size(), 1);
        QVERIFY2(boxes.value(0).first().contains(markRect),
                 qPrintable(QDebug::toString(boxes.value(0).first()) + QDebug::toString(markRect)));

        QStringList lines;
        QList<QRect> imageBoxes;
        m_engine->ocrImage(image.copy(region), lines, imageBoxes);
        QCOMPARE(lines, expected);
        QCOMPARE(imageBoxes.size(), 1);
        QVERIFY2(imageBoxes.first().contains(markRect.translated(-region.topLeft())),
                 qPrintable(QDebug::toString(imageBoxes.first()) + QDebug::toString(markRect)));
    }

    void ocrFramesReadsSubtitles_data()
    {
        QTest::addColumn<QImage>("frame");
        QTest::addColumn<QRect>("region");
        QTest::addColumn<QStringList>("lines");
        // fixture grabs a frame of a named test video at a time in milliseconds. drawn renders the
        // given lines on a 1280 × 720 frame in the named font, with the last argument fixed at 44.
        const auto fixture = [](const char *video, qint64 ms) { return OcrTestImages::fixtureFrame(QLatin1String(video), ms); };
        const auto drawn = [](const QStringList &lines, const char *family) {
            return OcrTestImages::subtitleImage(QSize(1280, 720), lines, QLatin1String(family), 44);
        };
        const QRect bottom720(0, 480, 1280, 240);
        QTest::newRow("latin video, one line") << fixture("latin_1280x720", 1500) << bottom720 << QStringList{"Hello World"};
        QTest::newRow("latin video, two lines")
            << fixture("latin_1280x720", 6500) << bottom720 << QStringList{"Welcome to the show", "Second line here"};
        // The whole frame is read, so the logo at the top comes first as its own line "QTV".
        QTest::newRow("latin 1080p, whole frame with the logo")
            << fixture("latin_1920x1080", 4000) << QRect(0, 0, 1920, 1080) << QStringList{"QTV", "The quick brown fox"};
        QTest::newRow("latin 480p") << fixture("latin_854x480", 9000) << QRect(0, 320, 854, 160) << QStringList{"Good night"};
        QTest::newRow("chinese video, one line") << fixture("chinese_1280x720", 4000) << bottom720 << QStringList{"今天天气很好"};
        QTest::newRow("chinese video, two lines")
            << fixture("chinese_1280x720", 6500) << bottom720 << QStringList{"欢迎收看节目", "第二行字幕"};
        QTest::newRow("drawn latin lines")
            << drawn({"Subtitles are read", "line by line"}, "DejaVu Sans") << bottom720
            << QStringList{"Subtitles are read", "line by line"};
        QTest::newRow("drawn chinese lines")
            << drawn({"我们明天见", "谢谢大家"}, "WenQuanYi Micro Hei") << bottom720 << QStringList{"我们明天见", "谢谢大家"};
    }
    void ocrFramesReadsSubtitles()
    {
        QFETCH(QImage, frame);
        QFETCH(QRect, region);
        QFETCH(QStringList, lines);
        QVERIFY(!frame.isNull());
        // As the hardware decoder makes it: the region cut from the frame into a 768 x 960 canvas.
        OcrFrameData record(frame.copy(region), 768, 960, 4000);
        record.sourceRect = region;
        QList<QStringList> texts;
        QList<QList<QRect>> boxes;
        m_engine->ocrFrames({&record}, texts, boxes);
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts.first(), lines);
        // One box per line, top to bottom, each inside the region of the source frame.
        QCOMPARE(boxes.first().size(), lines.size());
        // Every box must lie inside the region, in source-frame pixels. Each box's top must be
        // lower than the previous bottom less half its own height, so neighbours may overlap by
        // under half a line. For example, a previous bottom of 560 and a height of 40 require a
        // top above 540.
        for (int i = 0; i < boxes.first().size(); ++i) {
            const QRect box = boxes.first().at(i);
            QVERIFY2(region.contains(box), qPrintable(QDebug::toString(box)));
            if (i > 0)
                QVERIFY(box.top() > boxes.first().at(i - 1).bottom() - box.height() / 2);
        }
        QVERIFY(m_engine->loaded);
    }

    // Every subtitle of several words in the fixture videos reads back exactly, blanks included,
    // through both paths: upright, italic, in a small font, at several frame sizes.
    void multiWordSubtitlesKeepTheirBlanks_data()
    {
        QTest::addColumn<QString>("video");
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QStringList>("lines");
        // Rows are generated from each fixture's subtitle list, keeping only texts that contain a
        // blank.
        for (const char *name : {"words_1280x720", "words_italic_1280x720", "words_small_1920x1080", "latin_1280x720",
                                 "latin_854x480", "latin_1920x1080", "neighbours_1280x720"}) {
            const TestSupport::FixtureVideo video = TestSupport::fixtureVideo(QLatin1String(name));
            // A QVERIFY in a data function fails the test when a fixture lists no subtitles, so an
            // empty fixture cannot pass by yielding no rows.
            QVERIFY2(!video.subtitles.isEmpty(), name);
            for (const TestSupport::ExpectedSubtitle &subtitle : video.subtitles) {
                if (!subtitle.text.contains(QLatin1Char(' ')))
                    continue;
                // The frame is taken in the middle of the subtitle's span, for example (1000 +
                // 3000) / 2 = 2000 ms, away from fades at either end. A newline in the text
                // separates the expected lines.
                const qint64 middle = (subtitle.start + subtitle.end) / 2;
                QTest::addRow("%s at %lld ms", name, middle)
                    << QString::fromLatin1(name) << middle << subtitle.text.split(QLatin1Char('\n'));
            }
        }
    }
    void multiWordSubtitlesKeepTheirBlanks()
    {
        QFETCH(QString, video);
        QFETCH(qint64, ms);
        QFETCH(QStringList, lines);
        const QImage frame = OcrTestImages::fixtureFrame(video, ms);
        QVERIFY(!frame.isNull());
        // The lower third, where the subtitles stand, without the logo.
        const QRect region(0, frame.height() * 2 / 3, frame.width(), frame.height() - frame.height() * 2 / 3);
        // The frame path gets an ARGB32 copy while ocrImageLines gets the unconverted crop, so
        // both pixel formats must read the same.
        OcrFrameData record(frame.copy(region).convertToFormat(QImage::Format_ARGB32), 768, 960, ms);
        record.sourceRect = region;
        QList<QStringList> texts;
        QList<QList<QRect>> boxes;
        m_engine->ocrFrames({&record}, texts, boxes);
        QCOMPARE(texts.value(0), lines);
        QCOMPARE(m_engine->ocrImageLines(frame.copy(region)), lines);
    }

    void ocrFramesBatchKeepsRecordOrder()
    {
        const QImage latin = OcrTestImages::fixtureFrame(QStringLiteral("latin_1280x720"), 1500);
        const QImage chinese = OcrTestImages::fixtureFrame(QStringLiteral("chinese_1280x720"), 1500);
        QImage blank(1280, 720, QImage::Format_RGB32);
        blank.fill(QColor(30, 45, 70));
        OcrFrameData a(latin, 768, 960, 1500);
        OcrFrameData b(blank, 768, 960, 1540);
        OcrFrameData c(chinese, 768, 960, 1580);
        // The pre-seeded entry shows that ocrFrames appends each record's lines to the entry of
        // the same index when one exists. The first record's lines therefore follow "kept".
        QList<QStringList> texts{{QStringLiteral("kept")}};
        QList<QList<QRect>> boxes;
        m_engine->ocrFrames({&a, &b, &c}, texts, boxes);
        // The middle, blank frame keeps its slot as an empty list, so index i always matches
        // record i.
        QCOMPARE(texts, (QList<QStringList>{{"kept", "QTV", "Hello World"}, {}, {"QTV", "你好世界"}}));
        QCOMPARE(boxes.size(), 3);
        // Two boxes for the first record: "kept" brings no box, so the box list holds only what
        // was read.
        QCOMPARE(boxes[0].size(), 2);
        QVERIFY(boxes[1].isEmpty());
        // A null source rectangle: boxes are in the whole frame's pixels.
        QVERIFY(QRect(0, 0, 1280, 720).contains(boxes[2][1]));
        // No sourceRect was set here, so boxes stay in frame pixels. 540 is three quarters of 720,
        // so the subtitle line must lie in the bottom quarter.
        QVERIFY(boxes[2][1].top() > 540);
        QVERIFY(a.data && b.data && c.data);  // the records stay with the caller
        texts.clear();
        // An empty batch must leave the cleared texts empty and not throw.
        m_engine->ocrFrames({}, texts, boxes);
        QVERIFY(texts.isEmpty());
    }

    // The text crops of one frame are recognised in one session run, whatever their widths; a
    // frame without text costs no run. Each line reads as it does alone.
    void ocrFramesRecognisesTheCropsOfAFrameTogether_data()
    {
        // Each entry is one frame, with the lines drawn in it; an empty entry makes a frame
        // without text.
        QTest::addColumn<QList<QStringList>>("frames");  // the lines drawn in each frame
        QTest::addColumn<QString>("family");
        QTest::newRow("three lines of very different widths")
            << QList<QStringList>{{"OK", "So what brings you back to the harbour?", "Go home"}} << "DejaVu Sans";
        QTest::newRow("two frames of two lines and one without text")
            << QList<QStringList>{{"Which boat is yours?", "I thought you quit."}, {}, {"Good night", "Yes, sir"}} << "DejaVu Sans";
        QTest::newRow("chinese lines") << QList<QStringList>{{"我们明天见", "谢谢"}} << "WenQuanYi Micro Hei";
    }
    void ocrFramesRecognisesTheCropsOfAFrameTogether()
    {
        QFETCH(QList<QStringList>, frames);
        QFETCH(QString, family);
        std::vector<std::unique_ptr<OcrFrameData>> owned;
        std::vector<OcrFrameData *> records;
        int framesWithText = 0;
        for (const QStringList &lines : frames) {
            const QRect region(0, 360, 1280, 360);
            const QImage frame = OcrTestImages::subtitleImage(QSize(1280, 720), lines, family, 44);
            owned.push_back(std::make_unique<OcrFrameData>(frame.copy(region), 768, 960, 0));
            owned.back()->sourceRect = region;
            records.push_back(owned.back().get());
            framesWithText += lines.isEmpty() ? 0 : 1;
        }
        QList<QStringList> texts;
        QList<QList<QRect>> boxes;
        // The counter is read before and after because the shared engine has already run sessions
        // in earlier tests. Only the difference is checked.
        const std::int64_t runsBefore = m_engine->recognizer->sessionRuns;
        m_engine->ocrFrames(records, texts, boxes);
        QCOMPARE(m_engine->recognizer->sessionRuns, runsBefore + framesWithText);
        QCOMPARE(texts, frames);
        for (qsizetype i = 0; i < frames.size(); ++i)
            QCOMPARE(boxes[i].size(), frames[i].size());

        // Each frame alone reads the same.
        for (size_t i = 0; i < records.size(); ++i) {
            QList<QStringList> one;
            QList<QList<QRect>> oneBoxes;
            // Comparing the boxes as well shows that batching frames together shifts neither text
            // nor boxes.
            m_engine->ocrFrames({records[i]}, one, oneBoxes);
            QCOMPARE(one, QList<QStringList>{frames[qsizetype(i)]});
            QCOMPARE(oneBoxes.value(0), boxes[qsizetype(i)]);
        }
    }

    void ocrFramesThrowsModelErrorsToTheCaller()
    {
        // The detection model needs canvas sides that are multiples of 32.
        OcrFrameData odd(QImage(100, 50, QImage::Format_RGB32), 100, 50, 0);
        QList<QStringList> texts;
        QList<QList<QRect>> boxes;
        // The model error reaches the caller as a std::exception, since 100 and 50 are not
        // multiples of 32. The engine must stay loaded, because later tests reuse it.
        QVERIFY_THROWS_EXCEPTION(std::exception, m_engine->ocrFrames({&odd}, texts, boxes));
        QVERIFY(m_engine->loaded);
    }

    void ocrImageReadsLinesWithBoxes_data()
    {
        QTest::addColumn<QString>("video");
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QStringList>("lines");
        // ocrImage reads the whole frame here, so the logo line "QTV" comes first in every row.
        QTest::newRow("latin") << "latin_1280x720" << 6500LL << QStringList{"QTV", "Welcome to the show", "Second line here"};
        QTest::newRow("chinese 1080p scaled") << "chinese_1280x720" << 1500LL << QStringList{"QTV", "你好世界"};
        QTest::newRow("latin 1080p scaled") << "latin_1920x1080" << 9000LL << QStringList{"QTV", "Good night"};
    }
    void ocrImageReadsLinesWithBoxes()
    {
        QFETCH(QString, video);
        QFETCH(qint64, ms);
        QFETCH(QStringList, lines);
        const QImage frame = OcrTestImages::fixtureFrame(video, ms);
        QVERIFY(!frame.isNull());
        QStringList got;
        QList<QRect> boxes;
        m_engine->ocrImage(frame, got, boxes);
        QCOMPARE(got, lines);
        QCOMPARE(boxes.size(), lines.size());
        // Tops must strictly increase, so lines come back top to bottom.
        for (int i = 1; i < boxes.size(); ++i)
            QVERIFY(boxes[i].top() > boxes[i - 1].top());
        // The last box must touch the bottom quarter of the frame, where the subtitle lies.
        QVERIFY(boxes.last().intersects(QRect(0, frame.height() * 3 / 4, frame.width(), frame.height() / 4)));
        // ocrImageLines must give the same lines as ocrImage without its boxes.
        QCOMPARE(m_engine->ocrImageLines(frame), lines);
        QVERIFY(m_engine->loaded);
    }

    void frameWithoutTextGivesNothing()
    {
        QImage blank(960, 540, QImage::Format_RGB32);
        // The fill matters because a new QImage's pixels are uninitialised, and noise could be
        // read as text.
        blank.fill(QColor(30, 45, 70));
        QStringList lines;
        QList<QRect> boxes;
        m_engine->ocrImage(blank, lines, boxes);
        QVERIFY(lines.isEmpty());
        QVERIFY(boxes.isEmpty());
    }
};

// QTEST_MAIN creates the application object before the slots run, so applicationDirPath resolves
// to the test executable's folder.
QTEST_MAIN(TestPPOCROnnxStrategy)
#include "tst_ppocr_onnx_strategy.moc"
