// Subtitle records: equality, byte-exact stream forms (current and older), debug forms.
#include <QBuffer>
#include <QSignalSpy>
#include <QTest>

#include "engines/my_sub.h"

namespace {
// Serializes one value with a default QDataStream, which is big-endian and uses the current stream
// version.
template <typename T>
QByteArray write(const T &value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << value;
    return bytes;
}

// The flag defaults to 1, the value that current samples are expected to read back with.
My_sub sample(qint64 time, QStringList texts, QList<QRect> boxes = {}, qint16 flag = 1)
{
    My_sub s;
    s.time = time;
    s.texts = texts;
    s.boxes = boxes;
    s.flag = flag;
    return s;
}

// Pieces of the stream form, spelled out by hand.
const QByteArray kTime1000 = QByteArray::fromHex("00000000000003e8");
// The string "A" as QString writes it: a 4-byte length of 2 bytes, then UTF-16 big-endian 0041.
const QByteArray kStrA = QByteArray::fromHex("000000020041");
// QRect streams left, top, right and bottom as 32-bit values; right is 1+3-1 = 3 and bottom is
// 2+4-1 = 5.
const QByteArray kRect1234 = QByteArray::fromHex("00000001000000020000000300000005");  // QRect(1,2,3x4)
}  // namespace

class TestMySub : public QObject
{
    Q_OBJECT
private slots:
    void equality_data()
    {
        QTest::addColumn<My_sub>("a");
        QTest::addColumn<My_sub>("b");
        QTest::addColumn<bool>("equal");
        // Equality looks only at time and texts: boxes and flag differ here, yet the two are
        // equal.
        QTest::newRow("boxes and flag differ") << sample(10, {"x", "y"}, {QRect(0, 0, 5, 5)}, 1)
                                               << sample(10, {"x", "y"}, {}, -1) << true;
        QTest::newRow("time differs") << sample(10, {"x"}) << sample(11, {"x"}) << false;
        QTest::newRow("case differs") << sample(10, {"x"}) << sample(10, {"X"}) << false;
        // An extra empty line still makes them unequal, and texts are compared case-sensitively.
        QTest::newRow("line count differs") << sample(10, {"x"}) << sample(10, {"x", ""}) << false;
        QTest::newRow("both empty") << sample(0, {}) << sample(0, {}) << true;
    }
    void equality()
    {
        QFETCH(My_sub, a);
        QFETCH(My_sub, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
        QCOMPARE(a != b, !equal);
    }

    void mySubWrittenByteExact()
    {
        // Layout: 64-bit time, 32-bit line count, the lines, a 16-bit flag of 1, a 32-bit box
        // count, then the boxes.
        const QByteArray expected = kTime1000 + QByteArray::fromHex("00000001") + kStrA + QByteArray::fromHex("0001")
                                    + QByteArray::fromHex("00000001") + kRect1234;
        QCOMPARE(write(sample(1000, {"A"}, {QRect(1, 2, 3, 4)})).toHex(), expected.toHex());
    }

    void mySubRoundTrip()
    {
        // Non-Latin text and negative rectangle coordinates must survive the round trip.
        const My_sub in = sample(123456789012LL, {"第一行", "second"}, {QRect(1, 2, 3, 4), QRect(-5, 6, 70, 8)});
        QByteArray bytes = write(in);
        QDataStream s(bytes);
        My_sub out;
        s >> out;
        QCOMPARE(s.status(), QDataStream::Ok);
        QCOMPARE(out.time, in.time);
        QCOMPARE(out.texts, in.texts);
        QCOMPARE(out.boxes, in.boxes);
        QCOMPARE(out.flag, qint16(1));
        // Nothing is left unread, so the reader takes exactly the bytes the writer produced.
        QVERIFY(s.atEnd());
    }

    // An older sample ends after its lines; the FF FF that follows belongs to the next value.
    void olderMySubLeavesFollowingBytes()
    {
        // FFFFFFFF is how QDataStream writes a null QString, so reading it as the next string
        // gives a null string.
        QByteArray bytes = kTime1000 + QByteArray::fromHex("00000001") + kStrA + QByteArray::fromHex("ffffffff");
        QDataStream s(bytes);
        My_sub sub;
        // A box set beforehand shows that reading an older sample clears the boxes.
        sub.boxes = {QRect(1, 1, 1, 1)};
        QString next = QStringLiteral("not read");
        s >> sub >> next;
        QCOMPARE(s.status(), QDataStream::Ok);
        // Older data is marked with flag -1 and no boxes.
        QCOMPARE(sub.flag, qint16(-1));
        QVERIFY(sub.boxes.isEmpty());
        QCOMPARE(sub.texts, QStringList{"A"});
        // The string after the sample consumed the FF bytes, which shows the sample reader stopped
        // right after its lines.
        QVERIFY(next.isNull());
        QVERIFY(s.atEnd());
    }

    // A sample read from older data writes back in a form that reads back (as a current one).
    void flagMinusOneReadsBack()
    {
        // The first sample has flag -1 but boxes; once written and read back its flag is 1 and its
        // boxes are kept, and the second sample still lines up after it.
        QByteArray bytes = write(QList<My_sub>{sample(5, {"a"}, {QRect(1, 2, 3, 4)}, -1), sample(6, {"b"})});
        QDataStream s(bytes);
        QList<My_sub> back;
        s >> back;
        QCOMPARE(s.status(), QDataStream::Ok);
        QCOMPARE(back.size(), 2);
        QCOMPARE(back[0].boxes, QList<QRect>{QRect(1, 2, 3, 4)});
        QCOMPARE(back[0].flag, qint16(1));
        QCOMPARE(back[1].texts, QStringList{"b"});
        QVERIFY(s.atEnd());
    }

    void truncatedSampleListIsEmptied()
    {
        QByteArray bytes = write(QList<My_sub>{sample(5, {"a"}), sample(6, {"b"})});
        // The second sample has no boxes, so its last 6 bytes are the 2-byte flag and the 4-byte
        // box count.
        bytes.chop(6);
        QDataStream s(bytes);
        // Pre-filled so the test shows the old contents are dropped as well, not just that nothing
        // was added.
        QList<My_sub> back{sample(1, {"old"})};
        s >> back;
        QVERIFY(back.isEmpty());
        // The list ends up empty rather than holding the first, complete sample.
        QCOMPARE(s.status(), QDataStream::ReadPastEnd);
    }

    void mySubOkListWrittenByteExact()
    {
        My_sub_ok line;
        line.intime = 1000;
        line.outtime = 2000;
        line.text = QStringLiteral("Hi");
        line.test_text = QStringLiteral("t");
        // Inserted with "ja" first, yet the expected bytes put "en" before it, so translations are
        // written in ascending code order.
        line.translations.insert(QStringLiteral("ja"), QStringLiteral("A"));
        line.translations.insert(QStringLiteral("en"), QStringLiteral("Hello"));
        const QByteArray expected = QByteArray::fromHex(
            "00000001"                             // one line
            "00000000000003e8" "00000000000007d0"  // in, out
            "0000000400480069"                     // "Hi"
            "00000000"                             // no samples
            "000000020074"                         // test_text "t"
            "000000020032"                         // format tag "2"
            "00000002"                             // two translations, codes ascending
            "000000040065006e" "0000000a00480065006c006c006f"
            "00000004006a0061" "000000020041");
        QCOMPARE(write(QList<My_sub_ok>{line}).toHex(), expected.toHex());
    }

    void mySubOkRoundTrip()
    {
        My_sub_ok a;
        a.intime = 500;
        a.outtime = 2500;
        a.text = QStringLiteral("两行\nsecond");
        a.list = {sample(500, {"两行", "second"}, {QRect(0, 0, 10, 10), QRect(0, 12, 10, 10)}), sample(540, {"两行"})};
        a.test_text = QStringLiteral("kept");
        a.translations = {{QStringLiteral("en"), QStringLiteral("Two lines")}};
        My_sub_ok b;  // empty test text and no translations
        b.intime = 3000;
        b.outtime = 4000;
        // This tag is set on purpose; on reading back it comes back as "2".
        b.formatTag = QStringLiteral("7");

        QByteArray bytes = write(QList<My_sub_ok>{a, b});
        QDataStream s(bytes);
        QList<My_sub_ok> back;
        s >> back;
        QCOMPARE(s.status(), QDataStream::Ok);
        QVERIFY(s.atEnd());
        QCOMPARE(back.size(), 2);
        QCOMPARE(back[0].intime, a.intime);
        QCOMPARE(back[0].outtime, a.outtime);
        QCOMPARE(back[0].text, a.text);
        QCOMPARE(back[0].list, a.list);
        QCOMPARE(back[0].list[0].boxes, a.list[0].boxes);
        QCOMPARE(back[0].test_text, a.test_text);
        QCOMPARE(back[0].translations, a.translations);
        // The uuid is not written, so each line read back gets a new one, different from the
        // original and from each other.
        QVERIFY(back[0].uuid != a.uuid);
        QVERIFY(back[0].uuid != back[1].uuid);
        // An empty test text comes back as this fixed text.
        QCOMPARE(back[1].test_text, QStringLiteral("默认文字"));
        QVERIFY(back[1].translations.isEmpty());
        QCOMPARE(back[1].formatTag, QStringLiteral("2"));
    }

    // Older lines end after their second text; the four zero bytes belong to what follows.
    void olderMySubOkList()
    {
        // The older line form stops after test_text, with no format tag and no translations.
        const QByteArray older = QByteArray::fromHex("00000001" "00000000000003e8" "00000000000007d0"
                                                     "0000000400480069" "00000000" "000000020074");
        QByteArray bytes = older + QByteArray::fromHex("00000000");
        QDataStream s(bytes);
        QList<My_sub_ok> back;
        quint32 next = 99;
        s >> back >> next;
        QCOMPARE(s.status(), QDataStream::Ok);
        QCOMPARE(back.size(), 1);
        QCOMPARE(back[0].text, QStringLiteral("Hi"));
        QCOMPARE(back[0].test_text, QStringLiteral("t"));
        QVERIFY(back[0].translations.isEmpty());
        // The four zero bytes are left for the next read, which gets 0.
        QCOMPARE(next, 0u);
        QVERIFY(s.atEnd());

    }

    void truncatedLineListIsEmptied()
    {
        My_sub_ok line;
        line.text = QStringLiteral("x");
        QByteArray bytes = write(QList<My_sub_ok>{line, line});
        // Cutting off 3 bytes leaves the second line incomplete.
        bytes.chop(3);
        QDataStream s(bytes);
        QList<My_sub_ok> back{line};
        s >> back;
        QVERIFY(back.isEmpty());
        // A cut-off list is emptied, including the line it held beforehand, and the stream reports
        // an error.
        QVERIFY(s.status() != QDataStream::Ok);
    }

    void copiesKeepIdentity()
    {
        My_sub_ok a;
        My_sub_ok b = a;
        // Copies share the uuid, while each newly constructed line gets a new one.
        QCOMPARE(b.uuid, a.uuid);
        QVERIFY(My_sub_ok().uuid != a.uuid);
        // The uuid is kept as text in braces.
        QVERIFY(a.uuid.startsWith('{') && a.uuid.endsWith('}'));
    }

    void travelThroughQueuedSignals()
    {
        // Both types are registered by name, so queued signal connections can carry them.
        QVERIFY(QMetaType::fromName("My_sub").isValid());
        QVERIFY(QMetaType::fromName("QList<My_sub_ok>").isValid());
        // The meta-type knows the equality and the stream forms.
        QVERIFY(QMetaType::fromType<My_sub>().isEqualityComparable());
        QVERIFY(QMetaType::fromType<My_sub>().hasRegisteredDataStreamOperators());
    }

    void debugForms()
    {
        QString text;
        // The sample's debug form shows its time after the label 时间:.
        QDebug(&text) << sample(7, {"a"});
        QVERIFY(text.contains(QStringLiteral("时间:")));
        QVERIFY(text.contains('7'));
        My_sub_ok line;
        line.intime = 11;
        line.outtime = 22;
        line.text = QStringLiteral("txt");
        text.clear();
        QDebug(&text) << line;
        for (const char *label : {"intime:", "outtime:", "text:", "test_text:", "list:"})
            QVERIFY2(text.contains(QLatin1String(label)), label);
    }
};

QTEST_GUILESS_MAIN(TestMySub)
#include "tst_my_sub.moc"
