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
    QString text;        // the block's lines joined by "\n", without the blank line; not trimmed
};

// Reads `device` (open for reading) to its end as UTF-8 (a byte-order mark names the encoding and
// is dropped) and returns its blocks in file order. A block starting before the end of the last
// accepted one is dropped. Line ends may be LF or CR LF. The device is not closed.
QList<SrtEntry> parseSrtFile(QIODevice *device);
