#pragma once
// The two value records that carry every subtitle: a per-frame recognition sample (My_sub) and a
// timed subtitle line (My_sub_ok). Plain values, safe to copy across threads through queued
// signals; their data-stream forms are part of the task record and so of the project file.

#include <QDataStream>
#include <QDebug>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QRect>
#include <QString>
#include <QStringList>

// One recognition sample: the lines one engine read in one frame (or stretch of sound).
struct My_sub
{
    qint64 time = 0;       // ms on the video's timeline
    QStringList texts;     // lines in reading order; empty when nothing was read
    qint16 flag = 1;       // 1 for every sample we make; -1 only for an older record read back
    QList<QRect> boxes;    // box i belongs to line i, frame pixels; empty when the engine has none
};

// Equal when time and lines are equal; flag and boxes take no part.
bool operator==(const My_sub &a, const My_sub &b);
inline bool operator!=(const My_sub &a, const My_sub &b) { return !(a == b); }

// One timed subtitle line.
struct My_sub_ok
{
    My_sub_ok();  // gives the line a fresh uuid

    qint64 intime = 0;               // start, ms
    qint64 outtime = 0;              // end, ms
    QString text;                    // lines joined with "\n"
    QList<My_sub> list;              // samples the line was merged from
    QString test_text;               // kept and stored, never shown
    QString uuid;                    // identity while the program runs; copies keep it; not stored
    QString formatTag = QStringLiteral("2");
    QMap<QString, QString> translations;  // translated text by language code
};

QDataStream &operator<<(QDataStream &out, const My_sub &sub);
// Reads the current form and the older one that ends after its lines (flag -1, no boxes).
QDataStream &operator>>(QDataStream &in, My_sub &sub);
// QList<My_sub> is written in Qt's own list form: count, then the records. The reader clears the
// list, and a failed element clears it and stops, as Qt's does; but it does not take the count on
// trust (see streamlists.h).
QDataStream &operator>>(QDataStream &in, QList<My_sub> &samples);

QDataStream &operator<<(QDataStream &out, const QList<My_sub_ok> &lines);
// Reads the current form and the older one without format tag and translation map.
QDataStream &operator>>(QDataStream &in, QList<My_sub_ok> &lines);

QDebug operator<<(QDebug dbg, const My_sub &sub);
QDebug operator<<(QDebug dbg, const My_sub_ok &line);

Q_DECLARE_METATYPE(My_sub)
Q_DECLARE_METATYPE(QList<My_sub_ok>)
