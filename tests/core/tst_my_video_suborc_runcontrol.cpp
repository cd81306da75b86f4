// How task runs start, stop and fail, with the real models: the refusal of a task that is not
// ready; runs that cannot start (PaddleOCR engine not loaded, speech model missing, unknown
// engine) ending in state 4 after the question asked through the question seam; a stop on each
// path ending in state 5 with the previous subtitles kept; a speech run over a range, its lines
// shifted by the in point; and the preview of one frame.
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

#include "core/taskrun.h"
#include "core/framecache.h"
#include "core/framedatarandthread.h"
#include "core/userquestion.h"
#include "engines/ocrtestimages.h"
#include "engines/ppocr_onnx_strategy.h"
#include "engines/whisper_bin_gpu_strategy.h"
#include "runtestsupport.h"
#include "whispermodel.h"

using namespace RunTest;

namespace {
int redPixels(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            count += argb.pixel(x, y) == qRgb(255, 0, 0);
    return count;
}
}  // namespace

class TestMyVideoSubORCRunControl : public QObject
{
    Q_OBJECT
    TestSupport::FixtureVideo m_video;
    QTemporaryDir m_dir;
    QString m_speechModel;
    QList<UserQuestion> m_questions;
    bool m_answer = false;

    std::unique_ptr<My_video_subORC> openTask(const QString &path)
    {
        auto task = std::make_unique<My_video_subORC>(QUrl::fromLocalFile(path));
        if (!TaskTest::waitOpened(*task) || task->state() != My_video_subORC::Ready)
            return nullptr;
        return task;
    }

    static void setSpeechModel(const QString &path)
    {
        // The context is shared by the whole process: the next speech run loads this model.
        freeWhisperContext();
        QSettings settings = Quorvin::openSettings();
        settings.setValue(QLatin1String(WhisperSetting_model_selection_name), path);
        settings.sync();
    }

private slots:
    void initTestCase()
    {
        // The line of a declined question ("cancel!") is expected; the core's diagnostics are off
        // by default.
        QLoggingCategory::setFilterRules(QStringLiteral("quorvin.core.debug=true"));
        useBuiltInOcrModels();
        m_video = TestSupport::fixtureVideo(QStringLiteral("latin_854x480"));
        QVERIFY(QFile::exists(m_video.path));
        QVERIFY(m_dir.isValid());
        m_speechModel = m_dir.filePath(QStringLiteral("tiny.bin"));
        QVERIFY(TestWhisperModel::write(m_speechModel));
        Quorvin::setUserQuestionHandler([this](const UserQuestion &q) {
            m_questions << q;
            return m_answer;
        });
    }
    void init()
    {
        failOnIllegalPhaseStep();
        m_questions.clear();
        m_answer = false;
        useBuiltInOcrModels();
        setSpeechModel(m_speechModel);
    }
    void cleanupTestCase() { Quorvin::setUserQuestionHandler({}); }

    void taskThatIsNotReadyDoesNotRun()
    {
        My_video_subORC task;
        task.setStoredState(My_video_subORC::Finished);
        task.subtitles().replace({previousLine()});
        QSignalSpy completed(&task, &My_video_subORC::completedSig);
        QSignalSpy errors(&task, &My_video_subORC::err);
        task.run_mian();
        QCOMPARE(task.record().info, QStringLiteral("状态不是就绪"));
        QCOMPARE(errors.size(), 1);
        QVERIFY(!completed.wait(800));
        QCOMPARE(task.state(), int(My_video_subORC::Finished));
        QCOMPARE(task.results().size(), 1);
        QVERIFY(task.run().frameFolder().isEmpty());
    }

    void runsThatCannotStartEndInError_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        const QString ocr = QStringLiteral("PaddleOCR模型(光学识别)未配置好");
        const QString speech = QStringLiteral("Whisper模型(声学识别)未配置好");
        QTest::newRow("PaddleOCR engine not loaded, declined")
            << "ocr" << false << ocr << ocr + "\n是否去配置" << 2;
        QTest::newRow("PaddleOCR engine not loaded, accepted")
            << "ocr" << true << ocr << ocr + "\n是否去配置" << 2;
        QTest::newRow("speech model missing") << "speech" << false << speech << speech + "\n是否去配置" << 1;
        QTest::newRow("unknown engine type") << "engine" << false << QString() << QString() << 0;
    }
    void runsThatCannotStartEndInError()
    {
        QFETCH(QString, cause);
        QFETCH(bool, answer);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(int, kind);
        m_answer = answer;
        QTemporaryDir emptyFolder;
        if (cause == "ocr")
            useBuiltInOcrModels(emptyFolder.path());  // the task loads its engine when a run first needs it
        auto task = openTask(m_video.path);
        QVERIFY(task);
        if (cause == "speech") {
            setSpeechModel(m_dir.filePath(QStringLiteral("missing.bin")));
            task->setEngineType(1);
        } else if (cause == "engine") {
            task->record().engineType = 7;
        }
        QString expectedInfo = cause == "speech" ? QStringLiteral("load Model failed") : QStringLiteral("未知的识别引擎类型：7");
        if (cause == "ocr")
            QVERIFY(!task->ppocr());  // opening the file made no engine
        task->subtitles().replace({previousLine()});

        QSignalSpy completed(task.get(), &My_video_subORC::completedSig);
        QSignalSpy errors(task.get(), &My_video_subORC::err);
        if (!answer && kind != 0)
            QTest::ignoreMessage(QtDebugMsg, "cancel!");
        task->run_mian();
        // Never from inside run_mian: the batch runner only waits once it has returned.
        QCOMPARE(completed.size(), 0);
        if (cause == "ocr") {
            // The run finds the model's files missing without loading an engine; its text is
            // what an engine says first for that folder.
            QTRY_COMPARE_WITH_TIMEOUT(task->state(), int(My_video_subORC::Error), 60000);
            QCOMPARE(completed.size(), 0);
            QVERIFY(!task->ppocr());
            PPOCR_onnx_strategy engine;
            QVERIFY(!engine.loadModel());
            expectedInfo = task->record().info;
            QVERIFY(!expectedInfo.isEmpty());
            QVERIFY2(engine.status.startsWith(expectedInfo), qPrintable(expectedInfo));
            QVERIFY2(expectedInfo.contains(emptyFolder.filePath(QStringLiteral("det.onnx"))), qPrintable(expectedInfo));
        }
        QCOMPARE(task->state(), int(My_video_subORC::Error));
        QCOMPARE(task->record().info, expectedInfo);
        QVERIFY(!errors.isEmpty());
        QCOMPARE(errors.last().first().toString(), expectedInfo);
        QVERIFY(completed.wait(3000));
        QVERIFY(settle(*task));
        QCOMPARE(completed.size(), 1);
        QCOMPARE(task->state(), int(My_video_subORC::Error));
        QCOMPARE(task->results().size(), 1);
        QCOMPARE(task->results().first().text, previousLine().text);

        if (kind == 0) {
            QVERIFY(m_questions.isEmpty());
            return;
        }
        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(m_questions[0].title, title);
        QCOMPARE(m_questions[0].text, text);
        QCOMPARE(m_questions[0].okText, QStringLiteral("去配置"));
        QCOMPARE(m_questions[0].cancelText, QStringLiteral("取消"));
        QCOMPARE(m_questions[0].settingsKind, kind);
    }

    void stopEndsTheRunAsCancelled_data()
    {
        QTest::addColumn<int>("engineType");
        QTest::addColumn<bool>("waitForSamples");
        QTest::newRow("player-driven path") << int(WinOCR_engine) << true;
        QTest::newRow("hardware decoder") << int(PPOCR_engine) << true;
        QTest::newRow("speech") << int(Whisper_engine) << false;
    }
    void stopEndsTheRunAsCancelled()
    {
        QFETCH(int, engineType);
        QFETCH(bool, waitForSamples);
        auto task = openTask(m_video.path);
        QVERIFY(task);
        task->setEngineType(engineType);
        if (engineType == WinOCR_engine)
            task->setLanguage(QStringLiteral("en-US"));
        task->setCropRect(kBand854);
        task->setFrameNumber_orc(engineType == WinOCR_engine ? 1 : 4);
        task->subtitles().replace({previousLine()});

        QSignalSpy completed(task.get(), &My_video_subORC::completedSig);
        task->run_mian();
        QCOMPARE(task->state(), int(My_video_subORC::Running));
        if (waitForSamples)
            QTRY_VERIFY_WITH_TIMEOUT(!task->currentSamples().isEmpty(), kRunTimeoutMs);
        // The player-driven run's temporary folder, which lives as long as the run.
        const QString folder = task->run().frameFolder();
        QCOMPARE(folder.isEmpty(), engineType != WinOCR_engine);
        task->stop_slots();
        // Stop ends the run at once, whatever its workers are doing.
        QCOMPARE(completed.size(), 1);
        QCOMPARE(task->state(), int(My_video_subORC::Cancelled));
        QCOMPARE(task->results().size(), 1);
        QCOMPARE(task->results().first().text, previousLine().text);
        QCOMPARE(task->record().lastPosition, 0);

        // The workers wind down; their late reports (a decoder's cancel and the end of its pool's
        // drain, a speech worker's lines) change nothing: one end per run.
        if (!folder.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(!QDir(folder).exists(), kRunTimeoutMs);
        QVERIFY(settle(*task));
        QCOMPARE(completed.size(), 1);
        QCOMPARE(task->state(), int(My_video_subORC::Cancelled));
        QCOMPARE(task->results().first().text, previousLine().text);
        task.reset();
    }

    // The tiny model reports one line from 0 to 1000 ms of every piece of sound it is given; the
    // worker counts from the in point.
    void speechRunShiftsLinesByTheInPoint()
    {
        auto task = openTask(m_video.path);
        QVERIFY(task);
        task->setEngineType(1);
        task->setLanguage(QStringLiteral("en"));
        task->setInTimeRange(3000);
        task->setoutTimeRange(8000);
        task->subtitles().replace({previousLine()});
        QSignalSpy progress(task.get(), &My_video_subORC::progress_updata);
        QVERIFY(runToEnd(*task));
        QCOMPARE(task->state(), int(My_video_subORC::Finished));
        QCOMPARE(progress.first().first().toFloat(), 0.01f);
        QCOMPARE(task->results().size(), 1);
        QCOMPARE(task->results()[0].intime, 3000);
        QCOMPARE(task->results()[0].outtime, 4000);
        QVERIFY(!task->results()[0].text.isEmpty());
        QVERIFY(task->record().samples.isEmpty());  // speech lines are not merged from samples
        QCOMPARE(task->getSrtText(), "1\n00:00:03,000 --> 00:00:04,000\n" + task->results()[0].text + "\n\n");
    }

    // The worker reports a failure and then an empty list, which is no result: the lines of the
    // run before stay, and the failure is told as the other workers' failures are.
    void failedSpeechRunKeepsThePreviousLines()
    {
        auto task = openTask(m_video.path);
        QVERIFY(task);
        task->setEngineType(1);
        task->setInTimeRange(m_video.durationMs + 5000);  // no sound there
        task->setoutTimeRange(m_video.durationMs + 8000);
        task->subtitles().replace({previousLine()});
        QSignalSpy errors(task.get(), &My_video_subORC::err);
        QVERIFY(runToEnd(*task));
        QCOMPARE(task->state(), int(My_video_subORC::Error));
        QVERIFY2(task->record().info.contains(QStringLiteral("在所选范围内没有可解码的声音")), qPrintable(task->record().info));
        QVERIFY(!errors.isEmpty());
        QCOMPARE(errors.last().first().toString(), task->record().info);
        QCOMPARE(task->results().size(), 1);
        QCOMPARE(task->results().first().text, previousLine().text);
    }

    void preview_data()
    {
        QTest::addColumn<int>("engineType");
        QTest::addColumn<QRect>("region");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("boxes");
        QTest::newRow("PaddleOCR") << int(PPOCR_engine) << kBand854 << true << "Welcome to the show\nSecond line here\n" << true;
        QTest::newRow("second OCR engine") << int(WinOCR_engine) << kBand854 << true << "Welcome to the show\nSecond line here\n" << false;
        QTest::newRow("region outside the frame") << int(PPOCR_engine) << QRect(900, 500, 50, 50) << false << QString() << false;
    }
    void preview()
    {
        QFETCH(int, engineType);
        QFETCH(QRect, region);
        QFETCH(bool, ok);
        QFETCH(QString, text);
        QFETCH(bool, boxes);
        auto task = openTask(m_video.path);
        QVERIFY(task);
        task->setEngineType(engineType);
        if (engineType == WinOCR_engine)
            task->setLanguage(QStringLiteral("en-US"));
        task->setCropRect(region);
        QImage frame = OcrTestImages::fixtureFrame(QStringLiteral("latin_854x480"), 6500);
        QVERIFY(!frame.isNull());
        QString outText = QStringLiteral("untouched");
        QImage outImage;
        QCOMPARE(task->preview_ORC_V2(&frame, &outText, &outImage), ok);
        if (!ok) {
            QCOMPARE(task->record().info, QStringLiteral("为获取图像数据正在重试..."));
            QCOMPARE(outText, QStringLiteral("untouched"));
            return;
        }
        QCOMPARE(linesTrimmed(outText), text);
        QCOMPARE(outImage.size(), region.size());
        QCOMPARE(redPixels(frame.copy(region)), 0);
        QCOMPARE(redPixels(outImage) > 0, boxes);
    }

    void previewWithoutPaddleEngineAsks()
    {
        QTemporaryDir emptyFolder;
        useBuiltInOcrModels(emptyFolder.path());
        auto task = openTask(m_video.path);
        QVERIFY(task);
        task->setCropRect(kBand854);
        QImage frame = OcrTestImages::fixtureFrame(QStringLiteral("latin_854x480"), 6500);
        QString outText;
        QImage outImage;
        QTest::ignoreMessage(QtDebugMsg, "cancel!");
        QVERIFY(!task->preview_ORC_V2(&frame, &outText, &outImage));
        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(m_questions[0].settingsKind, int(UserQuestion::OcrModelSettings));
    }
};

QTEST_MAIN(TestMyVideoSubORCRunControl)
#include "tst_my_video_suborc_runcontrol.moc"
