// The container duration of media files, for files the player cannot give one for, and where
// FFmpeg's own complaints about a file go.
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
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

    // A cut file makes FFmpeg complain ("moov atom not found"): that reaches the platform's
    // category as a warning, never standard error; its lesser remarks are debug lines there.
    void ffmpegComplaintsGoToThePlatformCategory()
    {
        QTemporaryDir dir;
        QFile source(TestSupport::fixture(QStringLiteral("latin_854x480.mp4")));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QString cut = dir.filePath(QStringLiteral("cut.mp4"));
        QFile out(cut);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(source.read(3000));
        out.close();

        static QList<QPair<QtMsgType, QString>> seen;  // category: text
        seen.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            seen.append({type, QString::fromLatin1(context.category) + QStringLiteral(": ") + text});
        });
        const qint64 ms = Quorvin::probeMediaDurationMs(cut);
        qInstallMessageHandler(previous);
        QCOMPARE(ms, qint64(0));
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().first, QtWarningMsg);
        QVERIFY2(seen.first().second.startsWith(QStringLiteral("quorvin.platform: FFmpeg: ")), qPrintable(seen.first().second));
        QVERIFY2(seen.first().second.contains(QStringLiteral("moov atom not found")), qPrintable(seen.first().second));
    }
};

QTEST_GUILESS_MAIN(TestMediaProbe)
#include "tst_mediaprobe.moc"
