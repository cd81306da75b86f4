#pragma once
// Images for the OCR engine tests: frames of the fixture videos (taken with ffmpeg) and subtitle
// lines drawn with QPainter in installed fonts. Drawing text needs a QGuiApplication.

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include "testsupport.h"

namespace OcrTestImages {

// The built-in model folder that the build lays out beside the test executables.
inline QString systemModelDir() { return QCoreApplication::applicationDirPath() + QStringLiteral("/ppOCRModel"); }

// The frame of fixture video `name` (e.g. "latin_1280x720") at `ms`; null when ffmpeg fails.
inline QImage fixtureFrame(const QString &name, qint64 ms)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("frame.png"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-ss"),
                  QString::number(ms / 1000.0, 'f', 3), QStringLiteral("-i"),
                  TestSupport::fixture(name + QStringLiteral(".mp4")), QStringLiteral("-frames:v"), QStringLiteral("1"),
                  png});
    if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0)
        return {};
    return QImage(png);
}

// White lines with a black outline, centred near the bottom of a dark-blue frame, like burnt-in
// subtitles, `lineSpacing` font sizes apart. `family` must be an installed font family.
inline QImage subtitleImage(QSize size, const QStringList &lines, const QString &family, int pixelSize,
                            double lineSpacing = 1.5)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(30, 45, 70));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(family);
    font.setPixelSize(pixelSize);
    const QFontMetrics metrics(font);
    const int lineStep = int(pixelSize * lineSpacing);
    int baseline = size.height() - lineStep * int(lines.size()) + metrics.ascent() - pixelSize / 2;
    for (const QString &line : lines) {
        QPainterPath path;
        path.addText((size.width() - metrics.horizontalAdvance(line)) / 2.0, baseline, font, line);
        painter.strokePath(path, QPen(Qt::black, 3));
        painter.fillPath(path, Qt::white);
        baseline += lineStep;
    }
    return image;
}

// One white line centred near the bottom of a dark-blue frame, as subtitleImage draws it, whose
// last character `mark` stands `gapPercent` of the font size further right than the font puts it
// (a font that centres a full stop in its cell sets it about 35 percent of the font size apart
// from the character before; a line set with letter spacing, further). With `outline` the
// strokes get a black outline, else they are plain. `markRect` receives the mark's outline.
inline QImage subtitleWithMarkApart(QSize size, const QString &line, const QString &mark, const QString &family,
                                    int pixelSize, int gapPercent, bool outline, QRect *markRect = nullptr)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(30, 45, 70));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(family);
    font.setPixelSize(pixelSize);
    const QFontMetrics metrics(font);
    const double gap = pixelSize * gapPercent / 100.0;
    const double x = (size.width() - metrics.horizontalAdvance(line + mark) - gap) / 2.0;
    const int baseline = size.height() - size.height() / 6 + metrics.ascent();
    QPainterPath path;
    path.addText(x, baseline, font, line);
    QPainterPath markPath;
    markPath.addText(x + metrics.horizontalAdvance(line) + gap, baseline, font, mark);
    if (markRect)
        *markRect = markPath.boundingRect().toAlignedRect();
    path.addPath(markPath);
    if (outline)
        painter.strokePath(path, QPen(Qt::black, 3));
    painter.fillPath(path, Qt::white);
    return image;
}

inline bool fontInstalled(const QString &family) { return QFontDatabase::families().contains(family); }

}  // namespace OcrTestImages
