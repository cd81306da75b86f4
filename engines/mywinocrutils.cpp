/*
 * Makes the second OCR engine's descriptor over the base speech one, taking its languages and name
 * from WinOcrEngine when constructed.
 */
#include "engines/mywinocrutils.h"

#include "engines/winocrengine.h"

MyWinOCRUtils::MyWinOCRUtils(QObject *parent)
    : MyWhisperUtils(parent)
{
    languages = WinOcrEngine::languageList();
    name = WinOcrEngine::displayName();
    engineType = WinOCR_engine;
    icon = sharedEngineIcon(QStringLiteral(":/new/1_1image/Resource/image/winOCRUI/1.1/photo.fill.svg"));
    isSpeech = 0;
}
