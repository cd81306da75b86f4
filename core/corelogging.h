#pragma once
// The diagnostic category of core/ ("quorvin.core"): the decisions of the task, the player-driven
// frame path and the subtitle merge. Off by default, turned on with the logging rules
// (QT_LOGGING_RULES="quorvin.core.debug=true"); warnings and errors stay on. The decoder path has
// a category of its own, "quorvin.decoder". Any thread.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCore)
