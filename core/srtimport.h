#pragma once
// Reading SRT subtitle files as other programs write them: the blocks of a file as entries with
// times in ms, the file's encoding told from its bytes.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

class QIODevice;

// One block of an SRT file.
struct SrtEntry
{
    int index = 0;       // block number as written (0 when absent or when it does not fit); not used by the import
    qint64 startMs = 0;
    qint64 endMs = 0;
    QString text;        // the block's lines joined by "\n", without empty lines; not trimmed
};

// The blocks of an SRT text, sorted by start time (blocks starting together keep their file
// order); overlapping blocks are all kept. A block is an optional number line, then a time line
// "h:mm:ss,zzz --> h:mm:ss,zzz" (one or two digits of hours, a comma or a dot before exactly
// three digits of milliseconds, anything after the end time ignored), then its text up to the
// next block. Blank lines between a number and its time line, or inside a text, end nothing;
// lines that read empty are left out of the text. A block whose time line cannot be read (a line
// with "-->", or one starting like a time, of another form) is dropped with its text and counted
// in `skipped`: it never becomes part of another block. Lines end in LF, CR LF or a lone CR.
// Linear in the length of the text (the sort costs nothing on a file already in order). Any thread.
QList<SrtEntry> parseSrtText(QStringView text, int *skipped = nullptr);

// How the bytes of a subtitle file were turned into text.
struct SrtDecoded
{
    QString text;
    QString encoding;      // the encoding used, by its name for QStringDecoder ("UTF-8", "GB18030", ...)
    bool uncertain = false;  // the bytes were not UTF-8 and the detector's guess is not to be trusted
    QStringList candidates;  // when uncertain: the likely encodings, most likely first
    QStringList samples;     // when uncertain: per candidate, a line of the file decoded with it
    int replaced = 0;        // characters that could not be decoded and were written as U+FFFD
};

// Decodes the bytes of a subtitle file. With `encoding` given, that one is used. Otherwise a
// byte-order mark (UTF-8, UTF-16 LE/BE, UTF-32) names it; else bytes that are valid UTF-8 are
// UTF-8; else the encoding detector guesses, and the guess is `uncertain` when the detector
// names none, names one that does not decode the bytes cleanly, or had too little to go on.
// Any thread.
SrtDecoded decodeSubtitleBytes(const QByteArray &bytes, const QString &encoding = QString());

// Reads `device` (open for reading) to its end, decodes it (decodeSubtitleBytes, the best guess
// when uncertain) and returns its blocks (parseSrtText). The device is not closed. Any thread.
QList<SrtEntry> parseSrtFile(QIODevice *device, int *skipped = nullptr);

// Subtitle files far above this size are not subtitles (a feature film's SRT is well under 1 MB);
// reading one whole would only hold the window and the memory.
constexpr qint64 kMaxSrtFileBytes = 64 * 1024 * 1024;

struct SrtFileRead
{
    QList<SrtEntry> entries;
    int skipped = 0;      // blocks that could not be read (a damaged time line)
    QString error;        // why the file was not read; empty when it was
    bool tooLarge = false;
    QString encoding;     // the encoding the text was read in
    bool encodingUncertain = false;  // ask the user: one of `candidates`, then read again with it
    QStringList candidates;
    QStringList samples;  // per candidate, a line of the file decoded with it
    int replaced = 0;     // characters that could not be decoded (written as U+FFFD)
};

// Opens `path` read-only and reads it: decodeSubtitleBytes with `encoding` (empty: told from the
// bytes), then parseSrtText. A file that cannot be opened, is not a regular file or is larger
// than kMaxSrtFileBytes is not read: `error` says why. Any thread (the import runs it on a pool
// thread).
SrtFileRead readSrtFile(const QString &path, const QString &encoding = QString());
