#pragma once
// Printed-text recognition: recognisers for one language each, which read an image into lines of
// words, and the list of languages that recognisers can be made for. Languages are named by
// BCP-47 tags ("en-US", "zh-Hans-CN"). Only Qt and std types here; the engine behind it stays
// private to the platform library.

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace Quorvin {

struct RecognizerLanguage
{
    QString tag;          // BCP-47 tag, the key for createTextRecognizer()
    QString displayName;  // in the user's interface language
};

// One recogniser for one language. Any thread may call recognize(); up to maxParallel calls run
// at once (each on an engine instance of its own), further ones wait, so a recogniser may be
// shared between holders and threads.
class TextRecognizer
{
public:
    virtual ~TextRecognizer() = default;

    virtual QString languageTag() const = 0;

    // The text lines found in `image` (any format; converted to RGBA8888 first), top to bottom,
    // each line as its words in reading order. Blocks while recognising. Never throws: an error
    // gives an empty list and a debug message.
    virtual QList<QStringList> recognize(const QImage &image) = 0;

    // How many recognitions may run at once (at least one; one until set). Instances are made
    // as they are needed, so a limit never used costs nothing. Holders sharing the recogniser
    // share the limit: the last one set holds.
    virtual void setMaxParallel(int count) = 0;
};

// The languages recognisers can be made for, sorted by tag. Reads the installed language data
// (a folder listing, no engine is loaded). Any thread.
QList<RecognizerLanguage> availableRecognizerLanguages();

// A recogniser for the language whose tag equals `tag` exactly (case-sensitive), or nullptr when
// there is no such language or its data cannot be loaded. Loading takes 60-250 ms; while any
// holder still keeps the recogniser of a tag, asking again returns that same recogniser. Any
// thread.
std::shared_ptr<TextRecognizer> createTextRecognizer(const QString &tag);

}  // namespace Quorvin
