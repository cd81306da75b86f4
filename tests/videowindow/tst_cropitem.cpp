// The region item in a real scene and view, offscreen: cursors over the handles, dragging the
// body and the handles, and the rectangle reported on release.
#include <QtTest>

#include <QGraphicsScene>
#include <QGraphicsView>

#include "videowindow/cropitem.h"

// Each slot builds its own Fixture, so every data row starts from a fresh scene, view, item and
// spy, and nothing carries over between rows.
class tst_CropItem : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        // With no frame, top-left alignment and no scroll bars, the whole 600 x 400 scene sits in
        // the 600 x 400 view with no scroll offset, so every point the rows use can be reached by
        // a mouse event.
        QGraphicsScene scene{0, 0, 600, 400};
        QGraphicsView view{&scene};
        // The destructor deletes the item before the scene member is destroyed. Deleting a
        // QGraphicsItem removes it from its scene, so the scene does not delete it a second time.
        CropItem *item = new CropItem;
        // Made at construction, before any event, so it counts every cropUpdate; the drags rows
        // expect exactly one per drag.
        QSignalSpy update{item, &CropItem::cropUpdate};
        // Pass false to build an unselected item; handlesOnlyAfterASelectedPaint uses this to
        // check that no handles exist.
        explicit Fixture(bool selected = true)
        {
            view.setFrameShape(QFrame::NoFrame);
            view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
            view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view.resize(600, 400);
            // The rectangle spans x 100..300 and y 100..200 in item coordinates. The item stays at
            // position 0, so these are also scene coordinates, and the rows place their handle
            // points 3 to 5 px inside these edges.
            item->setRect(100, 100, 200, 100);
            scene.addItem(item);
            item->setSelected(selected);
            view.show();
            view.viewport()->grab();  // paints the item, which places its handles
        }
        ~Fixture() { delete item; }
        // Every point in the rows is in scene coordinates and is mapped to viewport pixels here
        // before it is sent.
        QPoint at(QPoint scenePoint) { return view.mapFromScene(scenePoint); }
        // The event is built by hand so the held buttons can be given; a move carries Qt::NoButton
        // as its button and the pressed ones in buttons. It is delivered synchronously to the
        // viewport, where the view dispatches it to the scene.
        void move(QPoint scenePoint, Qt::MouseButtons buttons)
        {
            const QPoint p = at(scenePoint);
            QMouseEvent e(QEvent::MouseMove, p, view.viewport()->mapToGlobal(p), Qt::NoButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(view.viewport(), &e);
        }
        // Press, a move halfway, a move to the end, then release at that same point, so the item
        // sees the pointer travel in steps before the release.
        void drag(QPoint from, QPoint to)
        {
            QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at(from));
            move((from + to) / 2, Qt::LeftButton);
            move(to, Qt::LeftButton);
            QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at(to));
        }
    };

private slots:
    // A distinct item type lets qgraphicsitem_cast pick CropItem out of a scene.
    void type() { QCOMPARE(CropItem().type(), QGraphicsItem::UserType + 1); }

    // Points 3 to 4 px inside each corner and each edge's middle. (150, 130) is far from every
    // handle, so it must give the open hand of a body drag.
    void cursors_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("shape");
        QTest::newRow("top-left corner") << QPoint(103, 103) << int(Qt::SizeFDiagCursor);
        QTest::newRow("bottom-right corner") << QPoint(296, 196) << int(Qt::SizeFDiagCursor);
        QTest::newRow("top-right corner") << QPoint(296, 103) << int(Qt::SizeBDiagCursor);
        QTest::newRow("bottom-left corner") << QPoint(103, 196) << int(Qt::SizeBDiagCursor);
        QTest::newRow("left edge middle") << QPoint(103, 150) << int(Qt::SizeHorCursor);
        QTest::newRow("right edge middle") << QPoint(296, 150) << int(Qt::SizeHorCursor);
        QTest::newRow("top edge middle") << QPoint(200, 103) << int(Qt::SizeVerCursor);
        QTest::newRow("bottom edge middle") << QPoint(200, 196) << int(Qt::SizeVerCursor);
        QTest::newRow("inside") << QPoint(150, 130) << int(Qt::OpenHandCursor);
    }

    void cursors()
    {
        QFETCH(QPoint, point);
        QFETCH(int, shape);
        Fixture f;
        f.move(point, Qt::NoButton);
        QCOMPARE(int(f.item->cursor().shape()), shape);
    }

    // An unselected item still paints in the Fixture, but without handles, so the corner point
    // gives the body's open hand and handleAt reports 0, meaning no handle.
    void handlesOnlyAfterASelectedPaint()
    {
        Fixture f(false);
        f.move(QPoint(103, 103), Qt::NoButton);
        QCOMPARE(f.item->cursor().shape(), Qt::OpenHandCursor);
        QCOMPARE(f.item->handleAt(QPoint(103, 103)), 0);
    }

    void drags_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QRect>("expected");
        // Body: the pointer moves by (37, -31), so the top-left goes from (100, 100) to (137, 69)
        // and the size stays 200 x 100.
        QTest::newRow("body moves by the displacement") << QPoint(150, 130) << QPoint(187, 99) << QRect(137, 69, 200, 100);
        QTest::newRow("bottom-right corner") << QPoint(295, 195) << QPoint(349, 259) << QRect(100, 100, 250, 160);
        // A dragged corner lands on the drop point (50, 60) while the opposite corner stays at
        // (300, 200), giving 250 x 140. The top edge row changes only the top, to 80 with height
        // 120, and the pointer's x is ignored.
        QTest::newRow("top-left corner") << QPoint(104, 104) << QPoint(50, 60) << QRect(50, 60, 250, 140);
        QTest::newRow("top edge") << QPoint(200, 104) << QPoint(0, 80) << QRect(100, 80, 200, 120);
        // The rectangle is not normalised: a right edge dropped at x 60 gives a right edge left of
        // the left one at 100.
        QTest::newRow("right edge across the left one: negative width")
            << QPoint(295, 150) << QPoint(60, 150) << QRect(QPoint(100, 100), QPoint(60, 199));
        // Moving by -180 puts the left edge at -80: drags are not clamped to the scene.
        QTest::newRow("outside the view's picture is allowed") << QPoint(150, 150) << QPoint(-30, 150) << QRect(-80, 100, 200, 100);
    }

    void drags()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QRect, expected);
        Fixture f;
        f.drag(from, to);
        QCOMPARE(f.item->rect().toRect(), expected);
        QCOMPARE(f.item->pos(), QPointF(0, 0));  // the rectangle moves, not the item
        // One report per drag, sent on release and carrying the final rectangle; the moves before
        // it report nothing.
        QCOMPARE(f.update.count(), 1);
        QCOMPARE(f.update.at(0).at(0).toRect(), expected);
        // The release resets the active handle to -1.
        QCOMPARE(f.item->activeHandle, -1);
    }
};

// The class is declared in this .cpp with Q_OBJECT, so its moc output must be included below.
QTEST_MAIN(tst_CropItem)
#include "tst_cropitem.moc"
