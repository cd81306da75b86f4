// The video window on real tasks of the fixture videos, offscreen, with its own player: the first
// frames place region and range, the region maps between the view and video pixels both ways
// (anamorphic and odd sizes included), the slider and keys set the range and the speed, the dock
// shows only for a finished task, the dialogs open, and the window goes cleanly when it closes,
// when its task is deleted, and in the middle of a run.
#include <QtTest>

#include <QAudioOutput>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTranslator>

#include <algorithm>
#include <memory>

#include "core/framedatarandthread.h"
#include "core/my_video_suborc.h"
#include "core/runtestsupport.h"
#include "core/tasktestsupport.h"
#include "subtitleeditor/exportcaptionsvc.h"
#include "subtitleeditor/srtcustomitem.h"
#include "subtitleeditor/srtfindvc.h"
#include "subtitleeditor/srtqlistwidget.h"
#include "menuchooser.h"
#include "tasks/dialogrecorder.h"
#include "testsupport.h"
#include "videowindow/cropitem.h"
#include "videowindow/myslider.h"
#include "videowindow/videopictureitem.h"
#include "videowindow/videoqtwidgets.h"
#include "videowindow/windowplayer.h"
#include "screenshot.h"
#include "subtitlelines.h"

using TestSupport::chooseMenuAction;

namespace {

constexpr int kPlayerTimeoutMs = 60000;

using TestSupport::line;

}  // namespace

class tst_VideoQtWidgets : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_anamorphic;  // 720 x 480 frames meant to be shown at 16:9

    std::unique_ptr<My_video_subORC> openTask(const QString &path)
    {
        auto task = std::make_unique<My_video_subORC>(QUrl::fromLocalFile(path));
        if (!TaskTest::waitOpened(*task) || task->state() != My_video_subORC::Ready)
            return nullptr;
        return task;
    }

    // The 854 x 480 fixture opened, in `state`, with the fixture's own lines as its subtitles
    // and its subtitle band as the region.
    std::unique_ptr<My_video_subORC> openTaskWithLines(int state)
    {
        auto task = openTask(TestSupport::fixture(QStringLiteral("latin_854x480.mp4")));
        if (!task)
            return nullptr;
        const TestSupport::FixtureVideo video = TestSupport::fixtureVideo(QStringLiteral("latin_854x480"));
        for (const TestSupport::ExpectedSubtitle &s : video.subtitles)
            task->subtitles().append(line(s.start, s.end, s.text));
        task->record().cropRect = RunTest::kBand854;
        task->setStoredState(state);
        return task;
    }

    // Shows a window on `task` into `w`: true once it is past its first frames and back at the
    // start.
    [[nodiscard]] static bool openWindow(My_video_subORC *task, QPointer<VideoQtWidgets> &w)
    {
        w = new VideoQtWidgets;
        w->setTask(task);
        w->resize(1398, 584);
        w->show();
        return QTest::qWaitForWindowExposed(w) && QTest::qWaitFor([&w] { return w->isInitialised(); }, kPlayerTimeoutMs)
            && QTest::qWaitFor([&w] { return w->mediaPlayer()->position() < 100; }, kPlayerTimeoutMs);
    }

    static CropItem *cropItemOf(VideoQtWidgets *w)
    {
        for (QGraphicsItem *item : w->findChild<QGraphicsView *>("graphicsView")->scene()->items())
            if (auto *crop = dynamic_cast<CropItem *>(item))
                return crop;
        return nullptr;
    }
    static VideoPictureItem *videoItemOf(VideoQtWidgets *w)
    {
        for (QGraphicsItem *item : w->findChild<QGraphicsView *>("graphicsView")->scene()->items())
            if (auto *video = dynamic_cast<VideoPictureItem *>(item))
                return video;
        return nullptr;
    }
    template <typename T>
    static T *child(QWidget *w, const char *name)
    {
        return w->findChild<T *>(QLatin1String(name));
    }

    // Drags the region item's body in the window's view by (dx, dy) scene pixels.
    static void dragRegion(VideoQtWidgets *w, QPoint from, QPoint delta)
    {
        auto *view = child<QGraphicsView>(w, "graphicsView");
        const QPoint a = view->mapFromScene(from);
        const QPoint b = view->mapFromScene(from + delta);
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, a);
        QMouseEvent move(QEvent::MouseMove, b, view->viewport()->mapToGlobal(b), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, b);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_anamorphic = m_dir.filePath(QStringLiteral("anamorphic.mp4"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x480:rate=25:duration=4", "-vf",
                      "setsar=32/27", "-c:v", "libx264", "-pix_fmt", "yuv420p", m_anamorphic});
        QVERIFY(ffmpeg.waitForFinished(60000));
        QCOMPARE(ffmpeg.exitCode(), 0);
        RunTest::useBuiltInOcrModels();
    }

    void cleanup()
    {
        // Windows delete themselves when closed; any left open go here.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<VideoQtWidgets *>(w) || qobject_cast<SrtFindVC *>(w))
                w->close();
        QTRY_VERIFY([] {
            const QWidgetList tops = QApplication::topLevelWidgets();
            return std::none_of(tops.cbegin(), tops.cend(), [](QWidget *w) {
                return qobject_cast<VideoQtWidgets *>(w) || qobject_cast<SrtFindVC *>(w);
            });
        }());
    }

    // The example of the region item: a 1920 x 1080 video in a 960 x 540 box.
    void mappingBothWaysInAHalfSizeBox()
    {
        auto task = openTask(TestSupport::fixture(QStringLiteral("latin_1920x1080.mp4")));
        QVERIFY(task);
        QPointer<VideoQtWidgets> w;
        QVERIFY(openWindow(task.get(), w));
        VideoPictureItem *video = videoItemOf(w);
        video->setSize(QSizeF(960, 540));
        task->record().cropRect = QRect(200, 100, 400, 200);
        w->cropRectToView();
        QCOMPARE(cropItemOf(w)->rect().toRect(), QRect(100, 50, 200, 100));
        w->cropRectToTask();
        QCOMPARE(task->record().cropRect, QRect(200, 100, 400, 200));
        w->close();
    }

    void mappingFollowsTheVideoSize_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("frame");  // pixels of the decoded frames
        QTest::newRow("1280x720") << TestSupport::fixture("latin_1280x720.mp4") << QSize(1280, 720);
        QTest::newRow("854x480, odd scale") << TestSupport::fixture("latin_854x480.mp4") << QSize(854, 480);
        QTest::newRow("anamorphic 720x480, sample aspect 32:27") << QString() << QSize(720, 480);
    }

    // The region the user drags over the picture reaches the task in frame pixels: the subtitle
    // band at the bottom of the box becomes the band at the bottom of the frame.
    void mappingFollowsTheVideoSize()
    {
        QFETCH(QString, path);
        QFETCH(QSize, frame);
        auto task = openTask(path.isEmpty() ? m_anamorphic : path);
        QVERIFY(task);
        QCOMPARE(task->videoSize(), frame);
        task->record().cropRect = QRect(0, frame.height() * 3 / 4, frame.width(), frame.height() / 4);
        QPointer<VideoQtWidgets> w;
        QVERIFY(openWindow(task.get(), w));
        QCOMPARE(w->videoResolution(), frame);
        CropItem *crop = cropItemOf(w);
        const QRectF box = videoItemOf(w)->boundingRect();
        const QRectF shown = crop->rect();
        // Task to view: the bottom quarter of the box, to a pixel.
        // The box is where the item draws the picture (its aspect kept inside the item's size).
        QVERIFY2(qAbs(shown.left() - box.left()) <= 1 && qAbs(shown.width() - box.width()) <= 1,
                 qPrintable(QStringLiteral("%1 in %2").arg(QDebug::toString(shown), QDebug::toString(box))));
        QVERIFY(qAbs(shown.top() - (box.top() + box.height() * 0.75)) <= 1);
        QVERIFY(qAbs(shown.bottom() - box.bottom()) <= 1.5);

        // View to task: drag the band up by a tenth of the box.
        const int dy = -int(box.height() / 10);
        dragRegion(w, shown.center().toPoint(), QPoint(0, dy));
        QCOMPARE(crop->rect().top(), shown.top() + dy);
        const double sy = frame.height() / box.height();
        const QRect r = task->record().cropRect;
        QVERIFY2(qAbs(r.top() - (frame.height() * 3 / 4 + dy * sy)) <= 2 * sy + 1, qPrintable(QDebug::toString(r)));
        QVERIFY(qAbs(r.width() - frame.width()) <= 2 * frame.width() / box.width() + 1);
        QVERIFY(qAbs(r.height() - frame.height() / 4) <= 2 * sy + 1);
        QVERIFY(qAbs(r.left()) <= 2 * frame.width() / box.width());
        TestScreenshot::save(w, QStringLiteral("video_window_region_")
                        + QString::fromLatin1(QTest::currentDataTag()).section(',', 0, 0).replace(' ', '_'));
        w->close();
    }

    void resizingBackPutsTheRegionBack()
    {
        auto task = openTask(TestSupport::fixture(QStringLiteral("latin_854x480.mp4")));
        QVERIFY(task);
        task->record().cropRect = QRect(100, 300, 600, 120);
        QPointer<VideoQtWidgets> w;
        QVERIFY(openWindow(task.get(), w));
        const QRect before = cropItemOf(w)->rect().toRect();
        for (QSize size : {QSize(1150, 500), QSize(1600, 900), QSize(1250, 700)}) {
            w->resize(size);
            QTRY_COMPARE(w->size(), size);
        }
        w->resize(1398, 584);
        QTRY_COMPARE(cropItemOf(w)->rect().toRect(), before);
        QCOMPARE(task->record().cropRect, QRect(100, 300, 600, 120));  // a resize never alters the task
        w->close();
    }

    // Opening the window to look at the video changes nothing of the task: a stopped run's
    // samples and resume position stay, and so does the range, to the millisecond.
    void openingLeavesTheTaskAsItWas()
    {
        auto task = openTask(TestSupport::fixture(QStringLiteral("latin_854x480.mp4")));
        QVERIFY(task);
        task->record().timeRange_in = 2001;
        task->record().timeRange_out = 7003;
        My_sub sample;
        sample.time = 4000;
        task->record().samples = {sample};
        task->record().lastPosition = 4000;
        task->subtitles().replace({line(0, 1000, "kept")});
        QPointer<VideoQtWidgets> w;
        QVERIFY(openWindow(task.get(), w));
        QCOMPARE(task->record().timeRange_in, 2001);
        QCOMPARE(task->record().timeRange_out, 7003);
        QCOMPARE(task->record().samples.size(), 1);
        QCOMPARE(task->record().lastPosition, 4000);
        QCOMPARE(task->results().size(), 1);
        auto *slider = child<MySlider>(w, "horizontalSlider");
        QVERIFY(qAbs(slider->inFraction - 2001.0 / task->record().duration) < 1e-3);
        QVERIFY(qAbs(slider->outFraction - 7003.0 / task->record().duration) < 1e-3);
        QCOMPARE(child<QLabel>(w, "in_timelabel")->text(), QStringLiteral("00:00:02,001"));
        QCOMPARE(child<QLabel>(w, "out_timelabel")->text(), QStringLiteral("00:00:07,003"));
        QCOMPARE(w->mediaPlayer()->playbackState(), QMediaPlayer::PausedState);
        QVERIFY(w->mediaPlayer()->position() < 100);  // paused at the start for the user
        QTRY_COMPARE(w->mediaPlayer()->volume(), 1.0f);  // 50 on a 0..1 scale
        w->close();
    }

    void keysSetTheRangeAndSpeed()
    {
        auto task = openTask(TestSupport::fixture(QStringLiteral("latin_854x480.mp4")));
        QVERIFY(task);
        QPointer<VideoQtWidgets> w;
        QVERIFY(openWindow(task.get(), w));
        WindowPlayer *player = w->mediaPlayer();
        auto *slider = child<MySlider>(w, "horizontalSlider");

        player->setPosition(3000);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(player->position() - 3000) < 100, kPlayerTimeoutMs);
        task->record().samples = {My_sub()};
        QTest::keyClick(w, Qt::Key_I);
        QCOMPARE(task->record().timeRange_in, player->position());
        QVERIFY(task->record().samples.isEmpty());
        player->setPosition(6000);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(player->position() - 6000) < 100, kPlayerTimeoutMs);
        QTest::keyClick(w, Qt::Key_O);
        QCOMPARE(task->record().timeRange_out, player->position());
        QCOMPARE(child<QLabel>(w, "out_timelabel")->text(),
                 QTime::fromMSecsSinceStartOfDay(int(player->position())).toString("hh:mm:ss,zzz"));
        // I after the out point: the slider's in handle stops at the out handle, the task's in
        // time is the later playhead.
        player->setPosition(8000);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(player->position() - 8000) < 100, kPlayerTimeoutMs);
        QTest::keyClick(w, Qt::Key_I);
        QCOMPARE(slider->inFraction, slider->outFraction);
        QCOMPARE(task->record().timeRange_in, player->position());

        QCOMPARE(player->playbackRate(), 1.0);
        QTest::keyClick(w, Qt::Key_J);
        QCOMPARE(player->playbackRate(), -0.5);
        QTest::keyClick(w, Qt::Key_J);
        QCOMPARE(player->playbackRate(), -1.0);
        QTest::keyClick(w, Qt::Key_L);
        QCOMPARE(player->playbackRate(), 0.5);
        QTest::keyClick(w, Qt::Key_L);
        QTest::keyClick(w, Qt::Key_L);
        QCOMPARE(player->playbackRate(), 1.5);
        QTest::keyClick(w, Qt::Key_J);
        QCOMPARE(player->playbackRate(), -0.5);
        QTest::keyClick(w, Qt::Key_Space);  // plays at the list's rate
        QCOMPARE(player->playbackRate(), 1.0);
        QTRY_COMPARE_WITH_TIMEOUT(player->playbackState(), QMediaPlayer::PlayingState, kPlayerTimeoutMs);
        QTest::keyClick(w, Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(player->playbackState(), QMediaPlayer::PausedState, kPlayerTimeoutMs);

        auto *speeds = child<QComboBox>(w, "p_speed_comboBox");
        QCOMPARE(speeds->count(), 6);
        QCOMPARE(speeds->currentText(), QStringLiteral("1.0x"));
        speeds->setCurrentIndex(0);
        QCOMPARE(player->playbackRate(), 3.0);

        player->setPosition(5000);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(player->position() - 5000) < 100, kPlayerTimeoutMs);
        QTest::keyClick(w, Qt::Key_Left);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(player->position() - 3000) < 100, kPlayerTimeoutMs);
        QTest::keyClick(w, Qt::Key_Right);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(player->position() - 5000) < 100, kPlayerTimeoutMs);
        w->close();
    }

    // Seeks by key stay within the file: two seconds past the end land on its last frame, before
    // the start on its first, and the clock never reads beyond the file's length.
    void seeksStayWithinTheMedia_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("fromEnd");  // ms before the end where the playhead stands; < 0: after the start
        QTest::newRow("right near the end") << int(Qt::Key_Right) << 500;
        QTest::newRow("right at the end") << int(Qt::Key_Right) << 40;
        QTest::newRow("left near the start") << int(Qt::Key_Left) << -500;
    }
    void seeksStayWithinTheMedia()
    {
        QFETCH(int, key);
        QFETCH(int, fromEnd);
        auto task = openTask(TestSupport::fixture(QStringLiteral("latin_854x480.mp4")));
        QVERIFY(task);
        QPointer<VideoQtWidgets> w;
        QVERIFY(openWindow(task.get(), w));
        QVERIFY(w->isInitialised());
        WindowPlayer *player = w->mediaPlayer();
        const qint64 duration = player->duration();
        QVERIFY(duration > 0);
        const qint64 from = fromEnd >= 0 ? duration - fromEnd : -fromEnd;
        player->setPosition(from);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(player->position() - from) < 100, kPlayerTimeoutMs);
        QTest::keyClick(w, Qt::Key(key));
        const qint64 target = fromEnd >= 0 ? duration - 1 : 0;
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(player->position() - target) < 100, kPlayerTimeoutMs);
        QTest::qWait(300);
        QVERIFY(player->position() >= 0 && player->position() < duration);
        const QTime shown = QTime::fromString(child<QLabel>(w, "nowtimelabel")->text(), QStringLiteral("hh:mm:ss,zzz"));
        QVERIFY(shown.isValid());
        QVERIFY(shown.msecsSinceStartOfDay() < duration);
        w->close();
    }

    // The window's keys act on the player whichever control was used last: Space plays instead
    // of pressing the focused button (after the subtitle-area analysis the focus lands on the
    // apply-to-all button, whose click copies the settings and opens a chooser), and the arrows
    // seek instead of moving the focus or scrolling the picture.
    void keysAfterEachControl_data()
    {
        QTest::addColumn<QString>("control");
        for (const char *name : {"JtoolButton", "pushButton_2", "LtoolButton", "setInTimetoolButton",
                                 "setOutTimetoolButton", "LanguagesHelpPushButton", "checkBox_subtitle_filtering",
                                 "Preview_pushButton", "pushButton_analyzepos", "pushButton_apply2tasks",
                                 "isShowSub_checkBox", "add_srtfile_button", "seektoolButton", "p_speed_comboBox",
                                 "engine_type_comboBox", "listWidget", "graphicsView"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void keysAfterEachControl()
    {
        QFETCH(QString, control);
        auto task = openTaskWithLines(My_video_subORC::Finished);
        QVERIFY(task);
        DialogRecorder dialogs;
        dialogs.onMessage = [](const Quorvin::DialogRequest &) {
            Quorvin::DialogAnswer a;
            a.button = QMessageBox::Ok;
            return a;
        };
        QPointer<VideoQtWidgets> w;
        QVERIFY(openWindow(task.get(), w));
        WindowPlayer *player = w->mediaPlayer();
        QApplication::clipboard()->setText(QStringLiteral("the user's clipboard"));
        QSignalSpy applyToAll(w.data(), &VideoQtWidgets::CopyAndPasteClick);

        // Use the control as a user would, then give it the focus a click or Tab gives it.
        QWidget *c = control == QLatin1String("seektoolButton")
                         ? child<SRTQListWidget>(w, "listWidget")->rowWidget(1)->findChild<QWidget *>("seektoolButton")
                         : child<QWidget>(w, control.toLatin1().constData());
        QVERIFY(c);
        if (auto *button = qobject_cast<QAbstractButton *>(c)) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else if (auto *view = qobject_cast<QGraphicsView *>(c)) {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(view->viewport()->width() / 2, 10));
        }
        if (control == QLatin1String("pushButton_analyzepos")) {
            // The button is disabled while the analysis runs and the focus moves on; it stays
            // where Qt put it, and comes back with the window once the progress box has gone.
            QTRY_VERIFY_WITH_TIMEOUT(c->isEnabled(), 120000);
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w));
        } else {
            c->setFocus(Qt::TabFocusReason);
        }
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QVERIFY2(focused == w || w->isAncestorOf(focused), qPrintable(focused->objectName()));
        const int dialogsBefore = dialogs.requests.size();
        const int applyBefore = applyToAll.count();
        player->pause();  // the play button's click started it
        QTRY_COMPARE_WITH_TIMEOUT(player->playbackState(), QMediaPlayer::PausedState, kPlayerTimeoutMs);

        player->setPlaybackRate(1.0);  // J and L clicked change it
        const auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
        player->setPosition(5000);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(player->position() - 5000) < 100, kPlayerTimeoutMs);
        press(Qt::Key_Left);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(player->position() - 3000) < 100, kPlayerTimeoutMs);
        press(Qt::Key_Right);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(player->position() - 5000) < 100, kPlayerTimeoutMs);
        press(Qt::Key_I);
        QCOMPARE(task->record().timeRange_in, player->position());
        press(Qt::Key_O);
        QCOMPARE(task->record().timeRange_out, player->position());
        QCOMPARE(player->playbackRate(), 1.0);
        press(Qt::Key_J);
        QCOMPARE(player->playbackRate(), -0.5);
        press(Qt::Key_L);
        QCOMPARE(player->playbackRate(), 0.5);
        press(Qt::Key_Space);
        QCOMPARE(player->playbackRate(), 1.0);
        QTRY_COMPARE_WITH_TIMEOUT(player->playbackState(), QMediaPlayer::PlayingState, kPlayerTimeoutMs);
        press(Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(player->playbackState(), QMediaPlayer::PausedState, kPlayerTimeoutMs);

        // Nothing else happened: no button pressed again, no box, the clipboard untouched.
        QCOMPARE(dialogs.requests.size(), dialogsBefore);
        QCOMPARE(applyToAll.count(), applyBefore);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("the user's clipboard"));
        QCOMPARE(child<SRTQListWidget>(w, "listWidget")->count(), task->results().size());
        w->close();
    }

    // Text fields keep the window's keys: typing a subtitle or a time leaves the player alone.
    void textFieldsKeepTheirKeys_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");  // what Space, J, L, I, O leave in the field
        QTest::newRow("subtitle text") << QStringLiteral("textEdit") << QStringLiteral(" jlio");
        QTest::newRow("start time") << QStringLiteral("lineEdit") << QString();  // takes digits, colons and commas only
    }
    void textFieldsKeepTheirKeys()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        auto task = openTask(TestSupport::fixture(QStringLiteral("latin_854x480.mp4")));
        QVERIFY(task);
        task->subtitles().replace({line(500, 2500, QStringLiteral("Hello World"))});
        task->setStoredState(My_video_subORC::Finished);
        QPointer<VideoQtWidgets> w;
        QVERIFY(openWindow(task.get(), w));
        WindowPlayer *player = w->mediaPlayer();
        QWidget *edit = child<SRTQListWidget>(w, "listWidget")->rowWidget(0)->findChild<QWidget *>(field);
        QVERIFY(edit);
        edit->setFocus(Qt::MouseFocusReason);
        const qint64 position = player->position();
        const qint64 in = task->record().timeRange_in;
        const auto text = [edit] {
            if (auto *l = qobject_cast<QLineEdit *>(edit))
                return l->text();
            return edit->property("plainText").toString();
        };
        const QString before = text();
        const int cursorAtEnd = before.size();
        if (auto *l = qobject_cast<QLineEdit *>(edit))
            l->setCursorPosition(cursorAtEnd);
        else
            QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
        for (Qt::Key key : {Qt::Key_Space, Qt::Key_J, Qt::Key_L, Qt::Key_I, Qt::Key_O})
            QTest::keyClick(edit, key);
        QTest::keyClick(edit, Qt::Key_Left);
        QTest::keyClick(edit, Qt::Key_Right);
        QCOMPARE(text(), before + typed);
        QCOMPARE(player->playbackState(), QMediaPlayer::PausedState);
        QCOMPARE(player->playbackRate(), 1.0);
        QCOMPARE(player->position(), position);
        QCOMPARE(task->record().timeRange_in, in);
        w->close();
    }

    // Speech reads the sound: with it chosen, the region is not shown and cannot be searched for;
    // back on an OCR engine both return, the region as it was.
    void speechHidesTheRegionAndItsSearch()
    {
        auto task = openTask(TestSupport::fixture(QStringLiteral("latin_854x480.mp4")));
        QVERIFY(task);
        QPointer<VideoQtWidgets> w;
        QVERIFY(openWindow(task.get(), w));
        QVERIFY(w->isInitialised());
        auto *engines = child<QComboBox>(w, "engine_type_comboBox");
        auto *analyse = child<QPushButton>(w, "pushButton_analyzepos");
        CropItem *crop = cropItemOf(w);
        QVERIFY(crop);
        const QRect region = task->record().cropRect;
        QVERIFY(analyse->isEnabled());
        QVERIFY(crop->isVisible());
        for (const int type : {int(Whisper_engine), int(PPOCR_engine), int(Whisper_engine), int(WinOCR_engine)}) {
            const int index = engines->findData(type);
            QVERIFY(index >= 0);
            engines->setCurrentIndex(index);
            const bool speech = type == Whisper_engine;
            QCOMPARE(analyse->isEnabled(), !speech);
            QCOMPARE(crop->isVisible(), !speech);
            QCOMPARE(task->record().cropRect, region);
        }
        w->close();
    }

    void sliderDragWritesTheRange()
    {
        auto task = openTask(TestSupport::fixture(QStringLiteral("latin_854x480.mp4")));
        QVERIFY(task);
        QPointer<VideoQtWidgets> w;
        QVERIFY(openWindow(task.get(), w));
        auto *slider = child<MySlider>(w, "horizontalSlider");
        slider->grab();
        const QPoint from = slider->outHandleRect.center();
        const int x = slider->trackRect.left() + slider->trackRect.width() / 2;
        QTest::mousePress(slider, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(x, from.y()), slider->mapToGlobal(QPointF(x, from.y())),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slider, &move);
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(x, from.y()));
        QCOMPARE(task->record().timeRange_out, qint64(w->mediaPlayer()->duration() * slider->outFraction));
        QVERIFY(qAbs(slider->outFraction - 0.5) < 0.01);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(w->mediaPlayer()->position() - task->record().timeRange_out) < 100, kPlayerTimeoutMs);
        w->close();
    }

    void choicesAreWrittenIntoTheTask()
    {
        auto task = openTask(TestSupport::fixture(QStringLiteral("latin_854x480.mp4")));
        QVERIFY(task);
        task->record().frameNumber_orc = 3;
        task->record().smartFilter = true;
        QPointer<VideoQtWidgets> w;
        QVERIFY(openWindow(task.get(), w));
        auto *step = child<QDoubleSpinBox>(w, "FrameNumber_double");
        QCOMPARE(step->value(), 3.0);
        step->setValue(7.5);
        QCOMPARE(task->record().frameNumber_orc, 7.5);
        auto *filter = child<QCheckBox>(w, "checkBox_subtitle_filtering");
        QVERIFY(filter->isChecked());
        filter->click();
        QVERIFY(!task->record().smartFilter);
        auto *vad = child<QCheckBox>(w, "checkBox_VAD");
        vad->click();
        QCOMPARE(task->record().vad, vad->isChecked());
        QSignalSpy apply(w.data(), &VideoQtWidgets::CopyAndPasteClick);
        child<QPushButton>(w, "pushButton_apply2tasks")->click();
        QCOMPARE(apply.count(), 1);
        for (const char *hidden : {"pushButton_3", "pushButton", "infolabel"})
            QVERIFY(!child<QWidget>(w, hidden)->isVisible());
        w->close();
    }

    // The subtitle dock shows the lines of every task that has lines, whatever its state: a run
    // that failed or was stopped keeps what it read, and the user edits and exports it there.
    void dockForEveryTaskWithLines_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("lines");
        QTest::newRow("ready, no lines") << int(My_video_subORC::Ready) << false;
        QTest::newRow("ready") << int(My_video_subORC::Ready) << true;
        QTest::newRow("finished") << int(My_video_subORC::Finished) << true;
        QTest::newRow("error") << int(My_video_subORC::Error) << true;
        QTest::newRow("cancelled") << int(My_video_subORC::Cancelled) << true;
    }

    void dockForEveryTaskWithLines()
    {
        QFETCH(int, state);
        QFETCH(bool, lines);
        auto task = openTaskWithLines(state);
        QVERIFY(task);
        if (!lines)
            task->subtitles().clear();
        QPointer<VideoQtWidgets> w;
        QVERIFY(openWindow(task.get(), w));
        QCOMPARE(child<QDockWidget>(w, "dockWidget")->isVisible(), lines);
        QCOMPARE(child<QLabel>(w, "label_4")->isVisible(), lines);
        QCOMPARE(child<QCheckBox>(w, "isShowSub_checkBox")->isVisible(), lines);
        if (!lines) {
            w->close();
            return;
        }
        auto *list = child<SRTQListWidget>(w, "listWidget");
        QCOMPARE(list->count(), task->results().size());
        if (state == My_video_subORC::Error) {
            QTest::qWait(500);  // let the picture settle for the screenshot
            TestScreenshot::save(w, QStringLiteral("video_window_failed_with_lines"));
        }
        if (state != My_video_subORC::Finished) {
            w->close();
            return;
        }

        // The playhead selects its row; a row's seek button moves the player.
        const My_sub_ok &second = task->results().at(1);
        w->mediaPlayer()->setPosition(second.intime + 100);
        QTRY_COMPARE_WITH_TIMEOUT(list->currentRow(), 1, kPlayerTimeoutMs);
        list->rowWidget(2)->findChild<QToolButton *>("seektoolButton")->click();
        const qint64 middle = task->results().at(2).intime + (task->results().at(2).outtime - task->results().at(2).intime) / 2;
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(w->mediaPlayer()->position() - middle) < 100, kPlayerTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(list->currentRow(), 2, kPlayerTimeoutMs);

        // "Insert current time" of a row's start field takes the player's position; the subtitle
        // takes it when editing the field finishes.
        auto *start = list->rowWidget(3)->findChild<QLineEdit *>("lineEdit");
        QTimer::singleShot(0, this, [] { chooseMenuAction(QStringLiteral("插入当前时间点")); });
        emit start->customContextMenuRequested(QPoint(5, 5));
        const qint64 now = w->mediaPlayer()->position();
        QCOMPARE(start->text(), QTime::fromMSecsSinceStartOfDay(int(now)).toString("hh:mm:ss,zzz"));
        emit start->editingFinished();
        QCOMPARE(task->results().at(3).intime, now);

        // The dock and the subtitle line below the picture narrow the view without resizing the
        // window: the picture follows the view instead of spilling out of it into scroll bars.
        auto *view = child<QGraphicsView>(w, "graphicsView");
        QTRY_VERIFY_WITH_TIMEOUT(!view->verticalScrollBar()->isVisible(), kPlayerTimeoutMs);
        QVERIFY(!view->horizontalScrollBar()->isVisible());
        QVERIFY(view->sceneRect().height() <= view->viewport()->height());

        QTest::qWait(500);  // let the picture settle for the screenshot
        TestScreenshot::save(w, QStringLiteral("video_window_finished"));
        auto *show = child<QCheckBox>(w, "isShowSub_checkBox");
        show->click();
        QVERIFY(!child<QLabel>(w, "label_4")->isVisible());
        show->click();
        QVERIFY(child<QLabel>(w, "label_4")->isVisible());
        w->close();
    }

    // A laptop screen of 1366 x 768 with the subtitle dock: the window fits with room for the
    // title bar and a panel, and every control of the left column and of the dock lies inside
    // it, the rows' text column and their buttons included.
    void fitsALaptopScreenWithTheDock()
    {
        auto task = openTaskWithLines(My_video_subORC::Finished);
        QVERIFY(task);
        QPointer<VideoQtWidgets> w;
        QVERIFY(openWindow(task.get(), w));
        const QSize screen(1366, 768);
        const int decorations = 68;  // a title bar and a desktop panel
        QVERIFY(w->minimumSizeHint().width() <= screen.width());
        QVERIFY(w->minimumSizeHint().height() <= screen.height() - decorations);
        w->resize(screen.width(), screen.height() - decorations);
        QTRY_COMPARE(w->size(), QSize(screen.width(), screen.height() - decorations));

        const auto inside = [&](QWidget *c) {
            if (!c || !c->isVisible() || c->width() <= 0 || c->height() <= 0)
                return false;
            return w->rect().contains(QRect(c->mapTo(w.data(), QPoint(0, 0)), c->size()));
        };
        const char *controls[] = {"graphicsView", "horizontalSlider", "JtoolButton", "pushButton_2", "LtoolButton",
                                  "setInTimetoolButton", "setOutTimetoolButton", "p_speed_comboBox", "engine_type_comboBox",
                                  "LanguagescomboBox", "LanguagesHelpPushButton", "checkBox_subtitle_filtering",
                                  "checkBox_VAD", "FrameNumber_double", "Preview_pushButton", "pushButton_analyzepos",
                                  "pushButton_apply2tasks", "tohomepushButton", "listWidget", "add_srtfile_button",
                                  "toTranslationVC_pushButton", "find_pushButton", "toolButton", "export_button"};
        for (const char *name : controls) {
            QWidget *c = child<QWidget>(w, name);
            QVERIFY2(c, name);
            if (!c->isHidden())  // the engine's own choices (VAD only for speech)
                QVERIFY2(inside(c), name);
        }
        // The rows: their time fields, text column and buttons within the list's visible part.
        auto *list = child<SRTQListWidget>(w, "listWidget");
        QCOMPARE(list->count(), task->results().size());
        QWidget *viewport = list->viewport();
        const char *rowParts[] = {"seektoolButton", "lineEdit", "lineEdit_2", "textEdit", "addpushButton", "delpushButton"};
        for (const char *name : rowParts) {
            QWidget *part = list->rowWidget(0)->findChild<QWidget *>(QLatin1String(name));
            QVERIFY2(part && part->isVisible(), name);
            const QRect r(part->mapTo(viewport, QPoint(0, 0)), part->size());
            QVERIFY2(viewport->rect().contains(r), name);
            QVERIFY2(inside(part), name);
        }
        QVERIFY(list->rowWidget(0)->findChild<QWidget *>("textEdit")->width() >= 120);  // room to read a line

        w->resize(screen);
        QTest::qWait(500);  // let the picture settle for the screenshot
        TestScreenshot::save(w, QStringLiteral("video_window_1366x768"));
        w->close();
    }

    // Laptop screens without room for the form's size: the window opens inside the screen's free
    // area with room left for its title bar, centred there, and its buttons are on screen, in
    // both interface languages (the English labels are longer).
    void opensWithinTheAvailableArea_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("english");
        QTest::newRow("1366x768, subtitles") << QRect(0, 0, 1366, 728) << int(My_video_subORC::Finished) << false;
        QTest::newRow("1366x768, none yet") << QRect(0, 0, 1366, 728) << int(My_video_subORC::Ready) << false;
        QTest::newRow("1280x720, subtitles") << QRect(0, 0, 1280, 690) << int(My_video_subORC::Finished) << false;
        QTest::newRow("1280x720 beside a larger screen") << QRect(1920, 30, 1280, 690) << int(My_video_subORC::Ready)
                                                         << false;
        QTest::newRow("1280x720, subtitles, English") << QRect(0, 0, 1280, 690) << int(My_video_subORC::Finished)
                                                      << true;
        QTest::newRow("1280x720, none yet, English") << QRect(0, 0, 1280, 690) << int(My_video_subORC::Ready) << true;
    }
    void opensWithinTheAvailableArea()
    {
        QFETCH(QRect, available);
        QFETCH(int, state);
        QFETCH(bool, english);
        QTranslator translator;
        if (english) {
            QVERIFY(translator.load(QStringLiteral(":/new/i18n/Translation_en.qm")));
            QCoreApplication::installTranslator(&translator);
        }
        auto removeTranslator = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
        auto task = openTaskWithLines(state);
        QVERIFY(task);
        QPointer<VideoQtWidgets> w = new VideoQtWidgets;
        w->setTask(task.get());
        w->placeWithin(available);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(QTest::qWaitFor([&] { return w->isInitialised(); }, kPlayerTimeoutMs));
        const QRect outer = w->frameGeometry();
        QVERIFY2(available.contains(outer), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(outer.x()).arg(outer.y())
                                                           .arg(outer.width()).arg(outer.height())));
        // Room for a title bar and a frame, which an offscreen window does not have.
        QVERIFY2(w->width() <= available.width() - 16, qPrintable(QString::number(w->width())));
        QVERIFY(w->height() <= available.height() - 40);
        // The window can shrink to the screen too (maximised, or by the user).
        QVERIFY2(w->minimumSizeHint().width() <= available.width() - 16,
                 qPrintable(QString::number(w->minimumSizeHint().width())));
        // Centred.
        QVERIFY(qAbs(outer.center().x() - available.center().x()) <= 16);
        QVERIFY(qAbs(outer.center().y() - available.center().y()) <= 40);
        for (const char *name : {"tohomepushButton", "pushButton_analyzepos", "pushButton_apply2tasks", "export_button",
                                 "Preview_pushButton", "graphicsView"}) {
            QWidget *c = child<QWidget>(w, name);
            QVERIFY2(c, name);
            if (!c->isVisibleTo(w))
                continue;  // the dock only for a task with subtitles
            const QRect onScreen(c->mapToGlobal(QPoint(0, 0)), c->size());
            QVERIFY2(available.contains(onScreen), name);
        }
        QTest::qWait(500);  // let the picture settle for the screenshot
        TestScreenshot::save(w, QStringLiteral("video_window_in_%1x%2_%3%4")
                        .arg(available.width()).arg(available.height())
                        .arg(state == My_video_subORC::Finished ? "subtitles" : "none")
                        .arg(english ? "_en" : ""));
        w->close();
    }

    void dialogsOfTheDock()
    {
        auto task = openTask(TestSupport::fixture(QStringLiteral("latin_854x480.mp4")));
        QVERIFY(task);
        task->subtitles().replace({line(0, 1000, "one")});
        task->subtitles().setTranslation(0, "en", "un");
        task->record().translationLanguages = {"en"};
        task->setStoredState(My_video_subORC::Finished);
        QPointer<VideoQtWidgets> w;
        QVERIFY(openWindow(task.get(), w));

        // Export: modal, bound to the task, gone when it returns.
        QPointer<ExportCaptionsVC> seen;
        QTimer::singleShot(200, this, [&] {
            seen = qobject_cast<ExportCaptionsVC *>(QApplication::activeModalWidget());
            if (seen)
                seen->reject();
        });
        child<QPushButton>(w, "export_button")->click();
        QTRY_VERIFY(seen.isNull());

        // Translation: modal; what it changes reaches the rows when it leaves.
        auto *list = child<SRTQListWidget>(w, "listWidget");
        QVERIFY(!list->rowWidget(0)->findChild<QWidget *>("textEdit_2")->isVisibleTo(list->rowWidget(0)));
        bool sawTranslation = false;
        QTimer::singleShot(200, this, [&] {
            QDialog *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            sawTranslation = dialog && dialog->inherits("TranslationVC");
            if (auto *multi = dialog ? dialog->findChild<QCheckBox *>("isMultilingualTr_checkBox") : nullptr)
                multi->click();
            if (dialog)
                dialog->reject();
        });
        child<QPushButton>(w, "toTranslationVC_pushButton")->click();
        QVERIFY(sawTranslation);
        QVERIFY(task->record().isMultilingualTr);
        QVERIFY(list->rowWidget(0)->findChild<QWidget *>("textEdit_2")->isVisibleTo(list->rowWidget(0)));

        // Find: a separate window above the others, closed with the video window.
        child<QPushButton>(w, "find_pushButton")->click();
        SrtFindVC *find = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<SrtFindVC *>(top))
                find = f;
        QVERIFY(find);
        QPointer<SrtFindVC> findGuard = find;
        QVERIFY(find->isVisible());
        QVERIFY(find->windowFlags() & Qt::WindowStaysOnTopHint);
        find->findChild<QLineEdit *>("find_lineEdit")->setText("one");
        find->findChild<QPushButton *>("search_pushButton")->click();
        QCOMPARE(find->matches, QList<int>{0});
        w->close();
        QTRY_VERIFY(w.isNull());
        QTRY_VERIFY(findGuard.isNull());
    }

    // The find window opens over the top right part of its video window and wholly on the
    // screen, wherever the video window is (the screen here is smaller than the window).
    void findWindowOpensNearItsWindow_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("placed within the screen") << "within";
        QTest::newRow("low on the screen") << "low";
        QTest::newRow("past the right edge") << "right";
    }
    void findWindowOpensNearItsWindow()
    {
        QFETCH(QString, where);
        auto task = openTaskWithLines(My_video_subORC::Finished);
        QVERIFY(task);
        QPointer<VideoQtWidgets> w = new VideoQtWidgets;
        w->setTask(task.get());
        const QRect area = w->screen()->availableGeometry();
        w->placeWithin(area);
        if (where == QLatin1String("low"))
            w->move(area.left(), area.bottom() - 150);
        else if (where == QLatin1String("right"))
            w->move(area.right() - 300, area.top() + 20);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        child<QPushButton>(w, "find_pushButton")->click();
        QPointer<SrtFindVC> find;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<SrtFindVC *>(top))
                find = f;
        QVERIFY(find);
        QVERIFY(QTest::qWaitForWindowExposed(find));
        const QRect findFrame = find->frameGeometry();
        const auto text = [](const QRect &r) {
            return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        QVERIFY2(area.contains(findFrame), qPrintable(text(findFrame) + QStringLiteral(" in ") + text(area)));
        QVERIFY2(w->frameGeometry().intersects(findFrame), qPrintable(text(findFrame) + QStringLiteral(" by ")
                                                                      + text(w->frameGeometry())));
        // Over the right half of its window where the window is on screen: the list's side.
        if (where != QLatin1String("right"))
            QVERIFY(findFrame.center().x() > area.center().x());
        w->close();
        QTRY_VERIFY(find.isNull());
    }

    // Before the first picture the view is empty: no region is drawn over it (it would show the
    // view item's default square); it shows with the picture.
    void regionShowsWithThePicture()
    {
        auto task = openTask(TestSupport::fixture(QStringLiteral("latin_854x480.mp4")));
        QVERIFY(task);
        QPointer<VideoQtWidgets> w = new VideoQtWidgets;
        w->setTask(task.get());
        w->resize(1398, 584);
        w->show();
        CropItem *crop = cropItemOf(w);
        QVERIFY(crop);
        QVERIFY(!w->isInitialised());
        QVERIFY(!crop->isVisible());
        QVERIFY(QTest::qWaitFor([&] { return w->isInitialised(); }, kPlayerTimeoutMs));
        QVERIFY(crop->isVisible());
        w->close();
    }

    void closingDeletesTheWindowAndItsPlayer_data()
    {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("close") << false;
        QTest::newRow("save and return to the list") << true;
    }

    void closingDeletesTheWindowAndItsPlayer()
    {
        QFETCH(bool, byButton);
        auto task = openTask(TestSupport::fixture(QStringLiteral("latin_854x480.mp4")));
        QVERIFY(task);
        QPointer<VideoQtWidgets> w;
        QVERIFY(openWindow(task.get(), w));
        QPointer<WindowPlayer> player = w->mediaPlayer();
        QSignalSpy closed(w.data(), &VideoQtWidgets::closeSig);
        if (byButton)
            child<QPushButton>(w, "tohomepushButton")->click();
        else
            w->close();
        QCOMPARE(closed.count(), 1);
        QVERIFY(player.isNull());
        QCOMPARE(w->getPosition(), 0);
        task.reset();  // before the window has gone: no second report
        QCOMPARE(closed.count(), 1);
        QTRY_VERIFY(w.isNull());  // deleted on close
    }

    void taskDeletedWhileTheWindowIsOpen()
    {
        auto task = openTask(TestSupport::fixture(QStringLiteral("latin_854x480.mp4")));
        QVERIFY(task);
        task->subtitles().replace({line(0, 1000, "one")});
        task->setStoredState(My_video_subORC::Finished);
        QPointer<VideoQtWidgets> w;
        QVERIFY(openWindow(task.get(), w));
        QSignalSpy closed(w.data(), &VideoQtWidgets::closeSig);
        task.reset();
        QCOMPARE(closed.count(), 1);
        QTRY_VERIFY(w.isNull());
    }

    // The task goes while the export dialog runs over the window: the dialog returns, the window
    // closes and goes, and nothing uses the deleted task.
    void taskDeletedUnderTheExportDialog()
    {
        auto task = openTask(TestSupport::fixture(QStringLiteral("latin_854x480.mp4")));
        QVERIFY(task);
        task->subtitles().replace({line(0, 1000, "one")});
        task->setStoredState(My_video_subORC::Finished);
        QPointer<VideoQtWidgets> w;
        QVERIFY(openWindow(task.get(), w));
        bool sawDialog = false;
        QTimer::singleShot(300, this, [&] {
            sawDialog = qobject_cast<ExportCaptionsVC *>(QApplication::activeModalWidget()) != nullptr;
            task.reset();
        });
        child<QPushButton>(w, "export_button")->click();
        QVERIFY(sawDialog);
        QTRY_VERIFY(w.isNull());
    }

    void regionKeptWithoutAPictureSize()
    {
        // A file with sound only: no picture size, and speech as its engine, so the region is not
        // shown; a drag where it would be changes nothing.
        auto task = openTask(TestSupport::fixture(QStringLiteral("speech_only.m4a")));
        QVERIFY(task);
        task->record().cropRect = QRect(10, 20, 300, 100);
        auto *w = new VideoQtWidgets;
        QPointer<VideoQtWidgets> guard = w;
        w->setTask(task.get());
        w->resize(900, 500);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(QTest::qWaitFor([w] { return w->isInitialised(); }, kPlayerTimeoutMs));  // sound plays on, unseen
        QTest::qWait(200);
        QVERIFY(!cropItemOf(w)->isVisible());
        const QPointF before = cropItemOf(w)->rect().topLeft();
        dragRegion(w, cropItemOf(w)->rect().center().toPoint(), QPoint(20, 20));
        QCOMPARE(cropItemOf(w)->rect().topLeft(), before);
        QCOMPARE(task->record().cropRect, QRect(10, 20, 300, 100));
        w->close();
        QTRY_VERIFY(guard.isNull());
    }

    // A run of the task goes on while a window is opened and closed on it: the window leaves the
    // run's range and samples alone, and a stop then ends the run as cancelled with the earlier
    // subtitles kept.
    void closingTheWindowDuringARun()
    {
        // Two minutes of an outlined line that reads differently in every frame (its frame
        // number): the change test finds a new subtitle in each sampled frame and the second
        // engine reads all 1,200 of them, so the run still goes on while the window is opened
        // and used, however fast the machine decodes.
        const QString longVideo = m_dir.filePath(QStringLiteral("changing.mp4"));
        if (!QFileInfo::exists(longVideo)) {
            QProcess ffmpeg;
            ffmpeg.start(QStringLiteral("ffmpeg"),
                         {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=0x305070:size=320x240:rate=10:duration=120",
                          "-vf",
                          "drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf:text='Line %{n}':"
                          "fontsize=40:fontcolor=white:borderw=3:bordercolor=black:x=(w-tw)/2:y=h-th-30",
                          "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", longVideo});
            QVERIFY(ffmpeg.waitForFinished(120000));
            QCOMPARE(ffmpeg.exitCode(), 0);
        }
        auto task = openTask(longVideo);
        QVERIFY(task);
        task->setEngineType(2);
        task->setCropRect(QRect(0, 0, 320, 240));
        task->record().timeRange_in = 1000;
        task->subtitles().replace({line(100, 900, "from the run before")});
        QSignalSpy completed(task.get(), &My_video_subORC::completedSig);
        task->run_mian();
        QCOMPARE(task->state(), int(My_video_subORC::Running));
        const qint64 in = task->record().timeRange_in;
        const qint64 out = task->record().timeRange_out;

        QPointer<VideoQtWidgets> w;
        QVERIFY(openWindow(task.get(), w));
        // The lines the task has (from the run before) are listed, whatever its state.
        QVERIFY(child<QDockWidget>(w, "dockWidget")->isVisible());
        QCOMPARE(task->record().timeRange_in, in);
        QCOMPARE(task->record().timeRange_out, out);
        QTRY_VERIFY_WITH_TIMEOUT(!task->currentSamples().isEmpty() || completed.count() > 0, RunTest::kRunTimeoutMs);
        const auto samplesBefore = task->currentSamples().size();
        // However fast the run goes, it may have ended by now on some machine: the key only
        // means something to a task that still runs.
        if (task->state() == My_video_subORC::Running) {
            QTest::keyClick(w, Qt::Key_I);  // the range of a running task stays
            QCOMPARE(task->record().timeRange_in, in);
            QVERIFY(task->currentSamples().size() >= samplesBefore);
        } else {
            QCOMPARE(task->state(), int(My_video_subORC::Finished));
        }
        w->close();
        QTRY_VERIFY(w.isNull());

        task->stop_slots();
        QVERIFY(completed.count() > 0 || completed.wait(RunTest::kRunTimeoutMs));
        QVERIFY(task->state() == My_video_subORC::Cancelled || task->state() == My_video_subORC::Finished);
        if (task->state() == My_video_subORC::Cancelled) {
            QCOMPARE(task->results().size(), 1);
            QCOMPARE(task->results().first().text, QStringLiteral("from the run before"));
        }
    }
};

QTEST_MAIN(tst_VideoQtWidgets)
#include "tst_videoqtwidgets.moc"
