#pragma once
// The diagnostic category of videowindow/ ("quorvin.videowindow"): the editor window of one task -
// its crop box, the preview recognition and the subtitle-area analysis. Off by default, turned on
// with the logging rules (QT_LOGGING_RULES="quorvin.videowindow.debug=true"); warnings and errors
// stay on. Any thread.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcVideoWindow)
