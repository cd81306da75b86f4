// Whole OCR runs of a task on a fixture video with the real models: PaddleOCR through the
// hardware decoder, PaddleOCR through the player-driven path when the decoder refuses the file,
// the second OCR engine, and a player that ends without reaching the task's end. Each run's
// lines and SRT text are compared with the fixture's subtitle list.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "core/taskrun.h"
#include "core/framecache.h"
#include "core/framedatarandthread.h"
#include "runtestsupport.h"

using namespace RunTest;

namespace {
bool anySampleHasBoxes(const QList<My_sub> &samples)
{
    for (const My_sub &s : samples)
        if (!s.boxes.isEmpty())
            return true;
    return false;
}
}  // namespace

class TestMyVideoSubORCRun : public QObject
{
    Q_OBJECT
    TestSupport::FixtureVideo m_video;

    std::unique_ptr<My_video_subORC> openTask(const QString &path)
    {
        auto task = std::make_unique<My_video_subORC>(QUrl::fromLocalFile(path));
        if (!TaskTest::waitOpened(*task) || task->state() != My_video_subORC::Ready)
            return nullptr;
        return task;
    }

    // The second OCR engine over a range of the fixture, the player at normal speed so that the
    // position reports come about 100 ms apart.
    std::unique_ptr<My_video_subORC> secondEngineTask(qint64 in)
    {
        auto task = openTask(m_video.path);
        if (!task)
            return nullptr;
        task->setEngineType(2);
        task->setLanguage(QStringLiteral("en-US"));
        task->setCropRect(kBand854);
        task->setFrameNumber_orc(1);
        task->setInTimeRange(in);
        return task;
    }

    static void checkSrt(const My_video_subORC &task, const QList<TestSupport::ExpectedSubtitle> &expected)
    {
        QString why;
        QVERIFY2(srtMatches(task.getSrtText(), expected, &why), qPrintable(why));
    }

private slots:
    void init() { RunTest::failOnIllegalPhaseStep(); }

    void initTestCase()
    {
        useBuiltInOcrModels();
        m_video = TestSupport::fixtureVideo(QStringLiteral("latin_854x480"));
        QVERIFY(QFile::exists(m_video.path));
        QCOMPARE(m_video.subtitles.size(), 4);
    }

    void paddleRunThroughTheDecoder()
    {
        auto task = openTask(m_video.path);
        QVERIFY(task);
        QCOMPARE(task->record().engineType, int(PPOCR_engine));
        QCOMPARE(task->record().timeRange_out, m_video.durationMs);
        task->setCropRect(kBand854);
        // Every fifth frame: 200 ms apart, so a line's start and end are off by 100 ms at most.
        task->setFrameNumber_orc(5);
        QSignalSpy progress(task.get(), &My_video_subORC::progress_updata);
        QVERIFY(runToEnd(*task));
        QCOMPARE(task->state(), int(My_video_subORC::Finished));
        QCOMPARE(progress.first().first().toFloat(), 0.01f);
        // Only the hardware path delivers boxes with its samples.
        QVERIFY(anySampleHasBoxes(task->record().samples));
        const auto expected = expectedIn(m_video, 0, m_video.durationMs);
        QString why;
        QVERIFY2(sameLines(task->results(), expected, &why), qPrintable(why));
        checkSrt(*task, expected);
    }

    // The file goes missing after the task opened it (an open task holds no descriptor of its
    // file): the decoder's check refuses it, the player path cannot read it either, and the run
    // fails once with a text, its temporary folder gone with it and the previous lines kept.
    void deletedFileFailsTheRun()
    {
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("video.mp4"));
        QVERIFY(QFile::copy(m_video.path, copy));
        auto task = openTask(copy);
        QVERIFY(task);
        QVERIFY(QFile::remove(copy));
        task->setCropRect(kBand854);
        task->setFrameNumber_orc(1);
        My_sub_ok previous;
        previous.intime = 100;
        previous.outtime = 900;
        previous.text = QStringLiteral("from the run before");
        task->subtitles().replace({previous});
        QSignalSpy completed(task.get(), &My_video_subORC::completedSig);
        task->run_mian();
        // The decoder's check comes once the task's engine has loaded on its worker; the player
        // that takes over may fail on the missing file before the run has made its frame cache.
        QTRY_VERIFY_WITH_TIMEOUT(!task->run().frameFolder().isEmpty() || !completed.isEmpty(), 60000);
        const QString folder = task->run().frameFolder();
        QVERIFY(!completed.isEmpty() || completed.wait(kRunTimeoutMs));
        QCOMPARE(task->state(), int(My_video_subORC::Error));
        QVERIFY(!task->record().info.isEmpty());
        QCOMPARE(task->results().size(), 1);
        QCOMPARE(task->results().first().text, previous.text);
        if (!folder.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(!QDir(folder).exists(), 10000);
        QCOMPARE(completed.size(), 1);
    }

    void secondEngineReadsLatinLines()
    {
        auto task = secondEngineTask(2500);
        QVERIFY(task);
        task->setoutTimeRange(7800);
        QVERIFY(runToEnd(*task));
        QCOMPARE(task->state(), int(My_video_subORC::Finished));
        const auto expected = expectedIn(m_video, 2500, 7800);
        QCOMPARE(expected.size(), 2);
        QString why;
        QVERIFY2(sameLines(task->results(), expected, &why), qPrintable(why));
        checkSrt(*task, expected);
    }

    // A file that states a length a little longer than what its player plays: the player ends
    // without reporting a position past the out point or equal to that length, and the end of
    // the media ends the run.
    void endOfMediaEndsAPlayerRun()
    {
        auto task = secondEngineTask(7800);
        QVERIFY(task);
        task->record().duration = m_video.durationMs + 40;
        task->setoutTimeRange(task->record().duration);
        QVERIFY(runToEnd(*task));
        QCOMPARE(task->state(), int(My_video_subORC::Finished));
        const auto expected = expectedIn(m_video, 7800, m_video.durationMs);
        QCOMPARE(expected.size(), 1);
        QString why;
        QVERIFY2(sameLines(task->results(), expected, &why), qPrintable(why));
        checkSrt(*task, expected);
    }
};

QTEST_MAIN(TestMyVideoSubORCRun)
#include "tst_my_video_suborc_run.moc"
