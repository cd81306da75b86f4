#include "videowindow/cropitem.h"

#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>

#include <cmath>

namespace {

// Halves away from zero, as the mouse positions are rounded.
QPoint roundPoint(const QPointF &p)
{
    return QPoint(int(std::lround(p.x())), int(std::lround(p.y())));
}

constexpr int kCodes[8] = {10, 20, 30, 40, 50, 60, 70, 80};

Qt::CursorShape cursorFor(int code)
{
    switch (code) {
    case CropItem::BottomLeft:
    case CropItem::TopRight:
        return Qt::SizeBDiagCursor;
    case CropItem::TopLeft:
    case CropItem::BottomRight:
        return Qt::SizeFDiagCursor;
    case CropItem::LeftMiddle:
    case CropItem::RightMiddle:
        return Qt::SizeHorCursor;
    case CropItem::TopMiddle:
    case CropItem::BottomMiddle:
        return Qt::SizeVerCursor;
    default:
        return Qt::OpenHandCursor;
    }
}

}  // namespace

CropItem::CropItem(QObject *parent)
    : QObject(parent)
{
    setPen(QPen(QColor(0, 160, 230), 2));
    setFlags(QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable);
    setAcceptHoverEvents(true);
}

int CropItem::type() const
{
    return QGraphicsItem::UserType + 1;
}

void CropItem::updateHandles()
{
    const QRectF r = rect();
    const double right = r.left() + r.width();
    const double bottom = r.top() + r.height();
    const int s = kHandleSize;
    // Each coordinate is truncated toward zero after any floating-point sum.
    QRect &h10 = handleRects[0];
    QRect &h20 = handleRects[1];
    QRect &h30 = handleRects[2];
    QRect &h40 = handleRects[3];
    QRect &h50 = handleRects[4];
    QRect &h60 = handleRects[5];
    QRect &h70 = handleRects[6];
    QRect &h80 = handleRects[7];
    h10 = QRect(int(r.left()), int(bottom - s), s, s);
    h30 = QRect(int(r.left()), int(r.top()), s, s);
    h20 = QRect(h30.x(), int(h30.y() + r.height() * 0.5 - 5), s, s);
    h40 = QRect(int(h30.x() + r.width() * 0.5 - 5), h30.y(), s, s);
    h50 = QRect(int(right - s), int(r.top()), s, s);
    h60 = QRect(h50.x(), int(h50.y() + r.height() * 0.5 - 5), s, s);
    h70 = QRect(int(right - s), int(bottom - s), s, s);
    h80 = QRect(int(h10.x() + r.width() * 0.5 - 5), h10.y(), s, s);
}

void CropItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // Two strokes, a wide dark one under a narrow one in the item's colour, so that the outline
    // shows over any picture: one colour alone vanishes where the picture has it (a red line over
    // a busy, reddish frame). Cosmetic pens: the outline stays this wide whatever the view's scale.
    const QRectF r = rect();
    painter->save();
    painter->setBrush(Qt::NoBrush);
    QPen under(QColor(0, 0, 0, 220), std::max(2.0, pen().widthF()) + 2);
    under.setCosmetic(true);
    under.setJoinStyle(Qt::MiterJoin);
    painter->setPen(under);
    painter->drawRect(r);
    QPen over = pen();
    over.setWidthF(std::max(2.0, over.widthF()));
    over.setCosmetic(true);
    over.setJoinStyle(Qt::MiterJoin);
    painter->setPen(over);
    painter->drawRect(r);
    if (isSelected()) {
        updateHandles();
        painter->setPen(QPen(Qt::black, 1));
        painter->setBrush(pen().color());
        for (int code : {30, 50, 10, 70, 20, 40, 60, 80})
            painter->drawRect(handleRects[code / 10 - 1]);
    }
    painter->restore();
}

int CropItem::handleAt(const QPoint &p) const
{
    for (int code : kCodes)
        if (handleRects[code / 10 - 1].contains(p))
            return code;
    return 0;
}

void CropItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    setCursor(cursorFor(handleAt(roundPoint(event->pos()))));
}

void CropItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    pressPos = roundPoint(event->pos());
    workRect = rect().toRect();
    pressTopLeft = workRect.topLeft();
    activeHandle = handleAt(pressPos);
    // The base class is not called: a press does not select by itself, and the accepted event
    // brings the moves here.
    event->accept();
}

void CropItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    const QPoint p = roundPoint(event->scenePos());
    switch (activeHandle) {
    case BottomLeft:
        workRect.setBottomLeft(p);
        break;
    case TopLeft:
        workRect.setTopLeft(p);
        break;
    case TopRight:
        workRect.setTopRight(p);
        break;
    case BottomRight:
        workRect.setBottomRight(p);
        break;
    case LeftMiddle:
        workRect.setLeft(p.x());
        break;
    case TopMiddle:
        workRect.setTop(p.y());
        break;
    case RightMiddle:
        workRect.setRight(p.x());
        break;
    case BottomMiddle:
        workRect.setBottom(p.y());
        break;
    default:
        workRect.moveTopLeft(QPoint(pressTopLeft.x() + p.x() - pressPos.x(),
                                    pressTopLeft.y() + p.y() - pressPos.y()));
        break;
    }
    // The item's own position stays at the origin: item and scene coordinates coincide.
    setRect(QRectF(workRect));
}

void CropItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    emit cropUpdate(rect().toRect());
    activeHandle = -1;
    QGraphicsRectItem::mouseReleaseEvent(event);
}
