#pragma once
// The descriptor of one recognition engine: display name, engine type, icon, whether it works
// on sound, and the languages it accepts. This class is the base of the descriptors and at the
// same time the descriptor of speech recognition. A descriptor never changes after it is made,
// so any thread may read it; it is used on the thread that made it.

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "engines/engineinfo.h"
#include "engines/enumidentification_engine.h"
#include "engines/languageentry.h"

// The icon of the SVG file `path`, made once per path and shared afterwards: every task makes
// its engine descriptors, and reading an SVG for each of thousands of tasks (a project opening)
// holds the GUI thread for seconds. Any thread.
QIcon sharedEngineIcon(const QString &path);

class MyWhisperUtils : public QObject
{
    Q_OBJECT
public:
    // Speech: the rows of the speech language table sorted by id, so "auto" (-1) comes first.
    explicit MyWhisperUtils(QObject *parent = nullptr);

    // The code of every language, in list order.
    QStringList codes() const;
    // The code of the first language with this id; "en" when none has it.
    QString codeForId(int id) const;
    // {name, engineType, icon}.
    EngineInfo info() const;

    QList<LanguageEntry> languages;  // display order
    QString name;                    // translated when the descriptor is made
    int engineType = Whisper_engine;
    QIcon icon;
    int isSpeech = 1;  // 1: works on the sound track
};
