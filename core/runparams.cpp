#include "core/runparams.h"

#include "engines/enumidentification_engine.h"
#include "engines/ppocr_onnx_strategy.h"
#include "engines/winocrengine.h"

// The one place a run's engine type picks the engine its frames are read with.
OcrEngine *RunParams::ocrEngine() const
{
    switch (engineType) {
    case WinOCR_engine:
        return winOcr;
    case PPOCR_engine:
        return ppocr;
    default:
        return nullptr;
    }
}

QMutex *RunParams::ocrEngineLock() const
{
    return engineType == PPOCR_engine ? ppocrMutex : nullptr;
}
