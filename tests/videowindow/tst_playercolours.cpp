// The colours of the player's pictures, as the program converts them: the video window paints, and
// the player-driven recognition is handed, pure red, green and blue bars as such, whatever colour
// encoding the file was written in, and a turned phone video upright. Qt's own conversion of the
// player's frames (QVideoFrame::toImage) shows red as orange under a real display; offscreen it
// happens to be right, so these tests look at what the program's own conversion gives: the pixels
// the window's view paints and the image the run's frame handler crops from. A wrong matrix, range
// or channel order fails them.
#include <QFileInfo>
#include <QGraphicsView>
#include <QMediaPlayer>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

#include <memory>

#include "core/my_video_suborc.h"
#include "core/tasktestsupport.h"
#include "core/videoframeconverter.h"
#include "screenshot.h"
#include "testsupport.h"
#include "videowindow/videopictureitem.h"
#include "videowindow/videoqtwidgets.h"

namespace {

constexpr int kPlayerTimeoutMs = 60000;

// The worst difference of one channel from the wanted colour, or a text naming the colour found.
QString barMismatch(QRgb got, QRgb want, int tolerance)
{
    const int worst = qMax(qAbs(qRed(got) - qRed(want)), qMax(qAbs(qGreen(got) - qGreen(want)), qAbs(qBlue(got) - qBlue(want))));
    if (worst <= tolerance)
        return QString();
    return QStringLiteral("(%1, %2, %3) instead of (%4, %5, %6)")
        .arg(qRed(got))
        .arg(qGreen(got))
        .arg(qBlue(got))
        .arg(qRed(want))
        .arg(qGreen(want))
        .arg(qBlue(want));
}

// The red, green and blue thirds of `area` in `picture`, looked at in the middle of each.
void checkBars(const QImage &picture, const QRect &area)
{
    QVERIFY(!picture.isNull());
    QVERIFY(picture.rect().contains(area));
    const QRgb wanted[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    for (int third = 0; third < 3; ++third) {
        const QPoint at(area.left() + area.width() * (2 * third + 1) / 6, area.top() + area.height() / 2);
        const QString mismatch = barMismatch(picture.pixel(at), wanted[third], 12);
        QVERIFY2(mismatch.isEmpty(), qPrintable(QStringLiteral("third %1: %2").arg(third).arg(mismatch)));
    }
}

// The middle of the fixtures' yellow mark (drawn at the top right of the upright picture).
QPointF yellowCentre(const QImage &picture)
{
    qint64 sx = 0, sy = 0, n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (qRed(p) > 170 && qGreen(p) > 170 && qBlue(p) < 90) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    return n < 20 ? QPointF(-1, -1) : QPointF(double(sx) / n, double(sy) / n);
}

}  // namespace

class TestPlayerColours : public QObject
{
    Q_OBJECT

    // The first frame the player hands its sink, converted as the run's frame handler does.
    static QImage firstPlayedFrame(const QString &path)
    {
        QMediaPlayer player;
        QVideoSink sink;
        player.setVideoOutput(&sink);
        player.setSource(QUrl::fromLocalFile(path));
        player.play();
        if (!QTest::qWaitFor([&sink] { return sink.videoFrame().isValid(); }, kPlayerTimeoutMs))
            return QImage();
        const QVideoFrame frame = sink.videoFrame();
        player.stop();
        return VideoFrameConverter::convert(frame);
    }

    static void addEncodings()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("BT.709, limited range") << "rgb_bt709_1278x720.mp4";
        QTest::newRow("BT.709 unmarked, HD") << "rgb_bt709_untagged_1278x720.mp4";
        QTest::newRow("BT.601, limited range") << "rgb_bt601_642x360.mp4";
        QTest::newRow("BT.709, full range") << "rgb_bt709_full_1278x720.mp4";
    }

private slots:
    void recognitionGetsTheTrueColours_data() { addEncodings(); }
    void recognitionGetsTheTrueColours()
    {
        QFETCH(QString, file);
        const QImage image = firstPlayedFrame(TestSupport::fixture(file));
        QVERIFY(!image.isNull());
        checkBars(image, image.rect());
    }

    void recognitionGetsTheUprightPicture_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("upright");
        // The turned files store the picture turned back (480 x 854 for a quarter turn) and say
        // how to show it upright.
        QTest::newRow("not turned") << "latin_854x480.mp4" << QSize(854, 480);
        QTest::newRow("turned 90") << "rotated90_854x480.mp4" << QSize(854, 480);
        QTest::newRow("turned 180") << "rotated180_854x480.mp4" << QSize(854, 480);
        QTest::newRow("turned 270") << "rotated270_854x480.mp4" << QSize(854, 480);
    }
    // The run crops the task's region, given in upright pixels, from the converted frame.
    void recognitionGetsTheUprightPicture()
    {
        QFETCH(QString, file);
        QFETCH(QSize, upright);
        const QImage image = firstPlayedFrame(TestSupport::fixture(file));
        QCOMPARE(image.size(), upright);
        const QPointF mark = yellowCentre(image);
        QVERIFY2(mark.x() > upright.width() / 2 && mark.y() >= 0 && mark.y() < upright.height() / 4,
                 qPrintable(QStringLiteral("the mark is at %1, %2").arg(mark.x()).arg(mark.y())));
    }

    void windowPaintsTheTrueColours_data() { addEncodings(); }
    void windowPaintsTheTrueColours()
    {
        QFETCH(QString, file);
        My_video_subORC task(QUrl::fromLocalFile(TestSupport::fixture(file)));
        QVERIFY(TaskTest::waitOpened(task));
        auto w = std::make_unique<VideoQtWidgets>();
        w->setTask(&task);
        w->resize(1398, 700);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(QTest::qWaitFor([&w] { return w->isInitialised(); }, kPlayerTimeoutMs));
        // What the window paints is its own picture item's, converted by the window.
        VideoPictureItem *item = w->pictureItem();
        QVERIFY(item);
        QVERIFY(QTest::qWaitFor([item] { return !item->picture().isNull(); }, kPlayerTimeoutMs));
        auto *view = w->findChild<QGraphicsView *>(QStringLiteral("graphicsView"));
        QVERIFY(view);
        const QImage painted = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        TestScreenshot::save(w.get(), QStringLiteral("playercolours_") + QFileInfo(file).completeBaseName());
        const QRect box = view->mapFromScene(item->sceneBoundingRect()).boundingRect();
        const qreal ratio = painted.devicePixelRatio();
        const QRect inImage(QPoint(int(box.left() * ratio), int(box.top() * ratio)),
                            QSize(int(box.width() * ratio), int(box.height() * ratio)));
        checkBars(painted, inImage.intersected(painted.rect()));
        w->close();
    }
};

QTEST_MAIN(TestPlayerColours)
#include "tst_playercolours.moc"
