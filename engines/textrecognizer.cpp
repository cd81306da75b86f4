#include "engines/textrecognizer.h"

#include <QDebug>
#include <QFile>
#include <QImage>
#include <QSettings>

#include <cmath>
#include <iostream>

#include "app/constants.h"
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
            std::cout << inputNames.back() << std::endl;
            inputShapes.push_back(Quorvin::declaredInputShape(*session, i));
        }
        for (size_t i = 0; i < session->GetOutputCount(); ++i) {
            outputNames.emplace_back(session->GetOutputNameAllocated(i, allocator).get());
            std::cout << outputNames.back() << std::endl;
            outputShapes.push_back(Quorvin::declaredOutputShape(*session, i));
        }
        if (const QString problem = Quorvin::ocrModelShapeProblem(*session, modelPath, 3); !problem.isEmpty())
            throw std::runtime_error(problem.toStdString());
        if (inputShapes.empty() || inputShapes.front().size() < 4)
            throw std::runtime_error("The recognition model does not take an image tensor.");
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
            qDebug() << "解码字典错误:" << keysPath;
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
    qDebug() << "清理TextRecognizer";
    std::vector<float>().swap(inputBuffer);
    std::vector<int>().swap(indices);
    keys.clear();
    // The session goes before the options it was made with; the shared environment stays.
    session.reset();
    sessionOptions.reset();
    env = nullptr;
    qDebug() << "清理TextRecognizer完成";
}

std::string TextRecognizer::decodeScores(const float *scores, int64_t steps, int64_t classes,
                                         const std::vector<std::string> &keys, std::vector<int> *bestClasses)
{
    std::string text;
    if (bestClasses)
        bestClasses->clear();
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
        if (best != 0 && best != previous && size_t(best - 1) < keys.size())
            text += keys[size_t(best - 1)];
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
            qWarning() << "Unsupported image format!";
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

    const std::vector<int64_t> outShape = output.front().GetTensorTypeAndShapeInfo().GetShape();
    if (outShape.size() == 3) {
        const float *scores = output.front().GetTensorData<float>();
        for (int64_t item = 0; item < outShape[0]; ++item)
            texts.push_back(decodeScores(scores + item * outShape[1] * outShape[2], outShape[1], outShape[2], keys));
    }
    std::vector<OcrFrameData *>().swap(crops);
    return texts;
}
