#include "engines/whisperlanguagetable.h"

#include <whisper.h>

namespace {

// Taken from the linked library, so that every code is one it accepts. The library's language
// list is a static of the shared library, made when it was loaded, before this runs.
std::map<std::string, WhisperLanguage> makeTable()
{
    std::map<std::string, WhisperLanguage> table;
    table.emplace("auto", WhisperLanguage{-1, "auto"});
    const int maxId = whisper_lang_max_id();
    for (int id = 0; id <= maxId; ++id) {
        const char *code = whisper_lang_str(id);
        const char *name = whisper_lang_str_full(id);
        if (code && name)
            table.emplace(code, WhisperLanguage{id, name});
    }
    return table;
}

}  // namespace

const std::map<std::string, WhisperLanguage> WhisperLanguageTable = makeTable();
