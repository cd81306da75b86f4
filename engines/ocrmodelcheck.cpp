/*
 * Inspects ONNX sessions for the OCR engine and turns each mismatch into a translated message that
 * names the file, an empty string meaning the model fits. ocrModelFileProblem opens a throwaway
 * session on the shared environment with the engine's thread settings and hands it to
 * ocrModelShapeProblem. ocrClassCountProblem compares the recogniser's last output dimension with
 * the key count, running the model once when that dimension is not declared. Only
 * ocrModelFileProblem catches exceptions; the other two let ONNX Runtime errors reach their
 * caller.
 */
#include "engines/ocrmodelcheck.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <onnxruntime_cxx_api.h>

#include <exception>

#include "engines/ortsessionsetup.h"

namespace Quorvin {

namespace {

// Negative (dynamic) dimensions print as "?", so {1,3,-1,-1} gives "[1,3,?,?]".
QString shapeText(const std::vector<int64_t> &shape)
{
    QStringList dims;
    for (int64_t d : shape)
        dims << (d < 0 ? QStringLiteral("?") : QString::number(d));
    return QLatin1Char('[') + dims.join(QLatin1Char(',')) + QLatin1Char(']');
}

}  // namespace

QString ocrModelShapeProblem(const Ort::Session &session, const QString &modelPath, size_t outputRank)
{
    if (session.GetInputCount() < 1 || session.GetOutputCount() < 1)
        return QCoreApplication::translate("OcrModelCheck", "%1：模型没有输入或没有输出。").arg(modelPath);

    // The type info objects stay alive while their shapes are read.
    const Ort::TypeInfo inputInfo = session.GetInputTypeInfo(0);
    if (inputInfo.GetONNXType() != ONNX_TYPE_TENSOR)
        return QCoreApplication::translate("OcrModelCheck", "%1：模型的输入不是张量。").arg(modelPath);
    const auto input = inputInfo.GetTensorTypeAndShapeInfo();
    const std::vector<int64_t> inputShape = input.GetShape();
    // A dynamic channel count (negative) is accepted, so {-1,3,-1,-1} passes while {1,1,48,320} or
    // any rank other than 4 fails.
    if (input.GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT || inputShape.size() != 4
        || (inputShape[1] != 3 && inputShape[1] >= 0))
        return QCoreApplication::translate("OcrModelCheck", "%1：模型不接受三通道的浮点图像，它的输入是%2。")
            .arg(modelPath, shapeText(inputShape));

    const Ort::TypeInfo outputInfo = session.GetOutputTypeInfo(0);
    if (outputInfo.GetONNXType() != ONNX_TYPE_TENSOR)
        return QCoreApplication::translate("OcrModelCheck", "%1：模型的输出不是张量。").arg(modelPath);
    const auto output = outputInfo.GetTensorTypeAndShapeInfo();
    if (output.GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT)
        return QCoreApplication::translate("OcrModelCheck", "%1：模型的输出不是32位浮点数（元素类型%2）。")
            .arg(modelPath)
            .arg(int(output.GetElementType()));
    const std::vector<int64_t> outputShape = output.GetShape();
    // The rank alone tells detector (4) from recogniser (3), which is how a model placed in the
    // wrong role is caught.
    if (outputShape.size() != outputRank)
        return QCoreApplication::translate("OcrModelCheck", "%1：模型的输出%2有%3维，这里需要%4维：是不是放错了模型？")
            .arg(modelPath, shapeText(outputShape))
            .arg(outputShape.size())
            .arg(outputRank);
    return {};
}

QString ocrClassCountProblem(Ort::Session &session, const std::vector<std::string> &inputNames,
                             const std::vector<std::string> &outputNames, int inputHeight, size_t keyCount,
                             const QString &modelPath, const QString &keysPath)
{
    // Stays -1 when neither the declared shape nor the trial run yields a last dimension; the
    // comparison below then fails and the message shows -1.
    int64_t classes = -1;
    {
        const Ort::TypeInfo info = session.GetOutputTypeInfo(0);
        const std::vector<int64_t> shape = info.GetTensorTypeAndShapeInfo().GetShape();
        if (!shape.empty())
            classes = shape.back();
    }
    if (classes < 0 && !inputNames.empty() && !outputNames.empty()) {
        // Not declared: one run over a blank line image shows it.
        const int64_t height = inputHeight > 0 ? inputHeight : 48;
        const int64_t width = 4 * height;
        std::vector<float> blank(size_t(3 * height * width), 0.0f);
        const std::vector<int64_t> shape = {1, 3, height, width};
        Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
        // The tensor wraps blank's buffer instead of copying it, so blank must stay alive until
        // Run returns, as it does within this block.
        Ort::Value input = Ort::Value::CreateTensor<float>(memory, blank.data(), blank.size(), shape.data(), shape.size());
        const char *inputName = inputNames.front().c_str();
        const char *outputName = outputNames.front().c_str();
        std::vector<Ort::Value> out = session.Run(Ort::RunOptions{nullptr}, &inputName, &input, 1, &outputName, 1);
        const std::vector<int64_t> outShape = out.front().GetTensorTypeAndShapeInfo().GetShape();
        if (!outShape.empty())
            classes = outShape.back();
    }
    // keyCount already holds the space appended after the list; the blank is class 0.
    if (classes != int64_t(keyCount) + 1)
        return QCoreApplication::translate("OcrModelCheck", "%1与识别模型%2不配套：模型识别%3类，字符列表给出%4类（%5个字符、空白和空格）。")
            .arg(keysPath, modelPath)
            .arg(classes)
            .arg(keyCount + 1)
            .arg(keyCount > 0 ? keyCount - 1 : 0);
    return {};
}

QString ocrModelFileProblem(const QString &modelPath, size_t outputRank)
{
    if (!QFileInfo(modelPath).isFile())
        return QCoreApplication::translate("OcrModelCheck", "%1：没有这个模型文件。").arg(modelPath);
    try {
        Ort::SessionOptions options;
        setOcrSessionThreads(options);
        // The session exists only for this check and is released when the function returns.
        const Ort::Session session(sharedOrtEnv(), ortPath(modelPath).c_str(), options);
        if (outputRank != 0)
            return ocrModelShapeProblem(session, modelPath, outputRank);
        // With rank 0 the model passes as either role; when it fails both, the detector's message
        // is the one reported.
        const QString asDetector = ocrModelShapeProblem(session, modelPath, 4);
        if (asDetector.isEmpty() || ocrModelShapeProblem(session, modelPath, 3).isEmpty())
            return {};
        return asDetector;
    } catch (const std::exception &e) {
        return QCoreApplication::translate("OcrModelCheck", "%1：模型无法加载（%2）。")
            .arg(modelPath, QString::fromLocal8Bit(e.what()));
    }
}

}  // namespace Quorvin
