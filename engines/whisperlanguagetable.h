#pragma once
// The languages of speech recognition: "auto" (id -1, the speech library detects the language)
// and every language of the linked speech library under its own code, id and lower-case English
// name. Made during static initialisation, read-only afterwards, so any thread may read it.

#include <map>
#include <string>

struct WhisperLanguage
{
    int id = -1;       // the speech library's language id; -1 for "auto"
    std::string name;  // lower-case English name ("english", "haitian creole")
};

// Keyed by code ("en", "haw", "yue", "auto"), ordered byte-wise.
extern const std::map<std::string, WhisperLanguage> WhisperLanguageTable;
