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
};
