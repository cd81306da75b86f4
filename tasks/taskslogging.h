#pragma once
// The diagnostic category of tasks/ ("quorvin.tasks"): media dropped on the task list and refused,
// projects read and saved, rows removed, subtitle exports. Off by default, turned on with the logging
// rules (QT_LOGGING_RULES="quorvin.tasks.debug=true"); warnings and errors stay on. GUI thread.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcTasks)
