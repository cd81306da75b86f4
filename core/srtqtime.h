#pragma once
// A time of day used for subtitle times: milliseconds to and from "hh:mm:ss,zzz".
// Only 0 .. 23:59:59,999 can be held; anything else is the null time (empty text).

#include <QObject>
#include <QTime>

class SRTQTime : public QObject, public QTime
{
    Q_OBJECT
public:
    SRTQTime();                    // the null time
    explicit SRTQTime(qint64 ms);  // null when ms < 0 or ms >= 24 h

    // Parses "hh:mm:ss,zzz"; on failure returns false and leaves the value unchanged.
    bool fromString(const QString &text);
    // Milliseconds of the time; the null time counts every part as -1 (-3 661 001).
    qint64 toMs() const;

    // The longest time an SRT file holds: two digits of hours.
    static constexpr qint64 kMaxSrtMs = 100LL * 3600 * 1000 - 1;
    // "hh:mm:ss,zzz" of `ms` for 0 .. 99:59:59,999 (times past a day included); an empty text
    // outside that range. Any thread.
    static QString srtText(qint64 ms);
    // Parses "hh:mm:ss,zzz" with hours 00 to 99 and minutes and seconds below 60; false leaves
    // `ms` unchanged. Any thread.
    static bool parseSrtText(const QString &text, qint64 *ms);
};
