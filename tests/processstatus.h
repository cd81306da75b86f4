#pragma once
// Figures of this process from /proc (Linux), for the tests and benchmarks that bound memory.

#include <QByteArray>
#include <QFile>

#include <cstring>

namespace Quorvin::Test {

// A figure of /proc/self/status in kB ("VmRSS:", "VmHWM:"), -1 when it cannot be read.
inline qint64 statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

}  // namespace Quorvin::Test
