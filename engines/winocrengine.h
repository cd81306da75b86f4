#pragma once
// The second OCR engine: a holder of at most one text recogniser for one language. A task holds
// one; its player-driven frame path and its preview recognise frames with it, and the engine
// registry lists its languages and shows language names through it.
//
// Threads: recognize() may run on a frame worker while setLanguage() runs on the GUI thread.
// The held recogniser is handed over under a mutex as a shared reference, so a replacement never
// frees a recogniser that a recognition still uses.

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

#include "engines/ocrengine.h"

namespace Quorvin {
class TextRecognizer;
}

class WinOcrEngine : public OcrEngine
{
public:
    WinOcrEngine();
    ~WinOcrEngine() override;
    WinOcrEngine(const WinOcrEngine &) = delete;
    WinOcrEngine &operator=(const WinOcrEngine &) = delete;

    // The engine's name, and the languages a recogniser can be made for (availableLanguages, with
    // their positions as ids). Any thread.
    static QString displayName();
    static QList<LanguageEntry> languageList();

    // OcrEngine: loaded while a recogniser is held; read() is recognize() (no boxes); readings may
    // run side by side (setMaxParallel).
    QString engineName() const override { return displayName(); }
    QList<LanguageEntry> engineLanguages() const override { return languageList(); }
    bool isLoaded() const override { return hasRecognizer(); }
    OcrReading read(const QImage &picture) override { return {recognize(picture), {}}; }
    int allowParallelReadings(int wanted) override;

    // Whether a recogniser is held (some setLanguage() has answered "ok"). Any thread.
    bool hasRecognizer() const;

    // Makes a recogniser for the available language whose tag equals `tag` exactly and holds it
    // instead of the previous one. Returns "ok"; "NULL" when the language is offered but its
    // recogniser cannot be made; "<tag> Error No language" when no available language has that
    // tag. On any answer but "ok" the held recogniser stays. Blocks while the language loads.
    QString setLanguage(QString tag);

    // The text lines the held recogniser finds in `image`, top to bottom, each its words joined
    // by joinWords(). Empty without a recogniser or on a recogniser error. Blocks until
    // recognised. Any thread.
    QStringList recognize(QImage image);

    // How many recognitions may run at once on the held recogniser and on those held later (at
    // least one; one until set): each runs on an engine instance of its own. Any thread.
    void setMaxParallel(int count);

    // The words of one line as one text: one blank between two words, except next to writing
    // that puts no blank between words (Chinese, Japanese kana, Thai, ..., and their full-width
    // punctuation) where the other side is no letter of a space-separated script: "Hello"
    // "World" gives "Hello World", "你好" "世界" gives "你好世界", "第" "3" "集" gives "第3集",
    // and "Hello" "你好" gives "Hello 你好". Any thread.
    static QString joinWords(const QStringList &words);

    // {tag, display name} of each language a recogniser can be made for. Any thread.
    static QList<QStringList> availableLanguages();
    // The name of the language of `tag` in the user's interface language; `tag` itself when it
    // is not a language tag. Any thread.
    static QString languageDisplayName(QString tag);
    // The user's first preferred language as a normalised tag. Any thread.
    static QString userLanguageTag();

private:
    mutable std::mutex m_mutex;  // guards `engine` (the reference, not the recogniser)
    std::shared_ptr<Quorvin::TextRecognizer> engine;
    int m_maxParallel = 1;  // guarded by m_mutex
};
