#pragma once
// Saves a widget's picture under screenshots/ in the build folder, for a person to look at.

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

namespace TestScreenshot {

inline bool save(QWidget *widget, const QString &name)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    return widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

inline bool save(QWidget &widget, const QString &name) { return save(&widget, name); }

}  // namespace TestScreenshot
