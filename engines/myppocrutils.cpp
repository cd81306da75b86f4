#include "engines/myppocrutils.h"

MyPPOCRUtils::MyPPOCRUtils(QObject *parent)
    : MyWhisperUtils(parent)
{
    languages.clear();
    languages.append({QStringLiteral("other"), 0, tr("跟模型相关")});
    name = tr("PaddleOCR(光学识别)");
    engineType = PPOCR_engine;
    icon = sharedEngineIcon(QStringLiteral(":/new/1_1image/Resource/image/winOCRUI/1.1/photo.fill.svg"));
    isSpeech = 0;
}
