#include "engines/winocrengine.h"

#include "engines/engineslogging.h"
#include "platform/languagetags.h"
#include "platform/textrecognizer.h"

#include <QCoreApplication>

#include <algorithm>

WinOcrEngine::WinOcrEngine() = default;

// The recogniser goes when its last holder lets it go: a recognition still running elsewhere
// keeps its own reference.
WinOcrEngine::~WinOcrEngine() = default;

QString WinOcrEngine::displayName()
{
    return QCoreApplication::translate("WinOcrEngine", "QuorvinOCR.2(光学识别)");
}

QList<LanguageEntry> WinOcrEngine::languageList()
{
    // An empty list when no recogniser language is installed: the engine then offers nothing.
    QList<LanguageEntry> languages;
    const QList<QStringList> available = availableLanguages();
    for (int i = 0; i < available.size(); ++i)
        languages.append({available[i].value(0), i, available[i].value(1)});
    return languages;
}

int WinOcrEngine::allowParallelReadings(int wanted)
{
    setMaxParallel(wanted);
    return std::max(1, wanted);
}

bool WinOcrEngine::hasRecognizer() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return engine != nullptr;
}

QString WinOcrEngine::setLanguage(QString tag)
{
    const QList<Quorvin::RecognizerLanguage> available = Quorvin::availableRecognizerLanguages();
    const bool offered = std::any_of(available.cbegin(), available.cend(),
                                     [&](const Quorvin::RecognizerLanguage &l) { return l.tag == tag; });
    if (!offered)
        return tag + QStringLiteral(" Error No language");

    // Made outside the lock: loading takes a while and recognitions must go on meanwhile.
    std::shared_ptr<Quorvin::TextRecognizer> made = Quorvin::createTextRecognizer(tag);
    if (!made)
        return QStringLiteral("NULL");
    std::shared_ptr<Quorvin::TextRecognizer> previous;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        made->setMaxParallel(m_maxParallel);
        previous.swap(engine);
        engine = std::move(made);
    }
    // `previous` is released here, outside the lock; a recognition that still uses it holds its
    // own reference.
    return QStringLiteral("ok");
}

namespace {

// How the character at the edge of a word takes part in joining: writing that puts no blank
// between words (Han, kana, the scripts of South-East Asia, and the CJK and full-width punctuation
// such text uses), letters of writing that does (Latin, Cyrillic, Hangul, ...), or neither
// (digits, ASCII punctuation, symbols), which follows its neighbour.
enum class EdgeKind { NoBlank, SpacedLetter, Neutral };

EdgeKind edgeKind(char32_t c)
{
    if ((c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x30A0 && c <= 0x30FF))
        return EdgeKind::NoBlank;  // CJK symbols and punctuation, full-width forms, katakana with its long mark
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
    case QChar::Script_Thai:
    case QChar::Script_Lao:
    case QChar::Script_Khmer:
    case QChar::Script_Myanmar:
        return EdgeKind::NoBlank;
    default:
        return QChar::isLetter(c) ? EdgeKind::SpacedLetter : EdgeKind::Neutral;
    }
}

char32_t firstCodePoint(const QString &s)
{
    const QList<uint> ucs4 = s.left(2).toUcs4();
    return ucs4.isEmpty() ? 0 : ucs4.first();
}

char32_t lastCodePoint(const QString &s)
{
    const QList<uint> ucs4 = s.right(2).toUcs4();
    return ucs4.isEmpty() ? 0 : ucs4.last();
}

}  // namespace

QString WinOcrEngine::joinWords(const QStringList &words)
{
    QString text;
    for (const QString &word : words) {
        if (word.isEmpty())
            continue;
        if (!text.isEmpty()) {
            const EdgeKind before = edgeKind(lastCodePoint(text));
            const EdgeKind after = edgeKind(firstCodePoint(word));
            const bool noBlank = (before == EdgeKind::NoBlank && after != EdgeKind::SpacedLetter)
                                 || (after == EdgeKind::NoBlank && before != EdgeKind::SpacedLetter);
            if (!noBlank)
                text += QLatin1Char(' ');
        }
        text += word;
    }
    return text;
}

void WinOcrEngine::setMaxParallel(int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_maxParallel = std::max(1, count);
    if (engine)
        engine->setMaxParallel(m_maxParallel);
}

QStringList WinOcrEngine::recognize(QImage image)
{
    std::shared_ptr<Quorvin::TextRecognizer> recognizer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        recognizer = engine;
    }
    if (!recognizer) {
        qCDebug(lcEngines) << "WinOcrEngine: no recogniser, nothing recognised";
        return {};
    }
    const QList<QStringList> lines = recognizer->recognize(image.convertToFormat(QImage::Format_RGBA8888));
    QStringList texts;
    for (const QStringList &words : lines)
        texts.append(joinWords(words));
    qCDebug(lcEngines) << "WinOcrEngine:" << texts.size() << "lines" << texts;
    return texts;
}

QList<QStringList> WinOcrEngine::availableLanguages()
{
    QList<QStringList> pairs;
    const QList<Quorvin::RecognizerLanguage> available = Quorvin::availableRecognizerLanguages();
    for (const Quorvin::RecognizerLanguage &l : available)
        pairs.append(QStringList{l.tag, l.displayName});
    return pairs;
}

QString WinOcrEngine::languageDisplayName(QString tag)
{
    return Quorvin::languageDisplayName(tag);
}

QString WinOcrEngine::userLanguageTag()
{
    return Quorvin::userLanguageTag();
}
