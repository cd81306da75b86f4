/*
 * Holds one task's engine registry. The constructor makes the three descriptors as children and
 * registers the engine enum as a meta-type. The other methods find a descriptor by engine type
 * with a linear search. enabledTypes decides what engineInfos offers, while type and language hold
 * the current choice; selectType and setLanguage update these without checking each other.
 */
#include "engines/myidentification_engine.h"

#include "engines/myppocrutils.h"
#include "engines/mywhisperutils.h"
#include "engines/mywinocrutils.h"
#include "engines/winocrengine.h"

namespace {
// Registered by name once per process, so that queued connections and item data can carry the
// enum.
const int kRegistered = [] {
    qRegisterMetaType<enumIdentification_engine>("enumIdentification_engine");
    return 0;
}();
}  // namespace

MyIdentification_engine::MyIdentification_engine(QObject *parent)
    : QObject(parent)
{
    Q_UNUSED(kRegistered);
    // The order of the appends fixes the order of engines, and so which descriptor descriptorOf
    // finds first for a type.
    engines.append(new MyWhisperUtils(this));
    engines.append(new MyPPOCRUtils(this));
    engines.append(new MyWinOCRUtils(this));
}

MyWhisperUtils *MyIdentification_engine::descriptorOf(int engineType) const
{
    // The first match wins; the result is null for an unknown type, and every caller checks for
    // that.
    for (MyWhisperUtils *descriptor : engines) {
        if (descriptor->engineType == engineType)
            return descriptor;
    }
    return nullptr;
}

void MyIdentification_engine::enableType(int engineType)
{
    if (!enabledTypes.contains(engineType))
        enabledTypes.append(engineType);
}

QList<EngineInfo> MyIdentification_engine::engineInfos() const
{
    QList<EngineInfo> infos;
    for (int engineType : enabledTypes) {
        const MyWhisperUtils *descriptor = descriptorOf(engineType);
        infos.append(descriptor ? descriptor->info() : EngineInfo());
    }
    return infos;
}

QList<LanguageEntry> MyIdentification_engine::languagesOfSelected() const
{
    const MyWhisperUtils *descriptor = descriptorOf(type);
    if (!descriptor)
        return {};
    QList<LanguageEntry> entries = descriptor->languages;
    for (LanguageEntry &entry : entries) {
        // "auto" gets a translated name; any other code takes the display name only when that
        // differs from the code, else the engine's own name stays.
        if (entry.code == QLatin1String("auto")) {
            entry.name = tr("自动");
            continue;
        }
        const QString displayName = WinOcrEngine::languageDisplayName(entry.code);
        if (displayName != entry.code)
            entry.name = displayName;
    }
    return entries;
}

bool MyIdentification_engine::setLanguage(QString code)
{
    // Stored before the check, so an unlisted code still becomes current; the result only reports
    // whether it is listed.
    language = code;
    const MyWhisperUtils *descriptor = descriptorOf(type);
    return descriptor && descriptor->codes().contains(code);
}

void MyIdentification_engine::selectType(int engineType)
{
    type = engineType;
    // For a type without descriptor, type still changes but isSpeech keeps its previous value.
    if (const MyWhisperUtils *descriptor = descriptorOf(engineType))
        isSpeech = descriptor->isSpeech;
}
