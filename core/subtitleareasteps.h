#pragma once
// The pure steps of the subtitle-area analysis: grouping sampled frames whose main text box
// stays in place, picking the box that recurs most often, and widening it into a recognition
// region clipped to the frame. Boxes and sizes are in pixels of the full video frame; times in
// ms. Plain functions without state; any thread.

#include <QList>
#include <QRect>
#include <QSize>
#include <QtGlobal>

// One sampled frame: where it was taken and the text boxes found in it.
struct BoxSample
{
    qint64 time = 0;     // the seek position, ms
    QList<QRect> boxes;  // frame pixels
};

// A run of consecutive samples whose main boxes are alike.
struct BoxGroup
{
    int start = 0;            // time of the run's first sample, ms
    int end = 0;              // time of its last sample, ms
    QList<QRect> boxes;       // every box of the run's representative sample
    QList<BoxSample> samples; // the run
};

// The samples without the boxes that stay in place through at least `minShare` of them (boxes
// with an IoU of at least `minIoU`): a channel logo or a watermark, text that never leaves the
// picture, is not a subtitle, and would otherwise recur in every group. The samples unchanged
// when that would leave no box at all.
QList<BoxSample> withoutStaticBoxes(const QList<BoxSample> &samples, double minIoU = 0.6, double minShare = 0.9);

// The runs of similar consecutive samples (main boxes with an IoU of at least `minIoU`) that
// hold at least `minCount` samples (the last run: more than `minCount`), or that hold no box. A
// short run that ends less than 2 ms before the next one joins it.
QList<BoxGroup> groupBoxSamples(const QList<BoxSample> &samples, double minIoU = 0.6, int minCount = 3);

// The box of the groups that recurs most often, boxes counting as the same when their left,
// top, width and height differ by at most `tolerance` pixels; the first of equal counts. The
// null rectangle when the groups hold no box.
QRect dominantBox(const QList<BoxGroup> &groups, int tolerance = 5);

// The recognition region around the dominant box: the box widened and clipped as by
// inflateAndClampRect, grown to take in every box of the groups that meets it (the other lines of
// a subtitle of several lines, a longer subtitle in the same band) with half its height of margin
// on every side, and cut at the frame's edges.
// Null when `dominant` is null or `frame` is empty.
QRect subtitleRegion(const QList<BoxGroup> &groups, const QRect &dominant, double factor, const QSize &frame);

// `r` widened by `factor` about its centre, moved right and down to start inside the frame and
// cut at the frame's right and bottom edges. Null when `r` is null or `bounds` is empty.
QRect inflateAndClampRect(const QRect &r, double factor, const QSize &bounds);

// What the search for the subtitle band found over the samples of a file.
struct SubtitleBandChoice
{
    enum class Verdict {
        Found,    // one band is clearly the subtitles; `region` holds it
        NoText,   // no text line that could be a subtitle (after static text is left out)
        Unclear,  // candidates, but none clearly ahead of the others
    };
    Verdict verdict = Verdict::NoText;
    QRect region;      // frame pixels; null unless Found
    QRect band;        // the union of the chosen band's boxes; null unless Found
    int candidates = 0;  // bands that could be subtitles
};

// Picks the band of the frame where the subtitles are, from the detected boxes of the samples.
// Subtitles are text lines (wide, not tall) whose boxes share a baseline band across samples
// while their content, and so their width, changes; they usually stand in the lower or upper part
// of the picture. Text that stays in place through nearly every sample (a logo, a clock) is left
// out first; a box that is no text line (a moving pattern) never counts. A band seen in too few
// samples (fewer than one in seven), one whose lines are short on average (under 8 % of the
// frame's width), one whose boxes never change, or one where small pieces cover more than its lines do
// (a pattern the detector reads in pieces) is no candidate; the best candidate must stand
// clearly ahead of the next, otherwise the verdict is Unclear. The region is the band's boxes,
// the lines of several-line subtitles right above or below them, and the band widened 2.5 times
// about its centre (as inflateAndClampRect), with half a line of margin, cut at the frame.
SubtitleBandChoice chooseSubtitleBand(const QList<BoxSample> &samples, const QSize &frame);
