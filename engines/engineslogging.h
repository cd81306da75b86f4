#pragma once
// The diagnostic category of engines/ ("quorvin.engines"): model input and output names, devices,
// segment times and the like. Off by default, turned on with the logging rules
// (QT_LOGGING_RULES="quorvin.engines.debug=true"); warnings and errors stay on. Any thread.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcEngines)
