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
