// SRT import: time to read a file, as the video window's import reads it (readSrtFile).
//
//   bench_srtimport [file.srt ...]
//
// Without arguments it writes and reads its own files into a temporary folder: a 200 KB line of
// separate digit runs inside a block ("1 22 333 ..."), the same line at 2 MB, and subtitle files
// of ordinary blocks at 1 MB, 16 MB and 64 MB (the largest file the import reads). Prints the
// size, the blocks read and the wall time of each. Compare figures only from runs under the
// same load.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

#include "core/srtimport.h"

namespace {

QByteArray digitRunLine(qint64 bytes)
{
    QByteArray line;
    line.reserve(bytes + 16);
    for (int n = 1; line.size() < bytes; ++n)
        line += QByteArray::number(n % 1000) + ' ';
    return line;
}

bool writeDigitRuns(const QString &path, qint64 bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("1\n00:00:01,000 --> 00:00:02,000\n");
    f.write(digitRunLine(bytes));
    f.write("\n\n2\n00:00:03,000 --> 00:00:04,000\nafter\n");
    return f.error() == QFileDevice::NoError;
}

QByteArray timeText(qint64 ms)
{
    return QStringLiteral("%1:%2:%3,%4")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'))
        .toLatin1();
}

// Blocks 100 ms apart, 50 ms long, two lines each: 64 MB stay within a day.
bool writeBlocks(const QString &path, qint64 bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    qint64 written = 0;
    for (qint64 i = 0; written < bytes; ++i) {
        const qint64 start = i * 100;
        const QByteArray block = QByteArray::number(i + 1) + "\n" + timeText(start) + " --> " + timeText(start + 50)
                                 + "\nMeet me at the station at seven, 第" + QByteArray::number(i) + "句\nSecond line\n\n";
        f.write(block);
        written += block.size();
    }
    return f.error() == QFileDevice::NoError;
}

void timeRead(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    const SrtFileRead read = readSrtFile(path);
    const qint64 ms = timer.elapsed();
    std::printf("%-28s %10.1f KB  %8lld blocks  %6lld skipped  %8lld ms%s%s\n", qPrintable(QFileInfo(path).fileName()),
                QFileInfo(path).size() / 1024.0, qlonglong(read.entries.size()), qlonglong(read.skipped),
                qlonglong(ms), read.error.isEmpty() ? "" : "  error: ", qPrintable(read.error));
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (!args.isEmpty()) {
        for (const QString &path : args)
            timeRead(path);
        return 0;
    }
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    struct Made
    {
        QString name;
        bool digits;
        qint64 bytes;
    };
    const Made files[] = {{QStringLiteral("digit_runs_200KB.srt"), true, 200 * 1024},
                          {QStringLiteral("digit_runs_2MB.srt"), true, 2 * 1024 * 1024},
                          {QStringLiteral("blocks_1MB.srt"), false, 1024 * 1024},
                          {QStringLiteral("blocks_16MB.srt"), false, 16 * 1024 * 1024},
                          {QStringLiteral("blocks_64MB.srt"), false, kMaxSrtFileBytes - 4096}};
    for (const Made &m : files) {
        const QString path = dir.filePath(m.name);
        if (!(m.digits ? writeDigitRuns(path, m.bytes) : writeBlocks(path, m.bytes))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        timeRead(path);
    }
    return 0;
}
