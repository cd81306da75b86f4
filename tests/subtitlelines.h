#pragma once
// A subtitle line for the tests: its times, text and translations; no samples.

#include <QMap>
#include <QString>

#include "engines/my_sub.h"

namespace TestSupport {

inline My_sub_ok line(qint64 in, qint64 out, const QString &text, const QMap<QString, QString> &translations = {})
{
    My_sub_ok l;
    l.intime = in;
    l.outtime = out;
    l.text = text;
    l.translations = translations;
    return l;
}

}  // namespace TestSupport
