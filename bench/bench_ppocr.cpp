// Times the PaddleOCR engine's batch OCR per frame on the regions the hardware decoder hands it,
// and measures the resident memory and threads that one loaded engine adds.
//
//   bench_ppocr [model folder]
//
// The model folder defaults to the built-in one beside the program. Two regions are drawn, each
// put into one 768 x 960 record as the decoder makes them: a 1920 x 180 strip with one subtitle
// line, and a 1280 x 240 region with two lines. For each, `ocrFrames` runs repeatedly after a
// warm-up, alternating with the detector alone, and the medians are printed.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "benchsettings.h"
#include "constants/constants.h"
#include "engines/ocrframedata.h"
#include "engines/ppocr_onnx_strategy.h"
#include "engines/textdetector.h"
#include "engines/textrecognizer.h"

namespace {

constexpr char kUsage[] =
    "usage: bench_ppocr [model folder]\n"
    "  Times the PaddleOCR engine per frame on a 1920 x 180 one-line strip and a 1280 x 240\n"
    "  two-line region, and the memory and threads one loaded engine adds.\n"
    "  model folder  a PaddleOCR model folder (default: the built-in one beside the program)\n";

constexpr int kWarmUp = 3;
constexpr int kRuns = 25;

long statusValue(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
    return -1;
}
long residentKiB() { return statusValue("VmRSS:"); }
long threadCount() { return statusValue("Threads:"); }

// White lines with a dark outline over a dark blue background, centred, as subtitles are drawn.
QImage drawnRegion(int width, int height, const QStringList &lines, int pixelSize)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(30, 45, 70));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(pixelSize);
    const QFontMetrics metrics(font);
    const int lineHeight = pixelSize * 3 / 2;
    int baseline = (height - lineHeight * int(lines.size())) / 2 + metrics.ascent() + (lineHeight - metrics.height()) / 2;
    for (const QString &line : lines) {
        QPainterPath path;
        path.addText((width - metrics.horizontalAdvance(line)) / 2.0, baseline, font, line);
        painter.strokePath(path, QPen(Qt::black, 3));
        painter.fillPath(path, Qt::white);
        baseline += lineHeight;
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

void benchRegion(PPOCR_onnx_strategy &engine, const char *name, const QImage &region)
{
    OcrFrameData record(region, 768, 960, 0);
    record.sourceRect = QRect(QPoint(0, 0), region.size());

    QList<QStringList> texts;
    QList<QList<QRect>> boxes;
    for (int i = 0; i < kWarmUp; ++i) {
        texts.clear();
        boxes.clear();
        engine.ocrFrames({&record}, texts, boxes);
    }

    // Engine and detector alternate, so that a change of load on the machine reaches both alike.
    std::vector<double> frameMs, detectorMs;
    const std::int64_t runsBefore = engine.recognizer->sessionRuns;
    QElapsedTimer timer;
    for (int i = 0; i < kRuns; ++i) {
        QList<QStringList> t;
        QList<QList<QRect>> b;
        timer.start();
        engine.ocrFrames({&record}, t, b);
        frameMs.push_back(elapsedMs(timer));
        timer.restart();
        engine.detector->detectBatch({&record});
        detectorMs.push_back(elapsedMs(timer));
    }
    const double runsPerFrame = double(engine.recognizer->sessionRuns - runsBefore) / kRuns;
    const double frame = median(frameMs);
    const double detector = median(detectorMs);
    std::printf("%s, %d x %d region in a 768 x 960 record, %d runs after %d warm-up runs\n", name, region.width(),
                region.height(), kRuns, kWarmUp);
    std::printf("  read:                  %s\n", qPrintable(texts.value(0).join(QStringLiteral(" | "))));
    std::printf("  ocrFrames per frame:   %8.2f ms median (min %.2f)\n", frame, *std::min_element(frameMs.begin(), frameMs.end()));
    std::printf("  detector alone:        %8.2f ms median\n", detector);
    std::printf("  the rest (recogniser): %8.2f ms in %.1f session run(s) per frame\n", frame - detector, runsPerFrame);
}

}  // namespace

int main(int argc, char **argv)
{
    if (const int rc = Bench::answerCommandLine(argc, argv, kUsage, 1); rc >= 0)
        return rc;
    // The model choice is written into a settings store of this run only, never the user's.
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString folder = args.size() > 1 ? args[1] : QCoreApplication::applicationDirPath() + QStringLiteral("/ppOCRModel");
    if (!Bench::inputExists(folder, kUsage))
        return 2;
    Quorvin::openSettings().setValue(QLatin1String(PPOCRSetting_modelFolder_name), folder);
    Quorvin::openSettings().setValue(QLatin1String(PPOCRSetting_model_selection_IsRunGPU), false);

    const long before = residentKiB();
    const long threadsBefore = threadCount();
    QElapsedTimer timer;
    timer.start();
    auto engine = std::make_unique<PPOCR_onnx_strategy>();
    if (!engine->loadModel()) {
        std::fprintf(stderr, "engine did not load:\n%s\n", qPrintable(engine->status));
        return 1;
    }
    const double loadMs = elapsedMs(timer);
    const long afterLoad = residentKiB();

    benchRegion(*engine, "one line", drawnRegion(1920, 180, {QStringLiteral("Welcome to the show, 欢迎收看")}, 64));
    benchRegion(*engine, "two lines", drawnRegion(1280, 240, {QStringLiteral("Welcome to the show"), QStringLiteral("欢迎收看第二行字幕")}, 44));

    std::printf("engine load:             %8.1f ms\n", loadMs);
    std::printf("resident memory added:   %8.1f MiB after loading, %.1f MiB after the runs\n", (afterLoad - before) / 1024.0,
                (residentKiB() - before) / 1024.0);
    std::printf("threads added:           %8ld\n", threadCount() - threadsBefore);
    return 0;
}
