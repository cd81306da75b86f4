#include "videowindow/videoqtwidgets.h"

#include "core/mediaopenqueue.h"
#include "core/my_video_suborc.h"
#include "core/srtqtime.h"
#include "core/videoframeconverter.h"
#include "subtitleeditor/exportcaptionsvc.h"
#include "subtitleeditor/srtfindvc.h"
#include "subtitleeditor/srtqlistwidget.h"
#include "subtitleeditor/translationvc.h"
#include "ui_videoqtwidgets.h"
#include "videowindow/cropitem.h"
#include "videowindow/myslider.h"
#include "videowindow/videopictureitem.h"
#include "videowindow/windowplayer.h"
#include "videowindow/videowindowlogging.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QLabel>
#include <QMediaFormat>
#include <QPen>
#include <QShortcut>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <functional>

namespace {

// Calls back when the watched widget has been resized; owned by the window.
class ViewResizeWatcher : public QObject
{
public:
    ViewResizeWatcher(QObject *parent, std::function<void()> onResize)
        : QObject(parent)
        , m_onResize(std::move(onResize))
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            m_onResize();
        return false;
    }

private:
    std::function<void()> m_onResize;
};

std::atomic_bool s_mediaBackendStarted{false};
std::atomic_bool s_mediaBackendReady{false};
// How often a window looks whether the media backend has started.
constexpr int kBackendPollMs = 20;

}  // namespace

void VideoQtWidgets::prepareMediaBackend()
{
    if (s_mediaBackendStarted.exchange(true))
        return;
    // The supported formats come from the backend: asking for them starts it (the plug-in loaded,
    // its libraries initialised) on the pool thread. The application's end waits for the pool.
    QThreadPool::globalInstance()->start([] {
        (void)QMediaFormat().supportedFileFormats(QMediaFormat::Decode);
        s_mediaBackendReady = true;
    });
}

bool VideoQtWidgets::mediaBackendReady()
{
    return s_mediaBackendReady;
}

VideoQtWidgets::VideoQtWidgets(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::VideoQtWidgetsClass)
{
    m_ui->setupUi(this);
    m_ui->pushButton_3->hide();
    m_ui->pushButton->hide();
    m_ui->infolabel->hide();
    // The form's placeholders stay until the player has read the file; the window shows
    // nothing (or the start) meanwhile.
    m_ui->label_4->clear();
    for (QLabel *label : {m_ui->in_timelabel, m_ui->out_timelabel, m_ui->nowtimelabel})
        label->setText(timeText(0));
    m_ui->Previewmagelabel->installEventFilter(this);
    // The engine and language boxes may be narrower than their longest entry (English names on a
    // small screen, where they are elided): the chosen entry's whole name is the box's tooltip.
    for (QComboBox *box : {m_ui->engine_type_comboBox, m_ui->LanguagescomboBox})
        connect(box, &QComboBox::currentTextChanged, box, [box](const QString &text) { box->setToolTip(text); });
    // The view also shrinks without the window changing size (the dock or the subtitle line
    // below the picture appears): the picture then follows the view, not the window.
    m_ui->graphicsView->installEventFilter(new ViewResizeWatcher(this, [this] { fitVideoItem(); }));
    // The keys of the window (I, O, J, L, Space, arrows) need it to take the focus.
    setFocusPolicy(Qt::StrongFocus);
    // The same keys reach the player wherever the focus is inside the window: a button that was
    // clicked last would otherwise take Space as its own click (and a list or the picture the
    // arrows). A text field keeps its keys, as it claims them before any shortcut.
    for (const int key : {Qt::Key_Space, Qt::Key_I, Qt::Key_O, Qt::Key_J, Qt::Key_L, Qt::Key_Left, Qt::Key_Right}) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, key] { playerKey(key); });
    }
    // A closed window is not shown again: it goes, and its player with it.
    setAttribute(Qt::WA_DeleteOnClose);
}

VideoQtWidgets::~VideoQtWidgets()
{
    stopSubPosAnalysis();
    releaseMedia();
    delete m_ui;
}

My_video_subORC *VideoQtWidgets::boundTask() const
{
    return task;
}

void VideoQtWidgets::setTask(My_video_subORC *t)
{
    task = t;
    if (!t)
        return;
    setWindowTitle(t->record().fileName);
    m_ui->in_timelabel->setText(timeText(t->record().timeRange_in));
    m_ui->out_timelabel->setText(timeText(t->record().timeRange_out));
    // The task list owns the task and may delete it (removed row, other project) while the
    // window is open: the window then closes instead of using it.
    connect(t, &QObject::destroyed, this, &QWidget::close);
    // A running subtitle-area analysis uses the task's engine, which the task deletes in its
    // destructor: the analysis is cancelled and waited for before that.
    connect(t, &My_video_subORC::aboutToBeDestroyed, this, [this] {
        stopSubPosAnalysis();
        close();
    });

    connect(m_ui->LanguagesHelpPushButton, &QAbstractButton::clicked, this, &VideoQtWidgets::onLanguagesHelpClicked);
    fillEngineList();
    connect(m_ui->engine_type_comboBox, &QComboBox::currentIndexChanged, this, &VideoQtWidgets::onEngineChanged);
    connect(m_ui->LanguagescomboBox, &QComboBox::currentIndexChanged, this, &VideoQtWidgets::onLanguageChanged);

    connect(m_ui->horizontalSlider, &MySlider::inTimeUpdate, this, &VideoQtWidgets::onInTimeUpdate);
    connect(m_ui->horizontalSlider, &MySlider::outTimeUpdate, this, &VideoQtWidgets::onOutTimeUpdate);
    connect(m_ui->horizontalSlider, &MySlider::nowTimeUpdate, this, &VideoQtWidgets::onNowTimeUpdate);

    scene = new QGraphicsScene(this);
    // The player's thread converts its frames and the item paints them: Qt's own conversion shows
    // red as orange under a real display. The item is sized to the upright picture (fitVideoItem).
    videoItem = new VideoPictureItem;
    m_ui->graphicsView->setScene(scene);
    scene->addItem(videoItem);

    cropItem = new CropItem;
    cropItem->setSelected(true);
    cropItem->setRect(videoItem->boundingRect());
    cropItem->setPen(QPen(Qt::red, 1));
    connect(cropItem, &CropItem::cropUpdate, this, &VideoQtWidgets::onCropUpdate);
    scene->addItem(cropItem);
    cropItem->setZValue(videoItem->zValue() + 1);
    cropItem->setSelected(true);
    updateRegionControls();

    m_ui->FrameNumber_double->setValue(t->record().frameNumber_orc);
    connect(m_ui->FrameNumber_double, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        if (task)
            task->record().frameNumber_orc = value;
    });

    connect(m_ui->Preview_pushButton, &QAbstractButton::clicked, this, &VideoQtWidgets::previewCurrentFrame);
    connect(m_ui->tohomepushButton, &QAbstractButton::clicked, this, &QWidget::close);

    // The lines of a task are its work whatever its state: a run that failed or was stopped
    // keeps what it read, and an empty editor would tell the user it was lost.
    if (t->state() == My_video_subORC::Finished || !t->results().isEmpty()) {
        m_ui->listWidget->setTask(t, this);
        m_ui->listWidget->refreshList();
        connect(m_ui->listWidget, &SRTQListWidget::setVideoPosition, this, &VideoQtWidgets::seekTo);
        m_ui->isShowSub_checkBox->show();
        m_ui->label_4->show();
    } else {
        m_ui->dockWidget->hide();
        m_ui->label_4->hide();
        m_ui->isShowSub_checkBox->hide();
    }

    connect(m_ui->add_srtfile_button, &QAbstractButton::clicked, this, &VideoQtWidgets::importSrtFile);
    connect(m_ui->toolButton, &QAbstractButton::clicked, this, &VideoQtWidgets::showSubtitleMenu);
    connect(m_ui->export_button, &QAbstractButton::clicked, this, &VideoQtWidgets::openExportDialog);
    connect(m_ui->toTranslationVC_pushButton, &QAbstractButton::clicked, this, &VideoQtWidgets::openTranslationDialog);
    connect(m_ui->find_pushButton, &QAbstractButton::clicked, this, &VideoQtWidgets::openFindWindow);

    m_ui->checkBox_subtitle_filtering->setChecked(t->record().smartFilter);
    connect(m_ui->checkBox_subtitle_filtering, &QAbstractButton::clicked, this, [this](bool checked) {
        if (task)
            task->record().smartFilter = checked;
    });
    m_ui->checkBox_VAD->setChecked(t->record().vad);
    connect(m_ui->checkBox_VAD, &QAbstractButton::clicked, this, [this](bool checked) {
        if (task)
            task->record().vad = checked;
    });

    connect(m_ui->isShowSub_checkBox, &QAbstractButton::clicked, this,
            [this](bool checked) { m_ui->label_4->setVisible(!checked); });

    connect(m_ui->pushButton_analyzepos, &QAbstractButton::clicked, this, &VideoQtWidgets::analyzeSubPosUI);
    connect(m_ui->pushButton_apply2tasks, &QAbstractButton::clicked, this, &VideoQtWidgets::CopyAndPasteClick);

    connect(m_ui->pushButton_2, &QAbstractButton::clicked, this, &VideoQtWidgets::play);
    connect(m_ui->setInTimetoolButton, &QAbstractButton::clicked, this, &VideoQtWidgets::setInAtPlayhead);
    connect(m_ui->setOutTimetoolButton, &QAbstractButton::clicked, this, &VideoQtWidgets::setOutAtPlayhead);
    connect(m_ui->LtoolButton, &QAbstractButton::clicked, this, &VideoQtWidgets::speedUp);
    connect(m_ui->JtoolButton, &QAbstractButton::clicked, this, &VideoQtWidgets::slowDown);

    setFocus();
    // The player comes on the next turn of the event loop, once the media backend has started:
    // the window shows at once.
    QTimer::singleShot(0, this, &VideoQtWidgets::makePlayer);

    const struct
    {
        const char *text;
        double rate;
    } speeds[] = {{"3.0x", 3.0}, {"2.0x", 2.0}, {"1.5x", 1.5}, {"1.0x", 1.0}, {"0.75x", 0.75}, {"0.5x", 0.5}};
    for (const auto &s : speeds)
        m_ui->p_speed_comboBox->addItem(QString::fromLatin1(s.text), s.rate);
    m_ui->p_speed_comboBox->setCurrentIndex(3);
    connect(m_ui->p_speed_comboBox, &QComboBox::currentTextChanged, this, [this] {
        if (player)
            player->setPlaybackRate(m_ui->p_speed_comboBox->currentData().toDouble());
    });
}

void VideoQtWidgets::makePlayer()
{
    if (closed || player || !task)
        return;
    // Made once the media backend has started off this thread; meanwhile the window goes on.
    if (!mediaBackendReady()) {
        prepareMediaBackend();
        QTimer::singleShot(kBackendPollMs, this, &VideoQtWidgets::makePlayer);
        return;
    }
    // The player sets up its playback on its own thread (the first of the program takes a second
    // or two there); this thread only sends it commands and takes its reports and pictures.
    player = new WindowPlayer;
    connect(player, &WindowPlayer::positionChanged, this, &VideoQtWidgets::onPositionChanged);
    connect(player, &WindowPlayer::pictureChanged, this, [this](const QImage &picture) {
        if (videoItem && !closed)
            videoItem->setPicture(picture);
    });
    player->setVolume(0);
    updatePictureSize();
    // Opening a file that has become a FIFO or a device would block the player's thread for good,
    // and the window's end with it (it waits for that thread). Such a file shows no picture.
    if (MediaOpenQueue::isOpenable(task->record().raw_path))
        player->setSource(task->record().raw_path);
    player->play();  // muted until the first frames have been shown
}

void VideoQtWidgets::updatePictureSize()
{
    if (player && videoItem)
        player->setPictureSize(videoItem->pixelSize(m_ui->graphicsView->devicePixelRatioF()));
}

QVideoFrame VideoQtWidgets::shownFrame() const
{
    return player ? player->currentFrame() : QVideoFrame();
}

QImage VideoQtWidgets::shownFrameImage() const
{
    return VideoFrameConverter::convert(shownFrame());
}

void VideoQtWidgets::placeWithin(const QRect &available)
{
    if (available.isEmpty())
        return;
    // The frame of a window not yet shown is unknown: room for a common title bar and border.
    QSize frame(16, 40);
    if (isVisible() && frameGeometry().size() != size())
        frame = frameGeometry().size() - size();
    const QSize room = (available.size() - frame).expandedTo(QSize(1, 1));
    const QSize wanted = size().boundedTo(room).expandedTo(minimumSizeHint()).expandedTo(minimumSize());
    resize(wanted);
    const QSize outer = wanted + frame;
    move(available.left() + std::max(0, (available.width() - outer.width()) / 2),
         available.top() + std::max(0, (available.height() - outer.height()) / 2));
}

qint64 VideoQtWidgets::getPosition() const
{
    return player ? player->position() : 0;
}

QString VideoQtWidgets::timeText(qint64 ms)
{
    return SRTQTime(ms).toString(QStringLiteral("hh:mm:ss,zzz"));
}

void VideoQtWidgets::play()
{
    if (!player)
        return;
    player->setPlaybackRate(m_ui->p_speed_comboBox->currentData().toDouble());
    if (player->playbackState() == QMediaPlayer::PlayingState)
        player->pause();
    else
        player->play();
    setFocus();
}

// --- first frames and position reports ------------------------------------------------------

void VideoQtWidgets::onPositionChanged(qint64 pos)
{
    if (!player)
        return;
    const qint64 duration = player->duration();
    if (pos > 100 && pos < duration && !initialised) {
        initialised = true;
        fitVideoItem();  // the picture's size is known by now
        cropRectToView();
        updateRegionControls();  // the region shows from the first picture on
        // The handles and labels show the task's range as it is: opening the window to look at
        // the video changes nothing of the task (its samples and resume position stay).
        MySlider *slider = m_ui->horizontalSlider;
        if (task && duration > 0) {
            slider->setOutFraction(double(task->record().timeRange_out) / duration);
            slider->setInFraction(double(task->record().timeRange_in) / duration);
            m_ui->in_timelabel->setText(timeText(task->record().timeRange_in));
            m_ui->out_timelabel->setText(timeText(task->record().timeRange_out));
        }
        slider->update();
        // Back to the start while still playing, then pause: a seek made while the pause is
        // completing waits in the media backend for the pause (about 0.3 s).
        rewindPending = true;
        player->setPosition(0);
        player->pause();
        // The output's scale is 0..1: 50 is full volume.
        player->setVolume(50.0f);
        rewindWhenSettled(10);
        return;  // the rewind reported the start
    }
    if (rewindPending && pos < 100)
        rewindPending = false;  // the opening rewind has arrived
    if (duration > 0)
        m_ui->horizontalSlider->setNowFraction(double(pos) / duration);
    m_ui->horizontalSlider->update();
    m_ui->nowtimelabel->setText(timeText(pos));
    m_ui->listWidget->nowTime(pos);
    showSubtitleAt(pos);
}

void VideoQtWidgets::seekTo(qint64 ms)
{
    if (!player)
        return;
    rewindPending = false;  // the user's own seek wins over the opening rewind
    // Within the media: a seek past the end shows no frame and leaves the clock beyond the
    // file's length.
    const qint64 duration = player->duration();
    if (duration > 0)
        ms = std::min(ms, duration - 1);
    player->setPosition(std::max<qint64>(0, ms));
}

void VideoQtWidgets::rewindWhenSettled(int attempts)
{
    // The media backend can drop the opening rewind (it reads its position as the target while
    // its state is changing and skips the seek): while the paused player has not come back to
    // the start, ask again a little later.
    QTimer::singleShot(100, this, [this, attempts] {
        if (!rewindPending || !player || player->playbackState() != QMediaPlayer::PausedState
            || player->position() < 100) {
            rewindPending = false;
            return;
        }
        player->setPosition(1);
        player->setPosition(0);
        if (attempts > 1)
            rewindWhenSettled(attempts - 1);
    });
}

// --- time range ------------------------------------------------------------------------------

namespace {
// A running task's range and samples belong to its run: the window leaves them alone until the
// run has ended (rewriting them would cut the run's collected samples).
bool rangeEditable(const My_video_subORC *task)
{
    return task && task->state() != My_video_subORC::Running;
}
}  // namespace

void VideoQtWidgets::onInTimeUpdate(double f)
{
    if (!player)
        return;
    const auto t = qint64(player->duration() * f);
    seekTo(t);
    if (rangeEditable(task)) {
        task->record().timeRange_in = t;
        task->record().samples.clear();
        task->record().lastPosition = 0;
    }
    m_ui->in_timelabel->setText(timeText(t));
}

void VideoQtWidgets::onOutTimeUpdate(double f)
{
    if (!player)
        return;
    const auto t = qint64(player->duration() * f);
    seekTo(t);
    if (rangeEditable(task)) {
        task->record().timeRange_out = t;
        task->record().samples.clear();
        task->record().lastPosition = 0;
    }
    m_ui->out_timelabel->setText(timeText(t));
}

void VideoQtWidgets::onNowTimeUpdate(double f)
{
    if (!player)
        return;
    const auto t = qint64(player->duration() * f);
    seekTo(t);
    m_ui->nowtimelabel->setText(timeText(t));
}

void VideoQtWidgets::setInAtPlayhead()
{
    setRangeEndAtPlayhead(true);
}

void VideoQtWidgets::setOutAtPlayhead()
{
    setRangeEndAtPlayhead(false);
}

void VideoQtWidgets::setRangeEndAtPlayhead(bool in)
{
    if (!player)
        return;
    const qint64 pos = player->position();
    const qint64 duration = player->duration();
    MySlider *slider = m_ui->horizontalSlider;
    if (duration > 0)
        in ? slider->setInFraction(double(pos) / duration) : slider->setOutFraction(double(pos) / duration);
    slider->update();
    if (rangeEditable(task)) {
        (in ? task->record().timeRange_in : task->record().timeRange_out) = pos;
        // Samples of another range would merge into the new one.
        task->record().samples.clear();
        task->record().lastPosition = 0;
    }
    (in ? m_ui->in_timelabel : m_ui->out_timelabel)->setText(timeText(pos));
}

void VideoQtWidgets::slowDown()
{
    if (player)
        player->setPlaybackRate(qMin(0.0, player->playbackRate()) - 0.5);
}

void VideoQtWidgets::speedUp()
{
    if (player)
        player->setPlaybackRate(qMax(0.0, player->playbackRate()) + 0.5);
}

bool VideoQtWidgets::playerKey(int key)
{
    switch (key) {
    case Qt::Key_Space:
        play();
        return true;
    case Qt::Key_I:
        setInAtPlayhead();
        return true;
    case Qt::Key_O:
        setOutAtPlayhead();
        return true;
    case Qt::Key_J:
        slowDown();
        return true;
    case Qt::Key_L:
        speedUp();
        return true;
    case Qt::Key_Left:
        if (player)
            seekTo(player->position() - 2000);
        return true;
    case Qt::Key_Right:
        if (player)
            seekTo(player->position() + 2000);
        return true;
    default:
        return false;
    }
}

void VideoQtWidgets::keyPressEvent(QKeyEvent *event)
{
    if (!playerKey(event->key()))
        QWidget::keyPressEvent(event);
}

// --- region mapping --------------------------------------------------------------------------

QSize VideoQtWidgets::videoResolution() const
{
    // The task's own reading of the file, upright; the player's gives a turned video's stored size.
    QSize size;
    if (task)
        size = task->videoSize();
    if (!size.isValid() && player)
        size = player->resolution();
    return size.isValid() ? size : QSize(0, 0);
}

void VideoQtWidgets::onCropUpdate(QRect rect)
{
    if (videoItem)
        itemRect = videoItem->boundingRect().toRect();
    viewCropRect = rect;
    qCDebug(lcVideoWindow) << "字幕框的新位置(视图坐标):" << rect;
    cropRectToTask();
}

void VideoQtWidgets::cropRectToTask()
{
    if (!task)
        return;
    const QSize v = videoResolution();
    // No known picture size (a file without video, or one not read yet): no region can be
    // derived, and the task keeps the one it has.
    if (v.isEmpty())
        return;
    const QRect &s = viewCropRect;
    const QRect &i = itemRect;
    const double sx = i.width() == 0 ? 1.0 : double(v.width()) / i.width();
    const double sy = i.height() == 0 ? 1.0 : double(v.height()) / i.height();
    task->record().cropRect = QRect(int((s.left() - i.left()) * sx), int((s.top() - i.top()) * sy), int(s.width() * sx),
                           int(s.height() * sy));
}

void VideoQtWidgets::cropRectToView()
{
    if (!task || !videoItem || !cropItem)
        return;
    const QSize v = videoResolution();
    const QRect c = task->record().cropRect;
    const QRect i = videoItem->boundingRect().toRect();
    const double sx = v.width() == 0 ? 1.0 : double(i.width()) / v.width();
    const double sy = v.height() == 0 ? 1.0 : double(i.height()) / v.height();
    itemRect = i;
    viewCropRect = QRect(int(i.left() + c.left() * sx), int(i.top() + c.top() * sy), int(c.width() * sx),
                         int(c.height() * sy));
    cropItem->setRect(QRectF(viewCropRect));
    cropItem->update();
}

void VideoQtWidgets::rescaleCropItem()
{
    if (!videoItem || !cropItem)
        return;
    const QRect n = videoItem->boundingRect().toRect();
    const double sx = itemRect.width() == 0 ? 1.0 : double(n.width()) / itemRect.width();
    const double sy = itemRect.height() == 0 ? 1.0 : double(n.height()) / itemRect.height();
    cropItem->setRect(QRectF(int((viewCropRect.left() - itemRect.left()) * sx + n.left()),
                             int(n.top() + (viewCropRect.top() - itemRect.top()) * sy), int(viewCropRect.width() * sx),
                             int(viewCropRect.height() * sy)));
}

void VideoQtWidgets::resizeEvent(QResizeEvent *)
{
    fitVideoItem();
}

void VideoQtWidgets::fitVideoItem()
{
    if (!videoItem)
        return;
    const QSize view = m_ui->graphicsView->size();
    const QSizeF area(view.width() - 30, view.height() - 30);
    const QSize picture = videoResolution();
    videoItem->setSize(picture.isEmpty() ? area : QSizeF(picture).scaled(area, Qt::KeepAspectRatio));
    // The scene is the video item's box: a region dragged beyond it does not scroll the view.
    scene->setSceneRect(QRectF(QPointF(0, 0), videoItem->size()));
    rescaleCropItem();
    updatePictureSize();
}

// --- the dock's dialogs ----------------------------------------------------------------------

void VideoQtWidgets::openExportDialog()
{
    if (!task)
        return;
    ExportCaptionsVC dialog;
    dialog.setTask(task);
    // A modal dialog over the video window: QDialog::exec runs its own event loop until it closes.
    dialog.exec();
}

void VideoQtWidgets::openTranslationDialog()
{
    if (!task)
        return;
    TranslationVC dialog;
    connect(&dialog, &TranslationVC::leavingPage, m_ui->listWidget, &SRTQListWidget::refreshList);
    dialog.setTask(task);
    // A modal dialog over the video window: QDialog::exec runs its own event loop until it closes;
    // the list is refreshed when it is left.
    dialog.exec();
}

void VideoQtWidgets::openFindWindow()
{
    auto *find = new SrtFindVC;
    find->setListWidget(m_ui->listWidget);
    find->setWindowFlags(find->windowFlags() | Qt::WindowStaysOnTopHint);
    // Each press opens a new window; a closed one is not reused.
    find->setAttribute(Qt::WA_DeleteOnClose);
    find->placeNear(this);
    find->show();
    findWindow = find;
}

// --- closing ---------------------------------------------------------------------------------

void VideoQtWidgets::closeEvent(QCloseEvent *event)
{
    // A second close (the task deleted before the closed window has gone) reports nothing again.
    if (closed) {
        event->accept();
        return;
    }
    closed = true;
    qCDebug(lcVideoWindow) << "编辑窗口关闭, 释放媒体";
    emit closeSig();
    stopSubPosAnalysis();
    releaseMedia();
    event->accept();
}

void VideoQtWidgets::releaseMedia()
{
    // Each is released exactly once; the references are cleared as they go. The player first,
    // so that it stops and lets go of its output before the item goes.
    if (player) {
        delete player;  // stops it and ends its thread
        player = nullptr;
    }
    if (videoItem) {
        if (scene)
            scene->removeItem(videoItem);
        delete videoItem;
        videoItem = nullptr;
    }
    if (cropItem) {
        if (scene)
            scene->removeItem(cropItem);
        delete cropItem;
        cropItem = nullptr;
    }
}
