#pragma once
// One language an engine accepts.

#include <QString>

struct LanguageEntry
{
    QString code;  // handed to the engine
    int id = 0;    // speech: the speech library's language id; second OCR engine: position; PaddleOCR: 0
    QString name;  // shown to the user
};
