/*
 * Reads the translation language table from a JSON object whose keys are numeric ids and whose
 * rows hold zh, en and code, sorts it by id, and keeps it in one function-local static built on
 * first use. shownName picks between a row's names by asking the installed translation, and
 * findByCode answers "auto" itself before searching the loaded rows.
 */
#include "core/al_languageinfo.h"

#include "core/corelogging.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {
// Registers the type by name during static initialisation, before any queued signal or QVariant
// needs it.
const int kRegistered = [] {
    qRegisterMetaType<Al_Language>("Al_Language");
    return 0;
}();
}  // namespace

QString Al_Language::shownName() const
{
    // The translation names the language of its own texts: its entry for "zh" is "en".
    const bool english = QCoreApplication::translate("Al_Language", "zh", "language of the language names") == QLatin1String("en");
    // Falls back to the Chinese name when a row has no English one, even in an English interface.
    return english && !en.isEmpty() ? en : zh;
}

Al_LanguageInfo::Al_LanguageInfo()
    : m_languages(load(QCoreApplication::applicationDirPath() + QStringLiteral("/al_language_info.json")))
{
}

const Al_LanguageInfo &Al_LanguageInfo::instance()
{
    static const Al_LanguageInfo table;  // one-time, thread-safe initialisation
    return table;
}

QList<Al_Language> Al_LanguageInfo::load(const QString &path)
{
    QList<Al_Language> languages;
    QFile file(path);
    // A missing or malformed file leaves the table empty for the whole process, and getLanguages
    // then warns on every call.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCWarning(lcCore) << "Error opening the file:" << file.errorString();
        return languages;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (doc.isNull() || !doc.isObject()) {
        qCWarning(lcCore) << "Error parsing JSON data.";
        return languages;
    }
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        const QJsonObject row = it.value().toObject();
        Al_Language language;
        language.id = it.key().toInt();  // 0 when the key is not a number
        language.zh = row.value(QLatin1String("zh")).toString();
        language.en = row.value(QLatin1String("en")).toString();
        language.code = row.value(QLatin1String("code")).toString();
        languages.append(language);
    }
    // QJsonObject iterates its keys as strings, so "10" comes before "9"; sorting by id puts 9
    // first, and stable_sort keeps key order among equal ids.
    std::stable_sort(languages.begin(), languages.end(),
                     [](const Al_Language &a, const Al_Language &b) { return a.id < b.id; });
    return languages;
}

QList<Al_Language> Al_LanguageInfo::getLanguages() const
{
    if (m_languages.isEmpty())
        qCWarning(lcCore) << "Error parsing JSON data";
    return m_languages;
}

Al_Language Al_LanguageInfo::findByCode(const QString &code) const
{
    if (code == QLatin1String("auto"))
        return {0, QStringLiteral("自动监测"), QStringLiteral("Automatic monitoring"), QStringLiteral("auto")};
    for (const Al_Language &language : m_languages) {
        if (language.code == code)
            return language;
    }
    // An unknown code comes back with id -1 and the code as both names, so it can still be shown.
    return {-1, code, code, code};
}
