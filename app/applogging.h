#pragma once
// The diagnostic category of app/ ("quorvin.app"): the shell windows, the settings pages and the
// update check. Off by default, turned on with the logging rules
// (QT_LOGGING_RULES="quorvin.app.debug=true"); warnings and errors stay on. Any thread.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcApp)
