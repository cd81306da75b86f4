// SRT import: small files of every shape a user brings (byte-order mark, CR LF, overlapping
// blocks, a last block without its blank line, "." before the milliseconds, an empty file), read
// through a real file opened as the import opens it.
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/srtimport.h"

// Registers the list type with Qt's meta-type system so that QTest::addColumn and QFETCH can carry
// a whole expected list in each data row of parse_data; without it the data table does not build.
Q_DECLARE_METATYPE(QList<SrtEntry>)

namespace {
// Builds an expected entry in one expression so that each row of parse_data fits its expectation
// on a line; start and end are in milliseconds, as the parser gives them.
SrtEntry entry(int index, qint64 start, qint64 end, const QString &text)
{
    SrtEntry e;
    e.index = index;
    e.startMs = start;
    e.endMs = end;
    e.text = text;
    return e;
}
}  // namespace

// Every test writes its input into m_dir, a temporary folder removed with the test object, so no
// input file outlives the run.
class tst_SrtImport : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    // Writes the bytes to a real file and reopens it, so the parser reads through a QFile as the
    // import does rather than from a buffer. The default mode adds Text, in which QFile turns CR
    // LF into LF before the parser sees it; callers pass ReadOnly alone to hand the parser the raw
    // line ends. An open that fails yields an empty list.
    QList<SrtEntry> parseBytes(const QByteArray &bytes, QIODevice::OpenMode mode = QIODevice::ReadOnly | QIODevice::Text)
    {
        // One fixed name for every call: Truncate below clears what the previous row wrote.
        const QString path = m_dir.filePath(QStringLiteral("import.srt"));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        out.write(bytes);
        // Closed before the second QFile opens the same path, so every written byte is on disk
        // when it is read back.
        out.close();
        QFile in(path);
        if (!in.open(mode))
            return {};
        return parseSrtFile(&in);
    }

private slots:
    // Every later test writes into this folder, so a folder that could not be made stops the run
    // here.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<SrtEntry>>("expected");

        // Times in the third block: 00:01:05,010 is 65 s plus 10 ms, 65010 ms; 01:00:00,000 is one
        // hour, 3600000 ms.
        const QByteArray three = "1\n00:00:01,000 --> 00:00:02,500\nOne\n\n"
                                 "2\n00:00:03,000 --> 00:00:04,000\nTwo\n\n"
                                 "3\n00:01:05,010 --> 01:00:00,000\nThree\n\n";
        const QList<SrtEntry> threeEntries{entry(1, 1000, 2500, "One"), entry(2, 3000, 4000, "Two"),
                                           entry(3, 65010, 3600000, "Three")};
        QTest::newRow("three blocks") << three << threeEntries;
        // The three bytes go before the first number line, which must still be read as block 1.
        QTest::newRow("utf-8 byte-order mark") << QByteArray("\xEF\xBB\xBF") + three << threeEntries;
        QByteArray crlf = three;
        // Every line feed becomes CR LF, so each blank separator line becomes "\r\n\r\n".
        crlf.replace("\n", "\r\n");
        QTest::newRow("CR LF line ends") << crlf << threeEntries;
        // Most files of other programs end so: the last block is read all the same.
        QTest::newRow("last block ends with one line feed") << QByteArray(three).chopped(1) << threeEntries;
        // chopped(2) removes the final "\n\n", leaving "Three" with no line end at all.
        QTest::newRow("last block ends without a line feed") << QByteArray(three).chopped(2) << threeEntries;
        // chopped(4) removes the final "\r\n\r\n", the CR LF form of the row above.
        QTest::newRow("CR LF, last block without a line end") << QByteArray(crlf).chopped(4) << threeEntries;
        QTest::newRow("byte-order mark, CR LF, no blank line at the end")
            << QByteArray("\xEF\xBB\xBF") + QByteArray(crlf).chopped(2) << threeEntries;
        // A blank line inside a block (written so by some programs, and by ours once) ends
        // neither the block nor its text: the lines after it stay, without the blank line.
        QTest::newRow("blank line inside a block")
            << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nFirst line\n\nSecond line\n\n"
                          "2\n00:00:03,000 --> 00:00:04,000\n\nMeet me at seven\n\n")
            << QList<SrtEntry>{entry(1, 1000, 2000, "First line\nSecond line"), entry(2, 3000, 4000, "Meet me at seven")};
        // A block without text keeps its place and does not take the next block for its text.
        QTest::newRow("block without text")
            << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n\n2\n00:00:03,000 --> 00:00:04,000\nTwo\n\n")
            << QList<SrtEntry>{entry(1, 1000, 2000, ""), entry(2, 3000, 4000, "Two")};
        // Block 2 ends at 4000 ms; block 1, listed next, starts at 1000 ms, before that end, and
        // is dropped; block 3 starts at 5000 ms and is kept although the file stops right after
        // its text.
        QTest::newRow("blocks out of order: the earlier one listed later is dropped")
            << QByteArray("2\n00:00:03,000 --> 00:00:04,000\nTwo\n\n1\n00:00:01,000 --> 00:00:02,000\nOne\n\n"
                          "3\n00:00:05,000 --> 00:00:06,000\nThree")
            << QList<SrtEntry>{entry(2, 3000, 4000, "Two"), entry(3, 5000, 6000, "Three")};
        // 99999999999 is above the int maximum of 2147483647: the block is still taken, with index
        // 0.
        QTest::newRow("number above the int range reads 0")
            << QByteArray("99999999999\n00:00:01,000 --> 00:00:02,000\nA\n")
            << QList<SrtEntry>{entry(0, 1000, 2000, "A")};
        // The hour "0" has one digit, so block 1 has no time line and is dropped whole rather than
        // read with another time; block 2 is unaffected.
        QTest::newRow("time line with a field of one digit is no time line")
            << QByteArray("1\n0:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n")
            << QList<SrtEntry>{entry(2, 3000, 4000, "B")};
        // Block 2 starts at 4000 ms, before block 1 ends at 5000 ms, and is dropped; block 3
        // starts at exactly 5000 ms, so a start equal to the last kept end is not an overlap.
        QTest::newRow("overlapping block dropped, one starting at the last end kept")
            << QByteArray("1\n00:00:01,000 --> 00:00:05,000\nA\n\n"
                          "2\n00:00:04,000 --> 00:00:06,000\nB\n\n"
                          "3\n00:00:05,000 --> 00:00:07,000\nC\n\n")
            << QList<SrtEntry>{entry(1, 1000, 5000, "A"), entry(3, 5000, 7000, "C")};
        // Only the comma is taken before the milliseconds: the block written with periods is
        // dropped and the next one is still read.
        QTest::newRow("period before the milliseconds")
            << QByteArray("1\n00:00:01.000 --> 00:00:02.000\nDot\n\n"
                          "2\n00:00:03,000 --> 00:00:04,000\nComma\n\n")
            << QList<SrtEntry>{entry(2, 3000, 4000, "Comma")};
        // The index is the 7 that opens its line, anything after the end time is ignored, and the
        // two text lines are joined by one line feed.
        QTest::newRow("two-line text, positions after the time")
            << QByteArray("7 extra\n00:00:01,000 --> 00:00:02,000 X1:10 X2:20\nfirst line\nsecond line\n\n")
            << QList<SrtEntry>{entry(7, 1000, 2000, "first line\nsecond line")};
        QTest::newRow("chinese text and italics kept as written")
            << QByteArray("1\n00:00:00,000 --> 00:00:01,000\n<i>你好世界</i>\n\n")
            << QList<SrtEntry>{entry(1, 0, 1000, QStringLiteral("<i>你好世界</i>"))};
        // Fields are not limited to 59: 00:00:75,000 is 75000 ms and 00:01:80,000 is 60000 + 80000
        // = 140000 ms.
        QTest::newRow("seconds above 59 counted as they are")
            << QByteArray("1\n00:00:75,000 --> 00:01:80,000\nLong\n\n")
            << QList<SrtEntry>{entry(1, 75000, 140000, "Long")};
        // A long run of digits before the first block once cost the expression its match limit,
        // and then no block was found at all.
        for (const int digits : {5000, 50000})
            QTest::addRow("%d digits before the blocks", digits)
                << QByteArray(digits, '7') + "\n" + three << threeEntries;
        // Of the two numbers in the line, the first, 12, becomes the index.
        QTest::newRow("digits inside a block's number line")
            << QByteArray("no. 12 of 3\n00:00:01,000 --> 00:00:02,000\nA\n\n")
            << QList<SrtEntry>{entry(12, 1000, 2000, "A")};
        // An empty file and a file with no time line both give an empty list rather than a
        // failure.
        QTest::newRow("empty file") << QByteArray() << QList<SrtEntry>{};
        QTest::newRow("not subtitles") << QByteArray("hello\nworld\n\n") << QList<SrtEntry>{};
    }

    // Sizes are compared first so a missing or extra entry fails before the loop; each field is
    // then compared on its own so a failure names the field.
    void parse()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<SrtEntry>, expected);
        const QList<SrtEntry> got = parseBytes(bytes);
        QCOMPARE(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i) {
            QCOMPARE(got.at(i).index, expected.at(i).index);
            QCOMPARE(got.at(i).startMs, expected.at(i).startMs);
            QCOMPARE(got.at(i).endMs, expected.at(i).endMs);
            QCOMPARE(got.at(i).text, expected.at(i).text);
        }
    }

    // The whole file read as the import reads it: what it held and what it skipped, or why it
    // was not read.
    void readFile_data()
    {
        // The error column holds whether SrtFileRead::error is non-empty, not the message itself.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<bool>("error");
        // In order.srt, A (5000 to 6000 ms) is kept, B (starts at 1000) and C (starts at 5500)
        // begin before 6000 and are skipped, D (starts at 7000) is kept: 2 entries, 2 skipped.
        QTest::newRow("out-of-order blocks are counted") << "order.srt" << 2 << 2 << false;
        QTest::newRow("missing file") << "missing.srt" << 0 << 0 << true;
        QTest::newRow("a folder") << "folder.srt" << 0 << 0 << true;
        QTest::newRow("far larger than any subtitle file") << "huge.srt" << 0 << 0 << true;
    }
    // Every row writes all three inputs and then reads only the one it names.
    void readFile()
    {
        QFETCH(QString, name);
        QFETCH(int, entries);
        QFETCH(int, skipped);
        QFETCH(bool, error);
        QDir dir(m_dir.path());
        {
            // The file is written inside its own scope so it is closed, its bytes flushed, before
            // readSrtFile opens it.
            QFile order(dir.filePath(QStringLiteral("order.srt")));
            QVERIFY(order.open(QIODevice::WriteOnly));
            order.write("1\n00:00:05,000 --> 00:00:06,000\nA\n\n"
                        "2\n00:00:01,000 --> 00:00:02,000\nB\n\n"
                        "3\n00:00:05,500 --> 00:00:07,000\nC\n\n"
                        "4\n00:00:07,000 --> 00:00:08,000\nD\n\n");
        }
        // The result is not checked: from the second row on, the folder already exists.
        dir.mkdir(QStringLiteral("folder.srt"));
        {
            // Sparse: it costs no disk, and a reader that read it whole would hold 64 MB.
            QFile huge(dir.filePath(QStringLiteral("huge.srt")));
            QVERIFY(huge.open(QIODevice::WriteOnly));
            huge.write("1\n00:00:01,000 --> 00:00:02,000\nA\n\n");
            // One byte over the limit, so the size alone must make the read refuse the file,
            // whatever its first block holds.
            QVERIFY(huge.resize(kMaxSrtFileBytes + 1));
        }
        const SrtFileRead read = readSrtFile(dir.filePath(name));
        QCOMPARE(read.entries.size(), entries);
        QCOMPARE(read.skipped, skipped);
        QCOMPARE(!read.error.isEmpty(), error);
        // tooLarge is set only for the oversized file; the missing file and the folder fail with
        // an error but without it.
        QCOMPARE(read.tooLarge, name == QLatin1String("huge.srt"));
    }

    // Without Text mode each line reaches the parser ending in "\r"; the text must still come out
    // as "A", not "A\r".
    void crlfWithoutTextMode()
    {
        // A caller that forgets the text mode still gets its blocks.
        const QList<SrtEntry> got = parseBytes("1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n", QIODevice::ReadOnly);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.first().text, QStringLiteral("A"));
    }

    void utf16WithByteOrderMark()
    {
        // Built by hand as little-endian UTF-16: the two bytes of the byte-order mark, then the
        // low and the high byte of each character; both Chinese characters lie in the basic plane,
        // so each is one QChar.
        const QString text = QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\n字幕\n\n");
        QByteArray bytes("\xFF\xFE");
        for (QChar c : text) {
            bytes.append(char(c.unicode() & 0xff));
            bytes.append(char(c.unicode() >> 8));
        }
        // ReadOnly alone, so the decoding rests on the parser finding the byte-order mark, not on
        // the device.
        const QList<SrtEntry> got = parseBytes(bytes, QIODevice::ReadOnly);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.first().text, QStringLiteral("字幕"));
    }

    void undecodableBytesDoNotStopTheParse()
    {
        // The literal is split after "\xfe" because a C++ hex escape would otherwise take the
        // following B as one more hex digit.
        const QList<SrtEntry> got = parseBytes("1\n00:00:01,000 --> 00:00:02,000\nA\xff\xfe" "B\n\n"
                                               "2\n00:00:03,000 --> 00:00:04,000\nC\n\n");
        QCOMPARE(got.size(), 2);
        // Only the leading A is checked: what the two bad bytes turn into is left open; the point
        // is that block 2 is still found.
        QVERIFY(got.first().text.startsWith(QLatin1Char('A')));
        QCOMPARE(got.at(1).text, QStringLiteral("C"));
    }
};

// No widgets are used, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(tst_SrtImport)
#include "tst_srtimport.moc"
