#pragma once
// The command line of quorvinocr-cli: its commands, options and their checks. Plain values, no
// Qt objects beyond strings and geometry; any thread.

#include <QCoreApplication>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

// The translation context of the command line's texts.
class QuorvinCli
{
    Q_DECLARE_TR_FUNCTIONS(QuorvinCli)
};

struct CliOptions
{
    enum class Command { Extract, Run, Help, Version };
    // The engines a user names on the command line.
    enum class Engine { Default, Paddle, Second, Speech };

    Command command = Command::Help;
    QStringList inputs;             // videos (extract) or the one project file (run)
    std::optional<QRect> region;    // frame pixels
    bool regionAuto = false;        // --region auto: the subtitle-area analysis picks it
    std::optional<qint64> from;     // ms
    std::optional<qint64> to;       // ms
    Engine engine = Engine::Default;
    QString language;               // empty: the engine's default
    std::optional<double> step;     // the frame step; empty: the settings'
    bool txt = false;               // --format txt
    QString out;                    // a file (one video) or a folder; empty: beside each video
    int jobs = 1;
    bool force = false;
    bool json = false;
    bool quiet = false;
    QString settingsFile;           // empty: the window's settings store
};

// Reads `args` (without the program name). An empty result means success; otherwise the text says
// what is wrong with the command line (a usage error).
QString parseCliOptions(const QStringList &args, CliOptions &options);

// A time of the video: seconds ("90", "90.5") or clock form ("1:30", "01:02:03.250"). -1 when the
// text is no such time.
qint64 parseCliTime(const QString &text);

// The usage text.
QString cliUsage();
