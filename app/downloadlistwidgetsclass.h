#pragma once
// The list of a settings page's download jobs, one DownloadCustomItem row per job. The jobs
// belong to the page; a rebuild replaces every row.
//
// GUI thread only.

#include <QList>
#include <QListWidget>
#include <QMutex>
#include <QPair>
#include <QString>

class DownloadListOBJ;

class DownloadListWidgetsClass : public QListWidget
{
    Q_OBJECT
public:
    explicit DownloadListWidgetsClass(QWidget *parent = nullptr);

    // Replaces the job list; the rows change at the next rebuildItems().
    void setJobs(const QList<DownloadListOBJ *> &jobs);
    void rebuildItems();
    // Makes one job (owned by `owner`) per {file name, size text} downloading base + name into
    // `destDir`, lists them and shows their rows. Returns the jobs.
    QList<DownloadListOBJ *> makeJobs(QObject *owner, const QList<QPair<QString, QString>> &files,
                                      const QString &base, const QString &destDir);

private:
    QList<DownloadListOBJ *> m_jobs;
    QMutex m_mutex;
};
