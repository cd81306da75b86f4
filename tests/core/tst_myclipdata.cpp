// The clipboard record of a task's recognition attributes: its exact bytes for a known task, the
// round trip, and clipboard texts from elsewhere refused without a change to the record.
#include <QtTest>

#include <QDataStream>
#include <QMediaMetaData>

#include "core/my_video_suborc.h"
#include "core/myclipdata.h"

namespace {

// The record of tst_MyClipData::knownTaskGivesExactText, as Base64: type 2, region (10,20 100x50),
// 1920x1080, step 4, engine 4, ["en"], vad on, filter off, 1000..5000 ms.
const char kKnownRecord[] = "AAAAAgAAAAoAAAAUAAAAbQAAAEUAAAeAAAAEOEAQAAAAAAAAAAAABAAAAAEAAAAEAGUAbgEAAAAAAAAAA+gAAAAAAAATiA==";

// The Base64 text of raw record bytes, in the form that fromClipboardText takes in these tests.
QString encode(const QByteArray &bytes) { return QString::fromLatin1(bytes.toBase64()); }

// Bytes of a record written field by field, so single fields can be spoiled.
QByteArray recordBytes(qint32 type, double step, qint32 engine, quint32 languageCount = 1)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Fields go in the same order as the known record: type, region, video size, frame step,
    // engine, language count, then the languages.
    out << type << QRect(0, 0, 64, 32) << QSize(640, 360) << step << engine << languageCount;
    // Writes at most one language ("ch"), whatever the count claims, so a large count promises
    // strings that never follow.
    for (quint32 i = 0; i < qMin<quint32>(languageCount, 1); ++i)
        out << QStringLiteral("ch");
    // Vad off, smart filter on, range 0 to 2000 ms; limitsAccepted relies on the filter being on.
    out << false << true << qint64(0) << qint64(2000);
    return bytes;
}

}  // namespace

class tst_MyClipData : public QObject
{
    Q_OBJECT
private slots:
    void newRecordIsEmpty()
    {
        // A default-built record has every field at zero, null or empty.
        MyClipData clip;
        QCOMPARE(clip.clipType, 0);
        QVERIFY(clip.cropRect.isNull());
        QVERIFY(!clip.videoSize.isValid());
        QCOMPARE(clip.frameNumber_orc, 0.0);
        QVERIFY(clip.languages.isEmpty());
    }

    void knownTaskGivesExactText()
    {
        My_video_subORC task;
        task.record().cropRect = QRect(10, 20, 100, 50);
        // The video size comes from the task's Resolution metadata, not from a record field, and
        // still reaches the clipboard record.
        task.insertMetaData(QMediaMetaData::Resolution, QSize(1920, 1080));
        task.record().frameNumber_orc = 4;
        task.record().engineType = PPOCR_engine;
        task.record().languages = QStringList{QStringLiteral("en")};
        task.record().vad = true;
        task.record().smartFilter = false;
        task.record().timeRange_in = 1000;
        task.record().timeRange_out = 5000;
        MyClipData clip;
        // takeFrom also sets clipType to 2, which the next line checks.
        clip.takeFrom(task);
        QCOMPARE(clip.clipType, 2);
        const QString text = clip.toClipboardText();
        // 70 bytes (type 4, rect 16, size 8, step 8, engine 4, count 4, "en" 4+4, two bools 2, two
        // times 16) give 96 Base64 characters with "==" padding.
        QCOMPARE(text.size(), 96);
        QCOMPARE(text, QString::fromLatin1(kKnownRecord));
    }

    void roundTrip()
    {
        MyClipData clip;
        QVERIFY(clip.fromClipboardText(QString::fromLatin1(kKnownRecord)));
        QCOMPARE(clip.clipType, 2);
        QCOMPARE(clip.cropRect, QRect(10, 20, 100, 50));
        QCOMPARE(clip.videoSize, QSize(1920, 1080));
        QCOMPARE(clip.frameNumber_orc, 4.0);
        QCOMPARE(clip.engineType, int(PPOCR_engine));
        QCOMPARE(clip.languages, QStringList{QStringLiteral("en")});
        QVERIFY(clip.vad);
        QVERIFY(!clip.smartFilter);
        QCOMPARE(clip.timeRange_in, qint64(1000));
        QCOMPARE(clip.timeRange_out, qint64(5000));
    }

    void refused_data()
    {
        QTest::addColumn<QString>("text");
        // A valid type-2 record with engine 2; the later rows spoil one thing each against this
        // shape.
        const QByteArray good = recordBytes(2, 4, 2);
        QTest::newRow("text of another program") << QStringLiteral("Hello, this is just some text");
        QTest::newRow("not Base64") << QStringLiteral("@@@###");
        QTest::newRow("too few bytes") << encode(QByteArray::fromHex("00000002"));
        // Dropping the last 3 bytes cuts into the final qint64 of the time range.
        QTest::newRow("cut short") << encode(good.left(good.size() - 3));
        // One extra byte is enough for refusal, so the whole text must be taken up by the record.
        QTest::newRow("bytes after the record") << encode(good + QByteArray("x"));
        // The accepted values are then type 2, engines 1, 2 and 4, and frame steps from 1 to 1000.
        QTest::newRow("type 1") << encode(recordBytes(1, 4, 2));
        QTest::newRow("engine type 3") << encode(recordBytes(2, 4, 3));
        QTest::newRow("engine type 0") << encode(recordBytes(2, 4, 0));
        QTest::newRow("frame step 0") << encode(recordBytes(2, 0, 4));
        QTest::newRow("frame step 1001") << encode(recordBytes(2, 1001, 4));
        QTest::newRow("frame step NaN") << encode(recordBytes(2, qQNaN(), 4));
        // The count says 0xFFFFFFF0 strings, but only one follows, so reading runs past the end of
        // the data.
        QTest::newRow("language count far beyond the data") << encode(recordBytes(2, 4, 4, 0xFFFFFFF0u));
    }
    void refused()
    {
        QFETCH(QString, text);
        MyClipData clip;
        // The known record is loaded first so that a refused text can be seen to leave every field
        // as it was.
        QVERIFY(clip.fromClipboardText(QString::fromLatin1(kKnownRecord)));
        QVERIFY(!clip.fromClipboardText(text));
        // Unchanged by the refused text.
        QCOMPARE(clip.cropRect, QRect(10, 20, 100, 50));
        QCOMPARE(clip.engineType, int(PPOCR_engine));
        // Identical text after the refusal shows that every serialized field is unchanged, not
        // just the two compared above.
        QCOMPARE(clip.toClipboardText(), QString::fromLatin1(kKnownRecord));
    }

    void limitsAccepted_data()
    {
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("engine");
        // Steps 1 and 1000 are the edges of the accepted range, and 2.5 shows that a step need not
        // be whole.
        QTest::newRow("step 1, speech") << 1.0 << 1;
        QTest::newRow("step 1000, second OCR engine") << 1000.0 << 2;
        QTest::newRow("step 2.5, PaddleOCR") << 2.5 << 4;
    }
    void limitsAccepted()
    {
        QFETCH(double, step);
        QFETCH(int, engine);
        MyClipData clip;
        QVERIFY(clip.fromClipboardText(encode(recordBytes(2, step, engine))));
        QCOMPARE(clip.frameNumber_orc, step);
        QCOMPARE(clip.engineType, engine);
        QCOMPARE(clip.languages, QStringList{QStringLiteral("ch")});
        QVERIFY(clip.smartFilter);
    }
};

QTEST_MAIN(tst_MyClipData)
#include "tst_myclipdata.moc"
