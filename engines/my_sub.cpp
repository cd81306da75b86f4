#include "engines/my_sub.h"

#include "engines/streamlists.h"

#include <QIODevice>
#include <QUuid>

namespace {
// Registered once per process so that both records travel through queued connections by name.
const int kRegistered = [] {
    qRegisterMetaType<My_sub>("My_sub");
    qRegisterMetaType<QList<My_sub_ok>>("QList<My_sub_ok>");
    return 0;
}();

// Reads a value that older records do not have: when `present` says the value read is not one,
// the stream is put back where it was, status included, so those bytes are read again by what
// follows. (A look-ahead past the end of the data, or into bytes that are no string, is no error
// of the older record.)
template <typename T, typename Present>
bool readOptional(QDataStream &in, T &value, Present present)
{
    QIODevice *dev = in.device();
    const qint64 pos = dev ? dev->pos() : -1;
    const QDataStream::Status before = in.status();
    in >> value;
    if (present(value))
        return true;
    if (dev && pos >= 0 && dev->seek(pos)) {
        in.resetStatus();
        in.setStatus(before);
    }
    return false;
}
}  // namespace

bool operator==(const My_sub &a, const My_sub &b)
{
    return a.time == b.time && a.texts == b.texts;
}

My_sub_ok::My_sub_ok() : uuid(QUuid::createUuid().toString()) {}

QDataStream &operator<<(QDataStream &out, const My_sub &sub)
{
    out << sub.time << sub.texts;
    // -1 would read back as the end of an older record, so such a sample is written as a current one.
    out << qint16(sub.flag == -1 ? 1 : sub.flag);
    out << sub.boxes;
    return out;
}

QDataStream &operator>>(QDataStream &in, My_sub &sub)
{
    in >> sub.time;
    Quorvin::readList(in, sub.texts);
    qint16 flag = 0;
    if (readOptional(in, flag, [](qint16 f) { return f != -1; })) {
        Quorvin::readList(in, sub.boxes);
    } else {
        sub.flag = -1;
        sub.boxes.clear();
    }
    return in;
}

QDataStream &operator>>(QDataStream &in, QList<My_sub> &samples) { return Quorvin::readList(in, samples); }

QDataStream &operator<<(QDataStream &out, const QList<My_sub_ok> &lines)
{
    out << quint32(lines.size());
    for (const My_sub_ok &line : lines) {
        out << line.intime << line.outtime << line.text << line.list << line.test_text << line.formatTag
            << line.translations;
    }
    return out;
}

QDataStream &operator>>(QDataStream &in, QList<My_sub_ok> &lines)
{
    lines.clear();
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        My_sub_ok line;
        in >> line.intime >> line.outtime >> line.text >> line.list >> line.test_text;
        QString tag;
        if (readOptional(in, tag, [](const QString &t) { return !t.isEmpty(); }))
            in >> line.translations;  // the tag itself is not kept: formatTag stays "2"
        if (line.test_text.isEmpty())
            line.test_text = QStringLiteral("默认文字");
        if (in.status() != QDataStream::Ok) {
            lines.clear();
            break;
        }
        lines.append(line);
    }
    return in;
}

QDebug operator<<(QDebug dbg, const My_sub &sub)
{
    QDebugStateSaver saver(dbg);
    dbg << "时间:" << sub.time << sub.texts << sub.boxes << "\n";
    return dbg;
}

QDebug operator<<(QDebug dbg, const My_sub_ok &line)
{
    QDebugStateSaver saver(dbg);
    dbg << "intime:" << line.intime << "\n"
        << "outtime:" << line.outtime << "\n"
        << "text:" << line.text << "\n"
        << "test_text:" << line.test_text << "\n"
        << "list:" << line.list << "\n";
    return dbg;
}
