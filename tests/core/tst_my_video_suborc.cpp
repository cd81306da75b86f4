// The task object: its record (byte-exact, older versions), its setters, and opening real files
// (a video, a task read from a project), resetting it, and deleting it while it opens.
#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QDir>
#include <QTest>

#include "constants/constants.h"
#include "core/taskrun.h"
#include "core/getvideothumbnail.h"
#include "core/my_video_suborc.h"
#include "engines/winocrengine.h"
#include "tasktestsupport.h"
#include "testsupport.h"

using namespace TaskTest;

class TestMyVideoSubORC : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(fixture("latin_1280x720.mp4")), "fixtures missing");
    }

    void defaults()
    {
        My_video_subORC task;
        QCOMPARE(task.record().recordVersion, qint16(5));
        QCOMPARE(task.record().timeRange_in, -1);
        QCOMPARE(task.record().timeRange_out, -1);
        QCOMPARE(task.state(), int(My_video_subORC::New));
        QCOMPARE(task.record().frameNumber_orc, 4.0);
        QCOMPARE(task.record().languages, QStringList{"en"});
        QVERIFY(task.record().cropRect.isNull());
        QCOMPARE(task.record().engineType, int(WinOCR_engine));
        QCOMPARE(task.record().sourceLanguage, QStringLiteral("auto"));
        QCOMPARE(task.record().exportMode, 0);
        QVERIFY(task.record().reservedBytes.isNull());
        QVERIFY(!task.record().stopFlag);
        QVERIFY(task.winOcr());
        QVERIFY(!task.player() && !task.videoSink());  // made when a run or a seek needs them
        QVERIFY(!task.ppocr() && !task.run().hasSpeechWorker());
    }

    void recordWrittenByteExact()
    {
        My_video_subORC task;
        setKnownFields(task, "/a");
        const QByteArray expected = hex("0005") + hex("00000004002f0061") + hex("000000020061") + fields4to18()
                                    + fields19to25();
        QCOMPARE(write(task).toHex(), expected.toHex());
    }

    // Older records lack the later fields: they keep the defaults, and the task writes version 5.
    void olderRecordRead_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QByteArray>("tail");     // the fields the old record has after field 18
        QTest::addColumn<QByteArray>("written");  // fields 19 to 25 when written back
        const QByteArray v3Fields = hex("01" "00000004006a0061" "00000001" "00000004" "0065006e" "00000003");
        QTest::newRow("version 2") << 2 << QByteArray()
                                   << hex("00" "00000008006100750074006f" "00000000" "00000000" "ffffffff" "00" "00");
        QTest::newRow("version 3") << 3 << v3Fields << v3Fields + hex("ffffffff" "00" "00");
        QTest::newRow("version 4") << 4 << v3Fields + hex("00000002abcd")
                                   << v3Fields + hex("00000002abcd" "00" "00");
        QTest::newRow("version 5") << 5 << fields19to25() << fields19to25();
    }
    void olderRecordRead()
    {
        QFETCH(int, version);
        QFETCH(QByteArray, tail);
        QFETCH(QByteArray, written);
        const QString path = fixture("latin_1280x720.mp4");
        const QByteArray head = stringBytes(path) + stringBytes("latin_1280x720.mp4") + fields4to18();
        QByteArray record;
        {
            QDataStream out(&record, QIODevice::WriteOnly);
            out << qint16(version);
        }
        record += head + tail + hex("deadbeef");

        My_video_subORC task;
        QDataStream in(record);
        in >> task;
        QCOMPARE(in.status(), QDataStream::Ok);
        quint32 next = 0;
        in >> next;
        QCOMPARE(next, 0xdeadbeefu);  // the record read exactly its own bytes

        QCOMPARE(task.record().recordVersion, qint16(5));
        QCOMPARE(task.record().raw_path, path);
        QCOMPARE(task.state(), 3);
        QCOMPARE(task.record().cropRect, QRect(10, 20, 300, 60));
        QCOMPARE(task.record().samples.size(), 1);
        QCOMPARE(task.results().size(), 1);
        QCOMPARE(task.results()[0].translations.value("en"), QStringLiteral("B"));
        QCOMPARE(task.record().engineType, int(PPOCR_engine));
        QVERIFY(task.loadedFromProject());
        if (version == 2) {
            QCOMPARE(task.record().sourceLanguage, QStringLiteral("auto"));
            QVERIFY(task.record().translationLanguages.isEmpty());
            QCOMPARE(task.record().exportMode, 0);
            QVERIFY(!task.record().vad);
            QVERIFY(!task.record().smartFilter);
        }
        QCOMPARE(write(task).toHex(), (hex("0005") + head + written).toHex());
    }

    void setters_data()
    {
        QTest::addColumn<QString>("setter");
        QTest::addColumn<bool>("clears");
        QTest::newRow("in point") << "in" << true;
        QTest::newRow("out point") << "out" << true;
        QTest::newRow("region") << "region" << false;
    }
    void setters()
    {
        QFETCH(QString, setter);
        QFETCH(bool, clears);
        My_video_subORC task;
        task.record().samples = {sampleA()};
        task.subtitles().replace({lineA()});
        task.record().lastPosition = 4200;
        if (setter == "in") {
            task.setInTimeRange(1500);
            QCOMPARE(task.record().timeRange_in, 1500);
        } else if (setter == "out") {
            task.setoutTimeRange(7500);
            QCOMPARE(task.record().timeRange_out, 7500);
        } else {
            task.setCropRect(QRect(1, 2, 3, 4));
            QCOMPARE(task.record().cropRect, QRect(1, 2, 3, 4));
        }
        QCOMPARE(task.record().samples.isEmpty(), clears);
        QCOMPARE(task.record().lastPosition, clears ? 0 : 4200);
        QCOMPARE(task.results().size(), 1);  // the subtitles stay in every case
    }

    void videoBecomesReadyPaddleOcrTask()
    {
        const TestSupport::FixtureVideo video = TestSupport::fixtureVideo("latin_854x480");
        My_video_subORC task(QUrl::fromLocalFile(video.path));
        QCOMPARE(task.record().fileName, QStringLiteral("latin_854x480.mp4"));
        QCOMPARE(task.state(), int(My_video_subORC::New));
        QVERIFY(waitOpened(task));
        QCOMPARE(task.state(), int(My_video_subORC::Ready));
        QCOMPARE(task.record().engineType, int(PPOCR_engine));
        QCOMPARE(task.record().languages, QStringList{"other"});
        QCOMPARE(task.record().timeRange_in, 0);
        QVERIFY(task.record().duration > 0);
        QVERIFY(qAbs(task.record().duration - video.durationMs) <= 100);
        QCOMPARE(task.record().timeRange_out, task.record().duration);
        QCOMPARE(task.videoSize(), QSize(854, 480));
        QCOMPARE(task.record().cropRect, QRect(0, 0, 854, 480));
        QVERIFY(!task.getThumbnail().isNull());
        QVERIFY(task.identification().enabledTypes.contains(4));
        QVERIFY(task.identification().enabledTypes.contains(2));
        QVERIFY(task.identification().enabledTypes.contains(1));  // it has a sound track too
        QCOMPARE(task.identification().type, 4);
        QVERIFY(!task.ppocr());  // made when a run, preview or analysis first needs it
        QVERIFY(!task.run().hasSpeechWorker());  // made by the first speech run
        QVERIFY(!task.loadedFromProject());
    }

    // Opening reads the file without a player and without keeping it open: a task that waits in
    // the list holds no descriptor of its file (a thousand of them would exhaust the process's
    // limit), and the player is made only when a seek needs it.
    void openTaskHoldsNeitherFileNorPlayer()
    {
        const QString path = fixture("latin_1280x720.mp4");
        const auto descriptorsOnFile = [&path] {
            int n = 0;
            const QDir fds(QStringLiteral("/proc/self/fd"));
            for (const QString &fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
                n += QFileInfo(fds.filePath(fd)).symLinkTarget() == path;
            return n;
        };
        My_video_subORC task(QUrl::fromLocalFile(path));
        QVERIFY(!task.player());
        QVERIFY(waitOpened(task));
        QCOMPARE(task.state(), int(My_video_subORC::Ready));
        QCOMPARE(task.record().engineType, int(PPOCR_engine));
        QCOMPARE(task.record().cropRect, QRect(0, 0, 1280, 720));
        QVERIFY(task.record().timeRange_out > 0);
        QVERIFY(!task.player());
        // A reading of the same file that an earlier task dropped may still be ending.
        QTRY_COMPARE(descriptorsOnFile(), 0);
    }

    // A task read from a project keeps what it stored when its media information arrives.
    void projectTaskKeepsItsState()
    {
        const QString path = fixture("latin_1280x720.mp4");
        QByteArray record;
        {
            My_video_subORC stored;
            setKnownFields(stored, path);
            stored.record().engineType = PPOCR_engine;
            stored.record().languages = {"en"};
            QDataStream out(&record, QIODevice::WriteOnly);
            out << stored;
        }
        My_video_subORC task;
        QDataStream in(record);
        in >> task;
        QVERIFY(waitOpened(task));
        QCOMPARE(task.state(), int(My_video_subORC::Finished));
        QCOMPARE(task.record().timeRange_in, 1000);
        QCOMPARE(task.record().timeRange_out, 2000);
        QCOMPARE(task.record().cropRect, QRect(10, 20, 300, 60));
        QCOMPARE(task.results().size(), 1);
        QCOMPARE(task.results()[0].text, QStringLiteral("A"));
        QCOMPARE(task.record().samples.size(), 1);
        QCOMPARE(task.record().engineType, int(PPOCR_engine));
        QCOMPARE(task.record().languages, QStringList{"other"});  // the PaddleOCR engine's one language
        QCOMPARE(task.videoSize(), QSize(1280, 720));
        QVERIFY(task.record().duration > 0);
        QVERIFY(!task.loadedFromProject());
    }

    void resetTask()
    {
        QSettings settings = Quorvin::openSettings();
        settings.setValue(PPOCRSetting_PPselection_frameNumber_orc, 6);
        settings.sync();
        My_video_subORC task(QUrl::fromLocalFile(fixture("latin_854x480.mp4")));
        QCOMPARE(task.record().frameNumber_orc, 6.0);
        QVERIFY(waitOpened(task));
        task.setStoredState(My_video_subORC::Cancelled);
        task.record().samples = {sampleA()};
        task.subtitles().replace({lineA()});
        task.record().lastPosition = 3000;
        task.record().progress = 0.7f;
        task.record().timeRange_in = 1000;
        task.record().timeRange_out = 2000;
        task.record().cropRect = QRect(1, 2, 3, 4);
        task.record().vad = true;
        task.record().smartFilter = true;
        task.record().stopFlag = true;
        task.record().exportMode = 3;
        settings.setValue(PPOCRSetting_PPselection_frameNumber_orc, 2);
        settings.sync();

        task.resetTask();
        QCOMPARE(task.state(), int(My_video_subORC::Ready));
        QVERIFY(task.record().samples.isEmpty());
        QVERIFY(task.results().isEmpty());
        QCOMPARE(task.record().lastPosition, 0);
        QCOMPARE(task.record().progress, 0.0f);
        // Where the subtitles are stays: the region and the time range.
        QCOMPARE(task.record().timeRange_in, 1000);
        QCOMPARE(task.record().timeRange_out, 2000);
        QCOMPARE(task.record().cropRect, QRect(1, 2, 3, 4));
        QCOMPARE(task.record().frameNumber_orc, 2.0);
        QCOMPARE(task.record().languages, QStringList{WinOcrEngine::userLanguageTag()});
        QVERIFY(!task.record().vad);
        QVERIFY(!task.record().smartFilter);
        QVERIFY(!task.record().stopFlag);
        QCOMPARE(task.record().engineType, int(PPOCR_engine));  // kept
        QCOMPARE(task.record().exportMode, 3);  // kept
        settings.remove(PPOCRSetting_PPselection_frameNumber_orc);
    }

    // Deleting a task whose file is still queued or being read ends neither the program nor
    // anything else: its reading is dropped, nothing is delivered to it, and the queue goes on.
    void deleteWhileOpening_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("video") << QStringLiteral("latin_1280x720.mp4");
        QTest::newRow("sound file") << QStringLiteral("speech_only.m4a");
        QTest::newRow("text file named .mp4") << QStringLiteral("not_a_video.mp4");
    }
    void deleteWhileOpening()
    {
        QFETCH(QString, file);
        auto *task = new My_video_subORC(QUrl::fromLocalFile(TestSupport::fixture(file)));
        QSignalSpy opened(task, &My_video_subORC::loadThumbnail_ok);
        delete task;
        My_video_subORC next(QUrl::fromLocalFile(TestSupport::fixture(file)));
        QVERIFY(waitOpened(next));
        QVERIFY(opened.isEmpty());
    }
};

QTEST_MAIN(TestMyVideoSubORC)
#include "tst_my_video_suborc.moc"
