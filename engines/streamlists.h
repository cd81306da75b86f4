#pragma once
// Reading a list from a data stream in Qt's list form (a quint32 count, then the elements) without
// trusting the count: Qt's own reader reserves room for the whole count before the first element,
// so one damaged count in a stored record asks for tens of gigabytes and ends the program. Here
// the list grows only with the elements actually read. Otherwise it behaves as Qt's reader: the
// list is cleared first, an element that fails clears it and stops, and a status that was bad
// before the list is put back after it.
//
// Any thread (the stream's).

#include <QDataStream>
#include <QIODevice>
#include <QList>

namespace Quorvin {

template <typename T>
QDataStream &readList(QDataStream &in, QList<T> &list)
{
    const QDataStream::Status before = in.status();
    if (!in.device() || !in.device()->isTransactionStarted())
        in.resetStatus();
    list.clear();
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        T element;
        in >> element;
        if (in.status() != QDataStream::Ok) {
            list.clear();
            break;
        }
        list.append(element);
    }
    if (before != QDataStream::Ok) {
        in.resetStatus();
        in.setStatus(before);
    }
    return in;
}

}  // namespace Quorvin
