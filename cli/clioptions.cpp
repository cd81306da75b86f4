/*
 * Turns the command line's argument list into a CliOptions value or into the text of a usage
 * error. parseCliOptions reads the command word first. It then walks the remaining arguments:
 * anything not starting with "--" is an input, valued options go through takeValue, and times also
 * go through parseCliTime. Checks that involve several options run after the whole list is read.
 * An empty returned string is the only sign of success, and the options are reset at the start, so
 * a failed parse never keeps values from an earlier call.
 */
#include "cli/clioptions.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

// The value of an option given as "--name value" or "--name=value"; advances `i` past it.
bool takeValue(const QStringList &args, int &i, const QString &name, QString &value, QString &error)
{
    const QString &arg = args.at(i);
    // The "--name=value" form is tried first. Otherwise the next argument is taken whole, even one
    // that begins with "--", so "--out --json" sets the output to "--json". At the end of the list
    // `i` is left unchanged and `error` is filled.
    if (arg.startsWith(name + QLatin1Char('='))) {
        value = arg.mid(name.size() + 1);
        return true;
    }
    if (i + 1 >= args.size()) {
        error = QuorvinCli::tr("选项 %1 缺少值").arg(name);
        return false;
    }
    value = args.at(++i);
    return true;
}

// Matches only the bare option or its "=" form, so a longer word sharing the prefix, such as
// "--fromx", is not taken for "--from".
bool isOption(const QString &arg, const QString &name)
{
    return arg == name || arg.startsWith(name + QLatin1Char('='));
}

}  // namespace

qint64 parseCliTime(const QString &text)
{
    // Seconds with an optional fraction, after up to two "minutes:" / "hours:minutes:" parts.
    static const QRegularExpression pattern(
        QStringLiteral("^(?:(?:(\\d+):)?(\\d+):)?(\\d+)(?:\\.(\\d{1,3}))?$"));
    // Surrounding spaces are dropped before matching; anything else that does not match, such as a
    // sign or more than three fraction digits, gives -1.
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return -1;
    // With a single colon the digits before it land in the minutes group: "1:30" gives minutes 1
    // and seconds 30, that is 90000 ms. In clock form seconds must stay below 60, while plain
    // seconds such as "90" have no limit.
    const bool clock = !m.captured(2).isEmpty();
    const qint64 hours = m.captured(1).toLongLong();
    const qint64 minutes = m.captured(2).toLongLong();
    const qint64 seconds = m.captured(3).toLongLong();
    if (clock && seconds >= 60)
        return -1;
    // Minutes are capped only when hours are present, so "90:00" is accepted as 5400000 ms; hours
    // have no cap.
    if (!m.captured(1).isEmpty() && minutes >= 60)
        return -1;
    // The fraction is padded on the right to milliseconds: "01:02:03.25" pads "25" to "250",
    // giving ((1*60+2)*60+3)*1000+250 = 3723250.
    QString fraction = m.captured(4);
    while (fraction.size() < 3)
        fraction += QLatin1Char('0');
    return ((hours * 60 + minutes) * 60 + seconds) * 1000 + fraction.toLongLong();
}

QString parseCliOptions(const QStringList &args, CliOptions &o)
{
    // The reset happens before any early return, so after an error the caller sees defaults plus
    // whatever was parsed up to that point.
    o = CliOptions();
    if (args.isEmpty())
        return QuorvinCli::tr("缺少命令（extract 或 run）");
    const QString command = args.first();
    // Help and version are recognised as the first word. Later in the list only "--help" is, and
    // "--version" after a command is an unknown option.
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
        o.command = CliOptions::Command::Help;
        return QString();
    }
    if (command == QLatin1String("--version")) {
        o.command = CliOptions::Command::Version;
        return QString();
    }
    if (command == QLatin1String("extract"))
        o.command = CliOptions::Command::Extract;
    else if (command == QLatin1String("run"))
        o.command = CliOptions::Command::Run;
    else
        return QuorvinCli::tr("未知的命令：%1").arg(command);

    QString error;
    bool optionsEnded = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // After a bare "--" every argument is an input. Before it, any argument not starting with
        // "--" is an input too, including "-" and single-dash words such as "-h".
        if (optionsEnded || !arg.startsWith(QLatin1String("--")) || arg == QLatin1String("-")) {
            o.inputs.append(arg);
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        QString value;
        // "--help" anywhere among the options ends parsing at once, ahead of any error later in
        // the list.
        if (arg == QLatin1String("--help")) {
            o.command = CliOptions::Command::Help;
            return QString();
        } else if (arg == QLatin1String("--force")) {
            o.force = true;
        } else if (arg == QLatin1String("--json")) {
            o.json = true;
        } else if (arg == QLatin1String("--quiet")) {
            o.quiet = true;
        } else if (isOption(arg, QStringLiteral("--region"))) {
            if (!takeValue(args, i, QStringLiteral("--region"), value, error))
                return error;
            // "auto" and an explicit rectangle clear each other, so the last --region given
            // decides.
            if (value == QLatin1String("auto")) {
                o.regionAuto = true;
                o.region.reset();
                continue;
            }
            // Exactly four comma-separated non-negative integers with non-zero width and height:
            // "10,20,300,40" becomes QRect(10,20,300,40), while "10,20,0,40" or "1,2,3" is
            // refused.
            const QStringList parts = value.split(QLatin1Char(','));
            bool ok = parts.size() == 4;
            int numbers[4] = {0, 0, 0, 0};
            for (int k = 0; ok && k < 4; ++k) {
                numbers[k] = parts.at(k).trimmed().toInt(&ok);
                ok = ok && numbers[k] >= 0;
            }
            if (!ok || numbers[2] == 0 || numbers[3] == 0)
                return QuorvinCli::tr("区域应为 x,y,宽,高（非负整数，宽高大于0）或 auto：%1").arg(value);
            o.region = QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
            o.regionAuto = false;
        } else if (isOption(arg, QStringLiteral("--from")) || isOption(arg, QStringLiteral("--to"))) {
            // The prefix tells which option matched. The same name is then passed to takeValue so
            // that the "=" form is split after the right length.
            const bool isFrom = arg.startsWith(QLatin1String("--from"));
            if (!takeValue(args, i, isFrom ? QStringLiteral("--from") : QStringLiteral("--to"), value, error))
                return error;
            const qint64 t = parseCliTime(value);
            if (t < 0)
                return QuorvinCli::tr("时间应为秒数或 时:分:秒[.毫秒]：%1").arg(value);
            (isFrom ? o.from : o.to) = t;
        } else if (isOption(arg, QStringLiteral("--engine"))) {
            if (!takeValue(args, i, QStringLiteral("--engine"), value, error))
                return error;
            if (value == QLatin1String("paddle"))
                o.engine = CliOptions::Engine::Paddle;
            else if (value == QLatin1String("second"))
                o.engine = CliOptions::Engine::Second;
            else if (value == QLatin1String("speech"))
                o.engine = CliOptions::Engine::Speech;
            else
                return QuorvinCli::tr("引擎应为 paddle、second 或 speech：%1").arg(value);
        } else if (isOption(arg, QStringLiteral("--language"))) {
            if (!takeValue(args, i, QStringLiteral("--language"), value, error))
                return error;
            if (value.trimmed().isEmpty())
                return QuorvinCli::tr("语言不能为空");
            o.language = value.trimmed();
        } else if (isOption(arg, QStringLiteral("--step"))) {
            if (!takeValue(args, i, QStringLiteral("--step"), value, error))
                return error;
            bool ok = false;
            const double step = value.toDouble(&ok);
            // Fractional steps are accepted, from 1 to 1000 inclusive.
            if (!ok || step < 1 || step > 1000)
                return QuorvinCli::tr("帧间隔应为1到1000之间的数：%1").arg(value);
            o.step = step;
        } else if (isOption(arg, QStringLiteral("--format"))) {
            if (!takeValue(args, i, QStringLiteral("--format"), value, error))
                return error;
            if (value != QLatin1String("srt") && value != QLatin1String("txt"))
                return QuorvinCli::tr("格式应为 srt 或 txt：%1").arg(value);
            o.txt = value == QLatin1String("txt");
        } else if (isOption(arg, QStringLiteral("--out"))) {
            if (!takeValue(args, i, QStringLiteral("--out"), value, error))
                return error;
            if (value.isEmpty())
                return QuorvinCli::tr("输出位置不能为空");
            o.out = value;
        } else if (isOption(arg, QStringLiteral("--jobs"))) {
            if (!takeValue(args, i, QStringLiteral("--jobs"), value, error))
                return error;
            bool ok = false;
            o.jobs = value.toInt(&ok);
            if (!ok || o.jobs < 1)
                return QuorvinCli::tr("并行任务数应为正整数：%1").arg(value);
        } else if (isOption(arg, QStringLiteral("--settings"))) {
            if (!takeValue(args, i, QStringLiteral("--settings"), value, error))
                return error;
            o.settingsFile = value;
        } else {
            return QuorvinCli::tr("未知的选项：%1").arg(arg);
        }
    }

    // These checks run after the whole list is read, so the order of the options on the command
    // line does not matter to them.
    if (o.inputs.isEmpty())
        return o.command == CliOptions::Command::Run ? QuorvinCli::tr("缺少工程文件") : QuorvinCli::tr("缺少视频文件");
    if (o.command == CliOptions::Command::Run) {
        if (o.inputs.size() > 1)
            return QuorvinCli::tr("run 只接受一个工程文件");
        // The project's tasks carry their own settings.
        if (o.region || o.regionAuto || o.from || o.to || o.engine != CliOptions::Engine::Default
            || !o.language.isEmpty() || o.step)
            return QuorvinCli::tr("run 运行工程中任务自己的设置，不接受识别选项");
    }
    // Equal times are refused too: "--from 1:00 --to 60" gives 60000 for both.
    if (o.from && o.to && *o.to <= *o.from)
        return QuorvinCli::tr("结束时间必须晚于开始时间");
    if (o.engine == CliOptions::Engine::Speech && (o.region || o.regionAuto))
        return QuorvinCli::tr("语音识别没有识别区域");
    return QString();
}

QString cliUsage()
{
    return QuorvinCli::tr("用法：\n"
              "  quorvinocr-cli extract 视频... [选项]\n"
              "  quorvinocr-cli run 工程文件 [--out 文件夹] [--format srt|txt] [--json] [--quiet]\n"
              "\n"
              "extract 的选项：\n"
              "  --region x,y,宽,高 | auto   识别区域（画面像素）；auto：分析字幕所在的区域\n"
              "  --from 时间, --to 时间       识别的时间范围（秒，或 时:分:秒[.毫秒]）\n"
              "  --engine paddle|second|speech  识别引擎\n"
              "  --language 语言代码          识别语言\n"
              "  --step N                     帧间隔\n"
              "  --format srt|txt             输出格式（默认 srt）\n"
              "  --out 文件或文件夹           输出位置（默认在视频旁边）\n"
              "  --jobs N                     同时处理的视频数\n"
              "  --force                      已有输出的视频也重新识别\n"
              "共同的选项：\n"
              "  --settings 文件              使用这个设置文件，而不是程序的设置\n"
              "  --json                       结束时输出机器可读的汇总\n"
              "  --quiet                      只输出错误\n"
              "\n"
              "退出码：0 全部完成，1 有任务失败，2 用法错误，130 被中断。\n");
}
