#include "tasks/taskslogging.h"

// Only warnings and above by default: a windowed program's diagnostics would otherwise fill the
// terminal that started it.
Q_LOGGING_CATEGORY(lcTasks, "quorvin.tasks", QtWarningMsg)
