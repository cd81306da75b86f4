#pragma once
// The engine registry of one task (or of one filling of the speech settings page's language
// list): which engine types may be offered, which one is selected, which languages the selected
// engine accepts, and which language is current. Lives on the thread that made it (the GUI
// thread); its descriptors are its children.

#include <QList>
#include <QObject>
#include <QString>

#include "engines/engineinfo.h"
#include "engines/enumidentification_engine.h"
#include "engines/languageentry.h"

class MyWhisperUtils;

class MyIdentification_engine : public QObject
{
    Q_OBJECT
public:
    explicit MyIdentification_engine(QObject *parent);

    // Adds `type` to enabledTypes unless it is there already.
    void enableType(int type);
    // The info of the descriptor of each enabled type, in enabledTypes order; an empty
    // EngineInfo for a type without descriptor.
    QList<EngineInfo> engineInfos() const;
    // The languages of the selected engine with the names the user sees: "自动" for "auto", the
    // language name in the user's language where there is one, else the engine's own name.
    // Empty when no descriptor has the selected type.
    QList<LanguageEntry> languagesOfSelected() const;
    // Stores `code` in every case; true when the selected engine lists exactly this code.
    bool setLanguage(QString code);
    // Selects an engine type; isSpeech follows the descriptor of that type, if there is one.
    void selectType(int type);

    int type = WinOCR_engine;  // the selected enumIdentification_engine
    int isSpeech = 0;
    QString language;
    QList<int> enabledTypes;         // in the order first enabled
    QList<MyWhisperUtils *> engines;  // speech, PaddleOCR, second OCR engine; children of this

private:
    MyWhisperUtils *descriptorOf(int engineType) const;
};
