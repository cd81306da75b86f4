// Videos as phones and other programs write them, read the way players show them: a video stored
// turned with a display matrix reads upright (the region is drawn on the upright picture), a file
// whose first video stream is a small blank one reads its main stream, on both OCR engines; and a
// sound-only file given to the second engine fails with the decoder's reason.
#include <QFile>
#include <QTest>

#include <memory>

#include "runtestsupport.h"

using namespace RunTest;

class TestPlayerLikeVideos : public QObject
{
    Q_OBJECT

    static std::unique_ptr<My_video_subORC> openTask(const QString &path)
    {
        auto task = std::make_unique<My_video_subORC>(QUrl::fromLocalFile(path));
        if (!TaskTest::waitOpened(*task) || task->state() != My_video_subORC::Ready)
            return nullptr;
        return task;
    }

private slots:
    void init() { RunTest::failOnIllegalPhaseStep(); }

    void initTestCase() { useBuiltInOcrModels(); }

    void readsThePictureAPlayerShows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("engine");
        QTest::newRow("turned a quarter, PaddleOCR") << "rotated90_854x480" << int(PPOCR_engine);
        QTest::newRow("turned a quarter, second engine") << "rotated90_854x480" << int(WinOCR_engine);
        QTest::newRow("turned three quarters, second engine") << "rotated270_854x480" << int(WinOCR_engine);
        QTest::newRow("small first stream, PaddleOCR") << "smallfirst_854x480" << int(PPOCR_engine);
        QTest::newRow("small first stream, second engine") << "smallfirst_854x480" << int(WinOCR_engine);
    }
    void readsThePictureAPlayerShows()
    {
        QFETCH(QString, name);
        QFETCH(int, engine);
        const TestSupport::FixtureVideo video = TestSupport::fixtureVideo(name);
        auto task = openTask(video.path);
        QVERIFY(task);
        QCOMPARE(task->videoSize(), QSize(854, 480));
        task->setEngineType(engine);
        if (engine == WinOCR_engine)
            task->setLanguage(QStringLiteral("en-US"));
        task->setCropRect(kBand854);
        task->setFrameNumber_orc(engine == PPOCR_engine ? 5 : 1);
        // Two subtitles, the second of two lines.
        task->setInTimeRange(2500);
        task->setoutTimeRange(7800);
        QVERIFY(runToEnd(*task));
        QVERIFY2(task->state() == My_video_subORC::Finished, qPrintable(task->record().info));
        const auto expected = expectedIn(video, 2500, 7800);
        QCOMPARE(expected.size(), 2);
        QString why;
        QVERIFY2(sameLines(task->results(), expected, &why), qPrintable(why));
    }

    void soundOnlyFileOnTheSecondEngine()
    {
        auto task = openTask(TestSupport::fixture(QStringLiteral("speech_only.m4a")));
        QVERIFY(task);
        task->setEngineType(WinOCR_engine);
        task->setLanguage(QStringLiteral("en-US"));
        QSignalSpy completed(task.get(), &My_video_subORC::completedSig);
        task->run_mian();
        QVERIFY(!completed.isEmpty() || completed.wait(kRunTimeoutMs));
        QVERIFY(settle(*task));
        QCOMPARE(task->state(), int(My_video_subORC::Error));
        QVERIFY2(task->record().info.contains(QStringLiteral("文件没有视频流")), qPrintable(task->record().info));
        QCOMPARE(completed.size(), 1);
    }
};

QTEST_MAIN(TestPlayerLikeVideos)
#include "tst_playerlikevideos.moc"
