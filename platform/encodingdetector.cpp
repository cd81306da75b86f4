/*
 * Guesses the charset of a byte buffer by feeding it to a fresh uchardet detector in pieces of at
 * most 1 MiB, then reading the detector's verdict. An empty QString means the detector could not
 * be created, failed on a piece, or made no guess.
 */
#include "platform/encodingdetector.h"

#include "platform/platformlogging.h"

#include <uchardet.h>

#include <memory>

QString EncodingDetector::detect(const QByteArray &data)
{
    // The unique_ptr owns the detector and calls uchardet_delete on every return path, including
    // the early failures.
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(uchardet_new(),
                                                                                            uchardet_delete);
    if (!detector) {
        qCWarning(lcPlatform) << "encoding detector could not be created";
        return QString();
    }
    // The detector takes its input in pieces; a failure (out of memory) leaves it without a guess.
    constexpr qsizetype kPiece = 1 << 20;
    for (qsizetype at = 0; at < data.size(); at += kPiece) {
        // Example: 2.5 MiB of data goes in as 1 MiB, 1 MiB, then 0.5 MiB; empty data sends nothing
        // at all.
        const qsizetype length = std::min(kPiece, data.size() - at);
        if (uchardet_handle_data(detector.get(), data.constData() + at, size_t(length)) != 0) {
            qCWarning(lcPlatform) << "encoding detector failed on" << data.size() << "bytes";
            return QString();
        }
    }
    // The input must be ended before the charset is read, so that the detector settles its guess.
    uchardet_data_end(detector.get());
    const char *name = uchardet_get_charset(detector.get());
    const QString found = name ? QString::fromLatin1(name) : QString();
    qCDebug(lcPlatform) << "encoding detector:" << data.size() << "bytes," << (found.isEmpty() ? "no guess" : found);
    return found;
}
