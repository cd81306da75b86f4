#pragma once
// The descriptor of the second OCR engine (WinOcrEngine). Its languages are those the text
// recogniser offers when the descriptor is made; it keeps them unchanged afterwards.

#include "engines/mywhisperutils.h"

class MyWinOCRUtils : public MyWhisperUtils
{
    Q_OBJECT
public:
    explicit MyWinOCRUtils(QObject *parent = nullptr);
};
