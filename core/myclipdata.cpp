/*
 * Carries a task's recognition settings through the clipboard as Base64 text. takeFrom fills the
 * fields, toClipboardText serializes them through operator<<, and fromClipboardText reads them
 * back with checks at each step. The field order in operator<<, operator>> and fromClipboardText
 * must stay identical.
 */
#include "core/myclipdata.h"

#include <QIODevice>

#include "core/my_video_suborc.h"

MyClipData::MyClipData(QObject *parent) : QObject(parent) {}

// Sets clipType to kAttributes, which fromClipboardText requires. The resolution comes from the
// media metadata and the other fields from the task record.
void MyClipData::takeFrom(const My_video_subORC &task)
{
    clipType = kAttributes;
    cropRect = task.record().cropRect;
    videoSize = task.metaData().value(QMediaMetaData::Resolution).toSize();
    frameNumber_orc = task.record().frameNumber_orc;
    engineType = task.record().engineType;
    languages = task.record().languages;
    vad = task.record().vad;
    smartFilter = task.record().smartFilter;
    timeRange_in = task.record().timeRange_in;
    timeRange_out = task.record().timeRange_out;
}

QString MyClipData::toClipboardText() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << *this;
    // Base64 output is plain ASCII, so the Latin-1 conversion loses nothing.
    return QString::fromLatin1(bytes.toBase64());
}

bool MyClipData::fromClipboardText(const QString &text)
{
    // With this option, invalid Base64 characters make decoding fail instead of being skipped.
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    // Read field by field: the language count is checked against the bytes that are there
    // before anything is allocated for it.
    QDataStream in(*decoded);
    MyClipData read;
    in >> read.clipType >> read.cropRect >> read.videoSize >> read.frameNumber_orc >> read.engineType;
    quint32 count = 0;
    in >> count;
    // Each serialized QString has at least a 4-byte length prefix. So 3 languages with 10 bytes
    // left (12 > 10) are rejected before the loop runs.
    if (in.status() != QDataStream::Ok || qint64(count) * 4 > in.device()->bytesAvailable())
        return false;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString language;
        in >> language;
        read.languages.append(language);
    }
    in >> read.vad >> read.smartFilter >> read.timeRange_in >> read.timeRange_out;
    // Leftover bytes after the last field also count as a failure.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return false;
    if (read.clipType != kAttributes)
        return false;
    if (read.engineType != Whisper_engine && read.engineType != WinOCR_engine && read.engineType != PPOCR_engine)
        return false;
    if (!(read.frameNumber_orc >= 1 && read.frameNumber_orc <= 1000))  // NaN fails too
        return false;
    // Fields are copied in only here, so any rejection above leaves this object unchanged.
    clipType = read.clipType;
    cropRect = read.cropRect;
    videoSize = read.videoSize;
    frameNumber_orc = read.frameNumber_orc;
    engineType = read.engineType;
    languages = read.languages;
    vad = read.vad;
    smartFilter = read.smartFilter;
    timeRange_in = read.timeRange_in;
    timeRange_out = read.timeRange_out;
    return true;
}

// The languages list goes out as a count followed by each string, the layout that
// fromClipboardText reads by hand.
QDataStream &operator<<(QDataStream &out, const MyClipData &clip)
{
    out << clip.clipType << clip.cropRect << clip.videoSize << clip.frameNumber_orc << clip.engineType
        << clip.languages << clip.vad << clip.smartFilter << clip.timeRange_in << clip.timeRange_out;
    return out;
}

QDataStream &operator>>(QDataStream &in, MyClipData &clip)
{
    in >> clip.clipType >> clip.cropRect >> clip.videoSize >> clip.frameNumber_orc >> clip.engineType
        >> clip.languages >> clip.vad >> clip.smartFilter >> clip.timeRange_in >> clip.timeRange_out;
    return in;
}
