#include "videowindow/videowindowlogging.h"

// Only warnings and above by default: a windowed program's diagnostics would otherwise fill the
// terminal that started it.
Q_LOGGING_CATEGORY(lcVideoWindow, "quorvin.videowindow", QtWarningMsg)
