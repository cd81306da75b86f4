#include "platform/languagetags.h"

#include <QLocale>
#include <QStringList>

#include <unicode/uloc.h>
#include <unicode/ustring.h>

namespace Quorvin {
namespace {

// `tag` as an ICU locale id; empty when `tag` is not, as a whole, a well-formed BCP-47 tag.
QByteArray localeIdOfTag(const QString &tag)
{
    const QByteArray utf8 = tag.toUtf8();
    if (utf8.isEmpty())
        return {};
    char id[ULOC_FULLNAME_CAPACITY] = {};
    int32_t parsed = 0;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = uloc_forLanguageTag(utf8.constData(), id, sizeof id, &parsed, &status);
    // A partly parsed text ("en_US", "Hello World") is not a tag, whatever its prefix is.
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || n <= 0 || parsed != utf8.size())
        return {};
    return QByteArray(id, n);
}

QString fromUChars(const UChar *s, int32_t n) { return QString(reinterpret_cast<const QChar *>(s), n); }

}  // namespace

QString languageDisplayName(const QString &tag, const QString &inLanguage)
{
    const QByteArray id = localeIdOfTag(tag);
    if (id.isEmpty())
        return tag;
    QByteArray in = localeIdOfTag(inLanguage.isEmpty() ? userLanguageTag() : inLanguage);
    if (in.isEmpty())
        in = "en_US";

    // A language subtag ICU has no name for ("xx", "auto") is no language to the user either.
    char language[ULOC_LANG_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLanguage(id.constData(), language, sizeof language, &status);
    if (U_FAILURE(status) || language[0] == '\0')
        return tag;  // private use only ("x-foo")
    UChar buf[256];
    status = U_ZERO_ERROR;
    int32_t n = uloc_getDisplayLanguage(id.constData(), in.constData(), buf, 256, &status);
    if (U_FAILURE(status) || n <= 0 || n >= 256
        || fromUChars(buf, n).compare(QLatin1String(language), Qt::CaseInsensitive) == 0)
        return tag;

    status = U_ZERO_ERROR;
    n = uloc_getDisplayName(id.constData(), in.constData(), buf, 256, &status);
    if (U_FAILURE(status) || n <= 0 || n >= 256)
        return tag;
    return fromUChars(buf, n);
}

QString userLanguageTag()
{
    // uiLanguages() follows LANGUAGE, LC_ALL, LC_MESSAGES and LANG, like the desktop does.
    const QStringList preferred = QLocale::system().uiLanguages();
    for (const QString &candidate : preferred) {
        const QByteArray id = localeIdOfTag(candidate);
        if (id.isEmpty())
            continue;  // "C", "POSIX"
        char tag[ULOC_FULLNAME_CAPACITY] = {};
        UErrorCode status = U_ZERO_ERROR;
        const int32_t n = uloc_toLanguageTag(id.constData(), tag, sizeof tag, true, &status);
        if (U_SUCCESS(status) && status != U_STRING_NOT_TERMINATED_WARNING && n > 0)
            return QString::fromLatin1(tag, n);
    }
    return QStringLiteral("en-US");
}

}  // namespace Quorvin
