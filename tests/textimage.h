#pragma once
// Dark text on a light background, one painted line per entry, like a subtitle strip: the input
// of the text recogniser's tests. Needs a QGuiApplication for the fonts.

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <algorithm>

namespace TestSupport {

inline const QString kLatinFont = QStringLiteral("DejaVu Sans");
inline const QString kChineseFont = QStringLiteral("WenQuanYi Micro Hei");

inline QImage textImage(const QStringList &lines, const QString &family = kLatinFont, int pixelSize = 40)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    const QFontMetrics metrics(font);
    int width = 200;
    for (const QString &line : lines)
        width = std::max(width, metrics.horizontalAdvance(line) + 2 * pixelSize);
    const int lineHeight = metrics.height() * 3 / 2;
    QImage image(width, lineHeight * int(std::max<qsizetype>(lines.size(), 1)) + pixelSize, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(pixelSize, pixelSize / 2 + i * lineHeight + metrics.ascent(), lines[i]);
    return image;
}

}  // namespace TestSupport
