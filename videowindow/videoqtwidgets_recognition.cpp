// The video window's recognition controls: engine and language choice, preview of the shown
// frame, the subtitle overlay, SRT import, the subtitle menu and the subtitle-area analysis.
// (Placeholders; filled in with the controls themselves.)

#include "videowindow/videoqtwidgets.h"

#include <QEvent>

struct VideoQtWidgets::SubPosAnalysis
{
};

void VideoQtWidgets::fillEngineList() {}
void VideoQtWidgets::onEngineChanged() {}
void VideoQtWidgets::onLanguageChanged() {}
void VideoQtWidgets::onLanguagesHelpClicked() {}
void VideoQtWidgets::previewCurrentFrame() {}
void VideoQtWidgets::showPreviewToolTip() {}
void VideoQtWidgets::showSubtitleAt(qint64 pos) { Q_UNUSED(pos); }
void VideoQtWidgets::importSrtFile() {}
void VideoQtWidgets::showSubtitleMenu() {}
void VideoQtWidgets::analyzeSubPosUI() {}

bool VideoQtWidgets::recognizeCurrentFrame(QImage *outImage, QString *outText)
{
    Q_UNUSED(outImage);
    Q_UNUSED(outText);
    return false;
}

bool VideoQtWidgets::eventFilter(QObject *watched, QEvent *event)
{
    return QWidget::eventFilter(watched, event);
}

QRect VideoQtWidgets::findSubtitleArea(const std::function<bool()> &isCancelled,
                                       const std::function<void(int, int, QString)> &progress)
{
    Q_UNUSED(isCancelled);
    Q_UNUSED(progress);
    return QRect();
}

void VideoQtWidgets::stopSubPosAnalysis() {}

std::wstring VideoQtWidgets::toSimplifiedChinese(const std::wstring &text)
{
    return text;
}
