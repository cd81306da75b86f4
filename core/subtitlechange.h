#pragma once
// Tells whether a sampled frame's recognition region shows another subtitle than the last frame
// that was recognised, so that a frame showing the same one can take over that frame's result.
//
// It compares the subtitle's own pixels, not the whole region: the mask of bright pixels that have
// a dark pixel nearby (text drawn light on an outline or a darker background) and of dark pixels
// that have a bright one nearby (the outline), and, inside the union of the two frames' masks,
// the pixels whose brightness jumped. A background that moves
// under an unchanged subtitle changes few such pixels; one character more, less or different
// changes a stroke's worth of them.
//
// Used by one thread at a time (it keeps its reference frame); it may be made on one thread and
// used on another.

#include <QImage>

class SubtitleChange
{
public:
    // Brightness (0..255) from which a pixel can belong to subtitle text.
    static constexpr int kBright = 176;
    // How much darker a pixel nearby must be for a bright pixel to count as text.
    static constexpr int kContrast = 96;
    // Brightness up to which a pixel with a bright one nearby counts as the text's outline.
    static constexpr int kDark = 64;
    // A change of brightness above this counts as a changed pixel: text drawn light on a dark
    // outline changes its fill or its outline by more than this whatever the background.
    static constexpr int kJump = 100;

    // Whether `luma` (the region's brightness, 8 bits a pixel) shows another subtitle than the
    // reference frame. True for the first frame, after reset(), or when the size differs. When
    // true, `luma` becomes the reference (it is copied, so the caller may free its buffer).
    bool isNewSubtitle(const QImage &luma);
    // Forgets the reference frame: the next frame is new.
    void reset();

    // The mask of possible subtitle pixels of `luma` (Format_Grayscale8, 255 where set): at least
    // kBright with a pixel at least kContrast darker within `radius` pixels (a square around it),
    // or at most kDark with a pixel of at least kBright within `radius`.
    static QImage subtitleMask(const QImage &luma, int radius);
    // The neighbourhood radius for a region `height` pixels high: text strokes grow with the
    // region, and an inner pixel of a stroke must reach the outline.
    static int radiusFor(int height);
    // Pixels set in either mask whose brightness differs by more than kJump between `a` and `b`.
    // Images and masks of one size; -1 when they are not.
    static int changedTextPixels(const QImage &a, const QImage &maskA, const QImage &b, const QImage &maskB);
    // How many changed text pixels mean another subtitle, for a region of `size`.
    static int changeThreshold(QSize size);

private:
    QImage m_luma;
    QImage m_mask;
};
