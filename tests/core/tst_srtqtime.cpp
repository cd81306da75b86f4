// Subtitle time: milliseconds to and from "hh:mm:ss,zzz".
#include <QTest>

#include "core/srtqtime.h"

class TestSRTQTime : public QObject
{
    Q_OBJECT
private slots:
    // Each row pairs a millisecond count with the text SRTQTime gives for it; counts of 24 hours
    // or more, and negative ones, give an empty string.
    void fromMs_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0LL << "00:00:00,000";
        QTest::newRow("1h2m3s456") << 3723456LL << "01:02:03,456";
        QTest::newRow("last ms of the day") << 86399999LL << "23:59:59,999";
        QTest::newRow("24 h is null") << 86400000LL << "";
        QTest::newRow("256 h is null, not wrapped") << 256LL * 3600000 << "";
        QTest::newRow("negative is null") << -1LL << "";
    }
    void fromMs()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        const SRTQTime t(ms);
        QCOMPARE(t.toString(QStringLiteral("hh:mm:ss,zzz")), text);
        // The conversion back to milliseconds is checked only for rows that produced text, because
        // only those hold a valid time.
        if (!text.isEmpty())
            QCOMPARE(t.toMs(), ms);
    }

    // Only two-digit hours below 24 followed by a comma before the milliseconds are accepted; the
    // ms column gives the stored value afterwards.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("valid") << "01:02:03,456" << true << 3723456LL;
        QTest::newRow("full stop") << "01:02:03.456" << false << 1000LL;
        QTest::newRow("hour 24") << "24:00:00,000" << false << 1000LL;
        QTest::newRow("one-digit hour") << "1:02:03,456" << false << 1000LL;
        QTest::newRow("empty") << "" << false << 1000LL;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, ms);
        // Starting at 1000 ms lets each failing row show that fromString keeps the earlier time.
        SRTQTime t(1000);
        QCOMPARE(t.fromString(text), ok);
        QCOMPARE(t.toMs(), ms);  // unchanged on failure
    }

    void nullTime()
    {
        const SRTQTime t;
        // A default-constructed time is null: the test pins the value toMs reports for it, and
        // toString gives an empty string.
        QCOMPARE(t.toMs(), -3661001LL);
        QVERIFY(t.toString(QStringLiteral("hh:mm:ss")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSRTQTime)
#include "tst_srtqtime.moc"
