#pragma once
// The diagnostic category of platform/ ("quorvin.platform"): what our layers over system and
// third-party services have to say beyond warnings. Off by default, turned on with the logging
// rules (QT_LOGGING_RULES="quorvin.platform.debug=true"); warnings and errors stay on. Any thread.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
