// The container duration of media files, for files the player cannot give one for.
#include <QTest>

#include "platform/mediaprobe.h"
#include "testsupport.h"

class TestMediaProbe : public QObject
{
    Q_OBJECT
private slots:
    void duration_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<qint64>("tolerance");
        QTest::newRow("video") << "latin_854x480.mp4" << qint64(10000) << qint64(100);
        QTest::newRow("sound only") << "speech_only.m4a" << qint64(-1) << qint64(0);
        QTest::newRow("wave") << "speech.wav" << qint64(-1) << qint64(0);
        QTest::newRow("text file named .mp4") << "not_a_video.mp4" << qint64(0) << qint64(0);
        QTest::newRow("missing") << "no_such_file.mp4" << qint64(0) << qint64(0);
    }
    void duration()
    {
        QFETCH(QString, file);
        QFETCH(qint64, expected);
        QFETCH(qint64, tolerance);
        const qint64 ms = Quorvin::probeMediaDurationMs(TestSupport::fixture(file));
        if (expected < 0) {
            // Speech fixtures: a few seconds of speech with a pause.
            QVERIFY2(ms > 3000 && ms < 20000, qPrintable(QString::number(ms)));
        } else {
            QVERIFY2(qAbs(ms - expected) <= tolerance, qPrintable(QString::number(ms)));
        }
    }
};

QTEST_GUILESS_MAIN(TestMediaProbe)
#include "tst_mediaprobe.moc"
