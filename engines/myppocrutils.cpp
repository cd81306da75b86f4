/*
 * Makes the PaddleOCR descriptor by overwriting the base speech descriptor's languages, name, type
 * and icon, and marking it non-speech.
 */
#include "engines/myppocrutils.h"

#include "engines/ppocr_onnx_strategy.h"

MyPPOCRUtils::MyPPOCRUtils(QObject *parent)
    : MyWhisperUtils(parent)
{
    languages = PPOCR_onnx_strategy::languageList();
    name = PPOCR_onnx_strategy::displayName();
    engineType = PPOCR_engine;
    icon = sharedEngineIcon(QStringLiteral(":/new/1_1image/Resource/image/winOCRUI/1.1/photo.fill.svg"));
    isSpeech = 0;
}
