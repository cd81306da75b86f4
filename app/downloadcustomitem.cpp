#include "app/downloadcustomitem.h"

#include <QIcon>

#include "ui_downloadcustomitem.h"

namespace {
const char kPresentPicture[] = ":/new/1_1image/Resource/image/winOCRUI/1.1/arrow.down.circle.fill.svg";
const char kAbsentPicture[] = ":/new/1_1image/Resource/image/winOCRUI/1.1/arrow.down.circle.svg";
const char kDownloadIcon[] = ":/new/1_1image/Resource/image/winOCRUI/1.1/icloud.and.arrow.down.fill.svg";
const char kStopIcon[] = ":/new/1_1image/Resource/image/winOCRUI/1.1/icloud.slash.svg";
}  // namespace

DownloadCustomItem::DownloadCustomItem(DownloadListOBJ *job, QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::DownloadCustomItemClass)
    , m_job(job)
{
    m_ui->setupUi(this);
    if (job)
        connect(job, &DownloadListOBJ::updataSig, this, &DownloadCustomItem::refreshView);
    refreshView();
    connect(m_ui->pushButton, &QPushButton::clicked, this, &DownloadCustomItem::onButtonClicked);
}

DownloadCustomItem::~DownloadCustomItem()
{
    delete m_ui;
}

void DownloadCustomItem::refreshView()
{
    if (!m_job)
        return;
    const DownloadListOBJ &job = *m_job;
    m_ui->name_label->setText(job.name);
    m_ui->infolabel->setText(job.errorText.isEmpty() ? job.sizeText : job.sizeText + QLatin1Char(' ') + job.errorText);
    m_ui->infolabel->setStyleSheet(job.errorText.isEmpty() ? QString() : QStringLiteral("color: #c0392b;"));
    m_ui->infolabel->setToolTip(job.errorText);

    // The text follows the progress of a download under way; while a server gives no total
    // size, data arriving counts. A finished download's last percentage does not make a row
    // that offers the download again read "停止".
    const bool showsStop = job.running && (job.percent > 0 || job.bytesRead > 0);
    m_ui->pushButton->setIcon(QIcon(QLatin1String(showsStop ? kStopIcon : kDownloadIcon)));
    m_ui->pushButton->setText(showsStop ? tr("停止") : tr("下载"));
    m_ui->progressBar->hide();
    if (job.downloaded) {
        m_ui->imagelabel->setPixmap(QIcon(QLatin1String(kPresentPicture)).pixmap(24, 24));
        m_ui->pushButton->hide();
        return;
    }
    m_ui->imagelabel->setPixmap(QIcon(QLatin1String(kAbsentPicture)).pixmap(24, 24));
    m_ui->pushButton->show();
    if (job.running) {
        // No total size announced yet but data arriving: a busy bar instead of a percentage.
        if (job.percent <= 0 && job.bytesRead > 0)
            m_ui->progressBar->setRange(0, 0);
        else
            m_ui->progressBar->setRange(0, 100);
        m_ui->progressBar->setValue(job.percent);
        m_ui->progressBar->show();
    }
}

void DownloadCustomItem::onButtonClicked()
{
    if (!m_job)
        return;
    if (m_job->running) {
        m_job->stop();
    } else {
        m_job->start();
        if (m_job->running)
            m_ui->progressBar->show();
    }
}
