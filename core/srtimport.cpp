#include "core/srtimport.h"

#include <QIODevice>
#include <QRegularExpression>
#include <QStringConverter>
#include <QTextStream>

QList<SrtEntry> parseSrtFile(QIODevice *device)
{
    QList<SrtEntry> entries;
    if (!device || !device->isReadable())
        return entries;

    // UTF-8 unless a byte-order mark names another encoding; the mark itself is dropped.
    QTextStream in(device);
    in.setEncoding(QStringConverter::Utf8);
    in.setAutoDetectUnicode(true);
    QString text = in.readAll();
    // A device opened without text mode still hands us CR LF: blocks are found on "\n\n".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));

    static const QRegularExpression block(QStringLiteral(
        "(\\d+).*?\\n(\\d{2}):(\\d{2}):(\\d{2}),(\\d{3}) --> (\\d{2}):(\\d{2}):(\\d{2}),(\\d{3}).*?\\n([\\s\\S]*?)\\n\\n"));

    auto ms = [](const QRegularExpressionMatch &m, int first) {
        return m.captured(first).toLongLong() * 3600000 + m.captured(first + 1).toLongLong() * 60000
               + m.captured(first + 2).toLongLong() * 1000 + m.captured(first + 3).toLongLong();
    };

    qint64 lastEnd = 0;
    QRegularExpressionMatchIterator it = block.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        SrtEntry entry;
        bool ok = false;
        entry.index = m.captured(1).toInt(&ok);
        if (!ok)
            entry.index = 0;
        entry.startMs = ms(m, 2);
        entry.endMs = ms(m, 6);
        entry.text = m.captured(10);
        // Overlapping and out-of-order blocks go, one by one, against the last accepted one.
        if (entry.startMs < lastEnd)
            continue;
        lastEnd = entry.endMs;
        entries.append(entry);
    }
    return entries;
}
