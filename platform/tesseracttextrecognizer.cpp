// The text recogniser on Tesseract. Each recogniser owns one TessBaseAPI, which is not
// thread-safe, so its recognize() is serialised by its own mutex; loading an engine costs
// 60-250 ms and tens of megabytes, so a recogniser is shared while anyone still holds it.

#include "platform/textrecognizer.h"

#include "platform/languagetags.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLocale>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace Quorvin {
namespace {

// Tesseract language data names that a locale's default territory would name wrongly or that
// carry a script.
struct KnownLanguage
{
    const char *data;
    const char *tag;
};
const KnownLanguage kKnownLanguages[] = {
    {"chi_sim", "zh-Hans-CN"},
    {"chi_tra", "zh-Hant-TW"},
    {"eng", "en-US"},
    {"jpn", "ja-JP"},
    {"kor", "ko-KR"},
    {"por", "pt-BR"},
    {"srp", "sr-Cyrl-RS"},
    {"srp_latn", "sr-Latn-RS"},
};

// The folder of the installed "*.traineddata" files. Recognisers are loaded from exactly the
// folder that was listed, so the list never offers a language that cannot be found.
QString tessdataDir()
{
    QStringList candidates;
    const QByteArray env = qgetenv("TESSDATA_PREFIX");
    if (!env.isEmpty())
        candidates << QFile::decodeName(env);
    candidates << QStringLiteral("/usr/share/tesseract-ocr/5/tessdata") << QStringLiteral("/usr/share/tesseract-ocr/4.00/tessdata")
               << QStringLiteral("/usr/share/tessdata") << QStringLiteral("/usr/local/share/tessdata");
    for (const QString &dir : std::as_const(candidates)) {
        if (!QDir(dir).entryList({QStringLiteral("*.traineddata")}, QDir::Files).isEmpty())
            return dir;
    }
    return QString();
}

// The tag of one language data name; empty for data that is no language ("osd", "equ") or
// that we cannot name.
QString tagOfData(const QString &data)
{
    for (const KnownLanguage &k : kKnownLanguages) {
        if (data == QLatin1String(k.data))
            return QString::fromLatin1(k.tag);
    }
    if (data.size() != 3)
        return QString();  // vertical and script variants ("jpn_vert", "aze_cyrl")
    const QLocale::Language language = QLocale::codeToLanguage(data, QLocale::ISO639Part2);
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return QString();
    const QLocale locale(language);
    if (locale.language() != language)
        return QString();
    return locale.name().replace(QLatin1Char('_'), QLatin1Char('-'));
}

struct InstalledLanguage
{
    QString tag;
    QString data;
};

QList<InstalledLanguage> installedLanguages(const QString &dir)
{
    QList<InstalledLanguage> languages;
    if (dir.isEmpty())
        return languages;
    const QStringList files = QDir(dir).entryList({QStringLiteral("*.traineddata")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        const QString data = file.chopped(int(sizeof(".traineddata") - 1));
        const QString tag = tagOfData(data);
        if (tag.isEmpty())
            continue;
        if (std::any_of(languages.cbegin(), languages.cend(), [&](const InstalledLanguage &l) { return l.tag == tag; }))
            continue;
        languages.append({tag, data});
    }
    std::sort(languages.begin(), languages.end(),
              [](const InstalledLanguage &a, const InstalledLanguage &b) { return a.tag < b.tag; });
    return languages;
}

class TesseractTextRecognizer final : public TextRecognizer
{
public:
    TesseractTextRecognizer(QString tag, std::unique_ptr<tesseract::TessBaseAPI> api)
        : m_tag(std::move(tag)), m_api(std::move(api))
    {
    }
    ~TesseractTextRecognizer() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_api->End();
    }

    QString languageTag() const override { return m_tag; }

    QList<QStringList> recognize(const QImage &image) override
    {
        const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
        if (rgba.isNull() || rgba.width() < 1 || rgba.height() < 1)
            return {};
        std::lock_guard<std::mutex> lock(m_mutex);
        QList<QStringList> lines;
        try {
            m_api->SetImage(rgba.constBits(), rgba.width(), rgba.height(), 4, int(rgba.bytesPerLine()));
            if (m_api->Recognize(nullptr) != 0) {
                qDebug() << "Tesseract could not recognise an image of" << rgba.size() << "in" << m_tag;
                m_api->Clear();
                return {};
            }
            std::unique_ptr<tesseract::ResultIterator> it(m_api->GetIterator());
            if (it && !it->Empty(tesseract::RIL_TEXTLINE)) {
                do {
                    QStringList words;
                    do {
                        if (!it->Empty(tesseract::RIL_WORD)) {
                            std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
                            const QString word = QString::fromUtf8(text.get()).trimmed();
                            if (!word.isEmpty())
                                words.append(word);
                        }
                    } while (!it->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD)
                             && it->Next(tesseract::RIL_WORD));
                    if (!words.isEmpty())
                        lines.append(words);
                } while (it->Next(tesseract::RIL_TEXTLINE));
            }
        } catch (const std::exception &e) {
            qDebug() << "Tesseract failed:" << e.what();
            lines.clear();
        } catch (...) {
            qDebug() << "Tesseract failed";
            lines.clear();
        }
        m_api->Clear();
        return lines;
    }

private:
    const QString m_tag;
    std::mutex m_mutex;  // guards m_api: one thread at a time
    std::unique_ptr<tesseract::TessBaseAPI> m_api;
};

std::shared_ptr<TextRecognizer> loadRecognizer(const QString &dir, const InstalledLanguage &language)
{
    try {
        auto api = std::make_unique<tesseract::TessBaseAPI>();
        if (api->Init(QFile::encodeName(dir).constData(), language.data.toUtf8().constData(), tesseract::OEM_DEFAULT) != 0) {
            qDebug() << "Tesseract could not load" << language.data << "from" << dir;
            return nullptr;
        }
        // Video frames carry no resolution; a fixed one keeps Tesseract from estimating it (and
        // from warning about it) on every image.
        api->SetVariable("user_defined_dpi", "300");
        // Recognition chatter ("Detected 4 diacritics", "Empty page!!") would otherwise go to
        // standard error for every frame of a run; load errors above are still reported.
        api->SetVariable("debug_file", "/dev/null");
        api->SetPageSegMode(tesseract::PSM_AUTO);
        return std::make_shared<TesseractTextRecognizer>(language.tag, std::move(api));
    } catch (...) {
        qDebug() << "Tesseract could not load" << language.data;
        return nullptr;
    }
}

}  // namespace

QList<RecognizerLanguage> availableRecognizerLanguages()
{
    QList<RecognizerLanguage> result;
    const QList<InstalledLanguage> installed = installedLanguages(tessdataDir());
    for (const InstalledLanguage &l : installed)
        result.append({l.tag, languageDisplayName(l.tag)});
    return result;
}

std::shared_ptr<TextRecognizer> createTextRecognizer(const QString &tag)
{
    const QString dir = tessdataDir();
    const QList<InstalledLanguage> installed = installedLanguages(dir);
    const auto found = std::find_if(installed.cbegin(), installed.cend(), [&](const InstalledLanguage &l) { return l.tag == tag; });
    if (found == installed.cend())
        return nullptr;

    // Recognisers still held somewhere, by tag. The lock is held while loading, so two threads
    // asking for one language load it once.
    static std::mutex cacheMutex;
    static std::map<QString, std::weak_ptr<TextRecognizer>> cache;
    std::lock_guard<std::mutex> lock(cacheMutex);
    if (std::shared_ptr<TextRecognizer> held = cache[tag].lock())
        return held;
    std::shared_ptr<TextRecognizer> recognizer = loadRecognizer(dir, *found);
    if (recognizer)
        cache[tag] = recognizer;
    return recognizer;
}

}  // namespace Quorvin
