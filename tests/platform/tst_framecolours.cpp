// The colours of decoded pictures: every conversion from a decoded frame to an RGB picture (the
// frames the subtitle search looks at, the thumbnail) shows pure red, green and blue as such,
// whatever colour encoding the file was written in. A conversion that takes every file as BT.601
// of limited range, or swaps channels, turns them into other colours.
#include <QImage>
#include <QTest>

#include "platform/mediaprobe.h"
#include "platform/videoframegrabber.h"
#include "testsupport.h"

class TestFrameColours : public QObject
{
    Q_OBJECT

    // The pictures' red, green and blue thirds, looked at in the middle of each.
    static void checkBars(const QImage &picture, int tolerance)
    {
        QVERIFY(!picture.isNull());
        const QRgb wanted[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
        for (int third = 0; third < 3; ++third) {
            const QRgb got = picture.pixel(picture.width() * (2 * third + 1) / 6, picture.height() / 2);
            const QRgb want = wanted[third];
            const int worst = qMax(qAbs(qRed(got) - qRed(want)),
                                   qMax(qAbs(qGreen(got) - qGreen(want)), qAbs(qBlue(got) - qBlue(want))));
            QVERIFY2(worst <= tolerance, qPrintable(QStringLiteral("third %1: (%2, %3, %4)")
                                                        .arg(third)
                                                        .arg(qRed(got))
                                                        .arg(qGreen(got))
                                                        .arg(qBlue(got))));
        }
    }

private slots:
    void barsKeepTheirColours_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("BT.709, limited range") << "rgb_bt709_1278x720.mp4";
        QTest::newRow("BT.709 unmarked, HD") << "rgb_bt709_untagged_1278x720.mp4";
        QTest::newRow("BT.601, limited range") << "rgb_bt601_642x360.mp4";
        QTest::newRow("BT.709, full range") << "rgb_bt709_full_1278x720.mp4";
    }
    void barsKeepTheirColours()
    {
        QFETCH(QString, file);
        const QString path = TestSupport::fixture(file);
        Quorvin::VideoFrameGrabber grabber;
        QVERIFY(grabber.open(path));
        const QImage frame = grabber.frameAt(500);
        QCOMPARE(frame.size(), grabber.frameSize());
        checkBars(frame, 12);
        // The thumbnail: scaled down, the middles of its thirds are still of one colour.
        const Quorvin::MediaSummary summary = Quorvin::summarizeMediaFile(path, QSize(112, 63));
        checkBars(summary.picture, 12);
    }
};

QTEST_GUILESS_MAIN(TestFrameColours)
#include "tst_framecolours.moc"
