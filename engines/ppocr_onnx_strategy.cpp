#include "engines/ppocr_onnx_strategy.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <memory>

#include "constants/constants.h"
#include "engines/engineslogging.h"
#include "engines/textdetector.h"
#include "engines/textrecognizer.h"

namespace {
// Canvas of a text crop for the recogniser: at most 960 wide, 48 high.
constexpr int kCropCanvasWidth = 960;
constexpr int kCropCanvasHeight = 48;
// 0 columns after the widest crop canvas of a frame, like the 0 tail of the 960-wide tensor:
// a tensor ending in a canvas's zero bytes made the model read stray characters after the text
// ("Yes, sir" as "Yes, sir.", "Welcome to the show" as "Welcome to the show.").
constexpr int kCropTensorTail = 32;
// The narrowest tensor. The model reads a short line differently on a short tensor: a final
// full stop goes ("小心。" as "小心", "好。" as "好") or a character comes ("OK" as "OK電"). From
// 640 columns on, every short line measured reads as on the full 960 (at 320 to 480 some still
// did not).
constexpr int kCropTensorMinimum = 640;

bool byTop(const QRect &a, const QRect &b) { return a.top() < b.top(); }

char32_t firstCodePoint(const QString &text)
{
    if (text.isEmpty())
        return 0;
    return text.size() > 1 && text[0].isHighSurrogate() ? QChar::surrogateToUcs4(text[0], text[1]) : text[0].unicode();
}
char32_t lastCodePoint(const QString &text)
{
    const qsizetype n = text.size();
    if (n == 0)
        return 0;
    return n > 1 && text[n - 1].isLowSurrogate() ? QChar::surrogateToUcs4(text[n - 2], text[n - 1]) : text[n - 1].unicode();
}
}  // namespace

PPOCR_onnx_strategy::PPOCR_onnx_strategy(QObject *parent)
    : QObject(parent), settings(Quorvin::kSettingsOrganization, Quorvin::kSettingsApplication)
{
    qCDebug(lcEngines) << "创建PPOCR_onnx_strategy";
}

PPOCR_onnx_strategy::~PPOCR_onnx_strategy()
{
    qCDebug(lcEngines) << "PPOCR_onnx_strategy" << this << "清理内存";
    delete recognizer;
    recognizer = nullptr;
    delete detector;
    detector = nullptr;
    qCDebug(lcEngines) << "清理内存";
}

PPOCR_onnx_strategy::ModelFiles PPOCR_onnx_strategy::modelFiles(const QSettings &settings)
{
    QString folder = settings.value(QLatin1String(PPOCRSetting_modelFolder_name)).toString();
    // Nothing is stored until the user picks a folder on the settings page: a first start reads
    // with the first folder that comes with the program, the one that page then shows as chosen.
    if (folder.isEmpty())
        folder = QLatin1String(kPPOCRSystemModel);
    if (folder == QLatin1String(kPPOCRSystemModel))
        folder = QCoreApplication::applicationDirPath() + QStringLiteral("/ppOCRModel");
    else if (folder == QLatin1String(kPPOCRSystemModel2))
        folder = QCoreApplication::applicationDirPath() + QStringLiteral("/models/PPOCRv5_SC_TC_EN_JP");
    return {folder + QStringLiteral("/rec.onnx"), folder + QStringLiteral("/det.onnx"),
            folder + QStringLiteral("/cls.onnx"), folder + QStringLiteral("/keys.txt")};
}

QString PPOCR_onnx_strategy::missingModelFiles(const ModelFiles &files)
{
    QString missing;
    for (const QString &path : {files.rec, files.det, files.cls, files.keys}) {
        if (!QFileInfo::exists(path))
            missing += tr("文件不存在：") + path + QStringLiteral("\n");
    }
    return missing;
}

bool PPOCR_onnx_strategy::loadModel()
{
    const ModelFiles files = modelFiles(settings);
    recPath = files.rec;
    detPath = files.det;
    clsPath = files.cls;
    keysPath = files.keys;
    qCDebug(lcEngines) << "模型路径：" << detPath;

    const bool useGpu = settings.value(QLatin1String(PPOCRSetting_model_selection_IsRunGPU), false).toBool();

    // A second load replaces the models of the first.
    delete recognizer;
    delete detector;
    recognizer = new TextRecognizer(recPath, keysPath, useGpu);
    detector = new TextDetector(detPath, useGpu);
    detector->mergeRects = settings.value(QLatin1String(PPOCRSetting_PPselection_isMergeRect), false).toBool();

    const QString missing = missingModelFiles(files);
    loaded = missing.isEmpty();
    status += missing;
    if (!recognizer->loaded) {
        loaded = false;
        status += tr("rec error:") + QStringLiteral("\n");
    }
    status += recognizer->status + QStringLiteral("\n");
    if (!detector->loaded) {
        loaded = false;
        status += tr("det error:") + QStringLiteral("\n");
    }
    status += detector->status + QStringLiteral("\n");
    return loaded;
}

void PPOCR_onnx_strategy::groupLines(const QList<OcrItem> &items, double lineFactor, QStringList &lines,
                                     QList<QRect> &boxes)
{
    std::vector<bool> taken(size_t(items.size()), false);
    for (int head = 0; head < items.size(); ++head) {
        if (taken[size_t(head)])
            continue;
        taken[size_t(head)] = true;
        const QRect &headBox = items[head].box;
        QList<OcrItem> line{items[head]};
        for (int j = head + 1; j < items.size(); ++j) {
            const int top = items[j].box.top();
            if (!taken[size_t(j)] && top >= headBox.top() && top < headBox.top() + lineFactor * headBox.height()) {
                taken[size_t(j)] = true;
                line.append(items[j]);
            }
        }
        std::stable_sort(line.begin(), line.end(),
                         [](const OcrItem &a, const OcrItem &b) { return a.box.left() < b.box.left(); });
        // The pieces of one line join with one blank where both sides are of scripts that
        // separate their words; Chinese and Japanese join without one. A blank that the
        // recogniser read at either end of a piece (the crop's margin) is never text.
        QString text;
        QList<QRect> lineBoxes;
        for (const OcrItem &item : line) {
            lineBoxes.append(item.box);
            const QString piece = item.text.trimmed();
            if (piece.isEmpty())
                continue;
            if (!text.isEmpty() && TextRecognizer::separatesWords(lastCodePoint(text)) &&
                TextRecognizer::separatesWords(firstCodePoint(piece)))
                text += QLatin1Char(' ');
            text += piece;
        }
        // A line whose every piece read empty holds no text: kept, it would become an empty line
        // inside the subtitle. Its boxes go with it, so that the boxes stay those of read lines.
        if (text.isEmpty())
            continue;
        boxes.append(lineBoxes);
        lines.append(text);
    }
}

void PPOCR_onnx_strategy::ocrImage(QImage image, QStringList &lines, QList<QRect> &boxes)
{
    if (!detector || !recognizer)
        return;
    try {
        QList<QRect> rects = detector->detect(image);
        std::stable_sort(rects.begin(), rects.end(), byTop);
        QList<OcrItem> items;
        for (const QRect &rect : rects) {
            const QImage crop = image.copy(rect);  // parts outside the image are zero
            items.append({rect, QString::fromStdString(recognizer->recognize(crop))});
        }
        groupLines(items, 0.7, lines, boxes);
    } catch (const std::exception &e) {
        status += tr("识别中错误(det)") + QStringLiteral("\n") + QString::fromLocal8Bit(e.what()) + QStringLiteral("\n");
        loaded = false;
    }
}

QString PPOCR_onnx_strategy::displayName()
{
    return tr("PaddleOCR(光学识别)");
}

QList<LanguageEntry> PPOCR_onnx_strategy::languageList()
{
    return {{QStringLiteral("other"), 0, tr("跟模型相关")}};
}

OcrReading PPOCR_onnx_strategy::read(const QImage &picture)
{
    OcrReading reading;
    ocrImage(picture, reading.lines, reading.boxes);
    return reading;
}

OcrReading PPOCR_onnx_strategy::readRegion(const QImage &picture, QSize canvas)
{
    OcrFrameData record(picture.convertToFormat(QImage::Format_ARGB32), canvas.width(), canvas.height(), -1);
    QList<QStringList> texts;
    QList<QList<QRect>> boxes;
    ocrFrames(std::vector<OcrFrameData *>{&record}, texts, boxes);
    return {texts.value(0), boxes.value(0)};
}

QStringList PPOCR_onnx_strategy::ocrImageLines(QImage image)
{
    QStringList lines;
    QList<QRect> boxes;
    ocrImage(image, lines, boxes);
    return lines;
}

void PPOCR_onnx_strategy::ocrFrames(const std::vector<OcrFrameData *> &records, QList<QStringList> &texts,
                                    QList<QList<QRect>> &boxes)
{
    if (records.empty())
        return;
    const qsizetype count = qsizetype(records.size());
    if (texts.size() < count)
        texts.resize(count);
    if (boxes.size() < count)
        boxes.resize(count);
    if (!detector || !recognizer)
        return;

    std::vector<std::vector<QRect>> boxLists = detector->detectBatch(records);

    // Each crop is owned here, so that an exception from a session leaks none of them.
    struct Crop
    {
        QRect mapped;
        std::unique_ptr<OcrFrameData> data;
    };
    for (size_t i = 0; i < boxLists.size() && i < records.size(); ++i) {
        std::vector<QRect> &list = boxLists[i];
        if (list.empty() || !records[i])
            continue;
        std::stable_sort(list.begin(), list.end(), byTop);
        const QImage view = records[i]->toImage();
        std::vector<Crop> crops;
        for (const QRect &box : list) {
            const QImage crop = view.copy(box);
            // A crop without height has no width to fit to the line height: it holds no text.
            if (crop.isNull() || crop.width() <= 0 || crop.height() <= 0)
                continue;
            const int cropWidth = cropCanvasWidth(crop.size());
            const QImage fitted = crop.scaled(cropWidth, kCropCanvasHeight, Qt::KeepAspectRatio, Qt::FastTransformation);
            crops.push_back({records[i]->mapToSource(box),
                             std::make_unique<OcrFrameData>(fitted, cropWidth, kCropCanvasHeight, -1)});
        }
        if (crops.empty())
            continue;

        // The crops of one frame share one session run, on a tensor 32 columns wider than the
        // widest crop's canvas and at least 640 wide (cropTensorWidth) instead of 960. Each crop has its picture, its canvas's
        // zero bytes (-1) and 0 up to the tensor's width, as it had up to 960, and only the steps
        // over its picture are read (TextRecognizer::pictureSteps): with both, the texts are
        // those of the 960-wide tensor on every fixture line. What the model reads of a crop does
        // not depend on the other crops of the run.
        std::vector<OcrFrameData *> batch;
        batch.reserve(crops.size());
        int batchWidth = 0;
        for (const Crop &crop : crops) {
            batch.push_back(crop.data.get());
            batchWidth = std::max(batchWidth, int(crop.data->width));
        }
        const std::vector<std::string> read =
            recognizer->recognizeBatch(batch, cropTensorWidth(batchWidth), kCropCanvasHeight);
        QList<OcrItem> items;
        for (size_t k = 0; k < crops.size(); ++k)
            items.append({crops[k].mapped, k < read.size() ? QString::fromStdString(read[k]) : QString()});
        groupLines(items, 0.5, texts[qsizetype(i)], boxes[qsizetype(i)]);
    }
}

int PPOCR_onnx_strategy::cropCanvasWidth(QSize cropSize)
{
    const int w = cropSize.scaled(kCropCanvasWidth, kCropCanvasHeight, Qt::KeepAspectRatio).width();
    return std::min(w + 64 - (w % 32), kCropCanvasWidth);
}

int PPOCR_onnx_strategy::cropTensorWidth(int widestCanvas)
{
    return std::min(std::max(widestCanvas + kCropTensorTail, kCropTensorMinimum), kCropCanvasWidth);
}
