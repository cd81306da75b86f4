/*
 * Each edit checks its index, changes the plain list and emits changed only when something
 * differs. An edit that changes nothing still returns true, with no signal. A uuid lookup scans
 * the list and returns the first match.
 */
#include "core/tasksubtitles.h"

qsizetype TaskSubtitles::indexOf(const QString &uuid) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines.at(i).uuid == uuid)
            return i;
    }
    return -1;
}

const My_sub_ok *TaskSubtitles::find(const QString &uuid) const
{
    const qsizetype i = indexOf(uuid);
    return i < 0 ? nullptr : &m_lines.at(i);
}

void TaskSubtitles::replace(const QList<My_sub_ok> &lines)
{
    // Two empty lists are the same list: clearing nothing is no change.
    if (lines.isEmpty() && m_lines.isEmpty())
        return;
    m_lines = lines;
    emit changed();
}

bool TaskSubtitles::insert(qsizetype at, const My_sub_ok &line)
{
    if (at < 0 || at > m_lines.size())
        return false;
    m_lines.insert(at, line);
    emit changed();
    return true;
}

bool TaskSubtitles::remove(qsizetype at)
{
    if (!valid(at))
        return false;
    m_lines.removeAt(at);
    emit changed();
    return true;
}

bool TaskSubtitles::move(qsizetype from, qsizetype to)
{
    // `to` must be an index of the current list, not size(). QList::move takes the line out and
    // puts it back at `to`, so move(0, 2) on a, b, c gives b, c, a.
    if (!valid(from) || to < 0 || to >= m_lines.size())
        return false;
    if (from == to)
        return true;
    m_lines.move(from, to);
    emit changed();
    return true;
}

bool TaskSubtitles::setTimes(qsizetype at, qint64 in, qint64 out)
{
    if (!valid(at))
        return false;
    My_sub_ok &line = m_lines[at];
    if (line.intime == in && line.outtime == out)
        return true;
    line.intime = in;
    line.outtime = out;
    emit changed();
    return true;
}

bool TaskSubtitles::setText(qsizetype at, const QString &text)
{
    if (!valid(at))
        return false;
    if (m_lines.at(at).text == text)
        return true;
    m_lines[at].text = text;
    emit changed();
    return true;
}

bool TaskSubtitles::setTranslation(qsizetype at, const QString &language, const QString &text)
{
    if (!valid(at))
        return false;
    // Both tests are needed because value() gives an empty string for a missing language. Setting
    // an empty translation where there is none still adds the key and emits.
    if (m_lines.at(at).translations.value(language) == text && m_lines.at(at).translations.contains(language))
        return true;
    m_lines[at].translations.insert(language, text);
    emit changed();
    return true;
}

void TaskSubtitles::setTranslations(const QString &language, const QJsonObject &texts)
{
    if (m_lines.isEmpty())
        return;
    // Line i takes the value under QString::number(i). A missing key or a non-string value gives
    // an empty string, so every line gets an entry. changed is emitted even when no text differs.
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        m_lines[i].translations.insert(language, texts.value(QString::number(i)).toString());
    emit changed();
}
