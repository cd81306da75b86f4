#pragma once
// The subtitles of one task: its timed lines, in list order, and the only way to change them.
// Every change (a new list from a run or an import, a line inserted, removed or moved, a time, a
// text or a translation changed) goes through here and is followed by one `changed`, so that
// whoever shows the lines can tell they changed without polling the list.
//
// Threads: GUI thread only, like its task. Ownership: a member of the task (My_video_subORC); the
// list is a plain value, copied out by readers that keep it.

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include "engines/my_sub.h"

class TaskSubtitles : public QObject
{
    Q_OBJECT
public:
    explicit TaskSubtitles(QObject *parent = nullptr) : QObject(parent) {}

    // The lines in list order (the run's and the import's are in start order; an edited project
    // may hold them otherwise: the exports sort them).
    const QList<My_sub_ok> &lines() const { return m_lines; }
    qsizetype size() const { return m_lines.size(); }
    bool isEmpty() const { return m_lines.isEmpty(); }
    // The line with this uuid, or -1 / null. The pointer is good until the next change.
    qsizetype indexOf(const QString &uuid) const;
    const My_sub_ok *find(const QString &uuid) const;

    // Changes; each emits `changed` once when it changed anything. An index out of range
    // changes nothing and returns false.
    void replace(const QList<My_sub_ok> &lines);
    void clear() { replace({}); }
    bool insert(qsizetype at, const My_sub_ok &line);  // at == size() appends
    void append(const My_sub_ok &line) { insert(m_lines.size(), line); }
    bool remove(qsizetype at);
    // Takes the line at `from` out and puts it at `to` (an index of the list without it).
    bool move(qsizetype from, qsizetype to);
    bool setTimes(qsizetype at, qint64 in, qint64 out);
    bool setText(qsizetype at, const QString &text);
    bool setTranslation(qsizetype at, const QString &language, const QString &text);
    // Every line's translation into `language`: the text under the line's index ("0", "1", ...)
    // in `texts`, empty where it has none.
    void setTranslations(const QString &language, const QJsonObject &texts);
    // Every line's text through `convert` (one change for the whole list).
    template <typename Convert>
    void convertTexts(Convert convert)
    {
        bool any = false;
        for (My_sub_ok &line : m_lines) {
            const QString text = convert(line.text);
            any = any || text != line.text;
            line.text = text;
        }
        if (any)
            emit changed();
    }

signals:
    void changed();

private:
    bool valid(qsizetype at) const { return at >= 0 && at < m_lines.size(); }

    QList<My_sub_ok> m_lines;
};
