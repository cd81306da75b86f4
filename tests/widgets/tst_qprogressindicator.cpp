// The busy indicator: capsule geometry at two sizes, nothing drawn while stopped unless asked,
// the animation steps and the delay change.
#include <QtTest>

#include <QDir>
#include <QPainter>

#include "widgets/qprogressindicator.h"
#include "screenshot.h"

namespace {

QImage paintOnWhite(QProgressIndicator &w)
{
    QImage image(w.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool isDark(const QImage &image, int x, int y) { return qGray(image.pixel(x, y)) < 80; }
bool isWhite(const QImage &image, int x, int y) { return qGray(image.pixel(x, y)) > 250; }

}  // namespace

class tst_QProgressIndicator : public QObject
{
    Q_OBJECT
private slots:
    void defaults()
    {
        QProgressIndicator w;
        QCOMPARE(w.sizeHint(), QSize(20, 20));
        QCOMPARE(w.heightForWidth(37), 37);
        QCOMPARE(w.animationDelay(), 40);
        QVERIFY(!w.isAnimated());
        QVERIFY(!w.isDisplayedWhenStopped());
        QCOMPARE(w.color(), QColor(Qt::black));
        QCOMPARE(w.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(w.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(w.focusPolicy(), Qt::NoFocus);
    }

    void stoppedDrawsNothingUnlessAsked()
    {
        QProgressIndicator w;
        w.resize(20, 20);
        const QImage blank = paintOnWhite(w);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                QVERIFY2(isWhite(blank, x, y), qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));

        w.setDisplayedWhenStopped(true);
        const QImage still = paintOnWhite(w);
        QVERIFY(isDark(still, 9, 2));
    }

    // The leading capsule points up at angle 0, from `outer` pixels above the centre down to
    // outer - L; the capsule opposite it is half transparent. Centre of a 20 x 20 widget: (9, 9).
    void capsuleGeometry_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("outer");   // int(outer)
        QTest::addColumn<int>("length");  // L
        QTest::newRow("20x20") << QSize(20, 20) << 9 << 6;
        QTest::newRow("64x40, thinner capsules") << QSize(64, 40) << 19 << 12;
    }
    void capsuleGeometry()
    {
        QFETCH(QSize, size);
        QFETCH(int, outer);
        QFETCH(int, length);
        QProgressIndicator w;
        w.resize(size);
        w.setDisplayedWhenStopped(true);
        const QImage image = paintOnWhite(w);
        const QPoint c = w.rect().center();
        // Inside the leading capsule, near both of its ends.
        QVERIFY(isDark(image, c.x(), c.y() - outer + 1));
        QVERIFY(isDark(image, c.x(), c.y() - outer + length - 2));
        // Inside the inner hole and in the corners outside the circle nothing is drawn.
        QVERIFY(isWhite(image, c.x(), c.y()));
        QVERIFY(isWhite(image, c.x(), c.y() - outer + length + 2));
        QVERIFY(isWhite(image, 0, 0));
        QVERIFY(isWhite(image, size.width() - 1, size.height() - 1));
        // The capsule six steps behind (pointing down) has half the opacity: grey, not black.
        const int g = qGray(image.pixel(c.x(), c.y() + outer - 2));
        QVERIFY2(g > 90 && g < 200, qPrintable(QString::number(g)));
    }

    void animationStepsAndStops()
    {
        QProgressIndicator w;
        w.resize(20, 20);
        w.setColor(Qt::red);
        w.startAnimation();
        QVERIFY(w.isAnimated());
        QCOMPARE(w.currentAngle(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(w.currentAngle() != 0, 10000);
        QCOMPARE(w.currentAngle() % 30, 0);
        const QImage running = paintOnWhite(w);
        bool anyRed = false;
        for (int y = 0; y < 20 && !anyRed; ++y)
            for (int x = 0; x < 20 && !anyRed; ++x)
                anyRed = qRed(running.pixel(x, y)) > 200 && qGreen(running.pixel(x, y)) < 60;
        QVERIFY(anyRed);

        w.startAnimation();  // while animating: only the angle is reset
        QVERIFY(w.isAnimated());
        w.stopAnimation();
        QVERIFY(!w.isAnimated());
        const int stoppedAt = w.currentAngle();
        QTest::qWait(200);
        QCOMPARE(w.currentAngle(), stoppedAt);
    }

    void delayChangeWhileStoppedOnlyStoresIt()
    {
        QProgressIndicator w;
        w.setAnimationDelay(100);
        QVERIFY(!w.isAnimated());
        QCOMPARE(w.animationDelay(), 100);
        QCOMPARE(w.property("delay").toInt(), 100);
        w.startAnimation();
        QVERIFY(w.isAnimated());
        w.setAnimationDelay(60);  // while running: restarted with the new delay
        QVERIFY(w.isAnimated());
        QCOMPARE(w.animationDelay(), 60);
        QTRY_VERIFY_WITH_TIMEOUT(w.currentAngle() != 0, 10000);
    }

    void screenshot()
    {
        QWidget frame;
        frame.resize(120, 60);
        QProgressIndicator small(&frame);
        small.setGeometry(10, 20, 20, 20);
        small.setDisplayedWhenStopped(true);
        QProgressIndicator large(&frame);
        large.setGeometry(50, 10, 64, 40);
        large.setColor(Qt::gray);
        large.setDisplayedWhenStopped(true);
        TestScreenshot::save(frame, QStringLiteral("qprogressindicator"));
    }
};

QTEST_MAIN(tst_QProgressIndicator)
#include "tst_qprogressindicator.moc"
