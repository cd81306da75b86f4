#pragma once
// The picture of the video window's player: draws the last frame the window converted (upright,
// in its true colours) stretched over the item's box. The window sizes the box to the upright
// picture's proportions and places the region item over it in the same scene coordinates; the
// item's own position stays at the origin.
//
// GUI thread only. Owned by the video window (as a scene item).

#include <QGraphicsItem>
#include <QImage>
#include <QSizeF>

class VideoPictureItem : public QGraphicsItem
{
public:
    VideoPictureItem() = default;

    // The box the picture fills, scene pixels.
    void setSize(const QSizeF &size);
    QSizeF size() const { return m_size; }
    // The box in pixels of the screen the scene is shown on (what a picture is converted to).
    QSize pixelSize(qreal devicePixelRatio) const;

    // The picture shown from now on; a null image shows nothing.
    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QSizeF m_size{0, 0};
    QImage m_picture;
};
