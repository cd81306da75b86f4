// The video window's recognition controls on a real task with the real models: engine and
// language choice written into the task (each engine keeps the language chosen for it), the
// overlay's choice of line at a time, SRT import, the subtitle menu (clearing, traditional to
// simplified), the language help, the preview of the shown frame with its text and picture, and
// the subtitle-area analysis run from the window (a cancel keeps the user's region, the button is
// disabled while it runs, closing the window ends it). The window pictures go to screenshots/.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QMediaPlayer>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVideoFrame>
#include <QVideoSink>

#include <memory>

#include "constants/constants.h"
#include "core/runtestsupport.h"
#include "core/userquestion.h"
#include "engines/ppocr_onnx_strategy.h"
#include "widgets/userdialogs.h"
#include "videowindow/videoqtwidgets.h"
#include "videowindow/windowplayer.h"
#include "widgets/qprogressindicator.h"
#include "menuchooser.h"
#include "messageboxcloser.h"
#include "screenshot.h"
#include "subtitlelines.h"

namespace {
// Five minutes, because the analysis runs the real models over the video.
constexpr int kAnalysisTimeoutMs = 300000;

using TestSupport::line;

// Counts strongly red pixels: red above 150 and more than 80 above both green and blue. For
// example, (200, 100, 100) counts, but (200, 130, 100) does not. The image is converted to ARGB32
// first so pixel() yields 32-bit colours whatever the source format.
int redPixels(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            // The bool adds as 0 or 1.
            count += qRed(p) > 150 && qRed(p) > qGreen(p) + 80 && qRed(p) > qBlue(p) + 80;
        }
    return count;
}

}  // namespace

using TestSupport::chooseMenuAction;

// initTestCase installs one dialog handler for the whole run. It records every request in
// m_requests and answers from m_openAnswer and m_choice, and init resets these before each test.
// Tests that install their own handler restore the shared one by calling initTestCase from a scope
// guard.
class TestRecognitionControls : public QObject
{
    Q_OBJECT
    QList<Quorvin::DialogRequest> m_requests;
    // The path handed to file dialogs. A null string gives no paths, as when the user picks no
    // file.
    QString m_openAnswer;
    // The handler passes it as the index of the custom button chosen, such as 1 for 添加 in 替换, 添加,
    // 取消.
    int m_choice = -1;  // the answer to questions with buttons of their own; -1: closed

    // Returns null when the file does not open or the task is not Ready, so callers only need
    // QVERIFY(task).
    std::unique_ptr<My_video_subORC> openTask(const QString &name)
    {
        auto task = std::make_unique<My_video_subORC>(QUrl::fromLocalFile(TestSupport::fixtureVideo(name).path));
        if (!TaskTest::waitOpened(*task) || task->state() != My_video_subORC::Ready)
            return nullptr;
        return task;
    }

    // The window on `task`, shown.
    static std::unique_ptr<VideoQtWidgets> openWindow(My_video_subORC *task)
    {
        auto w = std::make_unique<VideoQtWidgets>();
        w->setTask(task);
        w->resize(1398, 700);
        w->show();
        return w;
    }

    // Engines are found by their type in the item data, not by the shown text. The tests then read
    // what the change did from the task's record and identification.
    static void chooseEngine(VideoQtWidgets &w, int type)
    {
        auto *engines = w.findChild<QComboBox *>(QStringLiteral("engine_type_comboBox"));
        const int index = engines->findData(type);
        QVERIFY(index >= 0);
        engines->setCurrentIndex(index);
    }
    // Languages are chosen by code in the item data; a code the combo does not list fails the
    // QVERIFY.
    static void chooseLanguage(VideoQtWidgets &w, const QString &code)
    {
        auto *languages = w.findChild<QComboBox *>(QStringLiteral("LanguagescomboBox"));
        const int index = languages->findData(code);
        QVERIFY(index >= 0);
        languages->setCurrentIndex(index);
    }
    static QString shownLanguage(VideoQtWidgets &w)
    {
        return w.findChild<QComboBox *>(QStringLiteral("LanguagescomboBox"))->currentData().toString();
    }

    // A wait until the window's player has placed its first frames and shows the one at `ms`.
    static bool showFrameAt(VideoQtWidgets &w, qint64 ms)
    {
        // The window makes its player on the event loop's next turns.
        QTest::qWaitFor([&w] { return w.mediaPlayer() != nullptr; }, 30000);
        // Null when the window made no player within 30 s.
        WindowPlayer *player = w.mediaPlayer();
        if (!player)
            return false;
        // The window plays muted until its first frames are placed, then stands paused.
        if (!QTest::qWaitFor([&w] { return w.isInitialised(); }, 30000)
            || !QTest::qWaitFor([player] { return player->playbackState() == QMediaPlayer::PausedState; }, 30000))
            return false;
        // The window's own rewind to the start may still come; seek until the frame shown is ours.
        for (int attempt = 0; attempt < 5; ++attempt) {
            // Each attempt seeks again, because a later rewind by the window can undo an earlier
            // seek; after five failed attempts the wait gives up.
            player->setPosition(ms);
            const bool shown = QTest::qWaitFor(
                [&w, ms] {
                    const QVideoFrame frame = w.shownFrame();
                    // startTime is in microseconds, so /1000 gives ms. A frame starting at 6 480
                    // 000 µs for ms 6500 is 20 ms off and is accepted; anything more than 100 ms
                    // off is not.
                    return frame.isValid() && frame.startTime() >= 0 && qAbs(frame.startTime() / 1000 - ms) <= 100;
                },
                3000);
            // Both the frame shown and the player's position must be near the target.
            if (shown && QTest::qWaitFor([player, ms] { return qAbs(player->position() - ms) <= 100; }, 3000)) {
                QTest::qWait(500);  // the opening rewind may still come: the position must hold
                // The position is checked again after the wait, so a rewind that came in the
                // meantime sends the loop round for another seek.
                if (qAbs(player->position() - ms) <= 100)
                    return true;
            }
        }
        return false;
    }

    // Runs the window's SRT import of `path` and waits until the file has been read and taken
    // (the import reads on a pool thread; its button is disabled meanwhile).
    bool importFile(VideoQtWidgets &w, const QString &path)
    {
        // Read by the handler when the window's file dialog asks for a path.
        m_openAnswer = path;
        if (!QMetaObject::invokeMethod(&w, "importSrtFile"))
            return false;
        auto *button = w.findChild<QPushButton *>(QStringLiteral("add_srtfile_button"));
        // A re-enabled button marks the end of the read, whether the file was taken, refused or
        // never chosen.
        return QTest::qWaitFor([button] { return button->isEnabled(); }, 60000);
    }

    // The progress dialog of a running analysis, once it shows.
    static QProgressDialog *shownProgressDialog()
    {
        // Only a visible dialog counts, so a hidden one left from an earlier run is not returned.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QProgressDialog *>(top); dialog && dialog->isVisible())
                return dialog;
        return nullptr;
    }
    // Clicks the window's analysis button and waits until the analysis is under way: its
    // progress dialog shows and has counted samples beyond its start (5).
    static bool startAnalysis(VideoQtWidgets &w)
    {
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("pushButton_analyzepos")), Qt::LeftButton);
        return QTest::qWaitFor(
            [] {
                QProgressDialog *dialog = shownProgressDialog();
                return dialog && dialog->value() >= 8;
            },
            kAnalysisTimeoutMs);
    }
    // No analysis worker (nor any other pool work) is left, and what the workers queued for this
    // thread has been delivered.
    static bool poolIdle()
    {
        // The global pool is waited on, so any other pool work also delays this. processEvents
        // then delivers what the workers posted to this thread before they ended.
        if (!QTest::qWaitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 60000))
            return false;
        QCoreApplication::processEvents();
        return true;
    }

private slots:
    void initTestCase()
    {
        // The run uses the program's built-in OCR models; failedPreviewShowsItsReasonThenWorks
        // points them at an empty folder for a while and back.
        RunTest::useBuiltInOcrModels();
        Quorvin::setDialogHandler([this](const Quorvin::DialogRequest &r) {
            m_requests << r;
            Quorvin::DialogAnswer a;
            a.button = QMessageBox::Ok;
            // A null m_openAnswer leaves paths empty, so file dialogs answer as if cancelled.
            if (!m_openAnswer.isNull())
                a.paths = QStringList{m_openAnswer};
            a.choice = m_choice;
            return a;
        });
    }
    // Runs before every test function, so the recorded requests and answers of one test never
    // reach the next.
    void init()
    {
        m_requests.clear();
        m_openAnswer = QString();
        m_choice = -1;
    }
    // An empty function removes the handler installed in initTestCase.
    void cleanupTestCase() { Quorvin::setDialogHandler({}); }

    void engineSwitchingKeepsEachEnginesLanguage()
    {
        auto task = openTask(QStringLiteral("latin_854x480"));
        QVERIFY(task);
        // A second-OCR-engine task whose language is the third of that engine's list.
        task->setEngineType(WinOCR_engine);
        const QList<LanguageEntry> winLanguages = task->identification().languagesOfSelected();
        // At least three languages are needed so the third can be told apart from a default that
        // might be first.
        QVERIFY(winLanguages.size() >= 3);
        const QString third = winLanguages.at(2).code;
        task->setLanguage(third);
        auto w = openWindow(task.get());
        auto *preview = w->findChild<QPushButton *>(QStringLiteral("Preview_pushButton"));
        auto *frameStep = w->findChild<QDoubleSpinBox *>(QStringLiteral("FrameNumber_double"));
        auto *vad = w->findChild<QCheckBox *>(QStringLiteral("checkBox_VAD"));
        auto *filter = w->findChild<QCheckBox *>(QStringLiteral("checkBox_subtitle_filtering"));

        // The first filling shows the task's choice and changes nothing.
        QCOMPARE(shownLanguage(*w), third);
        // The window's first filling must not write anything into the task: engine and language
        // are still the ones set before it opened.
        QCOMPARE(task->record().engineType, int(WinOCR_engine));
        QCOMPARE(task->record().languages, QStringList{third});
        QVERIFY(preview->isEnabled());
        QVERIFY(vad->isHidden() && !filter->isHidden());

        // Switching to PaddleOCR writes its language, "other", into both the record and the
        // identification.
        chooseEngine(*w, PPOCR_engine);
        QCOMPARE(task->record().engineType, int(PPOCR_engine));
        QCOMPARE(task->identification().type, int(PPOCR_engine));
        QCOMPARE(task->record().languages, QStringList{QStringLiteral("other")});
        QCOMPARE(task->identification().language, QStringLiteral("other"));

        // The speech engine starts at "auto", shown as 自动. It disables the preview and the frame
        // step, and it shows the VAD box in place of subtitle filtering.
        chooseEngine(*w, Whisper_engine);
        QCOMPARE(task->record().engineType, int(Whisper_engine));
        QCOMPARE(task->record().languages, QStringList{QStringLiteral("auto")});
        QCOMPARE(w->findChild<QComboBox *>(QStringLiteral("LanguagescomboBox"))->currentText(), QStringLiteral("自动"));
        QVERIFY(!preview->isEnabled() && !frameStep->isEnabled());
        QVERIFY(!vad->isHidden() && filter->isHidden());
        // zh becomes the speech engine's remembered choice, which the switch back at the end
        // expects to return.
        chooseLanguage(*w, QStringLiteral("zh"));
        QCOMPARE(task->record().languages, QStringList{QStringLiteral("zh")});
        QCOMPARE(task->identification().language, QStringLiteral("zh"));
        QVERIFY(TestScreenshot::save(*w, QStringLiteral("recognition_controls_speech")));

        // Back to the second OCR engine: its own language comes back, into the task too.
        chooseEngine(*w, WinOCR_engine);
        // Each engine keeps its own last language: returning to the second OCR engine restores the
        // third code, not the speech engine's zh.
        QCOMPARE(shownLanguage(*w), third);
        QCOMPARE(task->record().languages, QStringList{third});
        QCOMPARE(task->identification().language, third);
        QVERIFY(preview->isEnabled() && frameStep->isEnabled());
        QVERIFY(vad->isHidden() && !filter->isHidden());

        chooseEngine(*w, Whisper_engine);
        QCOMPARE(task->record().languages, QStringList{QStringLiteral("zh")});
        w->close();
    }

    // "en" is not in PaddleOCR's list, so the combo shows "other", yet the task keeps "en": the
    // first filling does not overwrite it.
    void firstFillingKeepsALanguageTheEngineDoesNotList()
    {
        auto task = openTask(QStringLiteral("latin_854x480"));
        QVERIFY(task);
        task->setEngineType(PPOCR_engine);
        task->setLanguage(QStringLiteral("en"));
        auto w = openWindow(task.get());
        QCOMPARE(task->record().languages, QStringList{QStringLiteral("en")});
        QCOMPARE(task->identification().language, QStringLiteral("en"));
        QCOMPARE(shownLanguage(*w), QStringLiteral("other"));
        w->close();
    }

    void overlayChoosesTheLine_data()
    {
        QTest::addColumn<qint64>("pos");
        QTest::addColumn<QString>("shown");
        // The lines are A 1000-2000, B 1500-3000, and C 4000-5000, with C's text on two lines.
        // Both ends are inclusive: 1000 and 2000 still show A, and 2001 shows only B. Lines that
        // overlap are joined by a newline in start order.
        QTest::newRow("before every line") << qint64(999) << "";
        QTest::newRow("at a start") << qint64(1000) << "A";
        QTest::newRow("overlap: both, in start order") << qint64(1700) << "A\nB";
        QTest::newRow("exactly at an end") << qint64(2000) << "A\nB";
        QTest::newRow("after the first ends") << qint64(2001) << "B";
        QTest::newRow("in a gap") << qint64(3500) << "";
        QTest::newRow("last line's end") << qint64(5000) << "C\nsecond";
        QTest::newRow("after every line") << qint64(5001) << "";
    }
    void overlayChoosesTheLine()
    {
        QFETCH(qint64, pos);
        QFETCH(QString, shown);
        auto task = openTask(QStringLiteral("latin_854x480"));
        QVERIFY(task);
        task->subtitles().replace({line(1000, 2000, "A"), line(1500, 3000, "B"), line(4000, 5000, "C\nsecond")});
        auto w = openWindow(task.get());
        auto *overlay = w->findChild<QLabel *>(QStringLiteral("label_4"));
        // Starting from "old" means an expected empty text proves the overlay was cleared, not
        // merely left unset.
        overlay->setText(QStringLiteral("old"));
        // Called by name through the meta-object, so showSubtitleAt must stay invokable under this
        // name. The same holds for importSrtFile, showSubtitleMenu and onLanguagesHelpClicked.
        QVERIFY(QMetaObject::invokeMethod(w.get(), "showSubtitleAt", Q_ARG(qint64, pos)));
        QCOMPARE(overlay->text(), shown);
        w->close();
    }

    // Imported subtitles take their places by start time among the task's own, and those that
    // start after the video's end (10 s) are kept and counted in the report. The file ends
    // without a blank line, as files of other programs often do.
    void importPlacesByTime()
    {
        auto task = openTask(QStringLiteral("latin_854x480"));
        QVERIFY(task);
        task->subtitles().replace({line(2000, 2800, QStringLiteral("existing early")),
                         line(50000, 52000, QStringLiteral("existing late"))});
        auto w = openWindow(task.get());
        QTemporaryDir dir;
        const QString srt = dir.filePath(QStringLiteral("import.srt"));
        QFile file(srt);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // CRLF line ends throughout. The third block starts at 12 s, after the video's 10 s end,
        // and its text is not followed by a line break.
        file.write("1\r\n00:00:01,000 --> 00:00:01,500\r\n你好\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nTwo\r\nlines\r\n\r\n"
                   "3\r\n00:00:12,000 --> 00:00:13,000\r\nPast the end");
        file.close();
        // Index 1 of 替换, 添加, 取消, so the imported lines join the two existing ones.
        m_choice = 1;  // 添加
        QVERIFY(importFile(*w, srt));
        // The three requests are the file dialog, the replace-or-add question (the task already
        // has lines), and the report.
        QCOMPARE(m_requests.size(), 3);
        QCOMPARE(m_requests[0].kind, Quorvin::DialogRequest::OpenFileName);
        QCOMPARE(m_requests[0].title, QStringLiteral("添加SRT字幕文件"));
        QCOMPARE(m_requests[0].filter, QStringLiteral("Files (*.srt)"));
        QCOMPARE(m_requests[1].customButtons, (QStringList{"替换", "添加", "取消"}));
        QCOMPARE(m_requests[2].text,
                 QStringLiteral("已导入 3 条字幕（编码：UTF-8）\n其中 1 条开始于视频结束（00:00:10,000）之后，播放时不会显示"));
        QCOMPARE(m_requests[2].icon, QMessageBox::Warning);
        QStringList order;
        for (const My_sub_ok &l : std::as_const(task->results()))
            order << QStringLiteral("%1-%2 %3").arg(l.intime).arg(l.outtime).arg(l.text);
        // The result is sorted by start time, with imported and existing lines mixed, and the line
        // past the video's end is kept.
        QCOMPARE(order, (QStringList{"1000-1500 你好", "2000-2800 existing early", "3000-4000 Two\nlines",
                                     "12000-13000 Past the end", "50000-52000 existing late"}));
        // Each imported line gets a uuid of its own.
        QVERIFY(task->results()[0].uuid != task->results()[2].uuid);
        QCOMPARE(task->state(), int(My_video_subORC::Ready));
        w->close();
    }

    // While a file is being read the import button is disabled and the busy indicator turns
    // beside it (shown at once here, instead of after a moment); both are back when it is done.
    void importShowsTheBusyIndicator()
    {
        auto task = openTask(QStringLiteral("latin_854x480"));
        QVERIFY(task);
        task->setStoredState(My_video_subORC::Finished);  // the subtitle dock shows for a finished task
        auto w = openWindow(task.get());
        // A delay of 0 shows the indicator at once, so it can be seen while the 2000 blocks are
        // read.
        w->setImportBusyDelay(0);
        QTemporaryDir dir;
        const QString srt = dir.filePath(QStringLiteral("busy.srt"));
        QFile file(srt);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 2000 blocks whose start seconds cycle through 00 to 09: for example, i = 12 writes block
        // 13 at 00:00:02,000 --> 00:00:02,500.
        for (int i = 0; i < 2000; ++i)
            file.write(QStringLiteral("%1\n00:00:%2,000 --> 00:00:%2,500\nline %1\n\n").arg(i + 1).arg(i % 10, 2, 10, QLatin1Char('0')).toUtf8());
        file.close();
        m_openAnswer = srt;
        QVERIFY(QMetaObject::invokeMethod(w.get(), "importSrtFile"));
        auto *button = w->findChild<QPushButton *>(QStringLiteral("add_srtfile_button"));
        auto *indicator = w->findChild<QProgressIndicator *>(QStringLiteral("importIndicator"));
        QVERIFY(indicator);
        // Checked right after the call returns, while the pool thread is still reading.
        QVERIFY(!button->isEnabled());
        QVERIFY(indicator->isVisible());
        QVERIFY(indicator->isAnimated());
        QVERIFY(TestScreenshot::save(*w, QStringLiteral("videowindow_srt_import_busy")));
        // A second press while the first import runs asks nothing.
        QVERIFY(QMetaObject::invokeMethod(w.get(), "importSrtFile"));
        // Still only the first press's file dialog: the second press asked for no path.
        QCOMPARE(m_requests.size(), 1);
        QVERIFY(QTest::qWaitFor([button] { return button->isEnabled(); }, 60000));
        QVERIFY(!indicator->isVisible());
        QVERIFY(!indicator->isAnimated());
        // The file dialog and the report, with no replace-or-add question because the task had no
        // lines.
        QCOMPARE(m_requests.size(), 2);
        QVERIFY2(m_requests[1].text.startsWith(QStringLiteral("已导入 2000 条字幕")), qPrintable(m_requests[1].text));
        w->close();
    }

    // A read faster than the indicator's delay, reported by a box that runs its own event loop
    // for longer than the delay (as a modal box does): the indicator neither shows nor turns
    // afterwards, and the buttons beside it keep their places.
    void busyIndicatorStopsAfterAQuickImport()
    {
        auto task = openTask(QStringLiteral("latin_854x480"));
        QVERIFY(task);
        task->setStoredState(My_video_subORC::Finished);
        auto w = openWindow(task.get());
        // 50 ms is shorter than the 400 ms the report box waits below, so a timer not stopped at
        // the end of the read would fire during it.
        w->setImportBusyDelay(50);
        auto *button = w->findChild<QPushButton *>(QStringLiteral("add_srtfile_button"));
        auto *menuButton = w->findChild<QToolButton *>(QStringLiteral("toolButton"));
        QVERIFY(menuButton);
        // Kept to prove that the indicator, shown or hidden, never moves the buttons beside it.
        const QPoint menuAt = menuButton->pos();
        QTemporaryDir dir;
        const QString srt = dir.filePath(QStringLiteral("quick.srt"));
        QFile file(srt);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One block with no blank line after it.
        file.write("1\n00:00:01,000 --> 00:00:02,000\nquick\n");
        file.close();
        Quorvin::setDialogHandler([this, srt](const Quorvin::DialogRequest &r) {
            m_requests << r;
            Quorvin::DialogAnswer a;
            a.button = QMessageBox::Ok;
            a.paths = QStringList{srt};
            if (r.kind == Quorvin::DialogRequest::Message)
                QTest::qWait(400);  // the box's own event loop
            return a;
        });
        // The guard calls initTestCase on any exit, including a failed QVERIFY's return, and so
        // reinstalls the shared handler.
        const auto restore = qScopeGuard([this] { initTestCase(); });
        QVERIFY(QMetaObject::invokeMethod(w.get(), "importSrtFile"));
        // The file dialog and the report; the task is empty, so nothing asks whether to replace or
        // add.
        QVERIFY(QTest::qWaitFor([this] { return m_requests.size() == 2; }, 60000));
        QVERIFY(button->isEnabled());
        // Well beyond the 50 ms delay, so an indicator started late would be visible by now.
        QTest::qWait(200);
        auto *indicator = w->findChild<QProgressIndicator *>(QStringLiteral("importIndicator"));
        QVERIFY(indicator);
        QVERIFY(!indicator->isVisible());
        QVERIFY(!indicator->isAnimated());
        QCOMPARE(menuButton->pos(), menuAt);
        QCOMPARE(task->results().size(), 1);
        w->close();
    }

    // Importing into a task that has subtitles asks: replace them, add to them, or cancel.
    void importAsksReplaceOrAdd_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("texts");
        // Choices are indices into 替换, 添加, 取消, and -1 is a question closed without a button.
        QTest::newRow("replace") << 0 << QStringList{"new"};
        QTest::newRow("add") << 1 << QStringList{"new", "kept"};
        QTest::newRow("cancel") << 2 << QStringList{"kept"};
        QTest::newRow("box closed") << -1 << QStringList{"kept"};
    }
    void importAsksReplaceOrAdd()
    {
        QFETCH(int, choice);
        QFETCH(QStringList, texts);
        auto task = openTask(QStringLiteral("latin_854x480"));
        QVERIFY(task);
        task->subtitles().replace({line(5000, 6000, QStringLiteral("kept"))});
        auto w = openWindow(task.get());
        QTemporaryDir dir;
        const QString srt = dir.filePath(QStringLiteral("again.srt"));
        QFile file(srt);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("1\n00:00:01,000 --> 00:00:02,000\nnew\n");
        file.close();
        m_choice = choice;
        QVERIFY(importFile(*w, srt));
        QVERIFY(m_requests.size() >= 2);
        QCOMPARE(m_requests[1].customButtons, (QStringList{"替换", "添加", "取消"}));
        QStringList got;
        for (const My_sub_ok &l : std::as_const(task->results()))
            got << l.text;
        QCOMPARE(got, texts);
        // Only replace and add lead to a report after the question; cancel and close end the
        // import silently.
        QCOMPARE(m_requests.size(), choice == 0 || choice == 1 ? 3 : 2);
        w->close();
    }

    // A file whose encoding the detector cannot tell for sure: the likely encodings are offered,
    // each with a line of the file read in it; the one chosen gives the text, and 取消 imports
    // nothing.
    void importAsksForTheEncoding_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("an encoding chosen") << false;
        QTest::newRow("cancelled") << true;
    }
    void importAsksForTheEncoding()
    {
        QFETCH(bool, cancel);
        auto task = openTask(QStringLiteral("latin_854x480"));
        QVERIFY(task);
        auto w = openWindow(task.get());
        QTemporaryDir dir;
        const QString srt = dir.filePath(QStringLiteral("cafe.srt"));
        QFile file(srt);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The bytes \xe9 and \xe8 are not valid UTF-8 here, so the detector cannot settle on
        // UTF-8.
        file.write("1\n00:00:01,000 --> 00:00:02,000\nUn caf\xe9 cr\xe8me\n");
        file.close();
        // Records which request offered the encodings.
        int asked = -1;
        Quorvin::setDialogHandler([this, srt, cancel, &asked](const Quorvin::DialogRequest &r) {
            m_requests << r;
            Quorvin::DialogAnswer a;
            a.button = QMessageBox::Ok;
            a.paths = QStringList{srt};
            if (!r.customButtons.isEmpty()) {
                asked = m_requests.size() - 1;
                // The answer is the index of the chosen button among those offered; indexOf gives
                // -1 when the text is not offered.
                a.choice = cancel ? r.customButtons.indexOf(QStringLiteral("取消"))
                                  : r.customButtons.indexOf(QStringLiteral("windows-1252"));
            }
            return a;
        });
        const auto restore = qScopeGuard([this] { initTestCase(); });
        QVERIFY(importFile(*w, srt));
        // After an encoding is chosen the read goes on, so the report comes later than the button
        // is enabled again.
        if (!cancel)
            QVERIFY(QTest::qWaitFor([this] { return m_requests.size() == 3; }, 60000));
        // The encoding question comes straight after the file dialog.
        QVERIFY(asked == 1);
        QVERIFY(m_requests[1].customButtons.contains(QStringLiteral("windows-1252")));
        QVERIFY(m_requests[1].text.contains(QStringLiteral("windows-1252：Un café crème")));
        if (cancel) {
            QCOMPARE(m_requests.size(), 2);
            QVERIFY(task->results().isEmpty());
        } else {
            QCOMPARE(task->results().size(), 1);
            QCOMPARE(task->results().first().text, QStringLiteral("Un café crème"));
            QVERIFY(m_requests[2].text.contains(QStringLiteral("编码：windows-1252")));
        }
        w->close();
    }

    // Closing the window while its import reads drops the import; the task is left as it was.
    void importDroppedWhenTheWindowCloses()
    {
        auto task = openTask(QStringLiteral("latin_854x480"));
        QVERIFY(task);
        task->subtitles().replace({line(1000, 2000, QStringLiteral("kept"))});
        auto w = openWindow(task.get());
        QTemporaryDir dir;
        const QString srt = dir.filePath(QStringLiteral("late.srt"));
        QFile file(srt);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("1\n00:00:03,000 --> 00:00:04,000\nlate\n");
        file.close();
        m_openAnswer = srt;
        QVERIFY(QMetaObject::invokeMethod(w.get(), "importSrtFile"));
        // The window is destroyed while the pool thread still reads.
        w.reset();
        // Once the reader has ended and its queued results have been delivered, nothing may have
        // reached the task.
        QVERIFY(poolIdle());
        QCoreApplication::processEvents();
        // Only the file dialog was asked: the dropped import neither reports nor asks to replace
        // or add.
        QCOMPARE(task->results().size(), 1);
        QCOMPARE(m_requests.size(), 1);
    }

    // The user learns what the import did: how many blocks came in and how many were skipped,
    // or why the file was not read (the list then stays as it was).
    void importReports_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<int>("added");
        QTest::addColumn<QString>("report");
        // Block 2 uses "01.00" in place of "01,000", so it is skipped; blocks 1 and 3 are added.
        QTest::newRow("a damaged block")
            << QByteArray("1\n00:00:05,000 --> 00:00:06,000\nA\n\n2\n00:00:01.00 --> 00:00:02,000\nB\n\n"
                          "3\n00:00:07,000 --> 00:00:08,000\nC\n\n")
            << false << 2 << QStringLiteral("已导入 2 条字幕（编码：UTF-8）\n跳过 1 条无法读取的字幕块");
        // mkpath makes a folder at the .srt path, so the chosen path cannot be read as a file.
        QTest::newRow("a folder chosen") << QByteArray() << true << 0 << QStringLiteral("无法读取字幕文件");
    }
    void importReports()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, folder);
        QFETCH(int, added);
        QFETCH(QString, report);
        auto task = openTask(QStringLiteral("latin_854x480"));
        QVERIFY(task);
        task->subtitles().replace({line(50000, 52000, QStringLiteral("kept"))});
        auto w = openWindow(task.get());
        QTemporaryDir dir;
        const QString srt = dir.filePath(QStringLiteral("chosen.srt"));
        if (folder) {
            QVERIFY(QDir().mkpath(srt));
        } else {
            QFile file(srt);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // Only asked when the file yields lines; the folder case never reaches the question.
        m_choice = 1;  // 添加, when asked
        QVERIFY(importFile(*w, srt));
        QCOMPARE(task->results().size(), 1 + added);
        // Three requests (file dialog, question, report) when lines were added; otherwise the file
        // dialog and the error.
        QCOMPARE(m_requests.size(), added > 0 ? 3 : 2);
        QCOMPARE(m_requests.last().kind, Quorvin::DialogRequest::Message);
        QVERIFY2(m_requests.last().text.startsWith(report), qPrintable(m_requests.last().text));
        QCOMPARE(m_requests.last().icon, QMessageBox::Warning);
        w->close();
    }

    void importWithoutSubtitles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("chooseFile");
        QTest::addColumn<bool>("warned");
        // The null path means no file chosen: no warning, and only the file dialog request.
        QTest::newRow("no file chosen") << QByteArray() << false << false;
        QTest::newRow("a file without blocks") << QByteArray("just some text\n") << true << true;
        QTest::newRow("an empty file") << QByteArray() << true << true;
    }
    void importWithoutSubtitles()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, chooseFile);
        QFETCH(bool, warned);
        auto task = openTask(QStringLiteral("latin_854x480"));
        QVERIFY(task);
        task->subtitles().replace({line(1000, 2000, QStringLiteral("kept"))});
        auto w = openWindow(task.get());
        QTemporaryDir dir;
        const QString srt = dir.filePath(QStringLiteral("empty.srt"));
        QFile file(srt);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // Passing QString() makes m_openAnswer null, so the handler offers no path.
        QVERIFY(importFile(*w, chooseFile ? srt : QString()));
        QCOMPARE(task->results().size(), 1);
        QCOMPARE(m_requests.size(), warned ? 2 : 1);
        if (warned) {
            QCOMPARE(m_requests[1].kind, Quorvin::DialogRequest::Message);
            QCOMPARE(m_requests[1].title, QStringLiteral("错误"));
            QCOMPARE(m_requests[1].text, QStringLiteral("没有字幕内容"));
            QCOMPARE(m_requests[1].icon, QMessageBox::Warning);
        }
        w->close();
    }

    void menuConvertsToSimplified()
    {
        auto task = openTask(QStringLiteral("latin_854x480"));
        QVERIFY(task);
        // The zh translation must stay 乾燥 as given: only the lines' text is converted.
        My_sub_ok first = line(1000, 2000, QStringLiteral("繁體中文字幕 No.1"));
        first.translations.insert(QStringLiteral("zh"), QStringLiteral("乾燥"));
        // The expected result turns 乾燥 into 干燥 but leaves 乾隆 as it is, so the conversion goes by
        // phrase and not character by character. An empty text stays empty.
        task->subtitles().replace({first, line(3000, 4000, QStringLiteral("天氣很乾燥，乾隆皇帝")), line(5000, 6000, QString())});
        auto w = openWindow(task.get());
        // Receives the texts of the menu's actions, as the comparison below reads them.
        QStringList offered;
        chooseMenuAction(QStringLiteral("繁体转简体"), &offered);
        // The confirmation closes itself; it is read before it does.
        QString toast;
        QTimer poll;
        // Polls every 50 ms for a visible message box and keeps its text, because the confirmation
        // closes itself.
        connect(&poll, &QTimer::timeout, this, [&toast] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(top); box && box->isVisible())
                    toast = box->text();
        });
        poll.start(50);
        QVERIFY(QMetaObject::invokeMethod(w.get(), "showSubtitleMenu"));
        QCOMPARE(offered, (QStringList{QStringLiteral("删除所有字幕内容"), QStringLiteral("繁体转简体")}));
        QTRY_COMPARE(toast, QStringLiteral("转换完成"));  // shown as the menu's action returns
        poll.stop();
        QCOMPARE(task->results().size(), 3);
        QCOMPARE(task->results()[0].text, QStringLiteral("繁体中文字幕 No.1"));
        QCOMPARE(task->results()[0].translations.value(QStringLiteral("zh")), QStringLiteral("乾燥"));
        QCOMPARE(task->results()[1].text, QStringLiteral("天气很干燥，乾隆皇帝"));
        QCOMPARE(task->results()[2].text, QString());
        w->close();
    }

    // The confirmation shows even with no lines to convert.
    void menuOnAnEmptyListStillConfirms()
    {
        auto task = openTask(QStringLiteral("latin_854x480"));
        QVERIFY(task);
        auto w = openWindow(task.get());
        QStringList offered;
        chooseMenuAction(QStringLiteral("繁体转简体"), &offered);
        QString toast;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&toast] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(top); box && box->isVisible())
                    toast = box->text();
        });
        poll.start(50);
        QVERIFY(QMetaObject::invokeMethod(w.get(), "showSubtitleMenu"));
        QTRY_COMPARE(toast, QStringLiteral("转换完成"));
        QVERIFY(task->results().isEmpty());
        w->close();
    }

    // "删除所有字幕内容" asks first; only "删除" deletes. "取消" and a question closed by Escape
    // or its close button leave every subtitle.
    void menuClearsOrLeavesTheList_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("left");
        // Answer 0 is 删除 and deletes both lines; 1 is 取消 and -1 is a closed question, and both
        // leave the two lines. An empty action closes the menu, so no question is asked.
        QTest::newRow("delete all, 删除") << "删除所有字幕内容" << 0 << 0;
        QTest::newRow("delete all, 取消") << "删除所有字幕内容" << 1 << 2;
        QTest::newRow("delete all, question closed") << "删除所有字幕内容" << -1 << 2;
        QTest::newRow("menu closed without a choice") << "" << 0 << 2;
    }
    void menuClearsOrLeavesTheList()
    {
        QFETCH(QString, action);
        QFETCH(int, answer);
        QFETCH(int, left);
        auto task = openTask(QStringLiteral("latin_854x480"));
        QVERIFY(task);
        task->subtitles().replace({line(1000, 2000, QStringLiteral("乾燥")), line(3000, 4000, QStringLiteral("B"))});
        auto w = openWindow(task.get());
        m_choice = answer;
        QStringList offered;
        chooseMenuAction(action, &offered);
        QVERIFY(QMetaObject::invokeMethod(w.get(), "showSubtitleMenu"));
        QCOMPARE(offered.size(), 2);
        QCOMPARE(task->results().size(), left);
        // The first line's 乾燥 shows that the list is untouched, not converted.
        if (left)
            QCOMPARE(task->results()[0].text, QStringLiteral("乾燥"));
        QCOMPARE(m_requests.size(), action.isEmpty() ? 0 : 1);
        if (!action.isEmpty()) {
            QCOMPARE(m_requests[0].title, QStringLiteral("删除所有字幕内容"));
            // The count in the question is the number of lines, 2 here.
            QCOMPARE(m_requests[0].text, QStringLiteral("确定要删除全部 2 条字幕吗？删除后不能恢复。"));
            QCOMPARE(m_requests[0].customButtons, (QStringList{QStringLiteral("删除"), QStringLiteral("取消")}));
            // Both the default and the reject button are 取消, so Enter and Escape alike leave the
            // lines.
            QCOMPARE(m_requests[0].defaultIndex, 1);
            QCOMPARE(m_requests[0].rejectIndex, 1);
        }
        w->close();
    }

    // The real question, dismissed as a person would: Escape and the title bar's close button
    // answer "取消".
    void deleteAllQuestionDismissed_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("Escape") << int(TestSupport::MessageBoxCloser::Escape);
        QTest::newRow("close button") << int(TestSupport::MessageBoxCloser::CloseButton);
    }
    void deleteAllQuestionDismissed()
    {
        QFETCH(int, how);
        auto task = openTask(QStringLiteral("latin_854x480"));
        QVERIFY(task);
        task->subtitles().replace({line(1000, 2000, QStringLiteral("A")), line(3000, 4000, QStringLiteral("B"))});
        task->setStoredState(My_video_subORC::Finished);
        auto w = openWindow(task.get());
        // setDialogHandler returns the handler it replaces. With none installed, the real message
        // box shows, and the guard puts the shared handler back.
        const Quorvin::DialogHandler answering = Quorvin::setDialogHandler({});
        auto restore = qScopeGuard([&answering] { Quorvin::setDialogHandler(answering); });
        chooseMenuAction(QStringLiteral("删除所有字幕内容"));
        TestSupport::MessageBoxCloser closer(TestSupport::MessageBoxCloser::How(how),
                                             QStringLiteral("videowindow_delete_all_question"));
        QVERIFY(QMetaObject::invokeMethod(w.get(), "showSubtitleMenu"));
        QCOMPARE(closer.boxes, 1);
        QVERIFY(!closer.stayedOpen);
        QCOMPARE(closer.title, QStringLiteral("删除所有字幕内容"));
        QCOMPARE(task->results().size(), 2);
        w->close();
    }

    void languageHelp_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<bool>("opensPage");
        QTest::addColumn<QList<int>>("settingsOpened");
        // The second OCR engine opens the language help page, PaddleOCR does nothing, and the
        // speech engine opens the settings of kind NoSettings.
        QTest::newRow("second OCR engine: the language help page") << int(WinOCR_engine) << true << QList<int>{};
        QTest::newRow("PaddleOCR: nothing") << int(PPOCR_engine) << false << QList<int>{};
        QTest::newRow("speech: the settings, no page")
            << int(Whisper_engine) << false << QList<int>{int(UserQuestion::NoSettings)};
    }
    void languageHelp()
    {
        QFETCH(int, engine);
        QFETCH(bool, opensPage);
        QFETCH(QList<int>, settingsOpened);
        auto task = openTask(QStringLiteral("latin_854x480"));
        QVERIFY(task);
        auto w = openWindow(task.get());
        chooseEngine(*w, engine);
        // Drops any request the engine change made, so only the help's own is counted.
        m_requests.clear();
        QList<int> opened;
        const Quorvin::SettingsOpener previous =
            Quorvin::setSettingsOpener([&opened](int kind) { opened.append(kind); });
        QVERIFY(QMetaObject::invokeMethod(w.get(), "onLanguagesHelpClicked"));
        // The previous opener is restored before any comparison, so a failing check cannot leave
        // this one installed.
        Quorvin::setSettingsOpener(previous);
        QCOMPARE(opened, settingsOpened);
        QCOMPARE(m_requests.size(), opensPage ? 1 : 0);
        if (opensPage) {
            QCOMPARE(m_requests[0].kind, Quorvin::DialogRequest::OpenUrl);
            // The URL must equal the site page for kPageLanguageHelp.
            QCOMPARE(m_requests[0].url, QUrl(sitePage(kPageLanguageHelp)));
        }
        w->close();
    }

    void previewOfTheShownFrame()
    {
        auto task = openTask(QStringLiteral("latin_854x480"));
        QVERIFY(task);
        QVERIFY(!task->ppocr());  // opening the file made no engine: the window has it loaded
        // Recognition reads only this band of the frame.
        task->setCropRect(RunTest::kBand854);
        auto w = openWindow(task.get());
        chooseEngine(*w, PPOCR_engine);
        // 6500 ms is a frame of the fixture whose band holds the two expected lines.
        QVERIFY(showFrameAt(*w, 6500));
        auto *text = w->findChild<QLabel *>(QStringLiteral("Previewlabel"));
        auto *picture = w->findChild<QLabel *>(QStringLiteral("Previewmagelabel"));
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("Preview_pushButton")), Qt::LeftButton);
        // At once, or once the engine has loaded on its worker.
        QTRY_COMPARE_WITH_TIMEOUT(RunTest::withoutBlanks(text->text()), QStringLiteral("Welcometotheshow\nSecondlinehere\n"),
                                  60000);
        QVERIFY(task->ppocr() && task->ppocr()->loaded);
        const QPixmap shown = picture->pixmap();
        QVERIFY(!shown.isNull());
        // The picture is scaled to fit 500 x 100 with its aspect kept, so one side reaches its
        // limit: a band wider than 5:1 gives width 500, and a narrower one gives height 100.
        QVERIFY(shown.width() <= 500 && shown.height() <= 100);
        QVERIFY(shown.width() == 500 || shown.height() == 100);
        // The label grows to hold the picture, perhaps only after a layout pass, hence the retry.
        QTRY_VERIFY(picture->width() >= shown.width() && picture->height() >= shown.height());
        // The picture must contain strongly red pixels as counted by redPixels.
        QVERIFY(redPixels(shown.toImage()) > 0);
        QVERIFY(TestScreenshot::save(*w, QStringLiteral("recognition_preview")));

        w->close();
    }

    // The file was added before a model was chosen: the preview says why it failed in the window,
    // and once a model is chosen the same task's next preview reads the frame.
    void failedPreviewShowsItsReasonThenWorks()
    {
        // An empty folder as the model folder: loading the detector fails, and the reason names
        // det.onnx inside it.
        QTemporaryDir noModel;
        RunTest::useBuiltInOcrModels(noModel.path());
        // Restores the built-in models whichever way the test ends.
        auto restoreModel = qScopeGuard([] { RunTest::useBuiltInOcrModels(); });
        auto task = openTask(QStringLiteral("latin_854x480"));
        QVERIFY(task);
        task->setCropRect(RunTest::kBand854);
        auto w = openWindow(task.get());
        chooseEngine(*w, PPOCR_engine);
        QVERIFY(showFrameAt(*w, 6500));
        auto *text = w->findChild<QLabel *>(QStringLiteral("Previewlabel"));
        auto *button = w->findChild<QPushButton *>(QStringLiteral("Preview_pushButton"));
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(text->text().contains(noModel.filePath(QStringLiteral("det.onnx"))), 60000);
        QVERIFY(text->text().startsWith(QStringLiteral("预览识别失败")));
        // The button is enabled again after the failure, so the user can try again.
        QVERIFY(button->isEnabled());
        QVERIFY(TestScreenshot::save(*w, QStringLiteral("recognition_preview_failed")));

        // The same task, and no new window: the next preview must load the models from the folder
        // now set.
        RunTest::useBuiltInOcrModels();
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(RunTest::withoutBlanks(text->text()), QStringLiteral("Welcometotheshow\nSecondlinehere\n"),
                                  60000);
        QVERIFY(task->ppocr() && task->ppocr()->loaded);
        w->close();
    }

    void overlayOverTheFrame()
    {
        auto task = openTask(QStringLiteral("chinese_1280x720"));
        QVERIFY(task);
        const TestSupport::FixtureVideo video = TestSupport::fixtureVideo(QStringLiteral("chinese_1280x720"));
        // The fixture's own expected subtitles become the task's lines.
        for (const TestSupport::ExpectedSubtitle &s : video.subtitles)
            task->subtitles().append(line(s.start, s.end, s.text));
        task->setStoredState(My_video_subORC::Finished);
        auto w = openWindow(task.get());
        QVERIFY(showFrameAt(*w, 6000));
        auto *overlay = w->findChild<QLabel *>(QStringLiteral("label_4"));
        // The line expected at 6000 ms is the fixture's third subtitle.
        QTRY_COMPARE(overlay->text(), video.subtitles[2].text);
        QVERIFY(TestScreenshot::save(*w, QStringLiteral("recognition_overlay")));
        w->close();
    }

    void analysisCancelKeepsTheRegion()
    {
        auto task = openTask(QStringLiteral("latin_854x480"));
        QVERIFY(task);
        const QRect userRegion(10, 20, 300, 100);
        task->setCropRect(userRegion);
        auto w = openWindow(task.get());
        QVERIFY(showFrameAt(*w, 0));
        auto *button = w->findChild<QPushButton *>(QStringLiteral("pushButton_analyzepos"));
        QTest::mouseClick(button, Qt::LeftButton);
        QProgressDialog *dialog = nullptr;
        // Double parentheses: the assignment keeps the dialog found while QTRY_VERIFY retries.
        QTRY_VERIFY((dialog = shownProgressDialog()));
        QCOMPARE(dialog->labelText(), QStringLiteral("正在分析字幕位置... 请等待"));
        QVERIFY(!button->isEnabled());
        QVERIFY(TestScreenshot::save(*dialog, QStringLiteral("recognition_analysis_progress")));
        QTRY_VERIFY_WITH_TIMEOUT(dialog->value() >= 8, kAnalysisTimeoutMs);
        // The dialog may be deleted after the cancel, so it is only touched through a QPointer
        // from here on.
        QPointer<QProgressDialog> guard(dialog);
        QPushButton *cancel = nullptr;
        // The cancel button is found by its text 取消.
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("取消"))
                cancel = b;
        QVERIFY(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 60000);
        // Either the dialog was deleted or it is hidden.
        QTRY_VERIFY(guard.isNull() || !guard->isVisible());
        QCOMPARE(task->record().cropRect, userRegion);
        // The single request is the information that the region stays unchanged.
        QCOMPARE(m_requests.size(), 1);
        QCOMPARE(m_requests[0].icon, QMessageBox::Information);
        QCOMPARE(m_requests[0].text, QStringLiteral("分析已取消，识别区域保持不变。"));
        w->close();
    }

    void analysisFindsTheRegionFromTheWindow()
    {
        auto task = openTask(QStringLiteral("latin_1280x720"));
        QVERIFY(task);
        auto w = openWindow(task.get());
        // The play head stands where the user left it, and stays there: the next I or O marks
        // the time the user chose, not where the analysis looked last.
        QVERIFY(showFrameAt(*w, 4000));
        // Kept to prove that the analysis leaves the play head where the user stood it.
        const qint64 playhead = w->mediaPlayer()->position();
        auto *button = w->findChild<QPushButton *>(QStringLiteral("pushButton_analyzepos"));
        QTest::mouseClick(button, Qt::LeftButton);
        // Disabled at once on the click, before any sample is taken.
        QVERIFY(!button->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), kAnalysisTimeoutMs);
        // A successful analysis shows no message.
        QVERIFY(m_requests.isEmpty());
        QVERIFY(qAbs(w->mediaPlayer()->position() - playhead) <= 100);
        // The subtitle band of the fixture, under its logo.
        QVERIFY(task->record().cropRect.top() > 100 && task->record().cropRect.bottom() < 720);
        // The found region must contain the fixture's subtitle band at (346, 593), 590 x 58.
        QVERIFY(task->record().cropRect.contains(QRect(346, 593, 590, 58)));
        QVERIFY(TestScreenshot::save(*w, QStringLiteral("recognition_analysis_region")));
        w->close();
    }

    void closingEndsARunningAnalysis()
    {
        auto task = openTask(QStringLiteral("latin_854x480"));
        QVERIFY(task);
        const QRect userRegion(10, 20, 300, 100);
        task->setCropRect(userRegion);
        auto w = openWindow(task.get());
        QVERIFY(showFrameAt(*w, 0));
        // Released from the unique_ptr because WA_DeleteOnClose makes the window delete itself;
        // the QPointer becomes null when it does.
        QPointer<VideoQtWidgets> window(w.release());
        window->setAttribute(Qt::WA_DeleteOnClose);
        QVERIFY(startAnalysis(*window));
        // close must return within 30 s even though an analysis is running.
        QElapsedTimer timer;
        timer.start();
        window->close();
        QVERIFY(timer.elapsed() < 30000);
        // The window deletes itself after the close.
        QTRY_VERIFY(window.isNull());
        // Nothing of the analysis remains or reaches the task.
        QVERIFY(poolIdle());
        // A cancelled analysis keeps the user's region.
        QCOMPARE(task->record().cropRect, userRegion);
        for (QWidget *top : QApplication::topLevelWidgets())
            QVERIFY(!(qobject_cast<QProgressDialog *>(top) && top->isVisible()));
    }

    // The task list deletes a task (a removed row, another project) while its window analyses:
    // the analysis ends before the task's engine goes, and the window closes.
    void taskDeletedDuringAnAnalysis()
    {
        auto task = openTask(QStringLiteral("latin_854x480"));
        QVERIFY(task);
        auto w = openWindow(task.get());
        QVERIFY(showFrameAt(*w, 0));
        QPointer<VideoQtWidgets> window(w.release());
        window->setAttribute(Qt::WA_DeleteOnClose);
        QVERIFY(startAnalysis(*window));
        // Deleting the task while its window analyses must make the window close and delete
        // itself.
        task.reset();
        QTRY_VERIFY(window.isNull());
        QVERIFY(poolIdle());
        for (QWidget *top : QApplication::topLevelWidgets())
            QVERIFY(!(qobject_cast<QProgressDialog *>(top) && top->isVisible()));
    }
};

// QTEST_MAIN makes a main that creates the application object and runs every private slot in
// order, data rows included.
QTEST_MAIN(TestRecognitionControls)
#include "tst_recognitioncontrols.moc"
