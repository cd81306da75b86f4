#include "engines/mywinocrutils.h"

#include "engines/winocrengine.h"

MyWinOCRUtils::MyWinOCRUtils(QObject *parent)
    : MyWhisperUtils(parent)
{
    languages.clear();
    // An empty list when no recogniser language is installed: the engine then offers nothing.
    const QList<QStringList> available = WinOcrEngine::availableLanguages();
    for (int i = 0; i < available.size(); ++i)
        languages.append({available[i].value(0), i, available[i].value(1)});
    name = tr("QuorvinOCR.2(光学识别)");
    engineType = WinOCR_engine;
    icon = sharedEngineIcon(QStringLiteral(":/new/1_1image/Resource/image/winOCRUI/1.1/photo.fill.svg"));
    isSpeech = 0;
}
