#include "videowindow/videopictureitem.h"

#include <QPainter>

#include <cmath>

void VideoPictureItem::setSize(const QSizeF &size)
{
    if (size == m_size)
        return;
    prepareGeometryChange();
    m_size = size;
}

QSize VideoPictureItem::pixelSize(qreal devicePixelRatio) const
{
    return QSize(int(std::lround(m_size.width() * devicePixelRatio)),
                 int(std::lround(m_size.height() * devicePixelRatio)));
}

void VideoPictureItem::setPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

QRectF VideoPictureItem::boundingRect() const
{
    return QRectF(QPointF(0, 0), m_size);
}

void VideoPictureItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (m_picture.isNull() || m_size.isEmpty())
        return;
    // The window converts each frame at the box's size, so this is a plain copy; only a picture
    // of the size before a resize is scaled until the next one comes.
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(boundingRect(), m_picture);
}
