// The window program's command line (the desktop's "open with", a double-clicked project): the
// project is opened as the open-project menu opens it, the videos are added as tasks after it,
// and files that do not exist are named in a warning.
#include <QBuffer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "app/startup.h"
#include "core/my_video_suborc.h"
#include "core/tasklistobj.h"
#include "platform/textfile.h"
#include "tasks/tasklistwidgetsclass.h"
#include "widgets/userdialogs.h"
#include "screenshot.h"
#include "testsupport.h"

class TestCommandLineFiles : public QObject
{
    Q_OBJECT
private slots:
    void projectThenVideosThenMissing()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A project of one task, saved as the window saves it.
        const QString inProject = TestSupport::fixture(QStringLiteral("latin_854x480.mp4"));
        const QString project = dir.filePath(QStringLiteral("two.wquorvinocr"));
        {
            TaskListOBJ list;
            auto *task = new My_video_subORC(QUrl::fromLocalFile(inProject));
            QSignalSpy opened(task, &My_video_subORC::loadThumbnail_ok);
            QVERIFY(opened.wait(30000));
            list.appendTask(task);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QDataStream out(&buffer);
            out << list;
            QVERIFY(Quorvin::replaceFile(project, bytes));
        }

        QList<Quorvin::DialogRequest> asked;
        Quorvin::setDialogHandler([&asked](const Quorvin::DialogRequest &request) {
            asked.append(request);
            Quorvin::DialogAnswer answer;
            answer.button = QMessageBox::Ok;
            return answer;
        });
        TaskListWidgetsClass page;
        page.resize(900, 600);
        page.show();
        const QString video = TestSupport::fixture(QStringLiteral("neighbours_1280x720.mp4"));
        const QString missing = dir.filePath(QStringLiteral("gone.mp4"));
        Quorvin::openCommandLineFiles(page, {video, missing, project});
        // It returns at once; the warning about the missing file is its last step.
        QTRY_VERIFY_WITH_TIMEOUT(!asked.isEmpty(), 60000);

        QCOMPARE(page.projectPath, project);
        const QList<My_video_subORC *> tasks = page.taskList()->taskList();
        QCOMPARE(tasks.size(), 2);
        QCOMPARE(tasks.at(0)->record().raw_path, inProject);
        QCOMPARE(tasks.at(1)->record().raw_path, video);
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first().text.contains(missing));
        QTest::qWait(500);  // the rows draw their thumbnails
        QVERIFY(TestScreenshot::save(page, QStringLiteral("commandline_files")));
        Quorvin::setDialogHandler({});
    }
};

QTEST_MAIN(TestCommandLineFiles)
#include "tst_commandlinefiles.moc"
