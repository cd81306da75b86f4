/*
 * Converts between millisecond counts and SRT times "hh:mm:ss,zzz", through the QTime this type is
 * built on or directly on a qint64. The QTime side stays within one day; the static text helpers
 * format and read hours beyond 23.
 */
#include "core/srtqtime.h"

SRTQTime::SRTQTime() = default;

SRTQTime::SRTQTime(qint64 ms)
{
    // A negative count, or one of a full day or more, leaves the time default-constructed.
    if (ms < 0 || ms >= qint64(24) * 3600 * 1000)
        return;
    const qint64 h = ms / 3600000;
    // For example, 3723004 ms gives h = 1, then (3723 − 3600) / 60 = 2 minutes, 3 seconds and 4
    // ms.
    const qint64 m = (ms / 1000 - h * 3600) / 60;
    const qint64 s = ms / 1000 - h * 3600 - m * 60;
    setHMS(qint8(h), qint8(m), qint8(s), int(ms % 1000));
}

bool SRTQTime::fromString(const QString &text)
{
    const QTime parsed = QTime::fromString(text, QStringLiteral("hh:mm:ss,zzz"));
    if (!parsed.isValid())
        return false;
    // Assigned only after a good parse, so a failed one leaves the time as it was.
    static_cast<QTime &>(*this) = parsed;
    return true;
}

qint64 SRTQTime::toMs() const
{
    return (qint64(hour()) * 3600 + minute() * 60 + second()) * 1000 + msec();
}

QString SRTQTime::srtText(qint64 ms)
{
    if (ms < 0 || ms > kMaxSrtMs)
        return QString();
    // Hours are not wrapped at 24: 90061001 ms gives "25:01:01,001".
    return QStringLiteral("%1:%2:%3,%4")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

bool SRTQTime::parseSrtText(const QString &text, qint64 *ms)
{
    static const char kShape[] = "dd:dd:dd,ddd";
    // Exactly two hour digits, so hours up to 99 pass; minutes or seconds above 59 are refused
    // below.
    if (text.size() != 12)
        return false;
    for (int i = 0; i < 12; ++i) {
        const QChar c = text.at(i);
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (kShape[i] == 'd' ? !digit : c != QLatin1Char(kShape[i]))
            return false;
    }
    const auto field = [&](int from, int digits) {
        qint64 v = 0;
        for (int i = 0; i < digits; ++i)
            v = v * 10 + (text.at(from + i).unicode() - '0');
        return v;
    };
    const qint64 m = field(3, 2);
    const qint64 s = field(6, 2);
    if (m > 59 || s > 59)
        return false;
    *ms = field(0, 2) * 3600000 + m * 60000 + s * 1000 + field(9, 3);
    return true;
}
