#pragma once
// Tells whether a sampled frame's recognition region shows another subtitle than the last frame
// that was recognised, so that a frame showing the same one can take over that frame's result.
//
// It compares the subtitle's own pixels, not the whole region. Strokes are bright areas that are
// bordered by dark nearly all round (text drawn light on an outline or on a darker picture), are
// filled evenly and are no long straight bar; the mask holds them and the dark pixels around them
// (the outline). Inside the union of the two frames' masks it counts the pixels whose brightness
// jumped. A background that moves under an unchanged subtitle changes few such pixels: its light
// lines and patches run into lighter parts of the picture, fade along their length or run
// straight across the region, and are left out of the mask. One character more, less or
// different changes a stroke's worth of them.
//
// A busy picture (foliage, a crowd, a fractal) is full of light specks bordered by dark, which
// pass for strokes and come and go with every frame. Subtitles drawn with an outline are told
// from them by the outline: a dark ring all round each stroke. Once a frame has shown an outlined
// subtitle, frames are compared on the outlined strokes (filled at the text's level) and their
// outline alone, and, where neither frame shows an outlined subtitle, on glyph-sized strokes
// that come at least in pairs and are filled at the level of the outlined subtitles' text (the
// leaves of foliage are as large as glyphs, but filled at the picture's levels).
//
// A subtitle drawn with a thin outline or a shadow alone has no dark ring round its strokes. Over
// a fine texture (grain, gravel, a patterned cloth) the picture's light grains are bordered by
// dark all round too, thousands of them, elsewhere in every frame; the text's strokes are the
// ones wide enough for an inside (glyph-sized). Once a frame has shown such glyphs with the
// grain dense away from them, frames that both show that busy a picture are compared on the
// glyphs' fill alone; a change of the text's small marks only (a comma to a full stop) goes
// unseen there.
//
// A subtitle that fades in shows faint strokes first, which brighten from frame to frame by less
// than a jump: while the reference shows no subtitle, fainter strokes that brightened with their
// outline darkening around them count too.
//
// Used by one thread at a time (it keeps its reference frame and its work buffers, which are
// reused from frame to frame); it may be made on one thread and used on another.

#include <QImage>

#include <memory>

class SubtitleChange
{
public:
    // Brightness (0..255) from which a pixel can belong to subtitle text.
    static constexpr int kBright = 176;
    // How much darker a pixel close by must be for the edge of a bright area to count as bordered.
    static constexpr int kContrast = 96;
    // Brightness up to which a pixel near a stroke counts as the text's outline.
    static constexpr int kDark = 64;
    // A change of brightness above this counts as a changed pixel: text drawn light on a dark
    // outline changes its fill or its outline by more than this whatever the background.
    static constexpr int kJump = 100;
    // Share (percent) of a bright area's outer edge that must have a darker pixel close by for the
    // area to count as a stroke; the region's own edge counts as not bordered.
    static constexpr int kBorderedPercent = 80;
    // A bright area whose inside (at least kEvenFillPixels pixels) varies by more than this
    // standard deviation is no glyph.
    static constexpr int kEvenFillPixels = 24;
    static constexpr double kEvenFillDeviation = 16.0;
    // A bright area longer than the region is high, kBarRatio times longer than wide and filling
    // kBarFillPercent of its rotated bounding rectangle is a straight line, not a glyph.
    static constexpr int kBarRatio = 8;
    static constexpr int kBarFillPercent = 70;
    // A subtitle fading in, while the reference shows none: strokes from kFaintBright with a pixel
    // kFaintContrast darker close by, brighter by more than kFaintJump than in the reference.
    static constexpr int kFaintBright = 96;
    static constexpr int kFaintContrast = 32;
    static constexpr int kFaintJump = 16;
    // A stroke is outlined when kOutlinedPercent of the pixels kRingFrom to kRingTo pixels off
    // it are dark (at most kDark), other strokes left aside.
    static constexpr int kRingFrom = 2;
    static constexpr int kRingTo = 2;
    static constexpr int kOutlinedPercent = 80;
    // ... and when it is wide enough for an inside: kOutlinedInside pixels away from its edge.
    static constexpr int kOutlinedInside = 4;
    // An outlined stroke belongs to the text when its fill is within kSpreadPerOffset times the
    // glyphs' median distance from the text's level, at least kMinLevelSpread and at most
    // kLevelSpread.
    static constexpr int kLevelSpread = 32;
    static constexpr int kMinLevelSpread = 10;
    static constexpr int kSpreadPerOffset = 4;
    // A picture is busy where, away from a subtitle's glyphs, at least one pixel in kBusyDensity
    // belongs to a light speck that passes for a stroke.
    static constexpr int kBusyDensity = 32;

    SubtitleChange();
    ~SubtitleChange();
    SubtitleChange(const SubtitleChange &) = delete;
    SubtitleChange &operator=(const SubtitleChange &) = delete;

    // Whether `luma` (the region's brightness, 8 bits a pixel) shows another subtitle than the
    // reference frame; while the reference shows none, also whether a subtitle fades in. True for
    // the first frame, after reset(), or when the size differs. When true, `luma` becomes the
    // reference (it is copied, so the caller may free its buffer).
    bool isNewSubtitle(const QImage &luma);
    // Forgets the reference frame (the next frame is new) and the subtitles' outline.
    void reset();
    // Whether the reference frame shows strokes enough for a subtitle (minimumStrokes); outlined
    // ones once an outlined subtitle was seen, glyphs over a busy picture once glyphs were seen
    // over one. A region without them shows the picture alone, and
    // what a recogniser reads into a picture changes with it: such a frame's result is no result
    // for the frames after it.
    bool referenceHasStrokes() const;
    // Whether the reference frame shows an outlined subtitle (or one of glyphs, in a video whose
    // subtitles are) and, beside it, as many light specks of a busy picture as a subtitle has
    // strokes: a recogniser may read some of them into the line, differently from frame to frame.
    bool referenceHasBusyPicture() const;
    // The stroke pixels from which a region of `size` can hold a subtitle; fewer are specks of
    // the picture (a short word in a small font has a few hundred).
    static int minimumStrokes(QSize size);

    // The mask of possible subtitle pixels of `luma` (Format_Grayscale8, 255 where set): the
    // strokes (see above) and the pixels of at most kDark within `radius` pixels of them.
    static QImage subtitleMask(const QImage &luma, int radius);
    // The neighbourhood radius for a region `height` pixels high: text strokes grow with the
    // region, and the outline of a thick stroke lies farther from its inner pixels.
    static int radiusFor(int height);
    // Pixels set in either mask whose brightness differs by more than kJump between `a` and `b`.
    // Images and masks of one size; -1 when they are not.
    static int changedTextPixels(const QImage &a, const QImage &maskA, const QImage &b, const QImage &maskB);
    // How many changed text pixels mean another subtitle, for a region of `size`.
    static int changeThreshold(QSize size);

private:
    struct Work;
    std::unique_ptr<Work> m_work;  // the reference frame, its mask and the buffers of one test
};
