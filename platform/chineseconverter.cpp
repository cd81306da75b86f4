/*
 * Wraps an OpenCC C handle for Chinese script conversion. The constructor opens a configuration
 * and keeps either the handle or the reason it failed; convert() runs each call under a mutex and
 * returns the input text whenever the conversion fails. The list overload converts each text and
 * combines their success flags. A function-local static converter gives the process one "t2s.json"
 * instance for the Quorvin functions.
 */
#include "platform/chineseconverter.h"

#include "platform/platformlogging.h"

#include <QByteArray>
#include <QMutexLocker>

#include <opencc.h>

#include <exception>

namespace {
// opencc_open() signals failure with this value rather than null; m_handle then stays null, so
// isLoaded() is false.
const opencc_t kInvalid = reinterpret_cast<opencc_t>(-1);
}

ChineseConverter::ChineseConverter(const QString &config)
{
    // Any exception is caught here, so a failed load only leaves m_error set.
    try {
        const opencc_t handle = opencc_open(config.toUtf8().constData());
        if (handle == kInvalid) {
            const char *error = opencc_error();
            m_error = QString::fromUtf8(error ? error : "OpenCC could not be opened");
            qCWarning(lcPlatform) << "OpenCC" << config << m_error;
        } else {
            m_handle = handle;
        }
    } catch (const std::exception &e) {
        m_error = QString::fromUtf8(e.what());
        qCWarning(lcPlatform) << "OpenCC" << config << m_error;
    } catch (...) {
        m_error = QStringLiteral("OpenCC could not be opened");
    }
}

ChineseConverter::~ChineseConverter()
{
    if (m_handle)
        opencc_close(static_cast<opencc_t>(m_handle));
}

bool ChineseConverter::isLoaded() const
{
    return m_handle != nullptr;
}

QString ChineseConverter::errorString() const
{
    return m_error;
}

QString ChineseConverter::convert(const QString &text, bool *ok)
{
    if (ok)
        *ok = true;
    if (text.isEmpty())
        return text;
    if (m_handle) {
        try {
            // The lock makes every conversion on this handle run one at a time.
            QMutexLocker lock(&m_mutex);
            const QByteArray utf8 = text.toUtf8();
            char *converted = opencc_convert_utf8(static_cast<opencc_t>(m_handle), utf8.constData(), size_t(utf8.size()));
            if (converted) {
                const QString result = QString::fromUtf8(converted);
                // The result is copied into a QString before the library's buffer is freed.
                opencc_convert_utf8_free(converted);
                // A conversion that lost the whole text has failed.
                if (!result.isEmpty())
                    return result;
            } else {
                const char *error = opencc_error();
                qCWarning(lcPlatform) << "OpenCC conversion:" << (error ? error : "");
            }
        } catch (const std::exception &e) {
            qCWarning(lcPlatform) << "OpenCC conversion:" << e.what();
        } catch (...) {
            qCWarning(lcPlatform) << "OpenCC conversion failed";
        }
    }
    // Reached with no handle, a null result, an empty result or an exception; the input text is
    // returned unchanged.
    if (ok)
        *ok = false;
    return text;
}

QStringList ChineseConverter::convert(const QStringList &texts, bool *ok)
{
    QStringList result;
    result.reserve(texts.size());
    bool all = true;
    for (const QString &text : texts) {
        bool one = true;
        // Each text is converted on its own, so one failure does not stop the rest of the list.
        result.append(convert(text, &one));
        all = all && one;
    }
    if (ok)
        *ok = all;
    return result;
}

namespace Quorvin {

namespace {
ChineseConverter &simplifiedConverter()
{
    // Constructed once, on first call (thread-safe since C++11), so the dictionaries load only
    // when first needed.
    static ChineseConverter converter;
    return converter;
}
}  // namespace

QStringList toSimplifiedChinese(const QStringList &texts, bool *ok)
{
    return simplifiedConverter().convert(texts, ok);
}

bool simplifiedChineseAvailable(QString *why)
{
    ChineseConverter &converter = simplifiedConverter();
    if (why)
        *why = converter.errorString();
    return converter.isLoaded();
}

}  // namespace Quorvin
