// Opening files through the opening queue: every kind of path a task may be given (a FIFO and a
// device among them, which must never be opened), many files at once read a few at a time while
// no task holds the file or a player, and tasks deleted while their files wait.
#include <QDir>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "constants/constants.h"
#include "core/getvideothumbnail.h"
#include "core/mediaopenqueue.h"
#include "core/my_video_suborc.h"
#include "tasktestsupport.h"

using namespace TaskTest;

namespace {

QImage fallbackIcon()
{
    return GetVideoThumbnail::thumbnailOf(QImage());
}

// Paths that the process's open file descriptors point at.
QStringList openFilePaths()
{
    QStringList paths;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        paths.append(QFileInfo(fds.filePath(fd)).symLinkTarget());
    return paths;
}

}  // namespace

class TestMediaOpenQueue : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_fifo;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_fifo = m_dir.filePath(QStringLiteral("pipe.mp4"));
        QCOMPARE(mkfifo(QFile::encodeName(m_fifo).constData(), 0600), 0);
        QSettings settings = Quorvin::openSettings();
        settings.setValue(WhisperSetting_model_selection_language, QString());
    }

    // Opened as a newly added file and as a task read from a project: what the file holds
    // decides the state; a FIFO or a device is refused without being opened (opening a FIFO
    // would block the GUI thread until a writer came).
    void fileKinds_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("fromProject");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("engineType");  // a file that cannot be read keeps the default
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("picture");
        const QString fifo = QStringLiteral("fifo");
        QTest::newRow("video") << fixture("latin_854x480.mp4") << false << int(My_video_subORC::Ready) << int(PPOCR_engine)
                               << QSize(854, 480) << true;
        QTest::newRow("video, from a project") << fixture("latin_854x480.mp4") << true << int(My_video_subORC::Finished)
                                               << int(PPOCR_engine) << QSize(854, 480) << true;
        QTest::newRow("sound only") << fixture("speech_only.m4a") << false << int(My_video_subORC::Ready) << int(Whisper_engine) << QSize()
                                    << false;
        QTest::newRow("text file named .mp4") << fixture("not_a_video.mp4") << false << int(My_video_subORC::Error) << int(WinOCR_engine)
                                              << QSize() << false;
        QTest::newRow("missing") << fixture("no_such_file.mp4") << false << int(My_video_subORC::Error) << int(WinOCR_engine) << QSize()
                                 << false;
        QTest::newRow("folder") << TestSupport::fixturesDir() << false << int(My_video_subORC::Error) << int(WinOCR_engine) << QSize()
                                << false;
        QTest::newRow("FIFO") << fifo << false << int(My_video_subORC::Error) << int(WinOCR_engine) << QSize() << false;
        QTest::newRow("FIFO, from a project") << fifo << true << int(My_video_subORC::Error) << int(PPOCR_engine) << QSize() << false;
        QTest::newRow("device") << QStringLiteral("/dev/zero") << false << int(My_video_subORC::Error) << int(WinOCR_engine) << QSize()
                                << false;
    }
    void fileKinds()
    {
        QFETCH(QString, path);
        QFETCH(bool, fromProject);
        QFETCH(int, state);
        QFETCH(int, engineType);
        QFETCH(QSize, size);
        QFETCH(bool, picture);
        if (path == QLatin1String("fifo"))
            path = m_fifo;

        std::unique_ptr<My_video_subORC> task;
        if (fromProject) {
            My_video_subORC stored;
            setKnownFields(stored, path);  // state 3, engine 4, region 10,20 300x60
            const QByteArray record = write(stored);
            task = std::make_unique<My_video_subORC>();
            QDataStream in(record);
            in >> *task;
            QCOMPARE(in.status(), QDataStream::Ok);
        } else {
            task = std::make_unique<My_video_subORC>(QUrl::fromLocalFile(path));
        }
        QCOMPARE(task->state(), fromProject ? int(My_video_subORC::Finished) : int(My_video_subORC::New));
        QVERIFY(waitOpened(*task));
        QCOMPARE(task->state(), state);
        QCOMPARE(task->record().engineType, engineType);
        QCOMPARE(task->videoSize(), size);
        QCOMPARE(task->pictureSize(), size);
        QVERIFY(!task->player());  // reading the file needs no player
        if (state == My_video_subORC::Error) {
            QCOMPARE(task->record().info, QStringLiteral("File is not supported"));
            QVERIFY(task->identification().enabledTypes.isEmpty());
        } else {
            QVERIFY(task->record().duration > 0);
        }
        if (fromProject) {
            QCOMPARE(task->record().cropRect, QRect(10, 20, 300, 60));
            QCOMPARE(task->results().size(), 1);
        } else if (size.isValid()) {
            QCOMPARE(task->record().cropRect, QRect(QPoint(0, 0), size));
        }
        const QImage thumbnail = task->getThumbnail().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(thumbnail.size(), QSize(112, 63));
        QCOMPARE(thumbnail != fallbackIcon().convertToFormat(QImage::Format_RGB32), picture);
    }

    // Many files added at once are read at most a few at a time; while they wait and once they
    // are read, no task holds its file open or has a player.
    void manyFilesOpenAFewAtATime()
    {
        const QStringList files{fixture("latin_854x480.mp4"), fixture("speech_only.m4a"), fixture("latin_1280x720.mp4"),
                                fixture("no_such_file.mp4")};
        std::vector<std::unique_ptr<My_video_subORC>> tasks;
        std::vector<std::unique_ptr<QSignalSpy>> opened;
        for (int i = 0; i < 24; ++i) {
            tasks.push_back(std::make_unique<My_video_subORC>(QUrl::fromLocalFile(files[i % files.size()])));
            opened.push_back(std::make_unique<QSignalSpy>(tasks.back().get(), &My_video_subORC::loadThumbnail_ok));
        }
        const auto holdsAFixture = [&files] {
            for (const QString &open : openFilePaths())
                if (files.contains(open))
                    return true;
            return false;
        };
        const auto allOpened = [&opened] {
            return std::all_of(opened.begin(), opened.end(), [](const auto &spy) { return spy->size() == 1; });
        };
        for (const auto &task : tasks)
            QVERIFY(!task->player());
        QTRY_VERIFY_WITH_TIMEOUT(allOpened(), 60000);
        QVERIFY(MediaOpenQueue::mostAtOnce() >= 1);
        QVERIFY(MediaOpenQueue::mostAtOnce() <= MediaOpenQueue::kOpeners);
        QTRY_VERIFY(!holdsAFixture());  // a reading dropped by an earlier test may still be ending
        for (size_t i = 0; i < tasks.size(); ++i) {
            const My_video_subORC &task = *tasks[i];
            QVERIFY(!task.player());
            QCOMPARE(task.state(), i % files.size() == 3 ? int(My_video_subORC::Error) : int(My_video_subORC::Ready));
            QCOMPARE(task.record().engineType, int(i % files.size() == 1 ? Whisper_engine : i % files.size() == 3 ? WinOCR_engine : PPOCR_engine));
        }
        QCOMPARE(tasks[0]->videoSize(), QSize(854, 480));
        QCOMPARE(tasks[2]->videoSize(), QSize(1280, 720));
    }

    // Tasks deleted while their files wait (rows removed, another project opened) are dropped
    // from the queue; a task made afterwards still opens.
    void tasksDeletedWhileTheirFilesWait()
    {
        std::vector<std::unique_ptr<My_video_subORC>> tasks;
        for (int i = 0; i < 20; ++i)
            tasks.push_back(std::make_unique<My_video_subORC>(QUrl::fromLocalFile(fixture("latin_1280x720.mp4"))));
        QSignalSpy lastOpened(tasks.back().get(), &My_video_subORC::loadThumbnail_ok);
        tasks.clear();
        QVERIFY(lastOpened.isEmpty());

        My_video_subORC task(QUrl::fromLocalFile(fixture("latin_854x480.mp4")));
        QVERIFY(waitOpened(task));
        QCOMPARE(task.state(), int(My_video_subORC::Ready));
    }

    // Files turned into FIFOs after they were queued (and before any of them is read): no writer
    // ever comes, yet none of them holds a reading thread, each is refused, and a file queued
    // after all of them still opens.
    void fifosDoNotHoldTheQueue()
    {
        QTemporaryDir dir;
        std::vector<std::unique_ptr<My_video_subORC>> tasks;
        std::vector<std::unique_ptr<QSignalSpy>> opened;
        MediaOpenQueue::holdReads(true);
        auto release = qScopeGuard([] { MediaOpenQueue::holdReads(false); });
        for (int i = 0; i < 2 * MediaOpenQueue::kOpeners; ++i) {
            const QString path = dir.filePath(QStringLiteral("swapped%1.mp4").arg(i));
            QVERIFY(QFile::copy(fixture("latin_854x480.mp4"), path));
            tasks.push_back(std::make_unique<My_video_subORC>(QUrl::fromLocalFile(path)));
            opened.push_back(std::make_unique<QSignalSpy>(tasks.back().get(), &My_video_subORC::loadThumbnail_ok));
            QVERIFY(QFile::remove(path));
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        My_video_subORC later(QUrl::fromLocalFile(fixture("latin_854x480.mp4")));
        MediaOpenQueue::holdReads(false);
        QVERIFY(waitOpened(later));
        QCOMPARE(later.state(), int(My_video_subORC::Ready));
        for (size_t i = 0; i < tasks.size(); ++i) {
            QTRY_COMPARE_WITH_TIMEOUT(opened[i]->size(), 1, kOpenTimeoutMs);
            // Every one of them met its FIFO: none opened as the video it was.
            QCOMPARE(tasks[i]->state(), int(My_video_subORC::Error));
        }
    }

    // Opening another file while the first is still queued: only the second one's information
    // arrives.
    void relinkWhileQueued()
    {
        My_video_subORC task(QUrl::fromLocalFile(fixture("speech_only.m4a")));
        task.relink(QUrl::fromLocalFile(fixture("latin_854x480.mp4")));
        QSignalSpy opened(&task, &My_video_subORC::loadThumbnail_ok);
        QVERIFY(opened.wait(kOpenTimeoutMs));
        // Read after both: by its report, a report of the first file would have come too.
        My_video_subORC later(QUrl::fromLocalFile(fixture("speech_only.m4a")));
        QVERIFY(waitOpened(later));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(task.record().engineType, int(PPOCR_engine));
        QCOMPARE(task.videoSize(), QSize(854, 480));
    }
};

QTEST_MAIN(TestMediaOpenQueue)
#include "tst_mediaopenqueue.moc"
