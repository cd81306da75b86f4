// The video window's recognition controls: engine and language choice, preview of the shown
// frame, the subtitle overlay, SRT import, the subtitle menu and the subtitle-area analysis.
// GUI thread throughout; the analysis' worker runs on the global thread pool (subtitleareaanalysis.h).

#include "videowindow/videoqtwidgets.h"

#include <QAction>
#include <QBuffer>
#include <QCursor>
#include <QEvent>
#include <QFutureWatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QProgressDialog>
#include <QThreadPool>
#include <QTimer>
#include <QToolTip>
#include <QtConcurrent/QtConcurrentRun>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>

#include "widgets/weblinks.h"
#include "core/my_video_suborc.h"
#include "core/userquestion.h"
#include "platform/chineseconverter.h"
#include "widgets/qprogressindicator.h"
#include "widgets/showtoast.h"
#include "core/srtimport.h"
#include "subtitleeditor/srtqlistwidget.h"
#include "widgets/userdialogs.h"
#include "ui_videoqtwidgets.h"
#include "videowindow/cropitem.h"
#include "videowindow/subtitleareaanalysis.h"
#include "videowindow/videowindowlogging.h"

namespace {
// Item data of the engine list: the engine type (the window reads it), and the language last
// chosen for that engine in this window, so that switching back to an engine restores it.
constexpr int kEngineTypeRole = Qt::UserRole;
constexpr int kEngineLanguageRole = Qt::UserRole + 1;

// Set while fillEngineList runs: the first filling shows the task's choice and writes nothing.
bool s_fillingEngineList = false;
}  // namespace

// The running subtitle-area analysis and its progress dialog. Released when the analysis ends;
// releasing it earlier (the window closing or going away) ends the worker first.
struct VideoQtWidgets::SubPosAnalysis
{
    QPointer<SubtitleAreaAnalysis> run;  // child of the window
    QPointer<QProgressDialog> dialog;    // parent: the window's parent (none for a top-level window)

    ~SubPosAnalysis()
    {
        if (run) {
            run->disconnect();
            run->cancelAndWait();
            run->deleteLater();
        }
        if (dialog) {
            dialog->disconnect();
            dialog->close();
            dialog->deleteLater();
        }
    }
};

// --- engine and language ---

void VideoQtWidgets::fillEngineList()
{
    if (!task)
        return;
    const QList<EngineInfo> infos = task->identification().engineInfos();
    QComboBox *engines = m_ui->engine_type_comboBox;
    const QSignalBlocker blocker(engines);
    engines->clear();
    for (const EngineInfo &info : infos)
        engines->addItem(info.icon, info.name, info.engineType);
    const int index = engines->findData(task->identification().type, kEngineTypeRole);
    if (index >= 0)
        engines->setCurrentIndex(index);
    if (engines->currentIndex() >= 0 && engines->currentData(kEngineTypeRole).toInt() == task->identification().type)
        engines->setItemData(engines->currentIndex(), task->identification().language, kEngineLanguageRole);
    s_fillingEngineList = true;
    onEngineChanged();
    s_fillingEngineList = false;
}

void VideoQtWidgets::onEngineChanged()
{
    if (!task)
        return;
    const bool firstFilling = s_fillingEngineList;
    QComboBox *engines = m_ui->engine_type_comboBox;
    // The first filling leaves the task's engine as it is, and an empty list (a file whose
    // tracks are not known) chooses none: engine type 0 would stand for no engine.
    if (!firstFilling && engines->currentIndex() >= 0)
        task->setEngineType(engines->currentData(kEngineTypeRole).toInt());

    const QString remembered = engines->currentData(kEngineLanguageRole).toString();
    const QList<LanguageEntry> langs = task->identification().languagesOfSelected();
    QComboBox *languages = m_ui->LanguagescomboBox;
    int index = -1;
    {
        // One write of the language below, instead of one per clear and add.
        const QSignalBlocker blocker(languages);
        languages->clear();
        for (const LanguageEntry &entry : langs)
            languages->addItem(entry.name, entry.code);
        index = remembered.isEmpty() ? -1 : languages->findData(remembered);
        languages->setCurrentIndex(index >= 0 ? index : (languages->count() > 0 ? 0 : -1));
    }
    // The first filling shows the task's stored language and changes nothing in the task; a
    // change of engine writes the language now shown: the one last chosen for that engine here,
    // otherwise the engine's first.
    if (!firstFilling)
        onLanguageChanged();

    // The preview and the analysis will want the task's PaddleOCR engine: its load begins on a
    // worker now, so that they rarely wait for it.
    if (task->identification().type == PPOCR_engine)
        task->requestOcrEngine();

    updateRegionControls();
    switch (task->identification().isSpeech) {
    case 1:
        m_ui->Preview_pushButton->setEnabled(false);
        m_ui->FrameNumber_double->setEnabled(false);
        m_ui->checkBox_VAD->show();
        m_ui->checkBox_subtitle_filtering->hide();
        break;
    case 0:
        m_ui->Preview_pushButton->setEnabled(true);
        m_ui->FrameNumber_double->setEnabled(true);
        m_ui->checkBox_VAD->hide();
        m_ui->checkBox_subtitle_filtering->show();
        break;
    default:
        break;
    }
}

void VideoQtWidgets::onLanguageChanged()
{
    if (!task)
        return;
    const QString code = m_ui->LanguagescomboBox->currentData().toString();
    task->setLanguage(code);
    QComboBox *engines = m_ui->engine_type_comboBox;
    if (engines->currentIndex() >= 0)
        engines->setItemData(engines->currentIndex(), code, kEngineLanguageRole);
}

void VideoQtWidgets::onLanguagesHelpClicked()
{
    if (!task)
        return;
    switch (task->identification().type) {
    case Whisper_engine:
        Quorvin::showSettingsTab(UserQuestion::NoSettings);
        break;
    case WinOCR_engine:
        Quorvin::openLanguageHelpPage();
        break;
    default:
        break;
    }
}

// --- preview ---

bool VideoQtWidgets::recognizeCurrentFrame(QImage *outImage, QString *outText)
{
    if (!task || !videoItem)
        return false;
    QImage frame = shownFrameImage();
    return task->preview_ORC_V2(&frame, outText, outImage);
}

void VideoQtWidgets::previewCurrentFrame()
{
    if (!task || !videoItem)
        return;
    // Recognised on a worker (with the engine's load first, when need be): the window goes on
    // meanwhile. One preview at a time; its outcome comes once, to this window.
    auto *pending = new QObject(this);
    const auto done = [this, pending] {
        pending->deleteLater();
        m_ui->Preview_pushButton->setEnabled(task && !task->identification().isSpeech);
    };
    connect(task, &My_video_subORC::previewReady, pending, [this, done](const QString &text, const QImage &out) {
        done();
        m_ui->Previewlabel->setStyleSheet(QString());
        m_ui->Previewlabel->setText(text);

        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        out.save(&buffer, "PNG", 100);
        previewHtml = QStringLiteral("<img src='data:image/png;base64, %0' width='%1' height='%2'>")
                          .arg(QString::fromLatin1(png.toBase64()))
                          .arg(out.width() / 2)
                          .arg(out.height() / 2);

        // The region as it appears on screen, then fitted into the label. The label is sized by
        // its picture: before the first preview the layout leaves it only a sliver, so the
        // picture is fitted into the room the label may take (at most 500 x 100), not into its
        // current size.
        const QImage onScreen = out.scaled(viewCropRect.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        const QSize room = m_ui->Previewmagelabel->maximumSize().boundedTo(QSize(500, 100));
        const QImage fitted = onScreen.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        m_ui->Previewmagelabel->setPixmap(QPixmap::fromImage(fitted));
    });
    connect(task, &My_video_subORC::previewFailed, pending, [this, done](const QString &reason) {
        done();
        qCDebug(lcVideoWindow) << "预览识别失败:" << reason;
        // Said where the user looks for the preview's text.
        m_ui->Previewlabel->setStyleSheet(QStringLiteral("color: #d03030;"));
        m_ui->Previewlabel->setText(tr("预览识别失败") + QLatin1Char('\n') + reason);
    });
    m_ui->Preview_pushButton->setEnabled(false);
    task->requestPreview(shownFrameImage());
}

void VideoQtWidgets::showPreviewToolTip()
{
    if (previewHtml.isNull())
        return;
    QToolTip::setPalette(QPalette(Qt::white));
    QToolTip::showText(QCursor::pos(), previewHtml, this);
}

bool VideoQtWidgets::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->Previewmagelabel) {
        if (event->type() == QEvent::MouseButtonPress
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            showPreviewToolTip();
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            showPreviewToolTip();
            return true;
        }
    } else if (watched == this && event->type() == QEvent::Close) {
        // A closed window's analysis has no one to report to.
        stopSubPosAnalysis();
    }
    return QWidget::eventFilter(watched, event);
}

// --- overlay ---

void VideoQtWidgets::showSubtitleAt(qint64 pos)
{
    if (!task)
        return;
    // Overlapping subtitles (two speakers) are all shown, one under the other in start order.
    QStringList shown;
    for (const My_sub_ok &line : task->results()) {
        if (line.intime <= pos && pos <= line.outtime)
            shown.append(line.text);
    }
    m_ui->label_4->setText(shown.join(QLatin1Char('\n')));
}

// --- import and menu ---

void VideoQtWidgets::importSrtFile()
{
    if (!task || importRunning)
        return;
    const QString path = Quorvin::getOpenFileName(this, tr("添加SRT字幕文件"), QString(), tr("Files (*.srt)"));
    if (path.isEmpty() || !task)
        return;
    readSrtForImport(path, QString());
}

void VideoQtWidgets::readSrtForImport(const QString &path, const QString &encoding)
{
    // Read on a pool thread: a large file takes a while, and the window stays usable meanwhile.
    // The watcher goes with the window; a read still running then ends on its own, unused.
    importRunning = true;
    m_ui->add_srtfile_button->setEnabled(false);
    if (!importIndicator) {
        importIndicator = new QProgressIndicator(this);
        importIndicator->setObjectName(QStringLiteral("importIndicator"));
        importIndicator->setColor(Qt::gray);
        importIndicator->hide();
        const int at = m_ui->horizontalLayout_dock->indexOf(m_ui->add_srtfile_button);
        m_ui->horizontalLayout_dock->insertWidget(at + 1, importIndicator);
    }
    auto *watcher = new QFutureWatcher<SrtFileRead>(this);
    auto *busy = new QTimer(watcher);  // shows the indicator once the read takes longer than a moment
    busy->setSingleShot(true);
    connect(busy, &QTimer::timeout, this, [this] {
        if (!importRunning)
            return;
        importIndicator->show();
        importIndicator->startAnimation();
    });
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, busy, path] {
        // The timer must stop here: the report below runs a modal box, whose event loop would
        // still fire it (the watcher and its timer are only deleted after that loop), and the
        // indicator would then turn for good beside the buttons.
        busy->stop();
        const SrtFileRead read = watcher->result();
        watcher->deleteLater();
        importIndicator->stopAnimation();
        importIndicator->hide();
        importRunning = false;
        m_ui->add_srtfile_button->setEnabled(true);
        finishSrtImport(path, read);
    });
    if (importBusyDelayMs <= 0) {
        importIndicator->show();
        importIndicator->startAnimation();
    } else {
        busy->start(importBusyDelayMs);
    }
    watcher->setFuture(
        QtConcurrent::run(QThreadPool::globalInstance(), [path, encoding] { return readSrtFile(path, encoding); }));
}

void VideoQtWidgets::finishSrtImport(const QString &path, const SrtFileRead &read)
{
    if (!task)
        return;
    if (!read.error.isEmpty()) {
        Quorvin::showMessage(this, QMessageBox::Warning, tr("错误"),
                             tr("无法读取字幕文件 %1：%2").arg(QDir::toNativeSeparators(path), read.error));
        return;
    }
    // The bytes are not UTF-8 and the detector could not tell their encoding for sure: the user
    // chooses among the likely ones, each shown with a line of the file read in it; the file is
    // then read again in the one chosen. 取消 imports nothing.
    if (read.encodingUncertain && !read.candidates.isEmpty()) {
        QString text = tr("无法确定文件 %1 的文字编码，请选择：").arg(QFileInfo(path).fileName());
        QList<Quorvin::ChoiceButton> buttons;
        for (qsizetype i = 0; i < read.candidates.size(); ++i) {
            text += QLatin1Char('\n') + read.candidates.at(i) + QStringLiteral("：") + read.samples.value(i);
            buttons.append({read.candidates.at(i), QMessageBox::AcceptRole, QMessageBox::NoButton});
        }
        buttons.append({tr("取消"), QMessageBox::RejectRole, QMessageBox::NoButton});
        const int choice = Quorvin::showChoice(this, QMessageBox::Question, tr("选择文字编码"), text, buttons, 0);
        if (choice < 0 || choice >= read.candidates.size() || !task)
            return;
        readSrtForImport(path, read.candidates.at(choice));
        return;
    }
    const QList<SrtEntry> &entries = read.entries;
    if (entries.isEmpty()) {
        QString text = tr("没有字幕内容");
        if (read.skipped > 0)
            text += QLatin1Char('\n') + tr("跳过 %1 条无法读取的字幕块").arg(read.skipped);
        Quorvin::showMessage(this, QMessageBox::Warning, tr("错误"), text, QMessageBox::Ok);
        return;
    }

    // Importing into a task that has subtitles: the same file twice would double every one.
    bool replace = false;
    if (!task->results().isEmpty()) {
        const int answer = Quorvin::showChoice(
            this, QMessageBox::Question, tr("导入SRT字幕"),
            tr("当前任务已有 %1 条字幕。要用导入的 %2 条替换它们，还是添加到其中？")
                .arg(task->results().size())
                .arg(entries.size()),
            {{tr("替换"), QMessageBox::DestructiveRole, QMessageBox::NoButton},
             {tr("添加"), QMessageBox::AcceptRole, QMessageBox::NoButton},
             {tr("取消"), QMessageBox::RejectRole, QMessageBox::NoButton}},
            1);
        if (answer != 0 && answer != 1)
            return;
        if (!task)
            return;
        replace = answer == 0;
    }

    // The entries come sorted by start; added ones take their places by start time among the
    // task's: each goes before the first subtitle of the task that starts later, after those that
    // start at the same time. One pass over both lists.
    QList<My_sub_ok> imported;
    imported.reserve(entries.size());
    int beyondEnd = 0;
    for (const SrtEntry &entry : entries) {
        My_sub_ok line;
        line.intime = entry.startMs;
        line.outtime = entry.endMs;
        line.text = entry.text;
        imported.append(line);
        // Never shown while the video plays: kept, and the user is told.
        if (task->record().duration > 0 && entry.startMs >= task->record().duration)
            ++beyondEnd;
    }
    std::stable_sort(imported.begin(), imported.end(),
                     [](const My_sub_ok &a, const My_sub_ok &b) { return a.intime < b.intime; });
    QList<My_sub_ok> placed;
    if (replace) {
        placed = imported;
    } else {
        placed.reserve(task->results().size() + imported.size());
        qsizetype next = 0;
        for (const My_sub_ok &existing : task->results()) {
            while (next < imported.size() && imported.at(next).intime < existing.intime)
                placed.append(imported.at(next++));
            placed.append(existing);
        }
        while (next < imported.size())
            placed.append(imported.at(next++));
    }
    task->subtitles().replace(placed);
    m_ui->listWidget->refreshList();

    QString report = tr("已导入 %1 条字幕（编码：%2）").arg(entries.size()).arg(read.encoding);
    if (read.skipped > 0)
        report += QLatin1Char('\n') + tr("跳过 %1 条无法读取的字幕块").arg(read.skipped);
    if (read.replaced > 0)
        report += QLatin1Char('\n') + tr("%1 个字符无法按 %2 解码，显示为 \uFFFD").arg(read.replaced).arg(read.encoding);
    if (beyondEnd > 0)
        report += QLatin1Char('\n') + tr("其中 %1 条开始于视频结束（%2）之后，播放时不会显示")
                                         .arg(beyondEnd)
                                         .arg(timeText(task->record().duration));
    const bool warn = read.skipped > 0 || beyondEnd > 0 || read.replaced > 0;
    Quorvin::showMessage(this, warn ? QMessageBox::Warning : QMessageBox::Information, tr("导入SRT字幕"), report);
}

void VideoQtWidgets::showSubtitleMenu()
{
    if (!task)
        return;
    QMenu menu(this);
    QAction *clearAll = menu.addAction(tr("删除所有字幕内容"));
    QAction *simplify = menu.addAction(tr("繁体转简体"));
    // QMenu::exec runs the menu's own event loop and returns the chosen entry; the task may go
    // meanwhile, hence the check after it.
    QAction *chosen = menu.exec(QCursor::pos());
    if (!task || !chosen)
        return;
    if (chosen == clearAll) {
        // Every subtitle goes, and nothing brings them back: asked first. Escape and the close
        // button answer "取消", which is also the default.
        if (!task->results().isEmpty()) {
            const int answer = Quorvin::showChoice(
                this, QMessageBox::Question, tr("删除所有字幕内容"),
                tr("确定要删除全部 %1 条字幕吗？删除后不能恢复。").arg(task->results().size()),
                {{tr("删除"), QMessageBox::DestructiveRole, QMessageBox::NoButton},
                 {tr("取消"), QMessageBox::RejectRole, QMessageBox::NoButton}},
                1);
            if (answer != 0 || !task)
                return;
        }
        task->subtitles().clear();
        m_ui->listWidget->refreshList();
    } else if (chosen == simplify) {
        // Without its data every line would come back unchanged: that is no conversion.
        QString why;
        if (!Quorvin::simplifiedChineseAvailable(&why)) {
            Quorvin::showMessage(this, QMessageBox::Warning, tr("繁体转简体"),
                                 tr("繁简转换不可用：转换数据未能加载") + QLatin1Char('\n') + why);
            return;
        }
        task->subtitles().convertTexts(
            [](const QString &text) { return QString::fromStdWString(toSimplifiedChinese(text.toStdWString())); });
        m_ui->listWidget->refreshList();
        showToast(tr("转换完成"));
    }
}

std::wstring VideoQtWidgets::toSimplifiedChinese(const std::wstring &text)
{
    // Phrase by phrase; a text that cannot be converted stays as it was.
    const QString source = QString::fromStdWString(text);
    return Quorvin::toSimplifiedChinese(QStringList{source}).value(0, source).toStdWString();
}

// --- subtitle-area analysis ---

void VideoQtWidgets::analyzeSubPosUI()
{
    // One analysis at a time: the button is disabled while one runs.
    if (!task || analysis || task->identification().isSpeech == 1)
        return;
    auto state = std::make_shared<SubPosAnalysis>();
    SubtitleAreaAnalysis *run = new SubtitleAreaAnalysis(task, this);
    state->run = run;

    // Window-modal under the window's parent: a top-level window has none, so it blocks nothing.
    QProgressDialog *dialog = new QProgressDialog(tr("正在分析字幕位置... 请等待"), tr("取消"),
                                                  0, 100, parentWidget());
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(0);
    dialog->setValue(5);
    dialog->show();
    state->dialog = dialog;

    connect(dialog, &QProgressDialog::canceled, run, [run] {
        qCDebug(lcVideoWindow) << "字幕区域分析: 用户取消";
        run->cancel();
    });
    connect(run, &SubtitleAreaAnalysis::progressChanged, dialog, &QProgressDialog::setValue);
    connect(run, &SubtitleAreaAnalysis::finished, this,
            [this](SubtitleAreaAnalysis::Outcome outcome, QRect region, QString message) {
                if (analysis && analysis->dialog)
                    analysis->dialog->setValue(100);
                analysis.reset();  // closes the dialog and releases the finished analysis
                updateRegionControls();
                if (!task)
                    return;
                if (outcome == SubtitleAreaAnalysis::Outcome::Found) {
                    task->setCropRect(region);
                    cropRectToView();
                    return;
                }
                // The user's region stays; say why.
                Quorvin::showMessage(this,
                                     outcome == SubtitleAreaAnalysis::Outcome::Cancelled ? QMessageBox::Information
                                                                                         : QMessageBox::Warning,
                                     SubtitleAreaAnalysis::tr("分析字幕位置"),
                                     SubtitleAreaAnalysis::outcomeText(outcome, message));
            });

    // Closing the window ends the analysis (eventFilter).
    installEventFilter(this);
    analysis = state;
    m_ui->pushButton_analyzepos->setEnabled(false);
    if (!run->start()) {
        analysis.reset();
        updateRegionControls();
    }
}

void VideoQtWidgets::stopSubPosAnalysis()
{
    if (!analysis)
        return;
    // Releasing the state cancels the worker and waits for it; the player is not touched again.
    analysis.reset();
    updateRegionControls();
}

void VideoQtWidgets::updateRegionControls()
{
    // Speech reads the sound: a region of the picture and the search for one mean nothing there.
    // Before the first picture the region is not shown either: over the empty view it would be
    // a square of the view item's default size, not where the subtitles are.
    const bool speech = task && task->identification().isSpeech == 1;
    m_ui->pushButton_analyzepos->setEnabled(!speech && !analysis);
    if (cropItem)
        cropItem->setVisible(!speech && initialised);
}
