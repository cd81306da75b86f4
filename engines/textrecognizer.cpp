#include "engines/textrecognizer.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "constants/constants.h"
#include "engines/engineslogging.h"
#include "engines/ocrmodelcheck.h"
#include "engines/ortsessionsetup.h"
#include "platform/directml.h"

namespace {
// One session run over the caller's buffer as the model's only input, all outputs requested.
std::vector<Ort::Value> runOnBuffer(Ort::Session &session, const std::vector<std::string> &inputNames,
                                    const std::vector<std::string> &outputNames, std::vector<float> &buffer,
                                    const std::vector<int64_t> &shape)
{
    Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
    Ort::Value input = Ort::Value::CreateTensor<float>(memory, buffer.data(), buffer.size(), shape.data(), shape.size());
    const char *inputName = inputNames.front().c_str();
    std::vector<const char *> outputs;
    for (const std::string &name : outputNames)
        outputs.push_back(name.c_str());
    return session.Run(Ort::RunOptions{nullptr}, &inputName, &input, 1, outputs.data(), outputs.size());
}


// (red / 255 - 0.5) * 2 for every byte value.
struct RedTable
{
    float v[256];
    RedTable()
    {
        for (int i = 0; i < 256; ++i)
            v[i] = (float(i) / 255.0f - 0.5f) * 2.0f;
    }
};
const RedTable &redTable()
{
    static const RedTable table;
    return table;
}

}  // namespace

TextRecognizer::TextRecognizer(QString modelPath, QString keysPath, bool useGpu) : useGpu(useGpu)
{
    try {
        env = &Quorvin::sharedOrtEnv();
        sessionOptions = std::make_unique<Ort::SessionOptions>();
        Quorvin::setOcrSessionThreads(*sessionOptions);
        loaded = true;

        if (useGpu) {
            // Without DirectML the recogniser simply runs on the CPU.
            const int device = Quorvin::openSettings().value(QLatin1String(PPOCRSetting_gpu_Device_location), 0).toInt();
            if (OrtStatus *error = Quorvin::appendDirectMLProvider(*sessionOptions, device))
                Ort::GetApi().ReleaseStatus(error);
        }

        session = std::make_unique<Ort::Session>(*env, Quorvin::ortPath(modelPath).c_str(), *sessionOptions);

        Ort::AllocatorWithDefaultOptions allocator;
        for (size_t i = 0; i < session->GetInputCount(); ++i) {
            inputNames.emplace_back(session->GetInputNameAllocated(i, allocator).get());
            qCDebug(lcEngines, "%s", inputNames.back().c_str());
            inputShapes.push_back(Quorvin::declaredInputShape(*session, i));
        }
        for (size_t i = 0; i < session->GetOutputCount(); ++i) {
            outputNames.emplace_back(session->GetOutputNameAllocated(i, allocator).get());
            qCDebug(lcEngines, "%s", outputNames.back().c_str());
            outputShapes.push_back(Quorvin::declaredOutputShape(*session, i));
        }
        if (const QString problem = Quorvin::ocrModelShapeProblem(*session, modelPath, 3); !problem.isEmpty())
            throw std::runtime_error(problem.toStdString());
        if (inputShapes.empty() || inputShapes.front().size() < 4)
            throw std::runtime_error(
                QCoreApplication::translate("TextRecognizer", "识别模型不接受图像张量。").toStdString());
        inputHeight = int(inputShapes.front()[2]);

        QFile file(keysPath);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            qsizetype start = 0;
            while (start < bytes.size()) {
                qsizetype end = bytes.indexOf('\n', start);
                if (end < 0)
                    end = bytes.size();
                QByteArray line = bytes.mid(start, end - start);
                if (line.endsWith('\r'))
                    line.chop(1);
                keys.emplace_back(line.constData(), size_t(line.size()));
                start = end + 1;
            }
            keys.emplace_back(" ");
            if (loaded) {
                status += modelPath + QStringLiteral(" is OK \n");
                status += keysPath + QStringLiteral(" is OK \n");
            }
        } else {
            qCDebug(lcEngines) << "解码字典错误:" << keysPath;
        }
        if (const QString problem = Quorvin::ocrClassCountProblem(*session, inputNames, outputNames, inputHeight,
                                                                  keys.size(), modelPath, keysPath);
            !problem.isEmpty())
            throw std::runtime_error(problem.toStdString());
    } catch (const std::exception &e) {
        session.reset();
        status = QString::fromLocal8Bit(e.what());
        loaded = false;
    }
}

TextRecognizer::~TextRecognizer()
{
    qCDebug(lcEngines) << "清理TextRecognizer";
    std::vector<float>().swap(inputBuffer);
    std::vector<int>().swap(indices);
    keys.clear();
    // The session goes before the options it was made with; the shared environment stays.
    session.reset();
    sessionOptions.reset();
    env = nullptr;
    qCDebug(lcEngines) << "清理TextRecognizer完成";
}

namespace {
// The first (or last) code point of UTF-8 text; 0 for empty text.
char32_t firstCodePoint(const std::string &text)
{
    const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    return s.isEmpty() ? 0 : s.toUcs4().front();
}
char32_t lastCodePoint(const std::string &text)
{
    // The last character starts at the last byte that is not a UTF-8 continuation byte.
    size_t start = text.size();
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0)
        return 0;
    return firstCodePoint(text.substr(start - 1));
}
}  // namespace

namespace {
// Punctuation written against the word before it, or against the word after it.
bool closesText(char32_t c) { return c < 0x80 && std::strchr(".,;:!?)]}%", int(c)) != nullptr && c != 0; }
bool opensText(char32_t c) { return c < 0x80 && std::strchr("([{", int(c)) != nullptr && c != 0; }
}  // namespace

bool TextRecognizer::separatesWords(char32_t c)
{
    // Scripts written without blanks between words: Chinese and Japanese (Han, kana, their
    // punctuation and full-width forms), and Thai, Lao, Khmer and Myanmar.
    const bool unspaced = (c >= 0x0E00 && c <= 0x0EFF)     // Thai, Lao
                          || (c >= 0x1000 && c <= 0x109F)  // Myanmar
                          || (c >= 0x1780 && c <= 0x17FF)  // Khmer
                          || (c >= 0x2E80 && c <= 0x2FDF)  // CJK radicals
                          || (c >= 0x3000 && c <= 0x30FF)  // CJK punctuation, hiragana, katakana
                          || (c >= 0x3100 && c <= 0x312F)  // bopomofo
                          || (c >= 0x31C0 && c <= 0x31FF)  // CJK strokes, katakana extension
                          || (c >= 0x3200 && c <= 0x9FFF)  // enclosed CJK, extension A, unified ideographs
                          || (c >= 0xF900 && c <= 0xFAFF)  // compatibility ideographs
                          || (c >= 0xFE30 && c <= 0xFE4F)  // CJK compatibility forms
                          || (c >= 0xFF00 && c <= 0xFFEF)  // full-width and half-width forms
                          || (c >= 0x20000 && c <= 0x3FFFF);  // supplementary ideographs
    return c > 0x20 && !unspaced;
}

std::string TextRecognizer::decodeScores(const float *scores, int64_t steps, int64_t classes,
                                         const std::vector<std::string> &keys, std::vector<int> *bestClasses)
{
    std::string text;
    if (bestClasses)
        bestClasses->clear();
    // The character list ends in " " (see the constructor): the model's class for a blank between
    // words.
    const int64_t spaceClass = !keys.empty() && keys.back() == " " ? int64_t(keys.size()) : -1;
    const bool hasSpaceClass = spaceClass > 0 && spaceClass < classes;
    float gapSpace = 0.0f;  // the highest space score of the blank steps since the last character
    int previous = -1;
    for (int64_t t = 0; t < steps; ++t) {
        const float *row = scores + t * classes;
        int best = 0;
        float bestScore = -10000.0f;
        for (int64_t c = 0; c < classes; ++c) {
            if (row[c] > bestScore) {
                bestScore = row[c];
                best = int(c);
            }
        }
        if (bestClasses)
            bestClasses->push_back(best);
        // A repeat counts again only after a different class (a blank included) came between.
        if (best != 0 && best != previous && size_t(best - 1) < keys.size()) {
            const std::string &key = keys[size_t(best - 1)];
            // The model, trained mostly on Chinese, often lets the CTC blank win the steps between
            // two Latin words: the space is the runner-up there, with a score of 0.1 to 0.4,
            // where between the letters of a word it stays below 0.04 (measured over subtitle
            // lines of 20 to 62 px on busy backgrounds). Such a gap between two characters of
            // scripts that separate words is a blank of the text; punctuation that closes or
            // opens never gets one on its inner side.
            if (gapSpace >= kWordGapSpaceScore && !text.empty() && key != " ") {
                const char32_t before = lastCodePoint(text);
                const char32_t after = firstCodePoint(key);
                if (separatesWords(before) && separatesWords(after) && !opensText(before) && !closesText(after))
                    text += ' ';
            }
            text += key;
            gapSpace = 0.0f;
        } else if (best == 0 && hasSpaceClass) {
            gapSpace = std::max(gapSpace, row[spaceClass]);
        }
        previous = best;
    }
    return text;
}

std::vector<int64_t> TextRecognizer::cropTensor(const QImage &crop, int height, int64_t planes, std::vector<float> &buffer)
{
    if (crop.isNull() || crop.width() <= 0 || crop.height() <= 0 || height <= 0)
        return {};
    const int h = height;
    const int w = int(std::ceil(float(crop.width()) / float(crop.height()) * float(h)));
    if (w <= 0)
        return {};
    const QImage scaled =
        crop.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB888);

    const size_t plane = size_t(w) * size_t(h);
    buffer.resize(3 * plane);
    const RedTable &table = redTable();
    for (int y = 0; y < h; ++y) {
        const uchar *row = scaled.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const float value = table.v[row[3 * x]];
            const size_t index = size_t(y) * w + x;
            buffer[index] = value;
            buffer[plane + index] = value;
            buffer[2 * plane + index] = value;
        }
    }
    return {1, planes, h, w};
}

std::string TextRecognizer::recognize(QImage crop)
{
    // A crop with no height has no width to scale to.
    if (!session || crop.isNull() || crop.width() <= 0 || crop.height() <= 0)
        return {};
    if (inputHeight == -1)
        inputHeight = 48;
    const std::vector<int64_t> shape = cropTensor(crop, inputHeight, inputShapes.front()[1], inputBuffer);
    if (shape.empty())
        return {};
    inputWidth = int(shape[3]);

    std::vector<Ort::Value> output = runOnBuffer(*session, inputNames, outputNames, inputBuffer, shape);
    ++sessionRuns;

    const std::vector<int64_t> outShape = output.front().GetTensorTypeAndShapeInfo().GetShape();
    if (outShape.size() != 3)
        return {};
    return decodeScores(output.front().GetTensorData<float>(), outShape[1], outShape[2], keys, &indices);
}

std::vector<int64_t> TextRecognizer::batchTensor(const std::vector<OcrFrameData *> &crops, int width, int height,
                                                 std::vector<float> &buffer)
{
    if (crops.empty() || width <= 0 || height <= 0)
        return {};
    const size_t n = crops.size();
    const size_t plane = size_t(width) * size_t(height);
    buffer.assign(n * 3 * plane, 0.0f);
    const RedTable &table = redTable();
    for (size_t i = 0; i < n; ++i) {
        const QImage view = crops[i] ? crops[i]->toImage() : QImage();
        if (view.format() != QImage::Format_ARGB32) {
            qCWarning(lcEngines) << "Unsupported image format!";
            continue;
        }
        // Pixels past the crop's own width read 0; rows and columns past the tensor are cut.
        const int rows = std::min(view.height(), height);
        const int columns = std::min(view.width(), width);
        float *base = buffer.data() + i * 3 * plane;
        for (int y = 0; y < rows; ++y) {
            const uchar *row = view.constScanLine(y);
            float *p0 = base + size_t(y) * width;
            for (int x = 0; x < columns; ++x) {
                const float value = table.v[row[4 * x + 2]];
                p0[x] = value;
                p0[plane + x] = value;
                p0[2 * plane + x] = value;
            }
        }
    }
    return {int64_t(n), 3, height, width};
}

int64_t TextRecognizer::pictureSteps(const OcrFrameData &crop, int width, int64_t steps)
{
    if (width <= 0 || steps <= 0)
        return 0;
    // The picture as the record fitted it; a record without a picture size is all picture.
    int64_t picture = crop.width;
    if (!crop.sourceSize.isEmpty())
        picture = std::min<int64_t>(picture, crop.sourceSize.scaled(int(crop.width), int(crop.height), Qt::KeepAspectRatio).width());
    picture = std::clamp<int64_t>(picture, 0, width);
    // Step t covers the columns from t * width / steps on.
    return std::min(steps, (picture * steps + width - 1) / width);
}

std::vector<std::string> TextRecognizer::recognizeBatch(std::vector<OcrFrameData *> &crops, int width, int height)
{
    std::vector<std::string> texts;
    if (crops.empty())
        return texts;
    if (!session || width <= 0 || height <= 0) {
        texts.resize(crops.size());
        std::vector<OcrFrameData *>().swap(crops);
        return texts;
    }

    const std::vector<int64_t> shape = batchTensor(crops, width, height, inputBuffer);
    std::vector<Ort::Value> output = runOnBuffer(*session, inputNames, outputNames, inputBuffer, shape);
    ++sessionRuns;

    const std::vector<int64_t> outShape = output.front().GetTensorTypeAndShapeInfo().GetShape();
    if (outShape.size() == 3) {
        const float *scores = output.front().GetTensorData<float>();
        for (int64_t item = 0; item < outShape[0]; ++item) {
            // Only the steps over the crop's picture are read: past it the model, more so on a
            // short tensor, reads stray characters into the padding ("OK" as "OK電" on a 128-wide
            // tensor, "Yes, sir" as "Yes, sir.").
            const int64_t steps = size_t(item) < crops.size() && crops[size_t(item)]
                                      ? pictureSteps(*crops[size_t(item)], width, outShape[1])
                                      : outShape[1];
            texts.push_back(decodeScores(scores + item * outShape[1] * outShape[2], steps, outShape[2], keys));
        }
    }
    std::vector<OcrFrameData *>().swap(crops);
    return texts;
}
