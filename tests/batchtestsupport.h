#pragma once
// What the batch tests share: adding a file until its task is ready, running a batch to its end,
// and reading the task positions a batch signal reported.

#include <QList>
#include <QSignalSpy>
#include <QString>
#include <QTest>
#include <QUrl>
#include <QVariant>

#include "core/my_video_suborc.h"
#include "core/tasklistobj.h"
#include "testsupport.h"

namespace TestSupport {

constexpr int kReadyTimeoutMs = 30000;
// Only for a hang: a batch on a busy machine may take minutes.
constexpr int kRunTimeoutMs = 240000;

// The first argument of every signal a spy recorded.
inline QList<int> ints(const QSignalSpy &spy)
{
    QList<int> values;
    for (const QList<QVariant> &args : spy)
        values << args.at(0).toInt();
    return values;
}

// Starts a batch and waits for its end (completedSig); false when it did not end in time.
inline bool runBatch(TaskListOBJ &list)
{
    QSignalSpy ended(&list, &TaskListOBJ::completedSig);
    list.runTasks();
    return ended.count() > 0 || ended.wait(kRunTimeoutMs);
}

// Adds a fixture file and waits until its task is ready; the range is cut short to keep runs quick.
inline My_video_subORC *addReady(TaskListOBJ &list, const QString &name, qint64 out = 3000)
{
    const int before = list.tasks.size();
    list.addFile(QUrl::fromLocalFile(fixture(name)));
    if (list.tasks.size() != before + 1)
        return nullptr;
    My_video_subORC *task = list.tasks.last();
    if (!QTest::qWaitFor([&] { return task->state() == My_video_subORC::Ready; }, kReadyTimeoutMs))
        return nullptr;
    task->setInTimeRange(0);
    task->setoutTimeRange(out);
    return task;
}

}  // namespace TestSupport
