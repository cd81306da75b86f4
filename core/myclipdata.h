#pragma once
// The recognition attributes of one task (region, frame step, engine and languages, switches,
// time range) as a record that travels through the clipboard: its data stream, Base64-encoded,
// is the clipboard's plain text.

#include <QByteArray>
#include <QDataStream>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class My_video_subORC;

class MyClipData : public QObject
{
    Q_OBJECT
public:
    static constexpr qint32 kAttributes = 2;  // the only kind of record the task list writes

    explicit MyClipData(QObject *parent = nullptr);

    qint32 clipType = 0;
    QRect cropRect;              // video pixels
    QSize videoSize;             // the source task's resolution at copy time; invalid without video
    double frameNumber_orc = 0;  // frame step
    qint32 engineType = 0;       // 1 speech, 2 Windows OCR, 4 PaddleOCR
    QStringList languages;
    bool vad = false;
    bool smartFilter = false;
    qint64 timeRange_in = 0;     // ms
    qint64 timeRange_out = 0;    // ms

    // Fills the record (type 2) with the attributes of a task.
    void takeFrom(const My_video_subORC &task);
    // The Base64 text of the record's data stream (no line breaks).
    QString toClipboardText() const;
    // Reads a record back from clipboard text. Accepted only when the whole stream reads well, the
    // type is 2, the engine type is 1, 2 or 4 and the frame step lies in 1 .. 1000: the text comes
    // from outside the program. False otherwise, with the record unchanged.
    bool fromClipboardText(const QString &text);
};

QDataStream &operator<<(QDataStream &out, const MyClipData &clip);
QDataStream &operator>>(QDataStream &in, MyClipData &clip);
