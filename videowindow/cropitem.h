#pragma once
// The recognition region drawn over the video item: a movable rectangle with eight resize
// handles. Item and scene coordinates coincide (the item's own position stays at the origin: a
// drag changes its rectangle, not its position). On every mouse release it reports its rectangle
// through cropUpdate; the video window maps it into video pixels.
//
// GUI thread only. Owned by the video window (as a scene item).

#include <QGraphicsRectItem>
#include <QObject>
#include <QPoint>
#include <QRect>

class CropItem : public QObject, public QGraphicsRectItem
{
    Q_OBJECT
public:
    // Handle codes, also the values of `activeHandle`.
    enum Handle {
        BottomLeft = 10,
        LeftMiddle = 20,
        TopLeft = 30,
        TopMiddle = 40,
        TopRight = 50,
        RightMiddle = 60,
        BottomRight = 70,
        BottomMiddle = 80,
    };
    static constexpr int kHandleSize = 10;

    explicit CropItem(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    int type() const override;

    // Handle rectangles in item coordinates, index (code / 10 - 1); null until the item is first
    // painted while selected. They serve both for drawing and for hit tests.
    QRect handleRects[8];
    int activeHandle = 0;  // code of the handle under the last press; 0 body; -1 after a release
    QRect workRect;        // the rectangle being edited, taken at the press
    QPoint pressPos;       // press position, rounded, item coordinates
    QPoint pressTopLeft;   // workRect's top-left at the press

    // The handle code (10..80) containing p, first in code order; 0 for none.
    int handleAt(const QPoint &p) const;

signals:
    void cropUpdate(QRect Rect);

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void updateHandles();
};
