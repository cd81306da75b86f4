#pragma once
// Chinese script conversion with OpenCC, phrase by phrase: with the default configuration
// "t2s.json" traditional characters become simplified ones (乾燥 -> 干燥, while the name 乾隆
// stays); Latin letters, digits and punctuation pass unchanged.
//
// A converter may be used from any thread; its calls are serialised. Nothing here throws, and a
// text whose conversion fails is handed back unchanged.

#include <QMutex>
#include <QString>
#include <QStringList>

class ChineseConverter
{
public:
    // Loads the OpenCC configuration `config` (a file name found in OpenCC's data folder, or a
    // path). A configuration that cannot be loaded leaves the converter not loaded; every
    // conversion then keeps the original text.
    explicit ChineseConverter(const QString &config = QStringLiteral("t2s.json"));
    ~ChineseConverter();
    ChineseConverter(const ChineseConverter &) = delete;
    ChineseConverter &operator=(const ChineseConverter &) = delete;

    bool isLoaded() const;
    // Why loading failed; empty when loaded.
    QString errorString() const;

    // The converted text; `text` itself when the conversion fails (`ok`, when given, is then
    // false).
    QString convert(const QString &text, bool *ok = nullptr);
    // Each text converted in turn; a text that fails stays as it was and makes `ok` false.
    QStringList convert(const QStringList &texts, bool *ok = nullptr);

private:
    QMutex m_mutex;
    void *m_handle = nullptr;  // the OpenCC converter; null when not loaded
    QString m_error;
};

namespace Quorvin {

// Traditional to simplified Chinese through one process-wide "t2s.json" converter, loaded on
// first use (loading its dictionaries takes tens of milliseconds). Any thread.
QStringList toSimplifiedChinese(const QStringList &texts, bool *ok = nullptr);

// Whether that converter loaded its data (loading it now if it was not used yet); when not, `why`
// gets OpenCC's reason. Any thread.
bool simplifiedChineseAvailable(QString *why = nullptr);

}  // namespace Quorvin
