// SRT import: files of every shape other programs write (byte-order mark, CR LF, a lone CR,
// blocks without numbers, overlapping and unsorted blocks, a last block without its blank line,
// "." before the milliseconds, damaged blocks, an empty file), and whole films in the legacy
// encodings of their languages and in UTF-16, read through real files the test writes.
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "core/srtimport.h"

Q_DECLARE_METATYPE(QList<SrtEntry>)

namespace {
SrtEntry entry(int index, qint64 start, qint64 end, const QString &text)
{
    SrtEntry e;
    e.index = index;
    e.startMs = start;
    e.endMs = end;
    e.text = text;
    return e;
}
// A film's subtitles in one language: sentences that every encoding of that language holds,
// blocks 500 ms apart.
namespace TestFilm {
QString line(const QString &language, int i)
{
    static const QHash<QString, QStringList> sentences{
        {QStringLiteral("zh-Hans"),
         {QStringLiteral("我们明天早上七点在车站见面。"), QStringLiteral("你为什么不早点告诉我？"),
          QStringLiteral("这件事情比我们想象的要复杂得多。"), QStringLiteral("别担心，一切都会好起来的。"),
          QStringLiteral("他已经离开这个城市很多年了。")}},
        {QStringLiteral("zh-Hant"),
         {QStringLiteral("我們明天早上七點在車站見面。"), QStringLiteral("你為什麼不早點告訴我？"),
          QStringLiteral("這件事情比我們想像的要複雜得多。"), QStringLiteral("別擔心，一切都會好起來的。"),
          QStringLiteral("他已經離開這個城市很多年了。")}},
        {QStringLiteral("ru"),
         {QStringLiteral("Мы встретимся на вокзале в семь утра."), QStringLiteral("Почему ты не сказал мне раньше?"),
          QStringLiteral("Всё гораздо сложнее, чем мы думали."), QStringLiteral("Не волнуйся, всё будет хорошо."),
          QStringLiteral("Он уехал из этого города много лет назад.")}},
        {QStringLiteral("ja"),
         {QStringLiteral("明日の朝七時に駅で会いましょう。"), QStringLiteral("どうしてもっと早く言ってくれなかったの？"),
          QStringLiteral("これは思ったよりずっと複雑だ。"), QStringLiteral("心配しないで、きっと大丈夫だよ。"),
          QStringLiteral("彼はもう何年も前にこの町を出た。")}},
    };
    const QStringList &s = sentences[language];
    return s.at(i % s.size()) + QStringLiteral(" %1\n").arg(i) + s.at((i + 2) % s.size());
}
qint64 startMs(int i) { return qint64(i) * 1000; }
QString timeText(qint64 ms)
{
    return QStringLiteral("%1:%2:%3,%4")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}
QString timeLine(int i) { return timeText(startMs(i)) + QStringLiteral(" --> ") + timeText(startMs(i) + 500); }
QString text(const QString &language, int blocks, bool unnumbered = false)
{
    QString film;
    for (int i = 0; i < blocks; ++i) {
        if (!unnumbered)
            film += QString::number(i + 1) + QLatin1Char('\n');
        film += timeLine(i) + QLatin1Char('\n') + line(language, i) + QStringLiteral("\n\n");
    }
    return film;
}
}  // namespace TestFilm
}  // namespace

class tst_SrtImport : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    QList<SrtEntry> parseBytes(const QByteArray &bytes, QIODevice::OpenMode mode = QIODevice::ReadOnly | QIODevice::Text,
                               int *skipped = nullptr)
    {
        const QString path = m_dir.filePath(QStringLiteral("import.srt"));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        out.write(bytes);
        out.close();
        QFile in(path);
        if (!in.open(mode))
            return {};
        return parseSrtFile(&in, skipped);
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
            return QString();
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<SrtEntry>>("expected");
        QTest::addColumn<int>("skipped");

        const QByteArray three = "1\n00:00:01,000 --> 00:00:02,500\nOne\n\n"
                                 "2\n00:00:03,000 --> 00:00:04,000\nTwo\n\n"
                                 "3\n00:01:05,010 --> 01:00:00,000\nThree\n\n";
        const QList<SrtEntry> threeEntries{entry(1, 1000, 2500, "One"), entry(2, 3000, 4000, "Two"),
                                           entry(3, 65010, 3600000, "Three")};
        QList<SrtEntry> unnumbered = threeEntries;
        for (SrtEntry &e : unnumbered)
            e.index = 0;
        QTest::newRow("three blocks") << three << threeEntries << 0;
        QTest::newRow("utf-8 byte-order mark") << QByteArray("\xEF\xBB\xBF") + three << threeEntries << 0;
        QByteArray crlf = three;
        crlf.replace("\n", "\r\n");
        QTest::newRow("CR LF line ends") << crlf << threeEntries << 0;
        QByteArray cr = three;
        cr.replace("\n", "\r");
        QTest::newRow("lone CR line ends (old Mac)") << cr << threeEntries << 0;
        // Most files of other programs end so: the last block is read all the same.
        QTest::newRow("last block ends with one line feed") << QByteArray(three).chopped(1) << threeEntries << 0;
        QTest::newRow("last block ends without a line feed") << QByteArray(three).chopped(2) << threeEntries << 0;
        QTest::newRow("CR LF, last block without a line end") << QByteArray(crlf).chopped(4) << threeEntries << 0;
        QTest::newRow("byte-order mark, CR LF, no blank line at the end")
            << QByteArray("\xEF\xBB\xBF") + QByteArray(crlf).chopped(2) << threeEntries << 0;
        QTest::newRow("blocks without numbers")
            << QByteArray("00:00:01,000 --> 00:00:02,500\nOne\n\n00:00:03,000 --> 00:00:04,000\nTwo\n\n"
                          "00:01:05,010 --> 01:00:00,000\nThree\n")
            << unnumbered << 0;
        QTest::newRow("blank line between number and time line")
            << QByteArray("1\n\n00:00:01,000 --> 00:00:02,500\nOne\n\n2\n\n\n00:00:03,000 --> 00:00:04,000\nTwo\n\n"
                          "3\n\n00:01:05,010 --> 01:00:00,000\nThree\n\n")
            << threeEntries << 0;
        QTest::newRow("a dot before the milliseconds")
            << QByteArray("1\n00:00:01.000 --> 00:00:02.000\nDot\n\n"
                          "2\n00:00:03,000 --> 00:00:04,000\nComma\n\n")
            << QList<SrtEntry>{entry(1, 1000, 2000, "Dot"), entry(2, 3000, 4000, "Comma")} << 0;
        QTest::newRow("one digit of hours")
            << QByteArray("1\n0:00:01,000 --> 0:00:02,000\nA\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n")
            << QList<SrtEntry>{entry(1, 1000, 2000, "A"), entry(2, 3000, 4000, "B")} << 0;
        // A text that is only a number, in a file without numbers, stays that block's text.
        QTest::newRow("no numbers, a text of digits")
            << QByteArray("00:00:01,000 --> 00:00:02,000\n25\n\n00:00:03,000 --> 00:00:04,000\nB\n")
            << QList<SrtEntry>{entry(0, 1000, 2000, "25"), entry(0, 3000, 4000, "B")} << 0;
        // A blank line inside a block (written so by some programs, and by ours once) ends
        // neither the block nor its text: the lines after it stay, without the blank line.
        QTest::newRow("blank line inside a block")
            << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nFirst line\n\nSecond line\n\n"
                          "2\n00:00:03,000 --> 00:00:04,000\n\nMeet me at seven\n\n")
            << QList<SrtEntry>{entry(1, 1000, 2000, "First line\nSecond line"), entry(2, 3000, 4000, "Meet me at seven")}
            << 0;
        // A block without text keeps its place and does not take the next block for its text.
        QTest::newRow("block without text")
            << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n\n2\n00:00:03,000 --> 00:00:04,000\nTwo\n\n")
            << QList<SrtEntry>{entry(1, 1000, 2000, ""), entry(2, 3000, 4000, "Two")} << 0;
        QTest::newRow("blocks out of order are sorted by start")
            << QByteArray("2\n00:00:03,000 --> 00:00:04,000\nTwo\n\n1\n00:00:01,000 --> 00:00:02,000\nOne\n\n"
                          "3\n00:00:05,000 --> 00:00:06,000\nThree")
            << QList<SrtEntry>{entry(1, 1000, 2000, "One"), entry(2, 3000, 4000, "Two"), entry(3, 5000, 6000, "Three")}
            << 0;
        QTest::newRow("overlapping blocks (two speakers) are all kept")
            << QByteArray("1\n00:00:01,000 --> 00:00:05,000\nA\n\n"
                          "2\n00:00:04,000 --> 00:00:06,000\nB\n\n"
                          "3\n00:00:04,000 --> 00:00:07,000\nC\n\n")
            << QList<SrtEntry>{entry(1, 1000, 5000, "A"), entry(2, 4000, 6000, "B"), entry(3, 4000, 7000, "C")} << 0;
        QTest::newRow("number above the int range reads 0")
            << QByteArray("99999999999\n00:00:01,000 --> 00:00:02,000\nA\n")
            << QList<SrtEntry>{entry(0, 1000, 2000, "A")} << 0;
        // A block whose time line cannot be read is dropped and counted, never glued into the
        // block before it; its neighbours keep their own texts.
        const QByteArray before = "1\n00:00:01,000 --> 00:00:02,000\nBefore\n\n";
        const QByteArray after = "\n\n3\n00:00:05,000 --> 00:00:06,000\nAfter\n";
        const QList<SrtEntry> neighbours{entry(1, 1000, 2000, "Before"), entry(3, 5000, 6000, "After")};
        QTest::newRow("damaged: two-digit milliseconds")
            << before + "2\n00:00:03,00 --> 00:00:04,00\nLost" + after << neighbours << 1;
        QTest::newRow("damaged: hours above 99")
            << before + "2\n100:00:03,000 --> 100:00:04,000\nLost" + after << neighbours << 1;
        QTest::newRow("damaged: one-digit minutes")
            << before + "2\n00:0:03,000 --> 00:0:04,000\nLost" + after << neighbours << 1;
        QTest::newRow("damaged: a broken arrow")
            << before + "2\n00:00:03,000 -> 00:00:04,000\nLost\nlines" + after << neighbours << 1;
        QTest::newRow("damaged: no end time")
            << before + "2\n00:00:03,000 -->\nLost" + after << neighbours << 1;
        QTest::newRow("damaged: a word for a number, no blank line before it")
            << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nBefore\n2\nxx:00:03,000 --> 00:00:04,000\nLost\n"
                          "3\n00:00:05,000 --> 00:00:06,000\nAfter\n")
            << neighbours << 1;
        // A text line that starts like a time, right under its time line, is text.
        QTest::newRow("text starting like a time")
            << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n12:30:00 train\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n")
            << QList<SrtEntry>{entry(1, 1000, 2000, "12:30:00 train"), entry(2, 3000, 4000, "B")} << 0;
        QTest::newRow("two-line text, positions after the time")
            << QByteArray("7 extra\n00:00:01,000 --> 00:00:02,000 X1:10 X2:20\nfirst line\nsecond line\n\n")
            << QList<SrtEntry>{entry(7, 1000, 2000, "first line\nsecond line")} << 0;
        QTest::newRow("chinese text and italics kept as written")
            << QByteArray("1\n00:00:00,000 --> 00:00:01,000\n<i>你好世界</i>\n\n")
            << QList<SrtEntry>{entry(1, 0, 1000, QStringLiteral("<i>你好世界</i>"))} << 0;
        QTest::newRow("seconds above 59 counted as they are")
            << QByteArray("1\n00:00:75,000 --> 00:01:80,000\nLong\n\n")
            << QList<SrtEntry>{entry(1, 75000, 140000, "Long")} << 0;
        // A long run of digits before the first block once cost the expression its match limit,
        // and then no block was found at all.
        for (const int digits : {5000, 50000})
            QTest::addRow("%d digits before the blocks", digits)
                << QByteArray(digits, '7') + "\n" + three << threeEntries << 0;
        QTest::newRow("digits inside a block's number line")
            << QByteArray("no. 12 of 3\n00:00:01,000 --> 00:00:02,000\nA\n\n")
            << QList<SrtEntry>{entry(12, 1000, 2000, "A")} << 0;
        QTest::newRow("empty file") << QByteArray() << QList<SrtEntry>{} << 0;
        QTest::newRow("not subtitles") << QByteArray("hello\nworld\n\n") << QList<SrtEntry>{} << 0;
    }

    void parse()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<SrtEntry>, expected);
        QFETCH(int, skipped);
        int gotSkipped = -1;
        const QList<SrtEntry> got = parseBytes(bytes, QIODevice::ReadOnly, &gotSkipped);
        QCOMPARE(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i) {
            QCOMPARE(got.at(i).index, expected.at(i).index);
            QCOMPARE(got.at(i).startMs, expected.at(i).startMs);
            QCOMPARE(got.at(i).endMs, expected.at(i).endMs);
            QCOMPARE(got.at(i).text, expected.at(i).text);
        }
        QCOMPARE(gotSkipped, skipped);
    }

    // The whole file read as the import reads it: what it held and what it skipped, or why it
    // was not read.
    void readFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<bool>("error");
        QTest::newRow("out-of-order and overlapping blocks are all read") << "order.srt" << 4 << 0 << false;
        QTest::newRow("missing file") << "missing.srt" << 0 << 0 << true;
        QTest::newRow("a folder") << "folder.srt" << 0 << 0 << true;
        QTest::newRow("far larger than any subtitle file") << "huge.srt" << 0 << 0 << true;
    }
    void readFile()
    {
        QFETCH(QString, name);
        QFETCH(int, entries);
        QFETCH(int, skipped);
        QFETCH(bool, error);
        QDir dir(m_dir.path());
        {
            QFile order(dir.filePath(QStringLiteral("order.srt")));
            QVERIFY(order.open(QIODevice::WriteOnly));
            order.write("1\n00:00:05,000 --> 00:00:06,000\nA\n\n"
                        "2\n00:00:01,000 --> 00:00:02,000\nB\n\n"
                        "3\n00:00:05,500 --> 00:00:07,000\nC\n\n"
                        "4\n00:00:07,000 --> 00:00:08,000\nD\n\n");
        }
        dir.mkdir(QStringLiteral("folder.srt"));
        {
            // Sparse: it costs no disk, and a reader that read it whole would hold 64 MB.
            QFile huge(dir.filePath(QStringLiteral("huge.srt")));
            QVERIFY(huge.open(QIODevice::WriteOnly));
            huge.write("1\n00:00:01,000 --> 00:00:02,000\nA\n\n");
            QVERIFY(huge.resize(kMaxSrtFileBytes + 1));
        }
        const SrtFileRead read = readSrtFile(dir.filePath(name));
        QCOMPARE(read.entries.size(), entries);
        QCOMPARE(read.skipped, skipped);
        QCOMPARE(!read.error.isEmpty(), error);
        QCOMPARE(read.tooLarge, name == QLatin1String("huge.srt"));
    }

    // A whole film in the encoding its language is often written in, and in UTF-16 with a
    // byte-order mark: the texts equal those of the same film in UTF-8, the encoding is named,
    // and nothing is replaced.
    void filmEncodings_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("named");
        QTest::newRow("simplified Chinese, GB18030") << "zh-Hans" << "GB18030" << "GB18030";
        QTest::newRow("traditional Chinese, Big5") << "zh-Hant" << "Big5" << "Big5";
        QTest::newRow("Russian, Windows-1251") << "ru" << "windows-1251" << "windows-1251";
        QTest::newRow("Japanese, Shift-JIS") << "ja" << "Shift_JIS" << "Shift_JIS";
        QTest::newRow("simplified Chinese, UTF-16 LE") << "zh-Hans" << "UTF-16LE" << "UTF-16LE";
        QTest::newRow("Russian, UTF-16 BE") << "ru" << "UTF-16BE" << "UTF-16BE";
        QTest::newRow("Japanese, UTF-8 without a mark") << "ja" << "UTF-8" << "UTF-8";
    }
    void filmEncodings()
    {
        QFETCH(QString, language);
        QFETCH(QString, encoding);
        QFETCH(QString, named);
        const QString film = TestFilm::text(language, 8000);
        const QString utf8Path = writeFile(QStringLiteral("film-utf8.srt"), film.toUtf8());
        const SrtFileRead reference = readSrtFile(utf8Path);
        QCOMPARE(reference.entries.size(), 8000);

        QByteArray bytes;
        if (encoding.startsWith(QLatin1String("UTF-16"))) {
            QStringEncoder encoder(encoding == QLatin1String("UTF-16LE") ? QStringConverter::Utf16LE
                                                                          : QStringConverter::Utf16BE,
                                   QStringConverter::Flag::WriteBom);
            bytes = encoder.encode(film);
        } else {
            QStringEncoder encoder(qPrintable(encoding));
            QVERIFY(encoder.isValid());
            bytes = encoder.encode(film);
            QVERIFY2(!encoder.hasError(), "the film's text is not all in the encoding");
        }
        const SrtFileRead read = readSrtFile(writeFile(QStringLiteral("film.srt"), bytes));
        QVERIFY(read.error.isEmpty());
        QVERIFY(!read.encodingUncertain);
        QCOMPARE(read.encoding.toUpper(), named.toUpper());
        QCOMPARE(read.replaced, 0);
        QCOMPARE(read.skipped, 0);
        QCOMPARE(read.entries.size(), reference.entries.size());
        for (qsizetype i = 0; i < read.entries.size(); ++i) {
            QCOMPARE(read.entries.at(i).text, reference.entries.at(i).text);
            QCOMPARE(read.entries.at(i).startMs, reference.entries.at(i).startMs);
        }
    }

    // One damaged block in the middle of an 8,000-block film: it alone is skipped, and the blocks
    // on either side keep their texts; and so in every line-end style and without numbers.
    void damagedFilm_data()
    {
        QTest::addColumn<QString>("style");
        QTest::newRow("LF") << "LF";
        QTest::newRow("CR LF") << "CRLF";
        QTest::newRow("CR only") << "CR";
        QTest::newRow("no numbers") << "unnumbered";
    }
    void damagedFilm()
    {
        QFETCH(QString, style);
        QString film = TestFilm::text(QStringLiteral("zh-Hans"), 8000, style == QLatin1String("unnumbered"));
        const QString good = TestFilm::timeLine(4000);
        QVERIFY(film.contains(good));
        film.replace(good, QStringLiteral("01:06:40,00 --> 01:06:41,50"));  // two-digit milliseconds
        if (style == QLatin1String("CRLF"))
            film.replace(QLatin1String("\n"), QLatin1String("\r\n"));
        else if (style == QLatin1String("CR"))
            film.replace(QLatin1Char('\n'), QLatin1Char('\r'));
        const SrtFileRead read = readSrtFile(writeFile(QStringLiteral("damaged.srt"), film.toUtf8()));
        QCOMPARE(read.skipped, 1);
        QCOMPARE(read.entries.size(), 7999);
        QCOMPARE(read.entries.at(3999).text, TestFilm::line(QStringLiteral("zh-Hans"), 3999));
        QCOMPARE(read.entries.at(4000).text, TestFilm::line(QStringLiteral("zh-Hans"), 4001));
        QCOMPARE(read.entries.at(4000).startMs, TestFilm::startMs(4001));
    }

    // Too little text to tell a code page by: the likely encodings are offered, each with a line
    // read in it, and the file read again in the one chosen gives the text.
    void uncertainEncodingIsOffered()
    {
        QStringEncoder latin1252("windows-1252");
        const QByteArray bytes =
            latin1252.encode(QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nUn café, s'il vous plaît.\n\n"));
        const QString path = writeFile(QStringLiteral("short.srt"), bytes);
        const SrtFileRead read = readSrtFile(path);
        QVERIFY(read.encodingUncertain);
        QVERIFY(read.candidates.contains(QStringLiteral("windows-1252")));
        QCOMPARE(read.samples.size(), read.candidates.size());
        const SrtFileRead chosen = readSrtFile(path, QStringLiteral("windows-1252"));
        QVERIFY(!chosen.encodingUncertain);
        QCOMPARE(chosen.entries.size(), 1);
        QCOMPARE(chosen.entries.first().text, QStringLiteral("Un café, s'il vous plaît."));
        QCOMPARE(chosen.replaced, 0);
    }

    // A UTF-8 file with a few broken bytes is offered as UTF-8 first, and the characters that
    // cannot be read are counted, never replaced silently.
    void brokenUtf8IsCounted()
    {
        QByteArray bytes = TestFilm::text(QStringLiteral("zh-Hans"), 50).toUtf8();
        bytes.insert(bytes.indexOf("\n\n"), "\xff\xfe");
        const SrtFileRead read = readSrtFile(writeFile(QStringLiteral("broken.srt"), bytes));
        QVERIFY(read.encodingUncertain);
        QCOMPARE(read.candidates.value(0), QStringLiteral("UTF-8"));
        QCOMPARE(read.encoding, QStringLiteral("UTF-8"));
        QCOMPARE(read.replaced, 2);
        QCOMPARE(read.entries.size(), 50);
    }

    void crlfWithoutTextMode()
    {
        // A caller that forgets the text mode still gets its blocks.
        const QList<SrtEntry> got = parseBytes("1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n", QIODevice::ReadOnly);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.first().text, QStringLiteral("A"));
    }

    void utf16WithByteOrderMark()
    {
        const QString text = QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\n字幕\n\n");
        QByteArray bytes("\xFF\xFE");
        for (QChar c : text) {
            bytes.append(char(c.unicode() & 0xff));
            bytes.append(char(c.unicode() >> 8));
        }
        const QList<SrtEntry> got = parseBytes(bytes, QIODevice::ReadOnly);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.first().text, QStringLiteral("字幕"));
    }

    void undecodableBytesDoNotStopTheParse()
    {
        const QList<SrtEntry> got = parseBytes("1\n00:00:01,000 --> 00:00:02,000\nA\xff\xfe" "B\n\n"
                                               "2\n00:00:03,000 --> 00:00:04,000\nC\n\n");
        QCOMPARE(got.size(), 2);
        QVERIFY(got.first().text.startsWith(QLatin1Char('A')));
        QCOMPARE(got.at(1).text, QStringLiteral("C"));
    }
};

QTEST_GUILESS_MAIN(tst_SrtImport)
#include "tst_srtimport.moc"
