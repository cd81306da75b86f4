#pragma once
// The editor window of one task: plays the task's file with a player of its own, shows the
// recognition region over the picture, sets the time range, engine, language, frame step and
// filters, previews a recognition of the shown frame, finds the subtitle area, and edits the
// task's subtitle list against the playing video. Every choice is written into the task at once;
// the window holds no copy that would need saving, and it never starts a run itself.
//
// Threads: GUI thread only. The player, the subtitle-area analysis and the preview leave it: the
// player plays and converts its frames on a thread of its own (WindowPlayer), the analysis reads
// the task's file on a worker of its own and never moves the window's player.
//
// Ownership: the task list owns the task; the window holds it through a guarded pointer and
// closes itself when the task is destroyed. The window owns its player (with its thread), picture item
// and region item. A closed window deletes itself (WA_DeleteOnClose), its player with it.
//
// The definitions are split in two: videoqtwidgets.cpp (player, keys, region mapping, range,
// dock and its dialogs) and videoqtwidgets_recognition.cpp (engine and language choice, preview,
// overlay, subtitle import and menu, subtitle-area analysis).

#include "subtitleeditor/playerframesource.h"

#include <QImage>
#include <QPointer>
#include <QVideoFrame>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QGraphicsScene;
class CropItem;
class VideoPictureItem;
class WindowPlayer;
class My_video_subORC;
class SrtFindVC;
class QProgressIndicator;
struct SrtFileRead;

QT_BEGIN_NAMESPACE
namespace Ui {
class VideoQtWidgetsClass;
}
QT_END_NAMESPACE

class VideoQtWidgets : public QWidget, public PlayerFrameSource
{
    Q_OBJECT
    Q_INTERFACES(PlayerFrameSource)
public:
    explicit VideoQtWidgets(QWidget *parent = nullptr);
    ~VideoQtWidgets() override;

    // Binds the window to its task (not owned). Called once, right after construction.
    void setTask(My_video_subORC *task);
    // Before the window is first shown: its form's size, made smaller where it would not fit
    // `available` (a screen's area without its panels) with room for the title bar and frame,
    // never below the window's minimum, and centred in `available`.
    void placeWithin(const QRect &available);

    // Starts the media backend on a pool thread, ahead of the first window: its first start loads
    // and scans its plug-ins, seconds on a cold or busy machine that the first window's player
    // would otherwise spend on the GUI thread. Once per process; later calls do nothing. GUI
    // thread. A window waits for it (without blocking) before it makes its player.
    static void prepareMediaBackend();
    static bool mediaBackendReady();
    // The player's position in ms; 0 when the window holds no player (closed).
    qint64 getPosition() const override;
    // Recognises the frame the window shows through the task (region, selected engine): true
    // with the text in `outText` and the region with its boxes in `outImage`.
    bool recognizeCurrentFrame(QImage *outImage, QString *outText) override;

    // --- region mapping between the scene (video item box) and video pixels ---
    // Item to task: the task's `cropRect` := `viewCropRect` scaled from `itemRect` to the video.
    void cropRectToTask();
    // Task to item: places the region item from the task's `cropRect` in the current item box.
    void cropRectToView();
    // The video size the mappings scale to: the resolution of the window's own player, or of the
    // task when the player reports none yet.
    QSize videoResolution() const;

    // Read by tests and by the other half of the window.
    My_video_subORC *boundTask() const;
    WindowPlayer *mediaPlayer() const { return player; }
    // The picture item, which shows the player's frames as the window converted them.
    VideoPictureItem *pictureItem() const { return videoItem; }
    // The frame the player showed last (invalid before the first and once closed).
    QVideoFrame shownFrame() const;
    // The first frames have been shown and the region and range placed from the task.
    bool isInitialised() const { return initialised; }

    // The state of one running subtitle-area analysis; defined with the analysis.
    struct SubPosAnalysis;

    // How long an SRT import may run before the busy indicator shows (ms); 0 shows it at once.
    // The tests set it to see the indicator without depending on the speed of the machine.
    void setImportBusyDelay(int ms) { importBusyDelayMs = ms; }

signals:
    void closeSig();
    void CopyAndPasteClick();

public slots:
    void play();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    // Player position reports: first-frame placement, playhead, time label, list, overlay.
    void onPositionChanged(qint64 pos);
    // The slider's fractions.
    void onInTimeUpdate(double f);
    void onOutTimeUpdate(double f);
    void onNowTimeUpdate(double f);
    // Region item released: remember the mapping and write the region into the task.
    void onCropUpdate(QRect rect);

    void setInAtPlayhead();
    void setOutAtPlayhead();
    // I and O: the playhead becomes the start (in) or end of the range, in the slider and the task.
    void setRangeEndAtPlayhead(bool in);
    void slowDown();
    void speedUp();
    // The window's player keys (Space, I, O, J, L, Left, Right); false for any other key.
    bool playerKey(int key);

    void openExportDialog();
    void openTranslationDialog();
    void openFindWindow();

    // --- engine and language choice, preview, overlay, import, menu, analysis
    //     (videoqtwidgets_recognition.cpp) ---
    void fillEngineList();
    void onEngineChanged();
    void onLanguageChanged();
    void onLanguagesHelpClicked();
    void previewCurrentFrame();
    void showPreviewToolTip();
    void showSubtitleAt(qint64 pos);
    // Starts the import of a chosen SRT file: the file is read on a pool thread, and the window
    // takes the subtitles when it is done (finishSrtImport).
    void importSrtFile();
    void showSubtitleMenu();
    void analyzeSubPosUI();

private:
    // Rescales the region item from the last mapping to the current item box (after a resize).
    void rescaleCropItem();
    // Sizes the picture to the view (30 px less each way) and rescales the region with it.
    void fitVideoItem();
    // Makes the player, its outputs and source in two steps, and starts the muted first frames.
    void makePlayer();
    // The player converts its frames at the picture item's size in device pixels.
    void updatePictureSize();
    // The shown frame as the recognition sees it: upright, full size, in its true colours.
    QImage shownFrameImage() const;
    // Brings the paused player back to the start after the first frames (retried a few times).
    void rewindWhenSettled(int attempts);
    // Every seek the window makes for the user (slider, keys, subtitle rows).
    void seekTo(qint64 ms);
    // Releases player, video item and region item once; safe to call again.
    void releaseMedia();
    // Time texts of the labels.
    static QString timeText(qint64 ms);
    // The region item and the analysis button follow the chosen engine (and a running analysis).
    void updateRegionControls();

    // Ends a running subtitle-area analysis and waits for it (window closing, task going).
    void stopSubPosAnalysis();
    // Places the subtitles read from `path` among the task's by their start and reports.
    void finishSrtImport(const QString &path, const SrtFileRead &read);
    // Reads `path` on a pool thread in `encoding` (empty: told from the bytes), then
    // finishSrtImport; the import button is disabled and the busy indicator may turn meanwhile.
    void readSrtForImport(const QString &path, const QString &encoding);

public:
    // Traditional to simplified Chinese, phrase by phrase (a phrase may change its length).
    static std::wstring toSimplifiedChinese(const std::wstring &text);

private:
    Ui::VideoQtWidgetsClass *m_ui = nullptr;

    WindowPlayer *player = nullptr;           // owned, no Qt parent, made after setTask
    VideoPictureItem *videoItem = nullptr;    // owned (scene item)
    CropItem *cropItem = nullptr;             // owned (scene item)
    QGraphicsScene *scene = nullptr;          // child of the window
    QRect itemRect{0, 0, 0, 0};               // video item box at the last mapping, scene px
    QRect viewCropRect{0, 0, 200, 200};       // region at the last mapping, scene px
    QPointer<My_video_subORC> task;           // not owned; the task list owns it
    bool initialised = false;                 // first frames shown, region and range placed
    bool rewindPending = false;               // the opening rewind to 0 may still need repeating
    bool closed = false;                      // closeSig sent, media released
    QString previewHtml;                      // enlarged preview tooltip; null until a preview
    QPointer<SrtFindVC> findWindow;           // the last find window opened from here
    QProgressIndicator *importIndicator = nullptr;  // beside the import button; shown while a slow import runs
    bool importRunning = false;               // an SRT file is being read; the import button is disabled
    int importBusyDelayMs = 300;

    // State of the running subtitle-area analysis (null when none runs); its definition is with
    // the analysis. Shared with the worker, so it outlives the window while the worker ends.
    std::shared_ptr<SubPosAnalysis> analysis;
};
