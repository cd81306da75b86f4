#pragma once
// Reading SRT subtitle files: the blocks of a file as entries with times in ms.

#include <QList>
#include <QString>
#include <QtGlobal>

class QIODevice;

// One block of an SRT file.
struct SrtEntry
{
    int index = 0;       // block number as written (0 when it does not fit); not used by the import
    qint64 startMs = 0;
    qint64 endMs = 0;
    QString text;        // the block's lines joined by "\n", without empty lines; not trimmed
};

// Reads `device` (open for reading) to its end as UTF-8 (a byte-order mark names the encoding and
// is dropped) and returns its blocks in file order. A block is a line holding its number, a time
// line "hh:mm:ss,zzz --> hh:mm:ss,zzz" and the lines of its text up to the next block or the end
// of the file (the last block needs no blank line after it); lines that read empty are left out
// of the text. A block starting before the end of the last accepted one is dropped and counted in
// `skipped`. Line ends may be LF or CR LF. Linear in the size of the data. The device is not
// closed. Any thread.
QList<SrtEntry> parseSrtFile(QIODevice *device, int *skipped = nullptr);

// Subtitle files far above this size are not subtitles (a feature film's SRT is well under 1 MB);
// reading one whole would only hold the window and the memory.
constexpr qint64 kMaxSrtFileBytes = 64 * 1024 * 1024;

struct SrtFileRead
{
    QList<SrtEntry> entries;
    int skipped = 0;      // blocks dropped for starting before the previous one ended
    QString error;        // why the file was not read; empty when it was
    bool tooLarge = false;
};

// Opens `path` read-only in text mode and parses it. A file that cannot be opened, is not a
// regular file or is larger than kMaxSrtFileBytes is not read: `error` says why. GUI thread or
// any thread.
SrtFileRead readSrtFile(const QString &path);
