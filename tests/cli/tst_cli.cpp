// quorvinocr-cli run as a user runs it: exit statuses and reasons, the same subtitles as the
// window's export, a re-run that skips finished videos, an interruption that keeps what was read
// and a run that continues from it, and GNU parallel spreading videos over jobs.
#include <QBuffer>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <csignal>
#include <functional>
#include <memory>

#include "constants/constants.h"
#include "core/my_video_suborc.h"
#include "core/tasklistobj.h"
#include "platform/textfile.h"
#include "testsupport.h"

namespace {
constexpr int kRunTimeoutMs = 300000;

struct Result
{
    int exitCode = -1;
    QString out;
    QString err;
};

QString cliPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/quorvinocr-cli"); }

Result runCli(const QStringList &args, const QString &cwd = QString())
{
    QProcess p;
    if (!cwd.isEmpty())
        p.setWorkingDirectory(cwd);
    p.start(cliPath(), args);
    Result r;
    if (!p.waitForStarted() || !p.waitForFinished(kRunTimeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A project of one new task of `video` with the window's defaults, changed by `adjust`.
bool writeProject(const QString &project, const QString &video, const std::function<void(My_video_subORC &)> &adjust)
{
    TaskListOBJ list;
    auto *task = new My_video_subORC(QUrl::fromLocalFile(video));
    list.appendTask(task);
    QSignalSpy opened(task, &My_video_subORC::loadThumbnail_ok);
    if (!opened.wait(30000))
        return false;
    adjust(*task);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out << list;
    return Quorvin::replaceFile(project, bytes);
}

// The one task of a project file; null when it does not read.
std::unique_ptr<My_video_subORC> readOneTask(const QString &project)
{
    QFile file(project);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QDataStream in(&file);
    TaskListOBJ::ProjectData data;
    if (!TaskListOBJ::readProject(in, data) || data.tasks.size() != 1) {
        qDeleteAll(data.tasks);
        return nullptr;
    }
    return std::unique_ptr<My_video_subORC>(data.tasks.first());
}

// Whether the process has its own handler for `signalNumber` yet (its SigCgt mask in /proc): the
// program installs its interrupt handler only once its libraries are loaded, and a signal before
// that ends it the default way.
bool catchesSignal(qint64 pid, int signalNumber)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (mask & (1ull << (signalNumber - 1)));
        }
    }
    return false;
}

enum class Interruption { Handled, EndedFirst };

// Sends SIGINT `delayMs` after the running program can take it, and waits for the program's end.
// EndedFirst: the run was over before the signal counted (it ended within the delay, or it had
// printed its summary and was leaving, where the default action ends it).
Interruption interruptAfter(QProcess &p, int delayMs)
{
    while (!catchesSignal(p.processId(), SIGINT)) {
        if (p.waitForFinished(10))
            return Interruption::EndedFirst;
    }
    if (p.waitForFinished(delayMs))
        return Interruption::EndedFirst;
    ::kill(pid_t(p.processId()), SIGINT);
    if (!p.waitForFinished(kRunTimeoutMs))
        return Interruption::Handled;  // the caller's checks of the end fail
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return Interruption::EndedFirst;
    // The summary is printed last (--json) and stays unread for the caller.
    p.setReadChannel(QProcess::StandardOutput);
    if (p.exitStatus() == QProcess::CrashExit && p.peek(p.bytesAvailable()).contains("\"exit_code\": 0"))
        return Interruption::EndedFirst;
    return Interruption::Handled;
}

QJsonObject firstTask(const QString &json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object().value(QStringLiteral("tasks")).toArray().first().toObject();
}
}  // namespace

class TestCli : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QFileInfo::exists(cliPath()));
        // The store the command line reads (it writes nothing into it): the built-in model, and
        // the same engine pool for its runs and this process's.
        QSettings settings = Quorvin::openSettings();
        settings.clear();
        settings.setValue(QLatin1String(PPOCRSetting_modelFolder_name), QString::fromLatin1(kPPOCRSystemModel));
        settings.setValue(QLatin1String(PPOCRSetting_PPselection_MaxThreadCount), 2);
        settings.sync();
    }

    void statuses_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("reason");  // in the output of the failure
        const QString f = TestSupport::fixturesDir() + QLatin1Char('/');
        QTest::newRow("usage: no command") << QStringList() << 2 << "extract";
        QTest::newRow("usage: unknown option") << QStringList{"extract", f + "latin_854x480.mp4", "--colour"} << 2 << "--colour";
        QTest::newRow("usage: bad region") << QStringList{"extract", f + "latin_854x480.mp4", "--region", "1,2"} << 2 << "1,2";
        QTest::newRow("usage: missing settings file")
            << QStringList{"extract", f + "latin_854x480.mp4", "--settings", "/nonexistent/s.ini"} << 2 << "/nonexistent/s.ini";
        QTest::newRow("missing file") << QStringList{"extract", "/nonexistent/clip.mp4"} << 1 << "文件不存在";
        QTest::newRow("damaged video") << QStringList{"extract", f + "not_a_video.mp4"} << 1 << "文件已损坏";
        QTest::newRow("no video stream")
            << QStringList{"extract", f + "speech_only.m4a", "--engine", "paddle"} << 1 << "没有视频流";
        QTest::newRow("no model") << QStringList{"extract", f + "latin_854x480.mp4", "--settings", "@nomodel"} << 1
                                  << "/nonexistent/models/det.onnx";
        QTest::newRow("region outside the picture")
            << QStringList{"extract", f + "latin_854x480.mp4", "--region", "2000,2000,50,50"} << 1 << "854 x 480";
        QTest::newRow("language the engine lacks")
            << QStringList{"extract", f + "latin_854x480.mp4", "--language", "xx"} << 1 << "xx";
        QTest::newRow("damaged project") << QStringList{"run", f + "not_a_video.mp4"} << 1 << "不是工程文件";
    }
    void statuses()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, reason);
        const QString out = m_dir.filePath(QStringLiteral("status_%1.srt").arg(QTest::currentDataTag()).replace(' ', '_'));
        // An earlier result at the output stays when the run fails.
        QVERIFY(Quorvin::writeTextFile(out, QStringLiteral("earlier\n")));
        const qsizetype settingsAt = args.indexOf(QStringLiteral("@nomodel"));
        if (settingsAt >= 0) {
            const QString ini = m_dir.filePath(QStringLiteral("nomodel.ini"));
            QSettings s(ini, QSettings::IniFormat);
            s.setValue(QLatin1String(PPOCRSetting_modelFolder_name), QStringLiteral("/nonexistent/models"));
            s.sync();
            args[settingsAt] = ini;
        }
        if (!args.isEmpty() && args.first() == QLatin1String("extract"))
            args << "--out" << out << "--force" << "--json";
        const Result r = runCli(args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        QCOMPARE(readAll(out), QByteArray("earlier\r\n"));
        if (exitCode == 1 && args.first() == QLatin1String("extract")) {
            const QJsonObject task = firstTask(r.out);
            QCOMPARE(task.value(QStringLiteral("state")).toString(), QStringLiteral("failed"));
            QVERIFY(task.value(QStringLiteral("reason")).toString().contains(reason));
        }
    }

    // The window runs a new video's task with its defaults and exports getSrtText through the
    // export's writer; the command line gives the same bytes. A second run skips the video.
    void sameSubtitlesAsTheWindowsExport()
    {
        const QString video = TestSupport::fixture(QStringLiteral("latin_854x480.mp4"));
        const QString cliOut = m_dir.filePath(QStringLiteral("cli.srt"));
        QElapsedTimer clock;
        clock.start();
        const Result r = runCli({"extract", video, "--out", cliOut, "--json"});
        const qint64 cliMs = clock.elapsed();
        QCOMPARE(r.exitCode, 0);
        const QJsonObject task = firstTask(r.out);
        QCOMPARE(task.value(QStringLiteral("state")).toString(), QStringLiteral("finished"));

        clock.restart();
        auto *windowTask = new My_video_subORC(QUrl::fromLocalFile(video));
        QSignalSpy opened(windowTask, &My_video_subORC::loadThumbnail_ok);
        QVERIFY(opened.wait(30000));
        QSignalSpy completed(windowTask, &My_video_subORC::completedSig);
        windowTask->run_mian();
        QVERIFY(completed.wait(kRunTimeoutMs));
        // For a person reading the log: the whole command (start, models, run, writing) against
        // the same run inside this process. Not checked: it depends on the machine's load.
        qInfo("command line %lld ms (its task %.0f ms), in-process run %lld ms", cliMs,
              task.value(QStringLiteral("seconds")).toDouble() * 1000, clock.elapsed());
        QCOMPARE(windowTask->state(), int(My_video_subORC::Finished));
        const QString windowOut = m_dir.filePath(QStringLiteral("window.srt"));
        QVERIFY(Quorvin::writeTextFile(windowOut, windowTask->getSrtText()));
        delete windowTask;

        const QByteArray cliBytes = readAll(cliOut);
        QVERIFY(cliBytes.contains("Hello World"));
        QCOMPARE(cliBytes, readAll(windowOut));
        QCOMPARE(task.value(QStringLiteral("lines")).toInt(), cliBytes.count(" --> "));

        // Finished once: skipped, the file untouched; --force runs it again to the same bytes.
        QVERIFY(Quorvin::writeTextFile(cliOut, QStringLiteral("kept\n")));
        const Result again = runCli({"extract", video, "--out", cliOut, "--json"});
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(firstTask(again.out).value(QStringLiteral("state")).toString(), QStringLiteral("skipped"));
        QCOMPARE(readAll(cliOut), QByteArray("kept\r\n"));
        QCOMPARE(runCli({"extract", video, "--out", cliOut, "--force", "--quiet"}).exitCode, 0);
        QCOMPARE(readAll(cliOut), readAll(windowOut));
    }

    // SIGINT stops the run: exit 130, no subtitle file, what was read kept in a project beside the
    // output; the same command then continues from there and finishes.
    void interruptKeepsReadingsAndResumes()
    {
        const QString video = TestSupport::fixture(QStringLiteral("latin_1280x720.mp4"));
        const QString out = m_dir.filePath(QStringLiteral("interrupted.srt"));
        const QString resume = out + QStringLiteral(".resume.wquorvinocr");
        const QStringList args{"extract", video, "--out", out, "--step", "1", "--json"};
        // The interruption may come before anything was read; it comes later each time until the
        // run has read something (what is checked does not depend on when it came).
        bool kept = false;
        for (int delayMs = 1500; delayMs <= 60000 && !kept; delayMs = delayMs * 3 / 2) {
            QProcess p;
            p.start(cliPath(), args);
            QVERIFY(p.waitForStarted());
            if (interruptAfter(p, delayMs) == Interruption::EndedFirst) {
                qInfo("%s", p.readAllStandardError().constData());
                break;  // finished before the interruption
            }
            QCOMPARE(p.exitStatus(), QProcess::NormalExit);
            QCOMPARE(p.exitCode(), 130);
            QVERIFY(!QFileInfo::exists(out));
            const QJsonObject task = firstTask(QString::fromLocal8Bit(p.readAllStandardOutput()));
            QCOMPARE(task.value(QStringLiteral("state")).toString(), QStringLiteral("interrupted"));
            kept = QFileInfo::exists(resume);
            QCOMPARE(kept, task.contains(QStringLiteral("resume_ms")));
        }
        if (!kept)
            QSKIP("the run ended before it could be interrupted");

        QFile file(resume);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDataStream in(&file);
        TaskListOBJ::ProjectData data;
        QVERIFY(TaskListOBJ::readProject(in, data));
        QCOMPARE(data.tasks.size(), 1);
        My_video_subORC *stored = data.tasks.first();
        QVERIFY(stored->record().lastPosition > 0);
        QVERIFY(!stored->record().samples.isEmpty());
        QVERIFY(stored->canContinue());
        const qint64 reached = stored->record().lastPosition;
        qDeleteAll(data.tasks);

        const Result r = runCli(args);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.contains(QStringLiteral("继续")), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(resume));
        const QString srt = QString::fromUtf8(readAll(out));
        // Lines before and after the interruption are both there.
        for (const TestSupport::ExpectedSubtitle &expected : TestSupport::fixtureVideo(QStringLiteral("latin_1280x720")).subtitles)
            QVERIFY2(srt.contains(expected.text.section(QLatin1Char('\n'), 0, 0)), qPrintable(srt + "\nreached " + QString::number(reached)));
    }

    // --region auto: the subtitle-area analysis picks the band in the lower part of the picture,
    // the command says which, and the run reads the subtitles there.
    void autoRegion()
    {
        const QString out = m_dir.filePath(QStringLiteral("auto.srt"));
        const Result r = runCli({"extract", TestSupport::fixture(QStringLiteral("latin_854x480.mp4")), "--region", "auto",
                                 "--to", "4", "--out", out, "--json"});
        QCOMPARE(r.exitCode, 0);
        const QJsonObject task = firstTask(r.out);
        const QStringList region = task.value(QStringLiteral("region")).toString().split(QLatin1Char(','));
        QCOMPARE(region.size(), 4);
        QVERIFY2(region.at(1).toInt() >= 240, qPrintable(task.value(QStringLiteral("region")).toString()));
        QVERIFY(r.err.contains(task.value(QStringLiteral("region")).toString()));
        const QByteArray srt = readAll(out);
        QVERIFY(srt.contains("Hello World"));
        QVERIFY(!srt.contains("QTV"));  // the logo stands above the band
    }

    // run: the project's ready task runs as in the window's batch, its subtitles go into --out,
    // and the project is saved with the task finished.
    void runsAProjectAndSavesIt()
    {
        const QString video = TestSupport::fixture(QStringLiteral("latin_854x480.mp4"));
        const QString project = m_dir.filePath(QStringLiteral("one.wquorvinocr"));
        QVERIFY(writeProject(project, video, [](My_video_subORC &task) { task.setoutTimeRange(4000); }));
        const QString folder = m_dir.filePath(QStringLiteral("project-out"));
        const Result r = runCli({"run", project, "--out", folder, "--json"});
        QCOMPARE(r.exitCode, 0);
        const QString srt = folder + QStringLiteral("/latin_854x480.srt");
        QCOMPARE(firstTask(r.out).value(QStringLiteral("output")).toString(), srt);
        QVERIFY(readAll(srt).contains("Hello World"));

        const std::unique_ptr<My_video_subORC> saved = readOneTask(project);
        QVERIFY(saved);
        QCOMPARE(saved->state(), int(My_video_subORC::Finished));
        QCOMPARE(saved->record().outputPath, srt);
        QCOMPARE(saved->record().timeRange_out, qint64(4000));
        QVERIFY(!saved->results().isEmpty());
    }

    // SIGINT stops the project's batch: exit 130, the project saved with the task's readings and
    // its resume position; the next run continues it to the end.
    void interruptedProjectKeepsReadingsAndResumes()
    {
        const QString project = m_dir.filePath(QStringLiteral("interrupted.wquorvinocr"));
        const QString folder = m_dir.filePath(QStringLiteral("interrupted-out"));
        QVERIFY(writeProject(project, TestSupport::fixture(QStringLiteral("latin_1280x720.mp4")),
                             [](My_video_subORC &task) { task.setFrameNumber_orc(1); }));
        bool kept = false;
        for (int delayMs = 1500; delayMs <= 60000 && !kept; delayMs = delayMs * 3 / 2) {
            QProcess p;
            p.start(cliPath(), {"run", project, "--out", folder, "--json"});
            QVERIFY(p.waitForStarted());
            if (interruptAfter(p, delayMs) == Interruption::EndedFirst) {
                qInfo("%s", p.readAllStandardError().constData());
                break;
            }
            QCOMPARE(p.exitStatus(), QProcess::NormalExit);
            QCOMPARE(p.exitCode(), 130);
            const std::unique_ptr<My_video_subORC> saved = readOneTask(project);
            QVERIFY(saved);
            QVERIFY(saved->state() != My_video_subORC::Finished);
            kept = saved->state() == My_video_subORC::Error && saved->record().lastPosition > 0;
            if (kept) {
                QVERIFY(saved->canContinue());
                QVERIFY(!saved->record().samples.isEmpty());
            }
        }
        if (!kept)
            QSKIP("the run ended before it could be interrupted");
        const Result r = runCli({"run", project, "--out", folder, "--json"});
        QCOMPARE(r.exitCode, 0);
        const std::unique_ptr<My_video_subORC> saved = readOneTask(project);
        QVERIFY(saved);
        QCOMPARE(saved->state(), int(My_video_subORC::Finished));
        const QByteArray srt = readAll(folder + QStringLiteral("/latin_1280x720.srt"));
        QVERIFY(srt.contains("Hello World"));
        QVERIFY(srt.contains("Good night"));
    }

    // Three videos through GNU parallel, two jobs at a time: the same files as three single runs.
    void parallelRunsMatchSingleRuns()
    {
        const QString parallel = QStandardPaths::findExecutable(QStringLiteral("parallel"));
        if (parallel.isEmpty())
            QSKIP("GNU parallel is not installed (scripts/setup installs it)");
        const QStringList videos{TestSupport::fixture(QStringLiteral("latin_854x480.mp4")),
                                 TestSupport::fixture(QStringLiteral("short_moving_854x480.mp4")),
                                 TestSupport::fixture(QStringLiteral("neighbours_1280x720.mp4"))};
        const QString single = m_dir.filePath(QStringLiteral("single/"));
        const QString spread = m_dir.filePath(QStringLiteral("parallel/"));
        for (const QString &video : videos)
            QCOMPARE(runCli({"extract", video, "--to", "4", "--out", single, "--quiet"}).exitCode, 0);

        QProcess p;
        p.start(parallel, QStringList{"--will-cite", "--halt", "never", "-j", "2", cliPath(), "extract", "{}", "--to", "4",
                                      "--out", spread, "--quiet", ":::"} + videos);
        QVERIFY(p.waitForStarted());
        QVERIFY(p.waitForFinished(kRunTimeoutMs));
        QCOMPARE(p.exitCode(), 0);
        for (const QString &video : videos) {
            const QString name = QFileInfo(video).completeBaseName() + QStringLiteral(".srt");
            const QByteArray expected = readAll(single + name);
            QVERIFY(expected.contains(" --> "));
            QCOMPARE(readAll(spread + name), expected);
        }
    }
};

QTEST_MAIN(TestCli)
#include "tst_cli.moc"
