#include "core/srtimport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QStringConverter>
#include <QTextStream>

#include <limits>

namespace {

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// "hh:mm:ss,zzz" at `at`: exactly two digits for each of the first three fields and three for
// the milliseconds. Fields above 59 count as they are.
bool readTime(const QString &line, qsizetype at, qint64 *ms)
{
    static const char kShape[] = "dd:dd:dd,ddd";
    if (line.size() < at + 12)
        return false;
    for (int i = 0; i < 12; ++i) {
        const QChar c = line.at(at + i);
        if (kShape[i] == 'd' ? !isAsciiDigit(c) : c != QLatin1Char(kShape[i]))
            return false;
    }
    auto field = [&](int from, int digits) {
        qint64 v = 0;
        for (int i = 0; i < digits; ++i)
            v = v * 10 + (line.at(at + from + i).unicode() - '0');
        return v;
    };
    *ms = field(0, 2) * 3600000 + field(3, 2) * 60000 + field(6, 2) * 1000 + field(9, 3);
    return true;
}

// A time line: "hh:mm:ss,zzz --> hh:mm:ss,zzz" at the start of the line; what follows (positions)
// is ignored.
bool readTimeLine(const QString &line, qint64 *start, qint64 *end)
{
    return readTime(line, 0, start) && line.mid(12, 5) == QLatin1String(" --> ") && readTime(line, 17, end);
}

// The block number: the first run of digits on the line; 0 when it does not fit in an int.
// False when the line holds no digit (then it is no number line).
bool readNumber(const QString &line, int *number)
{
    qsizetype i = 0;
    while (i < line.size() && !isAsciiDigit(line.at(i)))
        ++i;
    if (i == line.size())
        return false;
    qint64 v = 0;
    bool fits = true;
    for (; i < line.size() && isAsciiDigit(line.at(i)); ++i) {
        if (fits) {
            v = v * 10 + (line.at(i).unicode() - '0');
            fits = v <= std::numeric_limits<int>::max();
        }
    }
    *number = fits ? int(v) : 0;
    return true;
}

}  // namespace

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

    // One pass over the lines, each looked at a fixed number of times: the time taken grows with
    // the size of the file alone, whatever its lines hold. A block starts at a line holding a
    // number that is followed by a time line; its text is every line up to the next block's
    // number line (or the end of the file). Lines that read empty are left out of the text: a
    // blank line ends a block for most readers, but one inside a block must not lose the lines
    // after it. Lines before the first block are ignored.
    qint64 lastEnd = 0;
    bool inBlock = false;
    SrtEntry block;
    QStringList textLines;
    auto finishBlock = [&] {
        if (!inBlock)
            return;
        inBlock = false;
        block.text = textLines.join(QLatin1Char('\n'));
        textLines.clear();
        // Overlapping and out-of-order blocks go, one by one, against the last accepted one.
        if (block.startMs < lastEnd) {
            if (skipped)
                ++*skipped;
            return;
        }
        lastEnd = block.endMs;
        entries.append(block);
    };

    QString previous;      // the line before the current one, not yet placed
    bool havePrevious = false;
    QString line;
    while (in.readLineInto(&line)) {
        // A device opened without text mode still hands us the CR of CR LF.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        qint64 start = 0;
        qint64 end = 0;
        int number = 0;
        if (havePrevious && readTimeLine(line, &start, &end) && readNumber(previous, &number)) {
            finishBlock();
            inBlock = true;
            block = SrtEntry();
            block.index = number;
            block.startMs = start;
            block.endMs = end;
            havePrevious = false;  // the time line is the block's own, never a number line
            continue;
        }
        if (havePrevious && inBlock && !previous.trimmed().isEmpty())
            textLines.append(previous);
        previous.swap(line);
        havePrevious = true;
    }
    if (havePrevious && inBlock && !previous.trimmed().isEmpty())
        textLines.append(previous);
    finishBlock();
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
