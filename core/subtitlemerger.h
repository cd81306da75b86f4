#pragma once
// Turns the per-frame samples of an OCR run into timed subtitle lines, and optionally drops text
// lines whose boxes sit away from where this video's subtitles usually sit. Pure functions on
// copies of the records: any thread may call them; the task calls them on the GUI thread when a
// run completes (My_video_subORC::mergeSamples / filterByPosition).

#include <QByteArray>
#include <QList>
#include <QString>

#include "engines/my_sub.h"

class SubtitleMerger
{
public:
    // Two samples are one subtitle when their texts are at least this similar.
    static constexpr double kGroupThreshold = 0.7;
    // A line's start and end extend over neighbouring frames while they are more similar than this.
    static constexpr double kExtendThreshold = 0.7;
    // Equal neighbouring lines closer than this (ms) are joined by the merge ...
    static constexpr qint64 kMergeJoinGapMs = 700;
    // ... and by the position filter.
    static constexpr qint64 kFilterJoinGapMs = 500;
    // The filter learns the usual box height and centre from at most this many random lines.
    static constexpr int kFilterSampleLines = 30;
    static constexpr double kHeightTolerance = 0.6;  // of the usual height
    static constexpr double kCentreTolerance = 0.1;  // of the video width
    static constexpr int kMinCentreTolerancePx = 20; // used when the above gives 10 px or less

    // Longest common subsequence of the UTF-8 bytes over the longer length, 0..1.
    // Two empty texts give NaN (0/0); callers decide what that means.
    static double similarity(const QString &a, const QString &b);

    // Samples in any order -> subtitle lines in time order. Fewer than two samples give nothing.
    // A subtitle on screen at the end is kept when read at least twice, or once in the last sample.
    static QList<My_sub_ok> mergeSamples(QList<My_sub> samples);

    // Keeps, in each line, the text lines whose boxes have the usual height and centre; videoWidth
    // is in frame pixels. Lines whose samples carry no boxes are returned unchanged.
    static QList<My_sub_ok> filterByPosition(QList<My_sub_ok> lines, int videoWidth);
};
