#pragma once
// The descriptor of the PaddleOCR engine. Its one language, "other", stands for whatever the
// chosen model reads.

#include "engines/mywhisperutils.h"

class MyPPOCRUtils : public MyWhisperUtils
{
    Q_OBJECT
public:
    explicit MyPPOCRUtils(QObject *parent = nullptr);
};
