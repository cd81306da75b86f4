#pragma once
// The row of one download job: its picture (present or absent), name, size note, progress and
// the one button that starts or stops the download. The row follows the job through its
// updataSig; it does not own the job.
//
// GUI thread only.

#include <QPointer>
#include <QWidget>

#include "app/downloadlistobj.h"

namespace Ui {
class DownloadCustomItemClass;
}

class DownloadCustomItem : public QWidget
{
    Q_OBJECT
public:
    explicit DownloadCustomItem(DownloadListOBJ *job, QWidget *parent = nullptr);
    ~DownloadCustomItem() override;

    DownloadListOBJ *job() const { return m_job; }

public slots:
    void refreshView();

private slots:
    void onButtonClicked();

private:
    Ui::DownloadCustomItemClass *m_ui;
    QPointer<DownloadListOBJ> m_job;
};
