// quorvinocr-cli: the recognition of the window's task list without a window. `extract` makes one
// task per video, runs it as the window runs it and writes its subtitles as the window's export
// writes them; `run` runs the ready tasks of a project as the window's batch does. It reads the
// window's settings (or a settings file) and models and writes neither: each invocation works on
// a private copy of the settings, so that several may run side by side (GNU parallel, a job
// scheduler) without sharing anything but the read-only models.
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>

#include <cstdio>
#include <memory>

#include "cli/clioptions.h"
#include "cli/clireport.h"
#include "cli/clitask.h"
#include "cli/extractjob.h"
#include "cli/interruptnotifier.h"
#include "cli/projectrun.h"
#include "constants/constants.h"
#include "core/userquestion.h"
#include "engines/configurationmanager.h"
#include "platform/openmppolicy.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

void printError(const QString &text)
{
    std::fputs((QStringLiteral("quorvinocr-cli: ") + text + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
}

// Copies the settings the window uses (or those of `file`, an INI file) into a private store in
// `dir` that every settings object of this process opens from now on; the user's store is never
// written. The window's start-up defaults fill what the store lacks, and the engines of the
// decoder's pool are shared among `jobs` runs at once. Returns the jobs that fit in the pool.
int usePrivateSettings(const QString &file, int jobs, const QTemporaryDir &dir, QString *error)
{
    QList<std::pair<QString, QVariant>> values;
    {
        std::unique_ptr<QSettings> source;
        if (!file.isEmpty()) {
            if (!QFileInfo(file).isFile()) {
                *error = QuorvinCli::tr("设置文件不存在：%1").arg(file);
                return 0;
            }
            source = std::make_unique<QSettings>(file, QSettings::IniFormat);
        } else {
            source = std::make_unique<QSettings>(QLatin1String(Quorvin::kSettingsOrganization),
                                                 QLatin1String(Quorvin::kSettingsApplication));
        }
        if (source->status() != QSettings::NoError) {
            *error = QuorvinCli::tr("设置文件无法读取：%1").arg(source->fileName());
            return 0;
        }
        for (const QString &key : source->allKeys())
            values.append({key, source->value(key)});
    }
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, dir.path());
        QSettings::setPath(format, QSettings::SystemScope, dir.path());
    }
    QSettings copy(QLatin1String(Quorvin::kSettingsOrganization), QLatin1String(Quorvin::kSettingsApplication));
    for (const auto &[key, value] : std::as_const(values))
        copy.setValue(key, value);
    copy.sync();
    ConfigurationManager &configuration = ConfigurationManager::instance();
    configuration.initDefaultSettings(&configuration.settings);
    configuration.settings.sync();
    copy.sync();
    const int pool = qMax(1, copy.value(QLatin1String(PPOCRSetting_PPselection_MaxThreadCount), kDefaultMaxThreadCount).toInt());
    const int fitting = qBound(1, jobs, pool);
    copy.setValue(QLatin1String(PPOCRSetting_PPselection_MaxThreadCount), qMax(1, pool / fitting));
    copy.sync();
    return fitting;
}

int runExtract(const CliOptions &options, CliReport &report, InterruptNotifier &interrupts, int jobs)
{
    QObject owner;  // the jobs, deleted (with their tasks) before the application
    QList<ExtractJob *> all;
    QSet<QString> targets;
    int next = 0;   // the first job not started
    int ended = 0;
    bool interrupted = false;
    bool failed = false;
    QEventLoop loop;

    // Ends a job that never runs.
    const auto endUnstarted = [&](ExtractJob *job, TaskOutcome::State state, const QString &reason) {
        TaskOutcome o = job->outcome();
        o.state = state;
        o.reason = reason;
        o.started = o.ended = QDateTime::currentDateTime();
        failed = failed || state == TaskOutcome::State::Failed;
        report.taskEnded(o);
        ++ended;
    };
    const auto progress = [&] {
        double sum = 0;
        for (ExtractJob *job : std::as_const(all))
            sum += job->progress();
        report.setProgress(sum / all.size(), ended, int(all.size()));
    };
    const auto startMore = [&] {
        int running = 0;
        for (int i = 0; i < next; ++i)
            running += !all.at(i)->isDone() && all.at(i)->property("runs").toBool();
        while (!interrupted && running < jobs && next < all.size()) {
            ExtractJob *job = all.at(next++);
            if (job->property("duplicate").toBool()) {
                // Two videos of one base name into one folder: the second would replace the first.
                endUnstarted(job, TaskOutcome::State::Failed,
                             QuorvinCli::tr("另一个视频的输出也是 %1，用不同的 --out 分开").arg(job->outcome().output));
                continue;
            }
            job->setProperty("runs", true);
            ++running;
            job->start();  // may end at once
        }
        if (ended == all.size())
            loop.quit();
    };

    for (const QString &video : options.inputs) {
        const QString target = QuorvinCliTask::targetPath(QFileInfo(video).absoluteFilePath(), options.out,
                                                          options.inputs.size() == 1, options.txt);
        auto *job = new ExtractJob(options, video, target, &owner);
        job->setProperty("duplicate", targets.contains(target));
        targets.insert(target);
        all.append(job);
        QObject::connect(job, &ExtractJob::progressed, &loop, progress);
        QObject::connect(job, &ExtractJob::noted, &loop, [&report](const QString &text) { report.note(text); });
        QObject::connect(job, &ExtractJob::finished, &loop, [&, job] {
            ++ended;
            failed = failed || job->outcome().state == TaskOutcome::State::Failed;
            report.taskEnded(job->outcome());
            progress();
            // The next job starts from the loop, not from inside the one that has just ended.
            QMetaObject::invokeMethod(&loop, startMore, Qt::QueuedConnection);
        });
    }
    QObject::connect(&interrupts, &InterruptNotifier::interrupted, &loop, [&] {
        if (interrupted)
            return;
        interrupted = true;
        for (int i = 0; i < next; ++i)
            all.at(i)->interrupt();
        while (next < all.size())
            endUnstarted(all.at(next++), TaskOutcome::State::Interrupted, QuorvinCli::tr("未开始"));
        QMetaObject::invokeMethod(&loop, startMore, Qt::QueuedConnection);
    });
    QMetaObject::invokeMethod(&loop, startMore, Qt::QueuedConnection);
    loop.exec();

    if (interrupted)
        return kExitInterrupted;
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char *argv[])
{
    // Before any thread exists: the OpenMP threads of the libraries we load must sleep while they
    // wait (this may re-execute the program once).
    Quorvin::ensurePassiveOpenMP(argc, argv);
    // Ctrl+C while the program starts is kept and handled once the runs can be stopped.
    InterruptNotifier::installHandlers();
    // The recognition core draws thumbnails, which needs a graphics platform but no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("quorvinocr-cli"));
    QGuiApplication::setApplicationVersion(QStringLiteral(QUORVIN_VERSION));

    const QStringList args = app.arguments().mid(1);
    // The settings file is known before the command line is read: its messages are in the
    // interface language of those settings.
    QString settingsFile;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--settings") && i + 1 < args.size())
            settingsFile = args.at(i + 1);
        else if (args.at(i).startsWith(QLatin1String("--settings=")))
            settingsFile = args.at(i).mid(11);
    }

    // The interface language of the window's settings (read before the private copy is made).
    QTranslator translator;
    {
        const auto settings = settingsFile.isEmpty()
                                  ? std::make_unique<QSettings>(QLatin1String(Quorvin::kSettingsOrganization),
                                                                QLatin1String(Quorvin::kSettingsApplication))
                                  : std::make_unique<QSettings>(settingsFile, QSettings::IniFormat);
        const QString language = settings->value(QLatin1String(QSettings_KEY_GeneralSettin_rj_language),
                                                QLatin1String(kDefaultInterfaceLanguage)).toString();
        if (language == QLatin1String("en") && translator.load(QStringLiteral(":/new/i18n/Translation_en.qm")))
            QCoreApplication::installTranslator(&translator);
    }

    CliOptions options;
    const QString usageError = parseCliOptions(args, options);
    if (!usageError.isEmpty()) {
        printError(usageError);
        std::fputs(cliUsage().toLocal8Bit().constData(), stderr);
        return kExitUsage;
    }
    switch (options.command) {
    case CliOptions::Command::Help:
        std::fputs(cliUsage().toLocal8Bit().constData(), stdout);
        return 0;
    case CliOptions::Command::Version:
        std::printf("quorvinocr-cli %s\n", QUORVIN_VERSION);
        return 0;
    case CliOptions::Command::Extract:
    case CliOptions::Command::Run:
        break;
    }

    QTemporaryDir settingsDir;
    QString settingsError;
    const int jobs = settingsDir.isValid() ? usePrivateSettings(options.settingsFile, options.jobs, settingsDir, &settingsError) : 0;
    if (jobs == 0) {
        printError(settingsError.isEmpty() ? QuorvinCli::tr("无法创建临时文件夹") : settingsError);
        return kExitUsage;
    }

    // The core's questions (a model that is not configured) have no one to ask here: they count as
    // declined, and the run's reason says what is missing.
    Quorvin::setUserQuestionHandler([](const UserQuestion &) { return false; });

    CliReport report(options.quiet, options.json);
    if (jobs < options.jobs)
        report.note(QuorvinCli::tr("识别引擎池只够 %1 个视频同时运行").arg(jobs));
    InterruptNotifier interrupts;
    int code = 0;
    if (options.command == CliOptions::Command::Extract) {
        code = runExtract(options, report, interrupts, jobs);
    } else {
        ProjectRun run(options, report);
        QObject::connect(&interrupts, &InterruptNotifier::interrupted, &run, &ProjectRun::interrupt);
        code = run.exec();
    }
    report.finish(code);
    return code;
}
