#pragma once
// The kinds of recognition engine. Stored as int wherever one is kept (task, copy-and-paste
// record, registry); registered as a meta-type so that it can be combo-box item data.

#include <QMetaType>

enum enumIdentification_engine {
    Whisper_engine = 1,  // speech recognition of the sound track
    WinOCR_engine = 2,   // the second OCR engine (WinOcrEngine)
    PPOCR_engine = 4,    // PaddleOCR
};
Q_DECLARE_METATYPE(enumIdentification_engine)
