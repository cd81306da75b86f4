// The program reads back its own SRT: every fixture video is read with PaddleOCR by a run of its
// task (the whole picture, its logo line included) to the run's end, exported from its row as
// the user exports one task and imported as the import reads it. The import gives the same subtitles, with
// their texts and times, and no text holds an empty line.
#include <QtTest>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

#include "core/decoderruntest.h"
#include "core/my_video_suborc.h"
#include "core/srtimport.h"
#include "core/tasklistobj.h"
#include "dialogrecorder.h"
#include "tasks/taskqlistwidget.h"
#include "testsupport.h"

using namespace DecoderRunTest;

class tst_SrtRoundTrip : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        useBuiltInModels();
    }

    void exportReadsBack_data()
    {
        QTest::addColumn<QString>("name");
        const QStringList videos = QDir(TestSupport::fixturesDir()).entryList({QStringLiteral("*.json")}, QDir::Files);
        QVERIFY(videos.size() >= 10);
        for (const QString &json : videos) {
            // A clip made to show no subtitle has nothing to export.
            if (!TestSupport::fixtureVideo(json.chopped(5)).subtitles.isEmpty())
                QTest::newRow(qPrintable(json.chopped(5))) << json.chopped(5);
        }
    }
    void exportReadsBack()
    {
        QFETCH(QString, name);
        const TestSupport::FixtureVideo video = TestSupport::fixtureVideo(name);
        QVERIFY2(QFile::exists(video.path), qPrintable(video.path));
        // The task's own run, to its end: its lines are what the end of the run made of what the
        // decoder read.
        TaskListOBJ list;
        list.addFile(QUrl::fromLocalFile(video.path));  // the list owns it
        My_video_subORC *added = list.tasks.last();
        QTRY_COMPARE_WITH_TIMEOUT(added->state(), int(My_video_subORC::Ready), 30000);
        QCOMPARE(added->record().engineType, int(PPOCR_engine));
        QCOMPARE(added->record().cropRect, QRect(0, 0, video.width, video.height));
        added->setFrameNumber_orc(kStep);
        QSignalSpy completed(added, &My_video_subORC::completedSig);
        QSignalSpy batchEnded(&list, &TaskListOBJ::completedSig);
        list.runTasks();  // returns at once
        QVERIFY(batchEnded.count() > 0 || batchEnded.wait(600000));
        QCOMPARE(completed.count(), 1);
        QCOMPARE(added->state(), int(My_video_subORC::Finished));
        const My_video_subORC &task = *added;
        // How well each fixture reads is tested elsewhere (some are made hard to read on purpose);
        // here the subtitles must only survive the way out and back.
        QVERIFY2(!task.results().isEmpty(), qPrintable(describe(task.results())));
        std::printf("%s: %s\n", qPrintable(name), qPrintable(describe(task.results())));

        // Exported as the user exports one task: its row's "导出srt字幕".
        const QString path = m_dir.filePath(name + QStringLiteral(".srt"));
        TaskQListWidget view;
        view.setTaskList(&list);
        view.rebuildItems();
        view.item(0)->setSelected(true);
        DialogRecorder dialogs;
        dialogs.paths = {{path}};
        view.exportSelected(0);
        QVERIFY(dialogs.messages().isEmpty());  // no failure reported
        const SrtFileRead read = readSrtFile(path);
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QCOMPARE(read.skipped, 0);
        QCOMPARE(read.entries.size(), task.results().size());
        for (qsizetype i = 0; i < read.entries.size(); ++i) {
            const My_sub_ok &line = task.results().at(i);
            const SrtEntry &entry = read.entries.at(i);
            QVERIFY2(!line.text.contains(QLatin1String("\n\n")) && !line.text.startsWith(QLatin1Char('\n')),
                     qPrintable(line.text));
            QCOMPARE(entry.text, line.text.trimmed());
            QCOMPARE(entry.startMs, line.intime);
            QCOMPARE(entry.endMs, line.outtime);
        }
    }
};

QTEST_MAIN(tst_SrtRoundTrip)
#include "tst_srtroundtrip.moc"
