#pragma once

// The settings of a benchmark: a folder of its own (the user's own settings are never read or
// written), with the built-in PaddleOCR model on the CPU; and a message handler that keeps the
// figures readable (warnings and errors only).

#include "constants/constants.h"

#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstring>

namespace Bench {

inline void usePrivateSettings(const QString &folder)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    QSettings settings = Quorvin::openSettings();
    settings.setValue(PPOCRSetting_modelFolder_name, kPPOCRSystemModel);
    settings.setValue(PPOCRSetting_model_selection_IsRunGPU, false);
}

inline void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(msg));
}

// Reads the command line before anything is set up (no display needed): "--help" or "-h" prints
// `usage` and the benchmark ends with 0; an option it does not know (anything starting with "-")
// or more than `maxArgs` arguments is refused with the usage on stderr, ending with 2. Returns -1
// when the benchmark goes on with its arguments.
inline int answerCommandLine(int argc, char **argv, const char *usage, int maxArgs)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') {
            std::fprintf(stderr, "unknown option: %s\n\n%s", argv[i], usage);
            return 2;
        }
    }
    if (argc - 1 > maxArgs) {
        std::fprintf(stderr, "too many arguments (at most %d)\n\n%s", maxArgs, usage);
        return 2;
    }
    return -1;
}

// Refuses an input file that does not exist, rather than timing nothing.
inline bool inputExists(const QString &path, const char *usage)
{
    if (QFileInfo::exists(path))
        return true;
    std::fprintf(stderr, "no such file: %s\n\n%s", qPrintable(path), usage);
    return false;
}

}  // namespace Bench
