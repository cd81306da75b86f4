#include "engines/mywhisperutils.h"

#include "engines/whisperlanguagetable.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>

QIcon sharedEngineIcon(const QString &path)
{
    static QMutex mutex;
    // Never freed: icons must not be destroyed after the application object at exit.
    static auto *icons = new QHash<QString, QIcon>;
    const QMutexLocker lock(&mutex);
    auto it = icons->find(path);
    if (it == icons->end())
        it = icons->insert(path, QIcon(path));
    return *it;
}

namespace {
// The speech languages sorted by id, made once (the table is constant).
QList<LanguageEntry> whisperLanguages()
{
    QList<LanguageEntry> entries;
    entries.reserve(int(WhisperLanguageTable.size()));
    for (const auto &[code, language] : WhisperLanguageTable)
        entries.append({QString::fromStdString(code), language.id, QString::fromStdString(language.name)});
    // Ids are unique; a stable sort keeps the table's code order should two ever be equal.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const LanguageEntry &a, const LanguageEntry &b) { return a.id < b.id; });
    return entries;
}
}  // namespace

MyWhisperUtils::MyWhisperUtils(QObject *parent)
    : QObject(parent),
      name(tr("Whisper模型CPU+GPU(声学识别)")),
      icon(sharedEngineIcon(QStringLiteral(":/new/1_1image/Resource/image/winOCRUI/1.1/waveform.svg")))
{
    static const QList<LanguageEntry> sorted = whisperLanguages();
    languages = sorted;
}

QStringList MyWhisperUtils::codes() const
{
    QStringList result;
    result.reserve(languages.size());
    for (const LanguageEntry &entry : languages)
        result.append(entry.code);
    return result;
}

QString MyWhisperUtils::codeForId(int id) const
{
    for (const LanguageEntry &entry : languages) {
        if (entry.id == id)
            return entry.code;
    }
    return QStringLiteral("en");
}

EngineInfo MyWhisperUtils::info() const
{
    return EngineInfo{name, engineType, icon};
}
