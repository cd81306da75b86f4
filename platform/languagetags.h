#pragma once
// Names of languages given as BCP-47 tags, and the user's preferred language.
// Any thread; no state.

#include <QString>

namespace Quorvin {

// The name of the language of `tag` ("zh" -> "Chinese", "zh-Hans-CN" -> "Chinese (Simplified,
// China)") written in the language `inLanguage` (a tag; empty: the user's interface language).
// `tag` itself when it is not a well-formed tag or no name is known for it.
QString languageDisplayName(const QString &tag, const QString &inLanguage = QString());

// The user's first preferred interface language as a normalised tag ("en-US", "zh-CN");
// "en-US" when the environment names none (the C locale).
QString userLanguageTag();

}  // namespace Quorvin
