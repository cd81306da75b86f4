#pragma once
// The PaddleOCR engine: one text detector and one text recogniser loaded from the model folder
// chosen in the settings, with a loaded flag and an accumulated status text that tell whether
// the engine can be used and why not.
//
// An engine is used by one thread at a time (its detector and recogniser keep their buffers in
// members); it may be made on one thread and used on another. An engine that did not load reads
// nothing. Its users that need no more than reading go through OcrEngine.

#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <vector>

#include "engines/ocrengine.h"
#include "engines/ocrframedata.h"

class TextDetector;
class TextRecognizer;

class PPOCR_onnx_strategy : public QObject, public OcrEngine
{
    Q_OBJECT
public:
    explicit PPOCR_onnx_strategy(QObject *parent = nullptr);
    ~PPOCR_onnx_strategy() override;

    // The engine's name and its one language, "other": whatever the chosen model reads.
    static QString displayName();
    static QList<LanguageEntry> languageList();

    // OcrEngine. read() is ocrImage(); readRegion() reads the picture as one frame record of
    // `canvas` (ocrFrames) and may throw as that does.
    QString engineName() const override { return displayName(); }
    QList<LanguageEntry> engineLanguages() const override { return languageList(); }
    bool isLoaded() const override { return loaded; }
    OcrReading read(const QImage &picture) override;
    OcrReading readRegion(const QImage &picture, QSize canvas) override;

    // The four files of the model folder chosen in "PPOCRSetting/modelFolder_name"
    // ("isSystemModel isSystemModel" and "isSystemModel isSystemModel2" name the folders beside
    // the program, any other value is a full path; nothing stored reads as the first of the two).
    struct ModelFiles
    {
        QString rec;
        QString det;
        QString cls;
        QString keys;
    };
    static ModelFiles modelFiles(const QSettings &settings);
    // One line "文件不存在：<path>" for each of the files that does not exist; empty when all do.
    // Reads only the folder: a run whose engines load elsewhere checks its model with it.
    static QString missingModelFiles(const ModelFiles &files);

    // Loads detector and recogniser from the files of modelFiles(settings). Returns `loaded`; the
    // reasons of a failure are in `status`. Call once per engine. Never throws.
    bool loadModel();

    // Appends the text lines of `image` to `lines` and each recognised item's box (image pixels),
    // line by line, to `boxes`. Never throws: a failure is appended to `status` and makes the
    // engine not loaded for good.
    void ocrImage(QImage image, QStringList &lines, QList<QRect> &boxes);
    // ocrImage's lines alone.
    QStringList ocrImageLines(QImage image);

    // For record i, appends its text lines to texts[i] and their boxes, in the coordinates of the
    // record's source frame (OcrFrameData::mapToSource), to boxes[i]; both lists grow to one entry
    // per record. The records stay with the caller. The detector runs once for all records; the
    // text crops of one record share one recogniser run (cropTensorWidth).
    // MAY THROW: errors of ONNX Runtime reach the caller as std::exception; callers must catch.
    void ocrFrames(const std::vector<OcrFrameData *> &records, QList<QStringList> &texts, QList<QList<QRect>> &boxes);

    // The width of the canvas a text crop of `cropSize` gets for the recogniser: the crop's width
    // when fitted into 960 x 48, plus 64 less its remainder by 32, at most 960.
    static int cropCanvasWidth(QSize cropSize);
    // The width of the recogniser's tensor for the crops of one frame, whose widest canvas is
    // `widestCanvas` wide: 32 columns more, at least 640 and at most 960.
    static int cropTensorWidth(int widestCanvas);

    // One recognised item: its box and its text.
    struct OcrItem
    {
        QRect box;
        QString text;
    };
    // Groups items sorted by their top edge into lines: an item heads a line unless it belongs to
    // an earlier one, and the later items whose top lies in [top, top + lineFactor * height) of the
    // head join it. Each line's items are sorted by their left edge and their texts, trimmed,
    // joined: with one blank between pieces of scripts that separate words ("A B"), without one
    // where either side is Chinese or Japanese. Appends each line's text to `lines` and its boxes
    // to `boxes`; a line whose pieces all read empty is left out with its boxes.
    static void groupLines(const QList<OcrItem> &items, double lineFactor, QStringList &lines, QList<QRect> &boxes);

    TextRecognizer *recognizer = nullptr;
    TextDetector *detector = nullptr;
    QSettings settings;
    bool loaded = false;
    QString status;
    QString recPath;
    QString detPath;
    QString clsPath;
    QString keysPath;
};
