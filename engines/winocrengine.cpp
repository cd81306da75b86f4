#include "engines/winocrengine.h"

#include "platform/languagetags.h"
#include "platform/textrecognizer.h"

#include <QDebug>

#include <algorithm>

WinOcrEngine::WinOcrEngine() = default;

// The recogniser goes when its last holder lets it go: a recognition still running elsewhere
// keeps its own reference.
WinOcrEngine::~WinOcrEngine() = default;

bool WinOcrEngine::hasRecognizer()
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
        previous.swap(engine);
        engine = std::move(made);
    }
    // `previous` is released here, outside the lock; a recognition that still uses it holds its
    // own reference.
    return QStringLiteral("ok");
}

QStringList WinOcrEngine::recognize(QImage image)
{
    std::shared_ptr<Quorvin::TextRecognizer> recognizer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        recognizer = engine;
    }
    if (!recognizer) {
        qDebug() << "WinOcrEngine: no recogniser, nothing recognised";
        return {};
    }
    const QList<QStringList> lines = recognizer->recognize(image.convertToFormat(QImage::Format_RGBA8888));
    QStringList texts;
    for (const QStringList &words : lines)
        texts.append(words.join(QString()));
    qDebug() << "WinOcrEngine:" << texts.size() << "lines" << texts;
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
