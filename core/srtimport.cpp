#include "core/srtimport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>
#include <QStringConverter>
#include <QTextStream>

QList<SrtEntry> parseSrtFile(QIODevice *device, int *skipped)
{
    if (skipped)
        *skipped = 0;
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

    // A block number is taken from the start of its run of digits, and the run is not given back:
    // trying every digit of a long run as a start costs PCRE its match limit, after which it
    // finds no block at all (a file starting with 5,000 digits lost every block). A match could
    // only ever start at the first digit of a run, so the blocks found are the same.
    static const QRegularExpression block(QStringLiteral(
        "(?<!\\d)(\\d++).*?\\n(\\d{2}):(\\d{2}):(\\d{2}),(\\d{3}) --> (\\d{2}):(\\d{2}):(\\d{2}),(\\d{3}).*?\\n([\\s\\S]*?)\\n\\n"));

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
        if (entry.startMs < lastEnd) {
            if (skipped)
                ++*skipped;
            continue;
        }
        lastEnd = entry.endMs;
        entries.append(entry);
    }
    return entries;
}

SrtFileRead readSrtFile(const QString &path)
{
    SrtFileRead read;
    const QFileInfo info(path);
    // Checked before opening: opening a FIFO would wait for a writer.
    if (info.exists() && !info.isFile()) {
        read.error = QCoreApplication::translate("SrtImport", "不是普通文件");
        return read;
    }
    if (info.size() > kMaxSrtFileBytes) {
        read.tooLarge = true;
        read.error = QCoreApplication::translate("SrtImport", "文件过大（%1 MB），不是字幕文件")
                         .arg(info.size() / (1024 * 1024));
        return read;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        read.error = file.errorString();
        return read;
    }
    read.entries = parseSrtFile(&file, &read.skipped);
    if (file.error() != QFileDevice::NoError)
        read.error = file.errorString();
    return read;
}
