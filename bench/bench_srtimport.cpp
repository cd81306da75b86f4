// SRT import: time to read a file, as the video window's import reads it (readSrtFile).
//
//   bench_srtimport [--help] [file.srt ...]
//
// Without arguments it writes and reads its own files into a temporary folder: a 200 KB line of
// separate digit runs inside a block ("1 22 333 ..."), the same line at 2 MB, subtitle files of
// ordinary blocks at 1 MB, 16 MB and 64 MB (the largest file the import reads), and an
// 8,000-block film with one damaged block in the middle, in UTF-8, GB18030, Big5, Windows-1251,
// Shift-JIS, UTF-16 LE and BE, with lone-CR line ends and without numbers (the encodings are
// told from the bytes). Prints the size, the blocks read and skipped, the encoding and the wall
// time of each. Compare figures only from runs under the same load.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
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

// An 8,000-block film, two lines a block, blocks a second apart; block 4001 has a damaged time
// line (two-digit milliseconds). `sentences` holds the language's lines.
QString film(const QStringList &sentences, bool numbered)
{
    QString text;
    for (int i = 0; i < 8000; ++i) {
        if (numbered)
            text += QString::number(i + 1) + QLatin1Char('\n');
        const QByteArray start = timeText(qint64(i) * 1000);
        text += i == 4000 ? QStringLiteral("01:06:40,00 --> 01:06:40,50")
                          : QString::fromLatin1(start + " --> " + timeText(qint64(i) * 1000 + 500));
        text += QLatin1Char('\n') + sentences.at(i % sentences.size()) + QStringLiteral(" %1\n").arg(i)
                + sentences.at((i + 2) % sentences.size()) + QStringLiteral("\n\n");
    }
    return text;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

void timeRead(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    const SrtFileRead read = readSrtFile(path);
    const qint64 ms = timer.elapsed();
    std::printf("%-28s %10.1f KB  %8lld blocks  %6lld skipped  %-14s %8lld ms%s%s\n",
                qPrintable(QFileInfo(path).fileName()), QFileInfo(path).size() / 1024.0,
                qlonglong(read.entries.size()), qlonglong(read.skipped),
                qPrintable(read.encoding + (read.encodingUncertain ? QStringLiteral("?") : QString())), qlonglong(ms),
                read.error.isEmpty() ? "" : "  error: ", qPrintable(read.error));
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    for (const QString &arg : args) {
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::printf("usage: bench_srtimport [--help] [file.srt ...]\n"
                        "  Times the SRT import (readSrtFile) of each file given; without files, of files\n"
                        "  it writes itself: digit runs, blocks of 1, 16 and 64 MB, and an 8,000-block film\n"
                        "  with one damaged block in several encodings and line-end styles.\n"
                        "  --help, -h  this text\n");
            return 0;
        }
        if (arg.startsWith(QLatin1Char('-'))) {
            std::fprintf(stderr, "bench_srtimport: unknown option %s (see --help)\n", qPrintable(arg));
            return 2;
        }
    }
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

    const QStringList chinese{QStringLiteral("我们明天早上七点在车站见面。"), QStringLiteral("你为什么不早点告诉我？"),
                              QStringLiteral("这件事情比我们想象的要复杂得多。"), QStringLiteral("别担心，一切都会好起来的。")};
    const QStringList traditional{QStringLiteral("我們明天早上七點在車站見面。"), QStringLiteral("你為什麼不早點告訴我？"),
                                  QStringLiteral("這件事情比我們想像的要複雜得多。"), QStringLiteral("別擔心，一切都會好起來的。")};
    const QStringList russian{QStringLiteral("Мы встретимся на вокзале в семь утра."),
                              QStringLiteral("Почему ты не сказал мне раньше?"),
                              QStringLiteral("Всё гораздо сложнее, чем мы думали."),
                              QStringLiteral("Не волнуйся, всё будет хорошо.")};
    const QStringList japanese{QStringLiteral("明日の朝七時に駅で会いましょう。"), QStringLiteral("どうしてもっと早く言ってくれなかったの？"),
                               QStringLiteral("これは思ったよりずっと複雑だ。"), QStringLiteral("心配しないで、きっと大丈夫だよ。")};
    struct Film
    {
        QString name;
        QStringList sentences;
        const char *encoding;  // for QStringEncoder; "UTF-16LE"/"UTF-16BE" get a byte-order mark
        bool numbered;
        bool loneCr;
    };
    const Film films[] = {
        {QStringLiteral("film_damaged_utf8.srt"), chinese, "UTF-8", true, false},
        {QStringLiteral("film_damaged_gb18030.srt"), chinese, "GB18030", true, false},
        {QStringLiteral("film_damaged_big5.srt"), traditional, "Big5", true, false},
        {QStringLiteral("film_damaged_cp1251.srt"), russian, "windows-1251", true, false},
        {QStringLiteral("film_damaged_shiftjis.srt"), japanese, "Shift_JIS", true, false},
        {QStringLiteral("film_damaged_utf16le.srt"), chinese, "UTF-16LE", true, false},
        {QStringLiteral("film_damaged_utf16be.srt"), chinese, "UTF-16BE", true, false},
        {QStringLiteral("film_damaged_cr.srt"), chinese, "UTF-8", true, true},
        {QStringLiteral("film_damaged_unnumbered.srt"), chinese, "UTF-8", false, false},
    };
    for (const Film &f : films) {
        QString text = film(f.sentences, f.numbered);
        if (f.loneCr)
            text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
        QByteArray bytes;
        const QByteArray encoding(f.encoding);
        if (encoding.startsWith("UTF-16")) {
            QStringEncoder encoder(encoding == "UTF-16LE" ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                                   QStringConverter::Flag::WriteBom);
            bytes = encoder.encode(text);
        } else {
            QStringEncoder encoder(f.encoding);
            bytes = encoder.encode(text);
        }
        const QString path = dir.filePath(f.name);
        if (!writeBytes(path, bytes)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        timeRead(path);
    }
    return 0;
}
