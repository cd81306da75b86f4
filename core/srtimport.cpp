#include "core/srtimport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QStringConverter>
#include <QStringDecoder>

#include <algorithm>
#include <limits>

#include "platform/encodingdetector.h"

namespace {

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isSpace(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// Counts the digits starting at `at`.
qsizetype digitsAt(QStringView line, qsizetype at)
{
    qsizetype n = 0;
    while (at + n < line.size() && isAsciiDigit(line.at(at + n)))
        ++n;
    return n;
}

qint64 numberAt(QStringView line, qsizetype at, qsizetype digits)
{
    qint64 v = 0;
    for (qsizetype i = 0; i < digits; ++i)
        v = v * 10 + (line.at(at + i).unicode() - '0');
    return v;
}

// "h:mm:ss,zzz" at `at`: one or two digits of hours, two of minutes and of seconds, a comma or a
// dot, three digits of milliseconds and no further digit. Minutes and seconds above 59 count as
// they are. Returns the position after the time, or -1.
qsizetype readTime(QStringView line, qsizetype at, qint64 *ms)
{
    const qsizetype h = digitsAt(line, at);
    if (h < 1 || h > 2)
        return -1;
    qsizetype p = at + h;
    auto separatedField = [&](QChar separator, qsizetype digits, bool orDot, qint64 *value) {
        if (p >= line.size() || !(line.at(p) == separator || (orDot && line.at(p) == QLatin1Char('.'))))
            return false;
        if (digitsAt(line, p + 1) != digits)
            return false;
        *value = numberAt(line, p + 1, digits);
        p += 1 + digits;
        return true;
    };
    qint64 m = 0, s = 0, z = 0;
    if (!separatedField(QLatin1Char(':'), 2, false, &m) || !separatedField(QLatin1Char(':'), 2, false, &s)
        || !separatedField(QLatin1Char(','), 3, true, &z))
        return -1;
    *ms = numberAt(line, at, h) * 3600000 + m * 60000 + s * 1000 + z;
    return p;
}

enum class LineKind { Other, Time, BadTime };

// A time line: start, "-->" (spaces around it optional), end, then nothing or a space and
// anything (positions). A line that holds "-->", or starts like a time ("12:34:56"), in any other
// form is a damaged time line: its block cannot be read.
LineKind classify(QStringView line, qint64 *start, qint64 *end)
{
    qsizetype p = 0;
    while (p < line.size() && isSpace(line.at(p)))
        ++p;
    const qsizetype first = p;
    p = readTime(line, p, start);
    if (p >= 0) {
        while (p < line.size() && isSpace(line.at(p)))
            ++p;
        if (line.mid(p).startsWith(QLatin1String("-->"))) {
            p += 3;
            while (p < line.size() && isSpace(line.at(p)))
                ++p;
            p = readTime(line, p, end);
            if (p >= 0 && (p == line.size() || isSpace(line.at(p))))
                return LineKind::Time;
        }
    }
    if (line.contains(QLatin1String("-->")))
        return LineKind::BadTime;
    // Three colon-separated runs of digits at the start: a time line, whatever follows.
    qsizetype q = first;
    for (int field = 0; field < 3; ++field) {
        const qsizetype d = digitsAt(line, q);
        if (d == 0)
            return LineKind::Other;
        q += d;
        if (field < 2) {
            if (q >= line.size() || line.at(q) != QLatin1Char(':'))
                return LineKind::Other;
            ++q;
        }
    }
    return LineKind::BadTime;
}

bool isBlank(QStringView line)
{
    for (QChar c : line)
        if (!c.isSpace())
            return false;
    return true;
}

bool isDigitsOnly(QStringView line)
{
    const QStringView t = line.trimmed();
    return !t.isEmpty() && digitsAt(t, 0) == t.size();
}

// The first run of digits of a number line; 0 when it does not fit in an int. False when the line
// holds no digit.
bool readNumber(QStringView line, int *number)
{
    qsizetype i = 0;
    while (i < line.size() && !isAsciiDigit(line.at(i)))
        ++i;
    if (i == line.size())
        return false;
    const qsizetype d = digitsAt(line, i);
    *number = d <= 10 && numberAt(line, i, d) <= std::numeric_limits<int>::max() ? int(numberAt(line, i, d)) : 0;
    return true;
}

struct Line
{
    QStringView text;
    bool blank = false;
};

// The encodings offered when the detector is unsure, besides its own guess: those most subtitle
// files not in UTF-8 are written in.
const char *const kLikelyEncodings[] = {"UTF-8",        "GB18030",      "Big5",        "Shift_JIS",
                                        "EUC-KR",       "windows-1251", "windows-1250", "windows-1252"};

// The detector's names that Qt knows by another name, or that name a subset of a wider encoding
// (a GB2312 file is read as GB18030, which holds it).
QString decoderName(const QString &detected)
{
    const QString upper = detected.toUpper();
    if (upper == QLatin1String("ASCII"))
        return QStringLiteral("UTF-8");
    if (upper == QLatin1String("GB2312") || upper == QLatin1String("GBK") || upper == QLatin1String("HZ-GB-2312"))
        return QStringLiteral("GB18030");
    for (const char *name : kLikelyEncodings)
        if (detected.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(name);
    return detected;
}

// Decodes all of `bytes` with `name`; `errors` counts the characters that became U+FFFD
// (a U+FFFD written in a UTF-8 file as such is not counted). False when Qt has no such decoder.
bool decodeWith(const QByteArray &bytes, const QString &name, QString *text, int *errors)
{
    QStringDecoder decoder(qPrintable(name));
    if (!decoder.isValid())
        return false;
    *text = decoder.decode(bytes);
    const qsizetype found = text->count(QChar(QChar::ReplacementCharacter));
    qsizetype written = 0;
    if (found > 0 && name.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0)
        written = bytes.count("\xEF\xBF\xBD");
    *errors = int(std::max<qsizetype>(0, found - written));
    return true;
}

// A line of `text` that shows the encoding at work: the first one with a character outside ASCII.
QString sampleLine(const QString &text)
{
    qsizetype at = 0;
    while (at < text.size() && text.at(at).unicode() < 0x80)
        ++at;
    if (at == text.size())
        return QString();
    qsizetype from = at;
    while (from > 0 && text.at(from - 1) != QLatin1Char('\n') && text.at(from - 1) != QLatin1Char('\r'))
        --from;
    qsizetype to = at;
    while (to < text.size() && text.at(to) != QLatin1Char('\n') && text.at(to) != QLatin1Char('\r'))
        ++to;
    return text.mid(from, std::min<qsizetype>(to - from, 60)).trimmed();
}

qsizetype nonAsciiBytes(const QByteArray &bytes)
{
    qsizetype n = 0;
    for (char c : bytes)
        n += (uchar(c) & 0x80) != 0;
    return n;
}

}  // namespace

QList<SrtEntry> parseSrtText(QStringView text, int *skipped)
{
    int dropped = 0;
    QList<SrtEntry> entries;

    // One pass over the lines. A block starts at its time line; the lines between two time lines
    // are the text of the first block, then (optionally) the number line of the second. Each line
    // is looked at a fixed number of times, whatever the file holds.
    QList<Line> pending;         // lines since the last time line (or the start of the file)
    bool inBlock = false;        // a time line has been seen
    bool blockReadable = false;  // ... and it could be read
    SrtEntry block;

    // The number line of the block whose time line comes next: the last non-blank pending line,
    // when it is one. A line of digits alone is a number when it stands right before the time line
    // or starts a paragraph (a blank line or the start of the file before it); a line that holds
    // a number among other things ("12 extra") is one only when it starts a paragraph and stands
    // right before the time line. A line right after the last time line with a blank line
    // before the next one is that block's text ("TIME\n25\n\nTIME" in a file without numbers).
    auto numberLineAt = [&](qsizetype *at, int *number) {
        qsizetype c = pending.size() - 1;
        while (c >= 0 && pending.at(c).blank)
            --c;
        if (c < 0)
            return false;
        const bool gap = c < pending.size() - 1;
        const bool startsParagraph = c == 0 ? !inBlock : pending.at(c - 1).blank;
        const QStringView line = pending.at(c).text;
        bool isNumber = false;
        if (isDigitsOnly(line))
            isNumber = !gap || startsParagraph;
        else
            isNumber = !gap && startsParagraph && readNumber(line, number);
        if (!isNumber || !readNumber(line, number))
            return false;
        *at = c;
        return true;
    };
    auto finishBlock = [&](qsizetype textLines) {
        if (!inBlock)
            return;
        if (!blockReadable) {
            ++dropped;
            return;
        }
        QString joined;
        for (qsizetype i = 0; i < textLines; ++i) {
            if (pending.at(i).blank)
                continue;
            if (!joined.isEmpty())
                joined += QLatin1Char('\n');
            joined += pending.at(i).text;
        }
        block.text = joined;
        entries.append(block);
    };

    qsizetype at = 0;
    const qsizetype size = text.size();
    while (at < size) {
        qsizetype end = at;
        while (end < size && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r'))
            ++end;
        const QStringView line = text.mid(at, end - at);
        // LF, CR LF and a lone CR (old Mac files) each end a line.
        at = end;
        if (at < size) {
            if (text.at(at) == QLatin1Char('\r') && at + 1 < size && text.at(at + 1) == QLatin1Char('\n'))
                ++at;
            ++at;
        }

        qint64 start = 0;
        qint64 stop = 0;
        LineKind kind = classify(line, &start, &stop);
        // A text line may start like a time ("12:30:00 train"): only where a block can start
        // (after a blank line or a number line, or at the start of the file) is a line that
        // starts so without an arrow taken for a damaged time line.
        if (kind == LineKind::BadTime && !line.contains(QLatin1String("-->"))) {
            const bool blockCanStart = pending.isEmpty() ? !inBlock
                                                         : pending.last().blank || isDigitsOnly(pending.last().text);
            if (!blockCanStart)
                kind = LineKind::Other;
        }
        if (kind == LineKind::Other) {
            pending.append({line, isBlank(line)});
            continue;
        }
        qsizetype numberAt = pending.size();
        int number = 0;
        if (!numberLineAt(&numberAt, &number))
            number = 0;
        finishBlock(numberAt);
        pending.clear();
        inBlock = true;
        blockReadable = kind == LineKind::Time;
        block = SrtEntry();
        block.index = number;
        block.startMs = start;
        block.endMs = stop;
    }
    finishBlock(pending.size());

    // Files with blocks out of order exist, and overlapping blocks (two speakers) are ordinary:
    // all are kept, in order of their start.
    const auto byStart = [](const SrtEntry &a, const SrtEntry &b) { return a.startMs < b.startMs; };
    if (!std::is_sorted(entries.cbegin(), entries.cend(), byStart))
        std::stable_sort(entries.begin(), entries.end(), byStart);
    if (skipped)
        *skipped = dropped;
    return entries;
}

SrtDecoded decodeSubtitleBytes(const QByteArray &bytes, const QString &encoding)
{
    SrtDecoded out;
    if (!encoding.isEmpty()) {
        out.encoding = encoding;
        if (!decodeWith(bytes, encoding, &out.text, &out.replaced)) {
            // A name Qt does not know: read as UTF-8, and say how much was lost.
            out.encoding = QStringLiteral("UTF-8");
            decodeWith(bytes, out.encoding, &out.text, &out.replaced);
        }
        return out;
    }

    // A byte-order mark names the encoding.
    if (const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes)) {
        if (*marked != QStringConverter::Utf8 || bytes.startsWith("\xEF\xBB\xBF")) {
            QStringDecoder decoder(*marked);
            out.text = decoder.decode(bytes);
            out.encoding = QString::fromLatin1(QStringConverter::nameForEncoding(*marked));
            out.replaced = int(out.text.count(QChar(QChar::ReplacementCharacter)));
            return out;
        }
    }

    // Valid UTF-8 (ASCII included) is UTF-8: no legacy code page text of any length is.
    {
        QStringDecoder utf8(QStringConverter::Utf8);
        out.text = utf8.decode(bytes);
        if (!utf8.hasError()) {
            out.encoding = QStringLiteral("UTF-8");
            return out;
        }
    }

    // Another encoding: the detector guesses. Its guess is trusted when it decodes every byte and
    // the file gave it enough to go on; otherwise the likely encodings are offered, those that
    // decode every byte first, the guess leading among them.
    const QString guess = decoderName(EncodingDetector::detect(bytes));
    QString guessed;
    int guessedErrors = 0;
    const bool guessDecodes = !guess.isEmpty() && decodeWith(bytes, guess, &guessed, &guessedErrors);
    // A few dozen bytes outside ASCII (one accented name, a short line) fit several code pages.
    constexpr qsizetype kEnoughEvidence = 64;
    if (guessDecodes && guessedErrors == 0 && nonAsciiBytes(bytes) >= kEnoughEvidence) {
        out.text = guessed;
        out.encoding = guess;
        return out;
    }

    struct Candidate
    {
        QString name;
        QString text;
        int errors = 0;
    };
    QList<Candidate> candidates;
    if (guessDecodes)
        candidates.append({guess, guessed, guessedErrors});
    for (const char *name : kLikelyEncodings) {
        const QString n = QString::fromLatin1(name);
        const bool known = std::any_of(candidates.cbegin(), candidates.cend(), [&](const Candidate &c) {
            return c.name.compare(n, Qt::CaseInsensitive) == 0;
        });
        if (known)
            continue;
        Candidate c;
        c.name = n;
        if (decodeWith(bytes, n, &c.text, &c.errors))
            candidates.append(c);
    }
    // Offered: UTF-8 first when the file is mostly readable UTF-8 (a file cut or joined badly
    // has a few broken bytes), then those that decode every byte (the guess leading), or all
    // when none does.
    QList<Candidate> offered;
    QList<Candidate> clean;
    for (const Candidate &c : std::as_const(candidates)) {
        if (c.name == QLatin1String("UTF-8") && c.errors > 0) {
            qsizetype readable = 0;
            for (QChar ch : c.text)
                readable += ch.unicode() >= 0x80 && ch != QChar(QChar::ReplacementCharacter);
            if (readable >= 10 * qsizetype(c.errors))
                offered.append(c);
        } else if (c.errors == 0) {
            clean.append(c);
        }
    }
    offered += clean;
    if (offered.isEmpty())
        offered = candidates;
    out.uncertain = true;
    for (const Candidate &c : std::as_const(offered)) {
        out.candidates.append(c.name);
        out.samples.append(sampleLine(c.text));
    }
    if (!offered.isEmpty()) {
        out.text = offered.first().text;
        out.encoding = offered.first().name;
        out.replaced = offered.first().errors;
    }
    return out;
}

QList<SrtEntry> parseSrtFile(QIODevice *device, int *skipped)
{
    if (skipped)
        *skipped = 0;
    if (!device || !device->isReadable())
        return {};
    const SrtDecoded decoded = decodeSubtitleBytes(device->readAll());
    return parseSrtText(decoded.text, skipped);
}

SrtFileRead readSrtFile(const QString &path, const QString &encoding)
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
    // Read as bytes: text mode would turn a lone CR into nothing and decide nothing about the
    // encoding; both are the reader's business.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        read.error = file.errorString();
        return read;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        read.error = file.errorString();
        return read;
    }
    const SrtDecoded decoded = decodeSubtitleBytes(bytes, encoding);
    read.encoding = decoded.encoding;
    read.encodingUncertain = decoded.uncertain;
    read.candidates = decoded.candidates;
    read.samples = decoded.samples;
    read.replaced = decoded.replaced;
    read.entries = parseSrtText(decoded.text, &read.skipped);
    return read;
}
