#pragma once
// A whole run of the hardware decoder with its PaddleOCR pool over a fixture video, outside any
// task: its samples, how many frames it recognised, and whether it completed. For the tests of
// what the decoder path reads.

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QObject>
#include <QSettings>
#include <QSignalSpy>

#include <atomic>

#include "constants/constants.h"
#include "core/mmfvideodcode.h"
#include "engines/my_sub.h"

namespace DecoderRunTest {

constexpr int kPaddleOcr = 4;
// Only a hang: the speed of a run is measured by the benchmarks (bench_decoder), not here.
constexpr int kRunTimeoutMs = 1200000;
constexpr int kStep = 4;  // the task's default frame step

struct Run
{
    QList<My_sub> samples;  // in the order they arrived
    int recognised = 0;
    int readAlongside = 0;  // of those, read side by side with another frame of their segment
    bool completed = false;
};

// The built-in PaddleOCR models on the CPU, two threads an engine, and no per-frame debug output.
inline void useBuiltInModels()
{
    QLoggingCategory::setFilterRules(QStringLiteral("quorvin.decoder.debug=false"));
    QSettings settings = Quorvin::openSettings();
    settings.setValue(PPOCRSetting_modelFolder_name, kPPOCRSystemModel);
    settings.setValue(PPOCRSetting_model_selection_IsRunGPU, false);
    settings.setValue(PPOCRSetting_PPselection_MaxThreadCount, 2);
}

// Runs the whole video over `region` at `step`; `everyFrame` recognises every sampled frame
// instead of only those whose subtitle changed; `sideBySide` false reads each segment's frames
// one after another on its own engine; `Decoder` may be a test's decoder that paces the pool.
// GUI thread (the samples arrive queued).
template <class Decoder = MMFVideoDcode>
inline Run run(const QString &path, QRect region, bool everyFrame = false, int step = kStep, bool sideBySide = true)
{
    Run result;
    std::atomic<bool> stop{false};
    RunParams params;
    params.path = path;
    params.region = region;
    params.frameStep = step;
    params.engineType = kPaddleOcr;
    params.out = 24 * 3600 * 1000;
    params.stop = &stop;
    Decoder decoder(params, MMFVideoDcode::ReadingMode{everyFrame, sideBySide});
    if (!decoder.checkVideo())
        return result;
    QSignalSpy completed(&decoder, &MMFVideoDcode::completedSig);
    QObject receiver;
    QObject::connect(&decoder, &MMFVideoDcode::addTextSig, &receiver,
                     [&result](const My_sub &s) { result.samples.append(s); });
    decoder.start();
    result.completed = completed.wait(kRunTimeoutMs);
    decoder.wait(kRunTimeoutMs);
    QCoreApplication::processEvents();
    result.recognised = decoder.framesRecognised();
    result.readAlongside = decoder.framesReadAlongside();
    return result;
}

inline QString describe(const QList<My_sub_ok> &lines)
{
    QStringList out;
    for (const My_sub_ok &l : lines)
        out.append(QStringLiteral("%1-%2 %3").arg(l.intime).arg(l.outtime).arg(l.text));
    return out.join(QStringLiteral(" | "));
}

}  // namespace DecoderRunTest
