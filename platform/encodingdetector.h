#pragma once
// Tells the encoding of text bytes that carry no byte-order mark, over the uchardet library:
// files written by other programs in a legacy code page (GB18030, Big5, Shift_JIS, the Windows
// code pages...). Any thread; no state is kept between calls.

#include <QByteArray>
#include <QString>

class EncodingDetector
{
public:
    // The encoding the detector names for `data`, as it names it ("GB18030", "BIG5", "SHIFT_JIS",
    // "WINDOWS-1251", "UTF-8", "ASCII", ...), or an empty text when it cannot tell. The name is
    // the detector's guess, not a promise: the caller checks that the bytes decode with it.
    static QString detect(const QByteArray &data);
};
