#pragma once

// The clips the benchmarks make with ffmpeg: white outlined subtitles drawn over a test pattern,
// a zooming fractal, a scrolling cellular texture, a scrolling fine-grained texture (subtitles
// with a thin outline and a shadow) or foliage.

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

// `border` is the outline's width, `style` further drawtext options (a shadow).
inline bool makeSubtitledVideo(const QString &path, const SubtitledClip &clip, int border = 3, const QString &style = QString())
{
    const QString font = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    QString filters;
    for (int i = 0; i < clip.count; ++i) {
        const double start = i * 3 + clip.firstStart;
        filters += QStringLiteral("%1drawtext=fontfile=%2:text='%3':fontsize=%4:"
                                  "fontcolor=white:borderw=%5:bordercolor=black:x=(w-tw)/2:y=%6%7:"
                                  "enable='between(t\\,%8\\,%9)'")
                       .arg(filters.isEmpty() ? QString() : QStringLiteral(","), font, clip.text.arg(i + 1))
                       .arg(clip.fontSize)
                       .arg(border)
                       .arg(clip.y)
                       .arg(style)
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

// The fine-grained texture clip: a still of interleaved waves (3- to 7-pixel light and dark
// grain over the whole brightness range) scrolling up 2 pixels a frame behind twelve subtitles of
// 2.4 s drawn with a 1-pixel outline and a drop shadow, drawn the same in every run.
inline bool makeTextureVideo(const QString &path)
{
    const SubtitledClip clip{QStringLiteral("nullsrc=s=1280x2560:r=25:d=1,"
                                      "geq=lum='128+90*sin(X*0.9+3*sin(Y*0.21))*sin(Y*0.7+2*sin(X*0.13))':cb=128:cr=128,"
                                      "loop=loop=-1:size=1,setpts=N/25/TB,crop=1280:720:0:'mod(n*2\\,1800)',"
                                      "trim=duration=36,format=yuv420p"),
                       12, QStringLiteral("Textured line %1 over grain"), 44, 630, 0.3, 1800000};
    return makeSubtitledVideo(path, clip, 1, QStringLiteral(":shadowx=2:shadowy=2:shadowcolor=black"));
}

// The foliage clip: 20 seconds of 1080p over dense leaves (light-green highlights, dark-green
// shade and black gaps in grain of 2 to 8 pixels, a still that drifts a few dozen pixels to and
// fro), behind six white outlined subtitles of 2.4 s, drawn the same in every run.
inline bool makeFoliageVideo(const QString &path)
{
    const QString octave = QStringLiteral("nullsrc=s=%1:d=0.04,geq=lum='255*random(%2)',format=gray,"
                                          "scale=2048x1216:flags=bicubic[%3];");
    const QString leaves =
        octave.arg(QStringLiteral("256x152")).arg(1).arg(QLatin1Char('a'))
        + octave.arg(QStringLiteral("512x304")).arg(2).arg(QLatin1Char('b'))
        + octave.arg(QStringLiteral("1024x608")).arg(3).arg(QLatin1Char('c'))
        + QStringLiteral("[a][b]blend=all_expr='A*0.5+B*0.5'[ab];[ab][c]blend=all_expr='A*0.7+B*0.3',eq=contrast=2.6,"
                         "format=rgb24,geq=r='if(gt(p(X\\,Y)\\,215)\\,p(X\\,Y)*0.9\\,p(X\\,Y)*p(X\\,Y)/600)'"
                         ":g='if(gt(p(X\\,Y)\\,215)\\,p(X\\,Y)\\,p(X\\,Y)*0.85)'"
                         ":b='if(gt(p(X\\,Y)\\,215)\\,p(X\\,Y)*0.7\\,p(X\\,Y)*p(X\\,Y)/1200)',"
                         "loop=loop=-1:size=1,setpts=N/25/TB,"
                         "crop=1920:1080:x='48+40*sin(t*0.9)':y='48+30*sin(t*0.6)',trim=duration=20,format=yuv420p");
    return makeSubtitledVideo(path, {leaves, 6, QStringLiteral("Foliage line %1 under the leaves"), 64, 940, 0.3, 1800000});
}

}  // namespace Bench
