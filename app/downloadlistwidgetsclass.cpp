/*
 * Shows a settings page's download jobs as rows. makeJobs creates one job per file, stores the
 * list with setJobs, then calls rebuildItems. rebuildItems clears the list and adds one
 * DownloadCustomItem row per job, sized to that row widget. The jobs belong to the given owner,
 * not to the list.
 */
#include "app/downloadlistwidgetsclass.h"

#include <QMutexLocker>

#include "app/downloadcustomitem.h"
#include "app/downloadlistobj.h"

DownloadListWidgetsClass::DownloadListWidgetsClass(QWidget *parent)
    : QListWidget(parent)
{
}

void DownloadListWidgetsClass::setJobs(const QList<DownloadListOBJ *> &jobs)
{
    m_jobs = jobs;
}

void DownloadListWidgetsClass::rebuildItems()
{
    QMutexLocker locker(&m_mutex);
    clear();
    for (DownloadListOBJ *job : std::as_const(m_jobs)) {
        auto *row = new DownloadCustomItem(job);
        auto *item = new QListWidgetItem(this);
        item->setSizeHint(row->size());
        addItem(item);
        setItemWidget(item, row);
    }
    update();
}

QList<DownloadListOBJ *> DownloadListWidgetsClass::makeJobs(QObject *owner, const QList<QPair<QString, QString>> &files,
                                                            const QString &base, const QString &destDir)
{
    QList<DownloadListOBJ *> jobs;
    for (const auto &[name, size] : files) {
        auto *job = new DownloadListOBJ(owner);
        job->setup(name, size, base + name, destDir);
        jobs.append(job);
    }
    setJobs(jobs);
    rebuildItems();
    return jobs;
}
