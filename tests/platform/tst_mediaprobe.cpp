// The container duration of media files, for files the player cannot give one for, and where
// FFmpeg's own complaints about a file go.
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

#include "platform/mediaprobe.h"
#include "platform/videoframegrabber.h"
#include "platform/videostreamprobe.h"
#include "testsupport.h"

namespace {
// The mean absolute difference of the RGB channels of two pictures of one size.
double meanDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 255;
    const QImage p = a.convertToFormat(QImage::Format_RGB32);
    const QImage q = b.convertToFormat(QImage::Format_RGB32);
    qint64 sum = 0;
    for (int y = 0; y < p.height(); ++y) {
        for (int x = 0; x < p.width(); ++x) {
            const QRgb c = p.pixel(x, y);
            const QRgb d = q.pixel(x, y);
            sum += qAbs(qRed(c) - qRed(d)) + qAbs(qGreen(c) - qGreen(d)) + qAbs(qBlue(c) - qBlue(d));
        }
    }
    return double(sum) / (3.0 * p.width() * p.height());
}
}  // namespace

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

    void pictureAsPlayersShowIt_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("stored a quarter turned") << "rotated90_854x480.mp4";
        QTest::newRow("stored half turned") << "rotated180_854x480.mp4";
        QTest::newRow("stored three quarters turned") << "rotated270_854x480.mp4";
        QTest::newRow("small first stream, the main one marked (mp4)") << "smallfirst_854x480.mp4";
        QTest::newRow("small first stream, none marked (Matroska)") << "smallfirst_854x480.mkv";
    }
    // Every probe of a file gives the picture players show, as the plain 854 x 480 file does:
    // its size (upright, of the main stream), the thumbnail and a frame from the middle.
    void pictureAsPlayersShowIt()
    {
        QFETCH(QString, file);
        const QString path = TestSupport::fixture(file);
        const QString plain = TestSupport::fixture(QStringLiteral("latin_854x480.mp4"));

        const Quorvin::MediaSummary summary = Quorvin::summarizeMediaFile(path, QSize(112, 63));
        QVERIFY(summary.opened && summary.hasVideo);
        QCOMPARE(summary.frameSize, QSize(854, 480));
        QVERIFY(qAbs(summary.durationMs - 10000) <= 100);
        const QImage thumbnail = Quorvin::summarizeMediaFile(plain, QSize(112, 63)).picture;
        QCOMPARE(summary.picture.size(), thumbnail.size());
        QVERIFY2(meanDifference(summary.picture, thumbnail) < 6,
                 qPrintable(QString::number(meanDifference(summary.picture, thumbnail))));

        const std::optional<Quorvin::VideoStreamInfo> stream = Quorvin::probeVideoStream(path);
        QVERIFY(stream);
        QCOMPARE(stream->frameSize, QSize(854, 480));
        QVERIFY(qAbs(stream->durationMs - 10000) <= 100);

        Quorvin::VideoFrameGrabber grabber;
        Quorvin::VideoFrameGrabber plainGrabber;
        QVERIFY(grabber.open(path));
        QVERIFY(plainGrabber.open(plain));
        QCOMPARE(grabber.frameSize(), QSize(854, 480));
        QVERIFY(qAbs(grabber.durationMs() - 10000) <= 100);
        // "Hello World" at 1.2 s, and no subtitle at 2.8 s: the band looks like the plain file's.
        for (const qint64 ms : {qint64(1200), qint64(2800)}) {
            const QImage got = grabber.frameAt(ms);
            const QImage want = plainGrabber.frameAt(ms);
            QCOMPARE(got.size(), QSize(854, 480));
            const double difference = meanDifference(got, want);
            QVERIFY2(difference < 6, qPrintable(QStringLiteral("%1 ms: %2").arg(ms).arg(difference)));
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
