#include "core/srtqtime.h"

SRTQTime::SRTQTime() = default;

SRTQTime::SRTQTime(qint64 ms)
{
    if (ms < 0 || ms >= qint64(24) * 3600 * 1000)
        return;
    const qint64 h = ms / 3600000;
    const qint64 m = (ms / 1000 - h * 3600) / 60;
    const qint64 s = ms / 1000 - h * 3600 - m * 60;
    setHMS(qint8(h), qint8(m), qint8(s), int(ms % 1000));
}

bool SRTQTime::fromString(const QString &text)
{
    const QTime parsed = QTime::fromString(text, QStringLiteral("hh:mm:ss,zzz"));
    if (!parsed.isValid())
        return false;
    static_cast<QTime &>(*this) = parsed;
    return true;
}

qint64 SRTQTime::toMs() const
{
    return (qint64(hour()) * 3600 + minute() * 60 + second()) * 1000 + msec();
}
