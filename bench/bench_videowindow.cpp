// What the video window costs the GUI thread: opening it on a task, the subtitle-area analysis,
// and closing it.
//
//   bench_videowindow [video.mp4] [rounds]
//
// Without a video it makes a 30 s 720p H.264 video with subtitles over the moving test pattern
// (ffmpeg, in a temporary folder). Each round opens a window on a ready task (until its first
// frame shows), runs "分析字幕位置" to its end, and closes the window; for each step it prints the
// longest stall of the GUI thread (GuiStallMeter) and the step's wall time. The first round
// includes the loading of the OCR engine and is the first video window of the process, opened
// 2 s after the main window showed, as a user opens it after the program's start (run the
// benchmark once per figure: only a fresh process has a first window). It runs on whatever platform
// QT_QPA_PLATFORM names (offscreen by default); bench/xwindow-stalls runs it in a real X window.
// The settings are kept in a temporary folder.

#include "app/mainwindow.h"
#include "benchsettings.h"
#include "constants/constants.h"
#include "core/my_video_suborc.h"
#include "guistall.h"
#include "videowindow/videoqtwidgets.h"
#include "widgets/userdialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr char kUsage[] =
    "usage: bench_videowindow [video.mp4 [rounds]]\n"
    "  Opens the video window on a ready task, runs the subtitle-area analysis and closes the\n"
    "  window, `rounds` times (default 3); prints the longest GUI-thread stall of each step.\n"
    "  Without a video a 30 s 720p H.264 video with subtitles is made with ffmpeg.\n";

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        wait(10);
    }
    return true;
}

bool makeVideo(const QString &path)
{
    const QString font = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    QString filters;
    for (int i = 0; i < 8; ++i) {
        if (!filters.isEmpty())
            filters += QLatin1Char(',');
        filters += QStringLiteral("drawtext=fontfile=%1:text='Line number %2 of the test':fontsize=51:fontcolor=white:"
                                  "borderw=2:bordercolor=black:x=(w-tw)/2:y=600:enable='between(t,%3,%4)'")
                       .arg(font)
                       .arg(i + 1)
                       .arg(1 + i * 3.6)
                       .arg(3.8 + i * 3.6);
    }
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                       "testsrc2=s=1280x720:r=25:d=30", "-vf", filters, "-c:v", "libx264", "-preset",
                                       "veryfast", "-pix_fmt", "yuv420p", "-g", "50", path});
    return p.waitForFinished(300000) && p.exitCode() == 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (const int rc = Bench::answerCommandLine(argc, argv, kUsage, 2); rc >= 0)
        return rc;
    if (argc > 1 && !Bench::inputExists(QString::fromLocal8Bit(argv[1]), kUsage))
        return 2;
    if (argc > 2 && QByteArray(argv[2]).toInt() <= 0) {
        std::fprintf(stderr, "rounds must be a positive number: %s\n\n%s", argv[2], kUsage);
        return 2;
    }
    QTemporaryDir work;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(work.path()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Bench::usePrivateSettings(work.path());
    QString outcome;
    Quorvin::setDialogHandler([&outcome](const Quorvin::DialogRequest &r) {
        outcome = r.text;
        return Quorvin::DialogAnswer{};
    });
    const QStringList args = app.arguments();
    const QString video = args.size() > 1 ? args.at(1) : work.filePath(QStringLiteral("window_720p_30s.mp4"));
    const int rounds = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 3;
    if (!QFileInfo::exists(video) && !makeVideo(video)) {
        std::fprintf(stderr, "ffmpeg could not make the video\n");
        return 1;
    }
    // As after the program's start: the main window is shown, and the video window opens from it
    // once the task has read its file.
    MainWindow *mainWindow = MainWindow::instance();
    mainWindow->show();
    QElapsedTimer sinceStart;
    sinceStart.start();
    My_video_subORC task(QUrl::fromLocalFile(video));
    if (!waitFor([&] { return task.state() == My_video_subORC::Ready; }, 120000)) {
        std::fprintf(stderr, "the task did not open the video\n");
        return 1;
    }

    // A user adds a file and clicks its row a moment after the program has started, never at
    // once: the first window opens 2 s after the main window showed.
    wait(int(std::max<qint64>(0, 2000 - sinceStart.elapsed())));
    GuiStallMeter stalls;
    for (int round = 1; round <= rounds; ++round) {
        QElapsedTimer step;
        stalls.reset();
        step.start();
        QPointer<VideoQtWidgets> window = new VideoQtWidgets;
        window->setAttribute(Qt::WA_DeleteOnClose);
        QElapsedTimer part;
        part.start();
        window->setTask(&task);
        const qint64 bindMs = part.restart();
        window->placeWithin(window->screen()->availableGeometry());
        window->show();
        const qint64 showMs = part.elapsed();
        const bool opened = waitFor([&] { return window->isInitialised(); }, 120000);
        wait(300);  // the opening rewind
        std::printf("round %d open:    longest GUI-thread stall %4lld ms (binding the task %lld ms, showing %lld ms), "
                    "first frame after %5lld ms%s [%s]\n",
                    round, stalls.longestMs(), bindMs, showMs, step.elapsed(), opened ? "" : " (never shown)",
                    qPrintable(QGuiApplication::platformName()));

        stalls.reset();
        step.restart();
        outcome.clear();
        auto *button = window->findChild<QPushButton *>(QStringLiteral("pushButton_analyzepos"));
        button->click();
        const bool analysed = waitFor([&] { return button->isEnabled(); }, 600000);
        std::printf("round %d analyse: longest GUI-thread stall %4lld ms, ended after %5lld ms, region %d,%d %dx%d%s\n",
                    round, stalls.longestMs(), step.elapsed(), task.record().cropRect.x(), task.record().cropRect.y(),
                    task.record().cropRect.width(), task.record().cropRect.height(),
                    analysed ? (outcome.isEmpty() ? "" : qPrintable(QStringLiteral(" (") + outcome + QLatin1Char(')')))
                             : " (did not end)");

        stalls.reset();
        step.restart();
        window->close();
        // The window deletes itself later; deferred deletions posted outside any event loop are
        // delivered here.
        waitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return window.isNull();
        }, 60000);
        wait(100);
        std::printf("round %d close:   longest GUI-thread stall %4lld ms, gone after %5lld ms\n", round,
                    stalls.longestMs(), step.elapsed());
        std::fflush(stdout);
    }
    MainWindow::shutDown();
    return 0;
}
