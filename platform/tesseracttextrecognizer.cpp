// The text recogniser on Tesseract. A TessBaseAPI is not thread-safe: each recogniser keeps a
// pool of them, one per recognition running at once, up to the limit its holder sets (the run's
// engine count); a caller beyond that waits for one to be free. Instances are made when first
// needed from the same language data (the word lists are shared between them by Tesseract's own
// cache); loading one costs 60-250 ms and tens of megabytes, so a recogniser is shared while
// anyone still holds it.

#include "platform/textrecognizer.h"

#include "platform/languagetags.h"
#include "platform/platformlogging.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLocale>
#include <QScopeGuard>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>
#include <leptonica/allheaders.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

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

// Preparing a region for Tesseract. Tesseract reads dark print on a light page with letters of a
// few tens of pixels; subtitles are light letters with a dark edge or shadow over any picture,
// often small. Light letters found in the region are therefore cut out from their picture and
// handed over as black print on white at a readable size; other images (dark print on a light
// ground) are handed over as grey, scaled up when their letters are small.

// The height in pixels that a region's tall letters (capitals, ascenders) are scaled up to.
constexpr double kLetterHeight = 30.0;
// Letters are never scaled up by more than this (a huge factor only enlarges noise).
constexpr double kMaxScale = 4.0;
// White margin around the prepared image: Tesseract finds no text that touches the edge.
constexpr int kMargin = 16;
// Pieces lower than this are too small to be letters on their own (dots, commas, noise).
constexpr int kMinLetterHeight = 6;

struct Piece
{
    int label;
    cv::Rect box;
    int area;  // pixels of the piece
};

// The connected pieces of a binary image that may be letters or their parts: not touching the
// image's edge (a picture's bright sky or frame does) and not larger than a line of text.
std::vector<Piece> letterPieces(const cv::Mat &binary, cv::Mat *labels)
{
    cv::Mat stats, centroids;
    const int n = cv::connectedComponentsWithStats(binary, *labels, stats, centroids, 8, CV_32S);
    std::vector<Piece> pieces;
    for (int i = 1; i < n; ++i) {
        const cv::Rect box(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                           stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
        const bool touchesEdge = box.x == 0 || box.y == 0 || box.x + box.width == binary.cols
                                 || box.y + box.height == binary.rows;
        if (touchesEdge || box.height > binary.rows * 8 / 10 || box.width > binary.cols / 2)
            continue;
        pieces.push_back({i, box, stats.at<int>(i, cv::CC_STAT_AREA)});
    }
    return pieces;
}

// The height of the tall letters among the pieces (the upper quartile of the heights of pieces
// tall enough to be letters), 0 when there are fewer than two such pieces.
int letterHeight(const std::vector<Piece> &pieces, int *letters)
{
    std::vector<int> heights;
    for (const Piece &p : pieces) {
        if (p.box.height >= kMinLetterHeight && p.box.width < 3 * p.box.height)
            heights.push_back(p.box.height);
    }
    *letters = int(heights.size());
    if (heights.size() < 2)
        return 0;
    std::sort(heights.begin(), heights.end());
    return heights[heights.size() * 3 / 4];
}

// Whether the letter pieces lie along one line, as a subtitle's do: the rows that nearly all
// pieces tall enough to be letters take (the highest and lowest tenth left out) span at most two
// and a half tall letters (`height`; the parts of a Chinese character are pieces of their own, a
// line is about twice as high as its tall pieces). The light specks of a picture (leaves, a
// fractal, lit windows) lie all over the band.
bool alongOneLine(const std::vector<Piece> &pieces, int height)
{
    if (height <= 0)
        return false;
    std::vector<int> tops, bottoms;
    for (const Piece &p : pieces) {
        if (p.box.height >= kMinLetterHeight && p.box.width < 3 * p.box.height) {
            tops.push_back(p.box.y);
            bottoms.push_back(p.box.y + p.box.height);
        }
    }
    if (tops.size() < 2)
        return false;
    std::sort(tops.begin(), tops.end());
    std::sort(bottoms.begin(), bottoms.end());
    const size_t outliers = tops.size() / 10;
    const int span = bottoms[bottoms.size() - 1 - outliers] - tops[outliers];
    return span * 2 <= height * 5;
}

double scaleFor(int height)
{
    if (height <= 0 || height >= kLetterHeight)
        return 1.0;
    return std::min(kMaxScale, kLetterHeight / height);
}

// The light letters of `gray`: the pixels near the brightest level of the region (the white or
// yellow fill of a subtitle, which a dark edge or shadow separates from the picture), as pieces
// of a labelled image; false when the bright pixels do not look like a line of letters.
struct LightLetters
{
    cv::Mat labels;
    std::vector<Piece> pieces;
    int height = 0;
};
bool findLightLetters(const cv::Mat &gray, LightLetters *found)
{
    double darkest = 0, brightest = 0;
    cv::minMaxLoc(gray, &darkest, &brightest);
    const double lightLevel = std::clamp(brightest - 45.0, 150.0, 210.0);
    const cv::Mat light = gray >= lightLevel;
    found->pieces = letterPieces(light, &found->labels);
    int letters = 0;
    found->height = letterHeight(found->pieces, &letters);
    long pieceArea = 0;
    for (const Piece &p : found->pieces)
        pieceArea += p.area;
    const long otherLight = long(cv::countNonZero(light)) - pieceArea;
    // A light page (at least half of the region bright outside any piece) holds dark print; the
    // light pieces there are the insides of its letters.
    return letters >= 2 && otherLight * 2 < long(gray.total());
}

// `gray` (8-bit, one channel) made ready for Tesseract: an 8-bit one-channel image.
// `oneLine` tells whether the letters found in it (light ones, else dark ones) lie along one
// line: only such a band is worth a second look when no text is found at first.
cv::Mat preparedForRecognition(const cv::Mat &gray, bool *oneLine)
{
    cv::Mat prepared;
    LightLetters light;
    if (findLightLetters(gray, &light)) {
        *oneLine = alongOneLine(light.pieces, light.height);
        // Black print of the letter pieces alone on white; the picture and bright areas that
        // touch the edge are left out.
        int maxLabel = 0;
        for (const Piece &p : light.pieces)
            maxLabel = std::max(maxLabel, p.label);
        std::vector<uchar> keep(size_t(maxLabel) + 1, 0);
        for (const Piece &p : light.pieces)
            keep[size_t(p.label)] = 1;
        cv::Mat print(light.labels.size(), CV_8UC1, cv::Scalar(255));
        for (int y = 0; y < light.labels.rows; ++y) {
            const int *row = light.labels.ptr<int>(y);
            uchar *out = print.ptr<uchar>(y);
            for (int x = 0; x < light.labels.cols; ++x) {
                if (row[x] > 0 && row[x] <= maxLabel && keep[size_t(row[x])])
                    out[x] = 0;
            }
        }
        // Small letters scaled up (smoothly: Tesseract binarises again).
        const double scale = scaleFor(light.height);
        if (scale > 1.0)
            cv::resize(print, print, cv::Size(), scale, scale, cv::INTER_LINEAR);
        cv::copyMakeBorder(print, prepared, kMargin, kMargin, kMargin, kMargin, cv::BORDER_CONSTANT, cv::Scalar(255));
        return prepared;
    }

    // Dark print (or no light letters): grey as it is, scaled by the size of its dark pieces.
    cv::Mat dark, labels;
    cv::threshold(gray, dark, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    int darkLetters = 0;
    const std::vector<Piece> darkPieces = letterPieces(dark, &labels);
    const int darkHeight = letterHeight(darkPieces, &darkLetters);
    *oneLine = alongOneLine(darkPieces, darkHeight);
    cv::Mat scaled = gray;
    const double scale = scaleFor(darkHeight);
    if (scale > 1.0)
        cv::resize(gray, scaled, cv::Size(), scale, scale, cv::INTER_CUBIC);
    cv::copyMakeBorder(scaled, prepared, kMargin, kMargin, kMargin, kMargin, cv::BORDER_REPLICATE);
    return prepared;
}

// A word as English text reads it: a lone vertical stroke that Tesseract gives as "|" or "l"
// (the shape of a sans-serif capital I) is the pronoun "I", also before an apostrophe ("I'm").
QString englishWord(const QString &word)
{
    if (word == QLatin1String("|") || word == QLatin1String("l"))
        return QStringLiteral("I");
    if (word.size() > 1 && word.front() == QLatin1Char('|')
        && (word.at(1) == QLatin1Char('\'') || word.at(1) == QChar(0x2019)))
        return QLatin1Char('I') + word.mid(1);
    return word;
}

// A prepared band that the automatic layout analysis takes for an empty page is read once more as
// one block of lines: that analysis often misses a lone short line (two to five Chinese
// characters, at any size and band height) and answers "Empty page" for clean print. Read as a
// block, a band of bare picture gives scattered marks and strokes as words of low confidence (a
// mean of at most 57 over leaves, foliage, lit windows at night and white scribbles), a legible
// line 80-97: the block's words are kept only when their mean confidence reaches this.
constexpr float kMinBlockConfidence = 70.0f;

// Over a busy picture the automatic layout finds lines in the picture's texture too: a few marks
// and letters, most of them at a mean word confidence below 40 (bench_secondengine --busy: 106 of
// 147 such lines; the others up to 82), where the clips' subtitles read at 76-96. A line below
// this is dropped.
constexpr float kMinLineConfidence = 40.0f;

// Leptonica, under Tesseract, prints its complaints about the images Tesseract hands it ("invalid
// box" for an empty region, and the like) on standard error for every frame. They tell the user
// nothing: they go to the layer's diagnostics instead.
void leptonicaMessage(const char *message)
{
    qCDebug(lcPlatform).noquote() << "Leptonica:" << QString::fromLocal8Bit(message).trimmed();
}

// A Tesseract instance for `data` from `dir`, set up to read a prepared subtitle band; nullptr
// when the data cannot be loaded.
std::unique_ptr<tesseract::TessBaseAPI> makeApi(const QString &dir, const QString &data)
{
    static std::once_flag quietLeptonica;
    std::call_once(quietLeptonica, [] { leptSetStderrHandler(leptonicaMessage); });
    try {
        auto api = std::make_unique<tesseract::TessBaseAPI>();
        if (api->Init(QFile::encodeName(dir).constData(), data.toUtf8().constData(), tesseract::OEM_DEFAULT) != 0) {
            qCWarning(lcPlatform) << "Tesseract could not load" << data << "from" << dir;
            return nullptr;
        }
        // Video frames carry no resolution; a fixed one keeps Tesseract from estimating it (and
        // from warning about it) on every image.
        api->SetVariable("user_defined_dpi", "300");
        // Recognition chatter ("Detected 4 diacritics", "Empty page!!") would otherwise go to
        // standard error for every frame of a run; load errors above are still reported.
        api->SetVariable("debug_file", "/dev/null");
        api->SetPageSegMode(tesseract::PSM_AUTO);
        return api;
    } catch (...) {
        qCWarning(lcPlatform) << "Tesseract could not load" << data;
        return nullptr;
    }
}

class TesseractTextRecognizer final : public TextRecognizer
{
public:
    TesseractTextRecognizer(QString tag, QString dir, QString data, std::unique_ptr<tesseract::TessBaseAPI> api)
        : m_tag(std::move(tag)), m_english(m_tag.startsWith(QLatin1String("en-"))), m_dir(std::move(dir)),
          m_data(std::move(data))
    {
        m_idle.push_back(std::move(api));
        m_instances = 1;
    }
    ~TesseractTextRecognizer() override
    {
        // Every holder is gone, so no recognition is running: all instances are idle.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const std::unique_ptr<tesseract::TessBaseAPI> &api : m_idle)
            api->End();
    }

    QString languageTag() const override { return m_tag; }

    void setMaxParallel(int count) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_limit = std::max(1, count);
        m_changed.notify_all();
    }

    QList<QStringList> recognize(const QImage &image) override
    {
        const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
        if (rgba.isNull() || rgba.width() < 1 || rgba.height() < 1)
            return {};
        std::unique_ptr<tesseract::TessBaseAPI> api = take();
        if (!api)
            return {};
        QList<QStringList> lines;
        try {
            const cv::Mat pixels(rgba.height(), rgba.width(), CV_8UC4, const_cast<uchar *>(rgba.constBits()),
                                 size_t(rgba.bytesPerLine()));
            cv::Mat gray;
            cv::cvtColor(pixels, gray, cv::COLOR_RGBA2GRAY);
            bool oneLine = false;
            const cv::Mat prepared = preparedForRecognition(gray, &oneLine);
            api->SetImage(prepared.data, prepared.cols, prepared.rows, 1, int(prepared.step));
            if (api->Recognize(nullptr) != 0) {
                qCWarning(lcPlatform) << "Tesseract could not recognise an image of" << rgba.size() << "in" << m_tag;
            } else {
                lines = linesOf(api.get());
                if (lines.isEmpty() && oneLine)
                    lines = linesOfBlock(api.get(), prepared);
            }
        } catch (const std::exception &e) {
            qCWarning(lcPlatform) << "Tesseract failed:" << e.what();
            lines.clear();
        } catch (...) {
            qCWarning(lcPlatform) << "Tesseract failed";
            lines.clear();
        }
        api->Clear();
        api->SetPageSegMode(tesseract::PSM_AUTO);
        giveBack(std::move(api));
        return lines;
    }

private:
    // `prepared` read again as one block of lines (the image is set anew: the layout of the
    // first reading would otherwise be kept); its lines when the mean confidence of their words
    // reaches kMinBlockConfidence, else none.
    QList<QStringList> linesOfBlock(tesseract::TessBaseAPI *api, const cv::Mat &prepared) const
    {
        api->SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
        api->SetImage(prepared.data, prepared.cols, prepared.rows, 1, int(prepared.step));
        if (api->Recognize(nullptr) != 0)
            return {};
        float confidence = 0.0f;
        QList<QStringList> lines = linesOf(api, &confidence);
        qCDebug(lcPlatform) << "Tesseract read an empty page as a block:" << lines << "at confidence" << confidence;
        if (confidence < kMinBlockConfidence)
            lines.clear();
        return lines;
    }

    // The lines of the last recognition whose words' mean confidence reaches kMinLineConfidence;
    // `meanConfidence` receives the mean confidence of all its words (0 without any).
    QList<QStringList> linesOf(tesseract::TessBaseAPI *api, float *meanConfidence = nullptr) const
    {
        QList<QStringList> lines;
        double confidenceSum = 0.0;
        int wordCount = 0;
        const auto done = qScopeGuard([&] {
            if (meanConfidence)
                *meanConfidence = wordCount > 0 ? float(confidenceSum / wordCount) : 0.0f;
        });
        std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
        if (!it || it->Empty(tesseract::RIL_TEXTLINE))
            return lines;
        do {
            QStringList words;
            double lineConfidence = 0.0;
            int lineWords = 0;
            do {
                if (!it->Empty(tesseract::RIL_WORD)) {
                    const float confidence = it->Confidence(tesseract::RIL_WORD);
                    confidenceSum += confidence;
                    ++wordCount;
                    lineConfidence += confidence;
                    ++lineWords;
                    std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
                    QString word = QString::fromUtf8(text.get()).trimmed();
                    if (m_english)
                        word = englishWord(word);
                    if (!word.isEmpty())
                        words.append(word);
                }
            } while (!it->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD) && it->Next(tesseract::RIL_WORD));
            if (!words.isEmpty() && lineConfidence >= kMinLineConfidence * lineWords)
                lines.append(words);
        } while (it->Next(tesseract::RIL_TEXTLINE));
        return lines;
    }

    // An idle instance; a new one while fewer than the limit exist, else waits for one. nullptr
    // when none can be made at all.
    std::unique_ptr<tesseract::TessBaseAPI> take()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            if (!m_idle.empty()) {
                std::unique_ptr<tesseract::TessBaseAPI> api = std::move(m_idle.back());
                m_idle.pop_back();
                return api;
            }
            if (m_instances < m_limit) {
                ++m_instances;
                lock.unlock();
                std::unique_ptr<tesseract::TessBaseAPI> made = makeApi(m_dir, m_data);
                lock.lock();
                if (made)
                    return made;
                // Loading failed (memory, a removed file): no more instances than work.
                --m_instances;
                m_limit = std::max(1, m_instances);
                if (m_instances == 0)
                    return nullptr;
                continue;
            }
            m_changed.wait(lock);
        }
    }
    void giveBack(std::unique_ptr<tesseract::TessBaseAPI> api)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_idle.push_back(std::move(api));
        m_changed.notify_one();
    }

    const QString m_tag;
    const bool m_english;  // words get the English corrections of englishWord()
    const QString m_dir;
    const QString m_data;
    std::mutex m_mutex;  // guards the pool below
    std::condition_variable m_changed;  // an instance was given back, or the limit changed
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> m_idle;
    int m_instances = 0;  // made, idle or in use
    int m_limit = 1;
};

std::shared_ptr<TextRecognizer> loadRecognizer(const QString &dir, const InstalledLanguage &language)
{
    std::unique_ptr<tesseract::TessBaseAPI> api = makeApi(dir, language.data);
    if (!api)
        return nullptr;
    return std::make_shared<TesseractTextRecognizer>(language.tag, dir, language.data, std::move(api));
}

}  // namespace

QList<RecognizerLanguage> availableRecognizerLanguages()
{
    // Every task asks when it is made (its engine list): a project of thousands of tasks would
    // list the language folder and name every language thousands of times on the GUI thread.
    // The list is kept while the folder stays the same (one stat per call); a language installed
    // or removed meanwhile changes the folder's modification time.
    static std::mutex cacheMutex;
    static QByteArray cachedPrefix;
    static QString cachedDir;
    static QDateTime cachedModified;
    static QList<RecognizerLanguage> cached;
    std::lock_guard<std::mutex> lock(cacheMutex);
    const QByteArray prefix = qgetenv("TESSDATA_PREFIX");
    if (!cachedDir.isEmpty() && prefix == cachedPrefix) {
        const QFileInfo folder(cachedDir);
        if (folder.isDir() && folder.lastModified() == cachedModified)
            return cached;
    }
    const QString dir = tessdataDir();
    QList<RecognizerLanguage> result;
    const QList<InstalledLanguage> installed = installedLanguages(dir);
    for (const InstalledLanguage &l : installed)
        result.append({l.tag, languageDisplayName(l.tag)});
    cachedPrefix = prefix;
    cachedDir = dir;
    cachedModified = dir.isEmpty() ? QDateTime() : QFileInfo(dir).lastModified();
    cached = result;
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
