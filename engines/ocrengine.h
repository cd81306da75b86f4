#pragma once
// What every OCR engine offers its users: it reads the text of a picture (its lines, with the
// boxes of what it read), says its name and the languages it reads, and whether it can read now.
// The PaddleOCR engine (PPOCR_onnx_strategy) and the second engine (WinOcrEngine) implement it, so
// that the frame worker, the preview and the run use an engine without asking which one it is;
// only the code that chooses which engine to make or hand over looks at the engine type.
//
// Threads: as the implementing engine says. The second engine may read on several threads at
// once (up to allowParallelReadings); a PaddleOCR engine serves one thread at a time, and a
// task's engine that others share is held under the task's lock around each reading.

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include "engines/languageentry.h"

// What an engine read in one picture.
struct OcrReading
{
    QStringList lines;   // top to bottom
    QList<QRect> boxes;  // of the items read, line by line (picture pixels); none when the engine gives none
};

class OcrEngine
{
public:
    virtual ~OcrEngine() = default;

    // The engine's name as the engine chooser shows it.
    virtual QString engineName() const = 0;
    // The languages the engine reads, in the order the chooser lists them.
    virtual QList<LanguageEntry> engineLanguages() const = 0;
    // Whether the engine can read now: its model loaded, or a recogniser for its language held.
    // An engine that cannot reads nothing.
    virtual bool isLoaded() const = 0;

    // The text of `picture`. Nothing read, and no boxes, from an engine that is not loaded.
    virtual OcrReading read(const QImage &picture) = 0;
    // The text of `picture`, a region of a video frame, read as the engine reads such regions:
    // the PaddleOCR engine fits it onto a canvas of `canvas` first (boxes still in picture
    // pixels), other engines read it as read() does. MAY THROW (errors of the engine's runtime);
    // callers catch.
    virtual OcrReading readRegion(const QImage &picture, QSize /*canvas*/) { return read(picture); }

    // Lets up to `wanted` readings run at once from now on and says how many may: an engine that
    // serves one thread at a time says 1.
    virtual int allowParallelReadings(int wanted)
    {
        Q_UNUSED(wanted);
        return 1;
    }

protected:
    OcrEngine() = default;
    OcrEngine(const OcrEngine &) = default;
    OcrEngine &operator=(const OcrEngine &) = default;
};
