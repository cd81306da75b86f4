// Times the PaddleOCR engine's batch OCR against its two ONNX Runtime sessions alone, and
// measures the resident memory that one loaded engine adds.
//
//   bench_ppocr [model folder] [frame image]
//
// The model folder defaults to the built-in one beside the program. Without a frame image, two
// subtitle lines are drawn on a 1280 x 720 frame. The bottom third of the frame goes into one
// 768 x 960 record, as the hardware decoder makes them. Runs `ocrFrames` on it repeatedly after a
// warm-up, then the detector's session on the same input tensor plus the recogniser's session on
// the same crop tensors, and prints both medians and their ratio.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>

#include <onnxruntime_cxx_api.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/constants.h"
#include "engines/ocrframedata.h"
#include "engines/ppocr_onnx_strategy.h"
#include "engines/textdetector.h"
#include "engines/textrecognizer.h"

namespace {

constexpr int kWarmUp = 3;
constexpr int kRuns = 25;

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

QImage drawnFrame()
{
    QImage image(1280, 720, QImage::Format_RGB32);
    image.fill(QColor(30, 45, 70));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QStringList lines{QStringLiteral("Welcome to the show"), QStringLiteral("欢迎收看第二行字幕")};
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(44);
    const QFontMetrics metrics(font);
    int baseline = 600;
    for (const QString &line : lines) {
        QPainterPath path;
        path.addText((1280 - metrics.horizontalAdvance(line)) / 2.0, baseline, font, line);
        painter.strokePath(path, QPen(Qt::black, 3));
        painter.fillPath(path, Qt::white);
        baseline += 66;
    }
    return image;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double elapsedMs(const QElapsedTimer &timer) { return double(timer.nsecsElapsed()) / 1e6; }

void runSession(Ort::Session &session, const std::string &inputName, const std::vector<std::string> &outputNames,
                std::vector<float> &tensor, const std::vector<int64_t> &shape)
{
    Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
    Ort::Value input = Ort::Value::CreateTensor<float>(memory, tensor.data(), tensor.size(), shape.data(), shape.size());
    const char *in = inputName.c_str();
    std::vector<const char *> out;
    for (const std::string &name : outputNames)
        out.push_back(name.c_str());
    session.Run(Ort::RunOptions{nullptr}, &in, &input, 1, out.data(), out.size());
}

}  // namespace

int main(int argc, char **argv)
{
    // The model choice is written into a settings store of this run only, never the user's.
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString folder = args.size() > 1 ? args[1] : QCoreApplication::applicationDirPath() + QStringLiteral("/ppOCRModel");
    const QImage frame = args.size() > 2 ? QImage(args[2]) : drawnFrame();
    if (frame.isNull()) {
        std::fprintf(stderr, "cannot read the frame image\n");
        return 1;
    }
    Quorvin::openSettings().setValue(QLatin1String(PPOCRSetting_modelFolder_name), folder);
    Quorvin::openSettings().setValue(QLatin1String(PPOCRSetting_model_selection_IsRunGPU), false);

    const QRect region(0, frame.height() * 2 / 3, frame.width(), frame.height() / 3);
    OcrFrameData record(frame.copy(region), 768, 960, 0);
    record.sourceRect = region;

    const long before = residentKiB();
    QElapsedTimer timer;
    timer.start();
    auto engine = std::make_unique<PPOCR_onnx_strategy>();
    if (!engine->loadModel()) {
        std::fprintf(stderr, "engine did not load:\n%s\n", qPrintable(engine->status));
        return 1;
    }
    const double loadMs = elapsedMs(timer);
    const long afterLoad = residentKiB();

    // Warm-up, and what was read.
    QList<QStringList> texts;
    QList<QList<QRect>> boxes;
    for (int i = 0; i < kWarmUp; ++i) {
        texts.clear();
        boxes.clear();
        engine->ocrFrames({&record}, texts, boxes);
    }
    const long afterWarmUp = residentKiB();
    std::printf("read: %s\n", qPrintable(texts.value(0).join(QStringLiteral(" | "))));

    // The same tensors that ocrFrames hands to the two sessions: the detector's input, then one
    // 960 x 48 tensor per crop, made as the engine makes them.
    TextDetector &detector = *engine->detector;
    TextRecognizer &recognizer = *engine->recognizer;
    std::vector<std::vector<QRect>> found = detector.detectBatch({&record});
    std::vector<float> detTensor = detector.inputBuffer;
    std::vector<std::vector<float>> recTensors;
    for (const QRect &box : found.front()) {
        const QImage crop = record.toImage().copy(box);
        if (crop.isNull())
            continue;
        const int w = crop.size().scaled(960, 48, Qt::KeepAspectRatio).width();
        const int cropWidth = std::min(w + 64 - (w % 32), 960);
        OcrFrameData cropRecord(crop.scaled(cropWidth, 48, Qt::KeepAspectRatio, Qt::FastTransformation), cropWidth, 48, -1);
        std::vector<OcrFrameData *> one{&cropRecord};
        recognizer.recognizeBatch(one, 960, 48);
        recTensors.push_back(recognizer.inputBuffer);
    }

    // Engine and sessions alternate, so that a change of load on the machine reaches both alike.
    std::vector<double> engineMs, sessionMs, detMs;
    for (int i = 0; i < kWarmUp + kRuns; ++i) {
        QList<QStringList> t;
        QList<QList<QRect>> b;
        timer.restart();
        engine->ocrFrames({&record}, t, b);
        const double whole = elapsedMs(timer);

        timer.restart();
        runSession(*detector.session, detector.inputNames.front(), detector.outputNames, detTensor,
                   {1, 3, record.height, record.width});
        const double det = elapsedMs(timer);
        for (std::vector<float> &tensor : recTensors)
            runSession(*recognizer.session, recognizer.inputNames.front(), recognizer.outputNames, tensor, {1, 3, 48, 960});
        if (i >= kWarmUp) {
            engineMs.push_back(whole);
            sessionMs.push_back(elapsedMs(timer));
            detMs.push_back(det);
        }
    }

    const double engineMedian = median(engineMs);
    const double sessionMedian = median(sessionMs);
    std::printf("record 768 x 960 from a %d x %d region, %zu text boxes, %d runs after %d warm-up runs\n", region.width(),
                region.height(), recTensors.size(), kRuns, kWarmUp);
    std::printf("ocrFrames median:        %8.2f ms\n", engineMedian);
    std::printf("sessions alone median:   %8.2f ms (detector %.2f ms, recogniser %.2f ms)\n", sessionMedian,
                median(detMs), sessionMedian - median(detMs));
    std::printf("ratio engine / sessions: %8.3f (pre- and post-processing add %.1f%%)\n", engineMedian / sessionMedian,
                (engineMedian / sessionMedian - 1) * 100);
    std::printf("engine load:             %8.1f ms\n", loadMs);
    std::printf("resident memory added:   %8.1f MiB after loading, %.1f MiB after the warm-up runs\n",
                (afterLoad - before) / 1024.0, (afterWarmUp - before) / 1024.0);
    return 0;
}
