#pragma once

// The settings of a benchmark: a folder of its own (the user's own settings are never read or
// written), with the built-in PaddleOCR model on the CPU; and a message handler that keeps the
// figures readable (warnings and errors only).

#include "constants/constants.h"

#include <QSettings>
#include <QString>
#include <QtGlobal>

#include <cstdio>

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

}  // namespace Bench
