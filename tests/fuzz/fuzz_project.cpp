// Fuzz target: the project file reader, through the list's stream operator as opening a project
// uses it. A project that reads completely is written back and must read back with as many tasks;
// a damaged one must leave no task in the list. Every task an intact record makes queues the file
// it names for reading, so the tasks are deleted after each input (which drops their readings),
// any worker thread they own waited for, and the deletions left for the event loop carried out:
// no worker may still run when the process ends.

#include "fuzzsupport.h"
#include "fuzztarget.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QEvent>
#include <QIODevice>
#include <QPointer>
#include <QThread>

#include <utility>

#include "core/my_video_suborc.h"
#include "core/tasklistobj.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::startApplication(argc, argv);
    return 0;
}

namespace {
// Deletes the tasks and waits until the workers they started have ended and are deleted.
void deleteTasks(const QList<My_video_subORC *> &tasks)
{
    QList<QPointer<QThread>> workers;
    for (My_video_subORC *task : tasks) {
        for (QThread *worker : task->findChildren<QThread *>(Qt::FindDirectChildrenOnly))
            workers << worker;
    }
    qDeleteAll(tasks);
    for (const QPointer<QThread> &worker : std::as_const(workers)) {
        if (worker)
            worker->wait();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TaskListOBJ list;
    {
        QDataStream in(FuzzSupport::bytes(data, size));
        in >> list;
        if (in.status() != QDataStream::Ok) {
            if (!list.tasks.isEmpty())
                std::abort();  // a damaged project appends nothing
        } else {
            if (list.projectVersion < 1)
                std::abort();  // no project was ever written below version 1 (a file of zeros)
            for (My_video_subORC *task : std::as_const(list.tasks)) {
                (void)task->getInfoText();
                (void)task->getSrtText();
            }
            QByteArray again;
            {
                QDataStream out(&again, QIODevice::WriteOnly);
                out << list;
            }
            QDataStream back(again);
            TaskListOBJ::ProjectData read;
            QString error;
            if (!TaskListOBJ::readProject(back, read, &error) || read.tasks.size() != list.tasks.size())
                std::abort();  // what the writer writes must read back
            deleteTasks(read.tasks);
        }
    }
    deleteTasks(std::exchange(list.tasks, {}));
    return 0;
}
