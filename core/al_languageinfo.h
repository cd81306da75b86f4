#pragma once
// The translation language table, read once per process from "al_language_info.json" in the
// program's folder. Thread-safe: loaded on the first call of instance(), read-only afterwards.

#include <QList>
#include <QMetaType>
#include <QString>

struct Al_Language
{
    int id = 0;     // the row's key in the file
    QString zh;     // Chinese name
    QString en;     // English name
    QString code;   // code sent to the translation service

    // The name in the interface's language: English when the installed translation says so.
    // Any thread, after the translation is installed.
    QString shownName() const;
};
Q_DECLARE_METATYPE(Al_Language)

class Al_LanguageInfo
{
public:
    static const Al_LanguageInfo &instance();

    // A copy of the table, sorted by id; empty (with a warning) when the file could not be read.
    QList<Al_Language> getLanguages() const;
    // "auto" without looking at the table; else the first row with exactly that code;
    // else {-1, code, code, code}.
    Al_Language findByCode(const QString &code) const;

    // Reads a table file; used by instance() with the program's own file.
    static QList<Al_Language> load(const QString &path);

private:
    Al_LanguageInfo();
    QList<Al_Language> m_languages;
};
