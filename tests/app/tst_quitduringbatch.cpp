// Closing the main window while a real batch runs on the task list page: Yes stops the batch, and
// the window goes only once the stopped task's run has ended, so the program cannot end while
// the task's workers still run.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "constants/constants.h"
#include "app/mainwindow.h"
#include "core/my_video_suborc.h"
#include "core/tasklistobj.h"
#include "widgets/userdialogs.h"
#include "testsupport.h"

namespace {
// Notes the page's and the task's state at the moment the window hides.
class HideWatcher : public QObject
{
public:
    std::function<void()> onHide;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && onHide)
            onHide();
        return QObject::eventFilter(watched, event);
    }
};

// Threads of this process whose name (as the system shows it) is `name`.
int threadsNamed(const QString &name)
{
    int count = 0;
    const QDir threads(QStringLiteral("/proc/self/task"));
    for (const QString &id : threads.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(threads.filePath(id + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).trimmed() == name)
            ++count;
    }
    return count;
}
}  // namespace

class TestQuitDuringBatch : public QObject
{
    Q_OBJECT
private slots:
    void closeStopsTheBatchAndWaitsForIt()
    {
        QSettings settings = Quorvin::openSettings();
        settings.clear();
        settings.setValue(QLatin1String(QSettings_KEY_GeneralSettin_IsAutoSaveProject), false);
        settings.setValue(QLatin1String(PPOCRSetting_modelFolder_name), QString::fromLatin1(kPPOCRSystemModel));
        settings.setValue(QLatin1String(PPOCRSetting_PPselection_MaxThreadCount), 2);
        settings.setValue(QLatin1String(PPOCRSetting_PPselection_frameNumber_orc), 1);
        settings.sync();

        // The window's download jobs reserve temporary folders; a private temporary folder shows
        // that the program's end removes them.
        QTemporaryDir tempRoot;
        QVERIFY(tempRoot.isValid());
        const QByteArray oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tempRoot.path()));
        const auto jobFolders = [&] {
            return QDir(tempRoot.path()).entryList({QCoreApplication::applicationName() + QStringLiteral("-*")},
                                                   QDir::Dirs | QDir::NoDotAndDotDot);
        };

        QStringList asked;
        Quorvin::setDialogHandler([&](const Quorvin::DialogRequest &request) {
            asked.append(request.title + QLatin1Char('|') + request.text);
            Quorvin::DialogAnswer answer;
            answer.button = request.title == QStringLiteral("确认") ? QMessageBox::Yes : QMessageBox::No;
            return answer;
        });

        MainWindow *window = MainWindow::instance();
        window->show();
        QVERIFY(!jobFolders().isEmpty());
        TaskListWidgetsClass &page = window->taskListPage;
        QSignalSpy added(&page, &TaskListWidgetsClass::filesAdded);
        page.addFiles({TestSupport::fixture(QStringLiteral("latin_1920x1080.mp4"))});  // returns at once
        QVERIFY(added.count() > 0 || added.wait(120000));
        QCOMPARE(page.taskList()->tasks.size(), 1);
        QPointer<My_video_subORC> task = page.taskList()->tasks.first();
        QTRY_VERIFY_WITH_TIMEOUT(task && task->state() == My_video_subORC::Ready, 120000);

        bool runningAtHide = true;
        int stateAtHide = -1;
        HideWatcher watcher;
        watcher.onHide = [&] {
            runningAtHide = page.isRunning();
            stateAtHide = task ? task->state() : -1;
        };
        window->installEventFilter(&watcher);

        // Once the run is under way, close the window, from the event loop as a user's click
        // would.
        bool closeRequested = false;
        bool closeAccepted = true;
        bool visibleAfterClose = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (closeRequested || !task || task->state() != My_video_subORC::Running)
                return;
            closeRequested = true;
            closeAccepted = window->close();
            visibleAfterClose = window->isVisible();
        });
        poll.start(20);
        QTimer::singleShot(0, this, [&] { page.findChild<QPushButton *>(QStringLiteral("runpushButton"))->click(); });

        QTRY_VERIFY_WITH_TIMEOUT(closeRequested && !window->isVisible(), 180000);
        poll.stop();
        QVERIFY(!closeAccepted);     // the first close only stops the batch ...
        QVERIFY(visibleAfterClose);  // ... the window stays while the run ends
        QCOMPARE(asked.filter(QStringLiteral("确认|")).size(), 1);
        QVERIFY(!runningAtHide);
        QVERIFY(stateAtHide == My_video_subORC::Cancelled || stateAtHide == My_video_subORC::Finished);
        QVERIFY(!page.isRunning());
        window->removeEventFilter(&watcher);

        // The program's end after its event loop: the stopped run's decoder may still be loading
        // its engines by itself, and meeting the process's end there crashes in the model
        // library. Once the end returns, the task is gone (it waits for its workers when it is
        // deleted), and the decoder's thread leaves as soon as the system has cleaned it up.
        MainWindow::shutDown();
        QVERIFY(!task);
        QTRY_COMPARE(threadsNamed(QStringLiteral("MMFVideoDcode")), 0);
        QCOMPARE(jobFolders(), QStringList());
        qputenv("TMPDIR", oldTemp);
        Quorvin::setDialogHandler({});
    }
};

QTEST_MAIN(TestQuitDuringBatch)
#include "tst_quitduringbatch.moc"
