// The time-range slider as a user drags it, offscreen: handle limits, the track's ends, handle
// precedence where they overlap, a click without movement, and no hit before the first paint.
#include <QtTest>

#include <QDir>

#include "videowindow/myslider.h"
#include "screenshot.h"

namespace {
constexpr int kWidth = 420;  // track from x 10, 400 px wide
constexpr int kHeight = 30;
// Maps a fraction to an x on the track, truncated: xOf(0.5) is 10 + 200 = 210 and xOf(0.25) is
// 110.
int xOf(double f) { return 10 + int(400 * f); }

}  // namespace

// Each slot builds its own slider. The handle rectangles are read directly from the slider's
// members, which only exist once a paint has placed them.
class tst_MySlider : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        MySlider slider;
        // The three spies count the reports of each handle separately, so the tests can check that
        // only the dragged handle reported.
        QSignalSpy in{&slider, &MySlider::inTimeUpdate};
        QSignalSpy out{&slider, &MySlider::outTimeUpdate};
        QSignalSpy now{&slider, &MySlider::nowTimeUpdate};
        // Out is set before in because, as settersKeepTheOrder shows, setInFraction clamps in to
        // the current out. Setting in first could clip 0.25 against whatever out held before.
        Fixture(double inF, double outF, double nowF, bool paint = true)
        {
            slider.setOrientation(Qt::Horizontal);
            slider.setMaximum(1000);
            slider.resize(kWidth, kHeight);
            slider.setOutFraction(outF);
            slider.setInFraction(inF);
            slider.setNowFraction(nowF);
            // When paint is false, the handles have no rectangles, which noHitBeforeTheFirstPaint
            // relies on.
            if (paint) {
                slider.show();
                slider.grab();  // paints, which places the handles
            }
        }
        // One move between press and release. dragLimits therefore expects two reports: one from
        // the move and one from the release at the same x.
        void drag(QPoint from, int toX)
        {
            QTest::mousePress(&slider, Qt::LeftButton, {}, from);
            QMouseEvent move(QEvent::MouseMove, QPointF(toX, from.y()), slider.mapToGlobal(QPointF(toX, from.y())),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&slider, &move);
            QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(toX, from.y()));
        }
    };

private slots:
    void dragLimits_data()
    {
        // The codes are also the values of activeHandle, and 0 means no handle.
        QTest::addColumn<int>("handle");  // 10 in, 20 out, 30 playhead
        QTest::addColumn<int>("toX");
        QTest::addColumn<double>("expected");
        // In is limited by out (0.75) and out by in (0.25); x positions outside the track clamp to
        // 0.0 or 1.0, whichever handle is dragged.
        QTest::newRow("in beyond out stops at out") << 10 << xOf(0.9) << 0.75;
        QTest::newRow("in left of the track") << 10 << -50 << 0.0;
        QTest::newRow("in inside") << 10 << xOf(0.5) << 0.5;
        QTest::newRow("out before in stops at in") << 20 << xOf(0.1) << 0.25;
        QTest::newRow("out right of the track") << 20 << kWidth + 80 << 1.0;
        QTest::newRow("playhead left of the track") << 30 << -20 << 0.0;
        QTest::newRow("playhead right of the track") << 30 << kWidth + 20 << 1.0;
        QTest::newRow("playhead inside") << 30 << xOf(0.3) << 0.3;
    }

    void dragLimits()
    {
        QFETCH(int, handle);
        QFETCH(int, toX);
        QFETCH(double, expected);
        // The starting fractions all rows share: in 0.25, out 0.75, playhead 0.6.
        Fixture f(0.25, 0.75, 0.6);
        const QRect from = handle == 10 ? f.slider.inHandleRect : handle == 20 ? f.slider.outHandleRect
                                                                               : f.slider.playheadRect;
        f.drag(from.center(), toX);
        QCOMPARE(f.slider.activeHandle, qint8(handle));
        QSignalSpy &spy = handle == 10 ? f.in : handle == 20 ? f.out : f.now;
        QCOMPARE(spy.count(), 2);  // one for the move, one for the release
        QCOMPARE(spy.last().at(0).toDouble(), expected);
        const double value = handle == 10 ? f.slider.inFraction : handle == 20 ? f.slider.outFraction
                                                                               : f.slider.nowFraction;
        QCOMPARE(value, expected);
        // Exactly two reports in all proves that no handle other than the dragged one reported
        // anything.
        QCOMPARE(f.in.count() + f.out.count() + f.now.count(), 2);  // no other handle reported
        QVERIFY(f.slider.inFraction <= f.slider.outFraction);
    }

    // Press and release at the same point give a single report of the unchanged value, not one for
    // the press and one for the release.
    void clickWithoutMovementReportsOnce()
    {
        Fixture f(0.25, 0.75, 0.6);
        QTest::mouseClick(&f.slider, Qt::LeftButton, {}, f.slider.outHandleRect.center());
        QCOMPARE(f.out.count(), 1);
        QCOMPARE(f.out.at(0).at(0).toDouble(), 0.75);
    }

    void overlapPrecedence_data()
    {
        QTest::addColumn<double>("inF");
        QTest::addColumn<double>("outF");
        QTest::addColumn<double>("nowF");
        QTest::addColumn<int>("pressX");
        QTest::addColumn<int>("expected");
        // Where handles coincide at x 210, a press 2 px to the right picks in over the playhead,
        // and 2 px to the left picks out. With in and out on the same point, right of it means in
        // and left of it means out.
        QTest::newRow("in over the playhead") << 0.5 << 0.9 << 0.5 << xOf(0.5) + 2 << 10;
        QTest::newRow("out over the playhead") << 0.1 << 0.5 << 0.5 << xOf(0.5) - 2 << 20;
        QTest::newRow("playhead alone") << 0.1 << 0.9 << 0.5 << xOf(0.5) << 30;
        QTest::newRow("in and out side by side: right of the point") << 0.5 << 0.5 << 0.0 << xOf(0.5) + 3 << 10;
        QTest::newRow("in and out side by side: left of the point") << 0.5 << 0.5 << 0.0 << xOf(0.5) - 3 << 20;
        // x 290 is away from every handle, so activeHandle stays 0.
        QTest::newRow("nothing") << 0.1 << 0.9 << 0.5 << xOf(0.7) << 0;
    }

    void overlapPrecedence()
    {
        QFETCH(double, inF);
        QFETCH(double, outF);
        QFETCH(double, nowF);
        QFETCH(int, pressX);
        QFETCH(int, expected);
        Fixture f(inF, outF, nowF);
        // y 15 is the middle of the 30 px high slider.
        QTest::mousePress(&f.slider, Qt::LeftButton, {}, QPoint(pressX, 15));
        QCOMPARE(int(f.slider.activeHandle), expected);
        QTest::mouseRelease(&f.slider, Qt::LeftButton, {}, QPoint(pressX, 15));
    }

    void noHitBeforeTheFirstPaint()
    {
        // Without a paint, a press next to where in would be hits nothing, and the release reports
        // nothing.
        Fixture f(0.25, 0.75, 0.5, false);
        QTest::mousePress(&f.slider, Qt::LeftButton, {}, QPoint(xOf(0.25) + 2, 15));
        QCOMPARE(int(f.slider.activeHandle), 0);
        QTest::mouseRelease(&f.slider, Qt::LeftButton, {}, QPoint(xOf(0.5), 15));
        QCOMPARE(f.in.count() + f.out.count() + f.now.count(), 0);
    }

    // Setting in past out pulls in to out (0.6 becomes 0.4), and setting out before in pulls out
    // to in (0.1 becomes 0.2).
    void settersKeepTheOrder()
    {
        MySlider slider;
        slider.setOutFraction(0.4);
        slider.setInFraction(0.6);
        QCOMPARE(slider.inFraction, 0.4);
        slider.setInFraction(0.2);
        slider.setOutFraction(0.1);
        QCOMPARE(slider.outFraction, 0.2);
        slider.setNowFraction(1.5);  // no clamping: the window computes it from positions
        QCOMPARE(slider.nowFraction, 1.5);
    }

    void looksRight()
    {
        Fixture f(0.2, 0.7, 0.45);
        QImage image = f.slider.grab().toImage();
        // Range bar in blue between the handles, the playhead red, the track grey outside.
        QCOMPARE(image.pixelColor(xOf(0.45), 2).red(), 255);
        // xOf(0.3) = 130 lies between in (90) and out (290), so it is blue. xOf(0.9) = 370 lies
        // outside the range, so it is grey.
        QCOMPARE(image.pixelColor(xOf(0.3), kHeight - 7), QColor(52, 123, 226));
        QCOMPARE(image.pixelColor(xOf(0.9), kHeight - 7), QColor(150, 150, 150));
        TestScreenshot::save(&f.slider, QStringLiteral("time_range_slider"));
    }
};

QTEST_MAIN(tst_MySlider)
#include "tst_myslider.moc"
