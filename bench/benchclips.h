#pragma once

// The clips the benchmarks make with ffmpeg: white outlined subtitles drawn over a test pattern,
// a zooming fractal or a scrolling cellular texture.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace Bench {

// A clip of `source` (an ffmpeg lavfi source) with `count` white outlined subtitles, one every
// 3 s from `firstStart` to `firstStart` + 2.4 s, their text `text` with %1 the line's number.
struct SubtitledClip
{
    QString source;
    int count = 0;
    QString text;
    int fontSize = 0;
    int y = 0;
    double firstStart = 0;
    int timeoutMs = 0;
};

inline bool makeSubtitledVideo(const QString &path, const SubtitledClip &clip)
{
    const QString font = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    QString filters;
    for (int i = 0; i < clip.count; ++i) {
        const double start = i * 3 + clip.firstStart;
        filters += QStringLiteral("%1drawtext=fontfile=%2:text='%3':fontsize=%4:"
                                  "fontcolor=white:borderw=3:bordercolor=black:x=(w-tw)/2:y=%5:"
                                  "enable='between(t\\,%6\\,%7)'")
                       .arg(filters.isEmpty() ? QString() : QStringLiteral(","), font, clip.text.arg(i + 1))
                       .arg(clip.fontSize)
                       .arg(clip.y)
                       .arg(start)
                       .arg(start + 2.4);
    }
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", clip.source, "-vf", filters, "-c:v", "libx264",
             "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "50", path});
    return p.waitForFinished(clip.timeoutMs) && p.exitCode() == 0;
}

// The 60-second 1080p clip: twenty subtitles over the moving test pattern.
inline bool makePatternVideo(const QString &path)
{
    return makeSubtitledVideo(path, {QStringLiteral("testsrc2=s=1920x1080:r=25:d=60"), 20,
                                     QStringLiteral("Subtitle line number %1 of the benchmark"), 64, 940, 0.2, 600000});
}

// The busy-background clip: a fractal that zooms in tenfold over the 30 seconds (end_pts counts
// frames), drawn the same in every run, behind ten subtitles of 2.4 s.
inline bool makeFractalVideo(const QString &path)
{
    return makeSubtitledVideo(
        path, {QStringLiteral("mandelbrot=s=1280x720:r=25:maxiter=100:start_scale=0.02:end_scale=0.002:end_pts=750,"
                              "trim=duration=30"),
               10, QStringLiteral("Fractal line %1 behind the words"), 44, 630, 0.3, 1800000});
}

// The scrolling-texture clip: a cellular pattern (4-pixel cells) scrolling up a cell a frame
// behind twelve subtitles of 2.4 s, drawn the same in every run.
inline bool makeScrollingVideo(const QString &path)
{
    return makeSubtitledVideo(
        path, {QStringLiteral("cellauto=s=320x180:rule=110:r=25:scroll=1:random_fill_ratio=0.5:seed=3,"
                              "scale=1280x720:flags=neighbor,format=yuv420p,eq=contrast=0.4:brightness=0.02,trim=duration=36"),
               12, QStringLiteral("Scrolling line %1 over cells"), 44, 630, 0.3, 1800000});
}

}  // namespace Bench
