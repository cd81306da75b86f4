// Opening files that end as speech tasks or errors: the thumbnail worker takes its full waits
// for files without a picture, so these live apart from the other task tests and run beside them.
#include <QSettings>
#include <QTest>

#include "constants/constants.h"
#include "core/my_video_suborc.h"
#include "tasktestsupport.h"

using namespace TaskTest;

class TestMyVideoSubORCOpen : public QObject
{
    Q_OBJECT
private slots:
    void soundBecomesSpeechTask_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("language");
        QTest::newRow("no setting") << "" << "auto";
        QTest::newRow("setting de") << "de" << "de";
    }

    void soundBecomesSpeechTask()
    {
        QFETCH(QString, setting);
        QFETCH(QString, language);
        QSettings settings = Quorvin::openSettings();
        settings.setValue(WhisperSetting_model_selection_language, setting);
        settings.sync();

        My_video_subORC task(QUrl::fromLocalFile(fixture("speech_only.m4a")));
        QVERIFY(waitOpened(task));
        QCOMPARE(task.state(), int(My_video_subORC::Ready));
        QCOMPARE(task.record().engineType, int(Whisper_engine));
        QCOMPARE(task.record().languages, QStringList{language});
        QCOMPARE(task.identification().language, language);
        QCOMPARE(task.identification().enabledTypes, QList<int>{1});
        QVERIFY(task.identification().isSpeech);
        QCOMPARE(task.record().timeRange_in, 0);
        QVERIFY(task.record().duration > 0);
        QCOMPARE(task.record().timeRange_out, task.record().duration);
        // No picture: the row summary has no frame step or region.
        QVERIFY(!task.getInfoText().contains("cropRect"));
    }

    // A text file named .mp4, a missing file, and a project task whose file has gone all end in
    // state 4; the project task is then relinked. Opened side by side: each waits out the
    // thumbnail worker's timeouts.
    void unsupportedFilesAreErrors()
    {
        My_video_subORC textFile(QUrl::fromLocalFile(fixture("not_a_video.mp4")));
        My_video_subORC missing(QUrl::fromLocalFile(fixture("no_such_file.mp4")));
        My_video_subORC project;
        {
            My_video_subORC stored;
            setKnownFields(stored, fixture("gone.mp4"));
            QByteArray record = write(stored);
            QDataStream in(record);
            in >> project;
            project.setFileMissing(true);  // as the project reader marks it
        }
        QSignalSpy textFileOpened(&textFile, &My_video_subORC::loadThumbnail_ok);
        QSignalSpy missingOpened(&missing, &My_video_subORC::loadThumbnail_ok);
        QSignalSpy projectOpened(&project, &My_video_subORC::loadThumbnail_ok);
        QTRY_VERIFY_WITH_TIMEOUT(textFileOpened.size() == 1 && missingOpened.size() == 1 && projectOpened.size() == 1,
                                 kOpenTimeoutMs);
        for (My_video_subORC *task : {&textFile, &missing, &project}) {
            QCOMPARE(task->state(), int(My_video_subORC::Error));
            QCOMPARE(task->record().info, QStringLiteral("File is not supported"));
            QVERIFY(task->identification().enabledTypes.isEmpty());
        }
        // The project task keeps what it stored, apart from the state.
        QCOMPARE(project.record().timeRange_in, 1000);
        QCOMPARE(project.record().cropRect, QRect(10, 20, 300, 60));
        QCOMPARE(project.results().size(), 1);

        PPOCR_onnx_strategy *engine = project.waitForOcrEngine();
        QVERIFY(engine);
        project.relink(QUrl::fromLocalFile(fixture("latin_854x480.mp4")));
        QVERIFY(!project.fileMissing());
        QCOMPARE(project.ppocr(), engine);  // one engine per task
        QCOMPARE(project.record().fileName, QStringLiteral("latin_854x480.mp4"));
        QVERIFY(waitOpened(project));
        // Opened as a new file now: ready with the whole frame; the stored range and the
        // subtitles stay.
        QCOMPARE(project.state(), int(My_video_subORC::Ready));
        QCOMPARE(project.record().engineType, int(PPOCR_engine));
        QCOMPARE(project.videoSize(), QSize(854, 480));
        QCOMPARE(project.record().cropRect, QRect(0, 0, 854, 480));
        QCOMPARE(project.record().timeRange_in, 1000);
        QCOMPARE(project.record().timeRange_out, 2000);
        QCOMPARE(project.results().size(), 1);
    }
};

QTEST_MAIN(TestMyVideoSubORCOpen)
#include "tst_my_video_suborc_open.moc"
