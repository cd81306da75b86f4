#include "tasks/tasklistwidgetsclass.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QBuffer>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>

#include <memory>
#include <utility>

#include "constants/constants.h"
#include "core/my_video_suborc.h"
#include "core/tasklistobj.h"
#include "tasks/taskqlistwidget.h"
#include "tasks/taskslogging.h"
#include "widgets/textfilewriter.h"
#include "widgets/userdialogs.h"
#include "ui_tasklistwidgetsclass.h"
#include "videowindow/videoqtwidgets.h"

namespace {

constexpr char kOutPathKey[] = "info/outpath";
constexpr int kRefreshDelayMs = 2000;

QString projectFilter() { return QStringLiteral("Files (*.wquorvinocr)"); }

QString moviesOrHome()
{
    const QStringList movies = QStandardPaths::standardLocations(QStandardPaths::MoviesLocation);
    return movies.isEmpty() ? QDir::homePath() : movies.first();
}

// A message box that accepts itself after two seconds. Goes through the dialog seam, so a test's
// handler answers it; a real box is found as the active modal widget showing this text.
void showClosingMessage(QWidget *parent, const QString &text)
{
    QTimer::singleShot(2000, parent, [text] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box && box->text() == text)
            box->accept();
    });
    Quorvin::showMessage(parent, QMessageBox::NoIcon, QString(), text);
}

}  // namespace

TaskListWidgetsClass::TaskListWidgetsClass(QWidget *parent)
    : QWidget(parent),
      m_ui(new Ui::TaskListWidgetsClassClass),
      settings(QLatin1String(Quorvin::kSettingsOrganization), QLatin1String(Quorvin::kSettingsApplication))
{
    m_ui->setupUi(this);

    const QString stored = settings.value(QLatin1String(kOutPathKey)).toString();
    const QFileInfo storedInfo(stored);
    if (!stored.isEmpty() && storedInfo.exists() && storedInfo.isWritable()) {
        outputFolder = stored;
    } else {
        outputFolder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) + QStringLiteral("/quorvinocr");
        QDir().mkpath(outputFolder);
    }

    taskListObj = new TaskListOBJ(this);
    m_ui->listWidget->setTaskList(taskListObj);
    m_ui->listWidget->rebuildItems();

    connect(this, &TaskListWidgetsClass::runSig, taskListObj, &TaskListOBJ::runTasks);
    connect(this, &TaskListWidgetsClass::stopSig, taskListObj, &TaskListOBJ::stopTasks);
    connect(taskListObj, &TaskListOBJ::progress_updataSig, m_ui->listWidget, &TaskQListWidget::refreshItems);
    connect(taskListObj, &TaskListOBJ::completedSig, this, [this] {
        m_ui->listWidget->refreshItems();
        m_batchSaveAnswer.reset();
        if (m_ui->Cancel_pIndicator->isVisible())
            m_ui->Cancel_pIndicator->hide();
        setRunning(false);
    });
    connect(taskListObj, &TaskListOBJ::completeOneSig, this, [this](int) { autoSaveProject(); });
    connect(m_ui->listWidget, &TaskQListWidget::editpushButt, this, [this](int index) {
        openEditor(index);
        return 0;
    });
    connect(m_ui->listWidget, &TaskQListWidget::delitemSig, this, [this](int) { showListOrDropZone(); });

    connect(m_ui->addpushButton, &QPushButton::clicked, this, &TaskListWidgetsClass::chooseFiles);
    connect(m_ui->drag_pushButton, &QPushButton::clicked, this, &TaskListWidgetsClass::chooseFiles);
    connect(m_ui->delpushButton, &QPushButton::clicked, m_ui->listWidget, &TaskQListWidget::deleteSelected);
    connect(m_ui->toallsrt_pushButton, &QPushButton::clicked, this, [this] { exportAll(0); });
    connect(m_ui->toalltxt_pushButton, &QPushButton::clicked, this, [this] { exportAll(1); });
    connect(m_ui->runpushButton, &QPushButton::clicked, this, &TaskListWidgetsClass::startBatch);
    connect(m_ui->stoppushButton, &QPushButton::clicked, this, &TaskListWidgetsClass::stopBatch);
    connect(m_ui->saveproject_pushButton, &QPushButton::clicked, this, [this] { saveProject(true); });
    connect(m_ui->saveprojectas_pushButton, &QPushButton::clicked, this, &TaskListWidgetsClass::saveProjectAs);
    connect(m_ui->openproject_pushButton, &QPushButton::clicked, this, &TaskListWidgetsClass::openProject);

    m_ui->Cancel_pIndicator->setColor(Qt::gray);
    m_ui->Cancel_pIndicator->startAnimation();
    m_ui->Cancel_pIndicator->hide();

    setAcceptDrops(true);
    m_ui->listWidget->setAcceptDrops(true);
    m_ui->listWidget->viewport()->installEventFilter(this);
    showListOrDropZone();
}

TaskListWidgetsClass::~TaskListWidgetsClass()
{
    delete m_ui;
}

TaskQListWidget *TaskListWidgetsClass::listView() const
{
    return m_ui->listWidget;
}

void TaskListWidgetsClass::stopAll()
{
    m_ui->stoppushButton->click();
}

void TaskListWidgetsClass::showListOrDropZone()
{
    const bool hasTasks = !taskListObj->tasks.isEmpty();
    m_ui->listWidget->setVisible(hasTasks);
    m_ui->Drag_ui_widget->setVisible(!hasTasks);
}

void TaskListWidgetsClass::refreshLater()
{
    QTimer::singleShot(kRefreshDelayMs, m_ui->listWidget, &TaskQListWidget::refreshItems);
}

void TaskListWidgetsClass::chooseFiles()
{
    const QStringList paths = Quorvin::getOpenFileNames(this, tr("选择视频文件"), moviesOrHome());
    if (!paths.isEmpty())
        addFiles(paths);
}

void TaskListWidgetsClass::addFiles(const QStringList &paths)
{
    QStringList candidates;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.isDir() && info.exists())
            candidates.append(path);
    }
    // Each file is probed on a pool thread; the page takes the answers here as they come. A probe
    // that has not answered within the limit counts as refused (its read is left to end).
    struct Probe
    {
        QStringList paths;
        QList<QFuture<bool>> answers;
        int pending = 0;
    };
    auto probe = std::make_shared<Probe>();
    probe->paths = candidates;
    auto *job = new QObject(this);  // the probe's watchers and timer go with it
    const auto finish = [this, probe, job] {
        if (probe->pending < 0)
            return;
        probe->pending = -1;
        QStringList accepted;
        QStringList refused;
        for (int i = 0; i < probe->paths.size(); ++i) {
            const QFuture<bool> &answer = probe->answers.at(i);
            if (answer.isFinished() && answer.result())
                accepted.append(probe->paths.at(i));
            else
                refused.append(probe->paths.at(i));
        }
        job->deleteLater();
        addProbedFiles(accepted, refused);
    };
    for (const QString &path : std::as_const(candidates)) {
        const QFuture<bool> answer = TaskListOBJ::probeMedia(QUrl::fromLocalFile(path));
        probe->answers.append(answer);
        if (answer.isFinished())
            continue;
        ++probe->pending;
        auto *watcher = new QFutureWatcher<bool>(job);
        connect(watcher, &QFutureWatcherBase::finished, job, [probe, finish] {
            if (probe->pending > 0 && --probe->pending == 0)
                finish();
        });
        watcher->setFuture(answer);
    }
    if (probe->pending == 0) {
        finish();
        return;
    }
    QTimer::singleShot(TaskListOBJ::kProbeTimeoutMs, job, finish);
}

void TaskListWidgetsClass::addProbedFiles(const QStringList &accepted, const QStringList &refused)
{
    qCDebug(lcTasks) << "添加的媒体文件, 可以添加:" << accepted << "不能读取, 未添加:" << refused;

    for (const QString &path : std::as_const(accepted))
        taskListObj->addFile(QUrl::fromLocalFile(path));
    m_ui->listWidget->setRowToRestore(taskListObj->tasks.size() - 1);
    m_ui->listWidget->rebuildItems();
    refreshLater();

    if (!refused.isEmpty()) {
        QString text;
        for (const QString &path : std::as_const(refused))
            text += path + QLatin1Char('\n');
        Quorvin::showMessage(this, QMessageBox::Warning, tr("以下文件不能导入"), text, QMessageBox::Ok);
    }
    showListOrDropZone();
    emit filesAdded();
}

void TaskListWidgetsClass::exportAll(int mode)
{
    const QString folder = Quorvin::getExistingDirectory(this, tr("选择保存目录"), moviesOrHome());
    if (folder.isEmpty())
        return;
    outputFolder = folder;
    settings.setValue(QLatin1String(kOutPathKey), folder);
    const QString extension = mode == 0 ? QStringLiteral("srt") : QStringLiteral("txt");
    const QDir dir(folder);
    // An export killed before its end left hidden parts of its files here: they go now.
    Quorvin::removeSaveLeftovers(folder);

    struct Job
    {
        QPointer<My_video_subORC> task;
        QString target;
    };
    QList<Job> jobs;
    QSet<QString> taken;     // targets given to earlier tasks of this export
    QStringList notWritten;  // file names of the tasks skipped or failed
    for (My_video_subORC *task : taskListObj->taskList()) {
        if (task->state() != My_video_subORC::Finished) {
            notWritten.append(task->record().fileName);
            continue;
        }
        const QString base = QFileInfo(task->record().raw_path).baseName();
        QString target = dir.absoluteFilePath(base + QLatin1Char('.') + extension);
        // Names are reserved here rather than by placeholder files: a file takes its name only
        // once it is completely written, so an interrupted export leaves no look-alike result.
        for (int n = 1; taken.contains(target) || QFileInfo::exists(target); ++n)
            target = dir.absoluteFilePath(base + QLatin1Char('_') + QString::number(n) + QLatin1Char('.') + extension);
        taken.insert(target);
        jobs.append({task, target});
    }

    int written = 0;
    for (const Job &job : std::as_const(jobs)) {
        QString error;
        const QString text = job.task ? (mode == 0 ? job.task->getSrtText() : job.task->getTxtText()) : QString();
        // Times an SRT reader cannot read as written: that task's file is not written.
        const QString problem = job.task && mode == 0 ? job.task->srtExportProblem() : QString();
        if (job.task && problem.isEmpty() && Quorvin::writeTextFile(job.target, text, &error)) {
            job.task->record().outputPath = job.target;
            ++written;
        } else {
            qCWarning(lcTasks) << "subtitle export failed:" << job.target << error << problem;
            // The name and why it was not written (times SRT cannot hold, a full disk, a read-only file...).
            const QString name = job.task ? job.task->record().fileName : QFileInfo(job.target).fileName();
            const QString reason = problem.isEmpty() ? error : problem;
            notWritten.append(reason.isEmpty() ? name : tr("%1：%2").arg(name, reason));
        }
    }

    const int total = written + notWritten.size();
    QString text = tr("成功：") + QStringLiteral(" %1 / %2").arg(written).arg(total) + QStringLiteral("\n\n") + tr("失败:")
                   + QStringLiteral(" %1 / %2").arg(notWritten.size()).arg(total) + QLatin1Char('\n');
    for (const QString &name : std::as_const(notWritten))
        text += name + QLatin1Char('\n');
    const int choice = Quorvin::showChoice(this, QMessageBox::Information, tr("导出统计"), text,
                                           {{tr("显示输出文件夹"), QMessageBox::AcceptRole, QMessageBox::Ok},
                                            {tr("关闭"), QMessageBox::RejectRole, QMessageBox::Cancel}},
                                           0);
    if (choice == 0)
        Quorvin::showInFileManager(outputFolder);
}

void TaskListWidgetsClass::startBatch()
{
    if (!m_running)
        m_batchSaveAnswer.reset();  // a new batch asks again
    if (!taskListObj->tasks.isEmpty())
        autoSaveProject();
    else
        Quorvin::showMessage(this, QMessageBox::Warning, tr("警告"), tr("列表为空,先添加文件"), QMessageBox::Yes);
    if (m_running)
        return;  // pressed again during a batch
    setRunning(true);
    emit runSig();  // starts the batch and returns; its completedSig clears `running`
}

void TaskListWidgetsClass::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    emit runningChanged(running);
}

void TaskListWidgetsClass::stopBatch()
{
    if (!m_running)
        return;
    emit stopSig();
    m_ui->Cancel_pIndicator->show();
}

void TaskListWidgetsClass::openEditor(int index)
{
    QPointer<My_video_subORC> task = taskListObj->tasks.value(index);
    if (!task)
        return;
    auto *window = new VideoQtWidgets;  // top level; deletes itself when closed
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setTask(task);
    // On the main window's screen, within its free area: the form is wider than a laptop's.
    if (QScreen *screen = this->screen())
        window->placeWithin(screen->availableGeometry());
    window->show();
    connect(window, &VideoQtWidgets::closeSig, m_ui->listWidget, &TaskQListWidget::refreshItems);
    connect(window, &VideoQtWidgets::CopyAndPasteClick, this, [this, task] {
        m_ui->listWidget->refreshItems();
        if (!task)
            return;  // the window's task was deleted (row deleted, another project opened)
        m_ui->listWidget->copyAttributes(task);
        m_ui->listWidget->selectAll();
        m_ui->listWidget->copyPasteAttributes(1);
    });
}

bool TaskListWidgetsClass::saveProject(bool showSuccess)
{
    return writeProject(showSuccess, false);
}

bool TaskListWidgetsClass::saveProjectAs()
{
    return writeProject(true, true);
}

bool TaskListWidgetsClass::writeProject(bool showSuccess, bool chooseFile)
{
    if (taskListObj->tasks.isEmpty()
        && Quorvin::showMessage(this, QMessageBox::Warning, tr("警告"), tr("列表为空,是否继续保存"),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               != QMessageBox::Yes)
        return false;

    QString target = projectPath;
    if (target.isNull() || chooseFile) {
        target = Quorvin::getSaveFileName(this, chooseFile ? tr("另存工程") : tr("保存工程"), projectPath, projectFilter());
        if (target.isEmpty())
            return false;
        if (QFileInfo(target).suffix().isEmpty())
            target += QStringLiteral(".wquorvinocr");
    }

    // The old file stays until the new one is complete: a failed save loses nothing, and a kill
    // leaves no other file a user would see (Quorvin::replaceFile).
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QDataStream out(&buffer);
        out << *taskListObj;
    }
    QString error;
    if (!Quorvin::replaceFile(target, bytes, &error)) {
        Quorvin::showMessage(this, QMessageBox::Warning, tr("警告"),
                             tr("保存失败，原文件未改动") + QLatin1Char('\n') + target + QLatin1Char('\n') + error);
        return false;
    }
    projectPath = target;
    if (showSuccess)
        showClosingMessage(this, tr("保存成功") + QLatin1Char('\n') + target);
    return true;
}

void TaskListWidgetsClass::openProject()
{
    if (!taskListObj->tasks.isEmpty()
        && Quorvin::showMessage(this, QMessageBox::Warning, tr("警告"),
                                tr("打开新项目，会覆盖当前项目。是否打开"), QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No)
               != QMessageBox::Yes)
        return;
    const QString path = Quorvin::getOpenFileName(this, tr("打开工程"), QString(), projectFilter());
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix() == QLatin1String("quorvinocr"))
        return;
    loadProject(path);
}

bool TaskListWidgetsClass::loadProject(const QString &path)
{
    // One project read at a time: the button can be pressed again while the file is read.
    if (m_readingProject)
        return false;
    // Read completely into tasks of their own first, off this thread (the window goes on); the
    // tasks in use are deleted only after that. The read's tasks go with the page when it goes
    // first.
    m_readingProject = true;
    TaskListOBJ::readProjectFile(path, this, [this, path](bool ok, TaskListOBJ::ProjectData &data, const QString &error) {
        takeProject(path, ok, std::exchange(data.tasks, {}), data.version, error);
    });
    return true;
}

void TaskListWidgetsClass::takeProject(const QString &path, bool ok, QList<My_video_subORC *> tasks, qint16 version,
                                       const QString &error)
{
    m_readingProject = false;
    if (!ok) {
        qCDebug(lcTasks) << "工程文件不能读取" << path << error;
        Quorvin::showMessage(this, QMessageBox::Warning, tr("警告"),
                             tr("不是工程文件，或者文件已损坏，未能打开") + QLatin1Char('\n') + path, QMessageBox::Ok);
        emit projectLoaded(false);
        return;
    }
    if (version != taskListObj->projectVersion) {
        // The box runs the event loop: the page may go meanwhile, and the tasks with it.
        QPointer<TaskListWidgetsClass> self(this);
        Quorvin::showMessage(this, QMessageBox::Warning, tr("警告"),
                             tr("工程版本和本软件版本不一致，可能打不开") + QLatin1Char('\n') + tr("工程版本号:")
                                 + QString::number(version),
                             QMessageBox::Yes);
        if (!self) {
            qDeleteAll(tasks);
            return;
        }
    }
    // A running batch ends once the list is replaced: the runner never touches the deleted tasks
    // nor runs the new ones.
    taskListObj->replaceTasks(tasks);
    projectPath = path;
    m_ui->listWidget->rebuildItems();
    showListOrDropZone();
    refreshLater();
    emit projectLoaded(true);
}

bool TaskListWidgetsClass::autoSaveProject()
{
    const QSettings fresh{QLatin1String(Quorvin::kSettingsOrganization), QLatin1String(Quorvin::kSettingsApplication)};
    if (!fresh.value(QLatin1String(QSettings_KEY_GeneralSettin_IsAutoSaveProject), kDefaultIsAutoSaveProject).toBool())
        return true;
    if (projectPath.isNull()) {
        // Asked once a batch: the answer holds until the batch ends. After a yes whose file
        // chooser was cancelled the batch goes on unsaved rather than asking again.
        if (m_batchSaveAnswer.has_value())
            return false;
        m_batchSaveAnswer = Quorvin::showMessage(this, QMessageBox::Warning, tr("警告"), tr("自动保存必须设置保存工程文件"),
                                                 QMessageBox::Yes | QMessageBox::No)
                            == QMessageBox::Yes;
        if (!*m_batchSaveAnswer) {
            // The answer is kept: automatic saving goes off, as the general settings then show,
            // and nothing is written behind the user's back until they turn it on again.
            QSettings kept{QLatin1String(Quorvin::kSettingsOrganization), QLatin1String(Quorvin::kSettingsApplication)};
            kept.setValue(QLatin1String(QSettings_KEY_GeneralSettin_IsAutoSaveProject), false);
            qCDebug(lcTasks) << "自动保存: 不选工程文件, 自动保存已关闭";
            return false;
        }
        qCDebug(lcTasks) << "自动保存: 选择工程文件";
        saveProject(true);
        return true;
    }
    saveProject(false);
    return true;
}

void TaskListWidgetsClass::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_S && (event->modifiers() & Qt::ControlModifier)) {
        saveProject(true);
        return;
    }
    if (event->key() == Qt::Key_Delete) {
        m_ui->listWidget->deleteSelected();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TaskListWidgetsClass::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

bool TaskListWidgetsClass::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->listWidget->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            if (drop->mimeData()->hasUrls()) {
                dropEvent(drop);
                drop->acceptProposedAction();
                return true;
            }
            break;
        }
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TaskListWidgetsClass::dropEvent(QDropEvent *event)
{
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls()) {
        const QString path = url.toLocalFile();
        if (!path.isEmpty())
            paths.append(path);
    }
    event->acceptProposedAction();
    if (!paths.isEmpty())
        addFiles(paths);
}
