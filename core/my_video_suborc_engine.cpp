// The task's PaddleOCR engine, made on first need, the questions that offer the model settings,
// and the preview of one frame. Everything here runs on the GUI thread.

#include "core/my_video_suborc.h"

#include "core/corelogging.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QMutexLocker>
#include <QPainter>
#include <QPen>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <type_traits>
#include <utility>
#include <vector>

#include "constants/constants.h"
#include "core/decodedframesource.h"
#include "core/framecache.h"
#include "core/heaptrim.h"
#include "core/framedatarandthread.h"
#include "core/lazyocrengine.h"
#include "core/taskrun.h"
#include "core/mmfvideodcode.h"
#include "core/userquestion.h"
#include "engines/enumidentification_engine.h"
#include "engines/ocrengine.h"
#include "engines/ppocr_onnx_strategy.h"
#include "engines/whisper_bin_gpu_strategy.h"
#include "engines/winocrengine.h"

namespace {
// The canvas of the preview's OCR frame record.
constexpr int kPreviewRecordWidth = 960;
constexpr int kPreviewRecordHeight = 768;
}  // namespace

// ---------------------------------------------------------------------------------------------
// The PaddleOCR engine, made on first need

// A failed load (a model not configured yet, or broken) is not kept for good: the next need
// loads again with the settings of then. The failed engine stays with the holder, since a user
// may still hold it.
void My_video_subORC::retryFailedOcrEngine()
{
    adoptOcrEngine();
    if (!m_ppocr || m_ppocr->loaded || !m_ocrEngine->forgetFailedEngine())
        return;
    m_ppocr = nullptr;
    if (m_ocrEngineWatcher) {
        m_ocrEngineWatcher->disconnect(this);
        m_ocrEngineWatcher->deleteLater();
        m_ocrEngineWatcher = nullptr;
    }
}

bool My_video_subORC::requestOcrEngine()
{
    retryFailedOcrEngine();
    if (m_ppocr)
        return true;
    if (!m_ocrEngineWatcher) {
        m_ocrEngineWatcher = new QFutureWatcher<void>(this);
        connect(m_ocrEngineWatcher, &QFutureWatcherBase::finished, this, &My_video_subORC::onOcrEngineLoaded);
        // The pool thread holds the holder: should the task go meanwhile, the load ends there
        // and the engine is deleted with the holder.
        const std::shared_ptr<LazyOcrEngine> holder = m_ocrEngine;
        m_ocrEngineWatcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [holder] { holder->engine(); }));
    }
    return false;
}

bool My_video_subORC::isOcrEngineReady() const
{
    return m_ppocr != nullptr || m_ocrEngine->isReady();
}

PPOCR_onnx_strategy *My_video_subORC::waitForOcrEngine()
{
    retryFailedOcrEngine();
    // Makes the engine here when no worker has begun, else waits for the worker's load.
    m_ocrEngine->engine();
    adoptOcrEngine();
    return m_ppocr;
}

// The engine is set once and kept for the task's life, unless its load failed.
void My_video_subORC::adoptOcrEngine()
{
    if (!m_ppocr)
        m_ppocr = m_ocrEngine->engineIfReady();
}

void My_video_subORC::onOcrEngineLoaded()
{
    adoptOcrEngine();
    emit ocrEngineReady();
    m_run->onOcrEngineLoaded();
}

// ---------------------------------------------------------------------------------------------
// The questions that offer the model settings

namespace {
// "<model> 未配置好", with a button that opens the settings page of that model.
void askModelSettingsQuestion(const QString &model, UserQuestion::SettingsKind kind)
{
    const QString title = model + My_video_subORC::tr("未配置好");
    UserQuestion question;
    question.title = title;
    // No advice to add the files again: a task whose engine failed loads it anew at its next need.
    question.text = title + QLatin1Char('\n') + My_video_subORC::tr("是否去配置");
    question.okText = My_video_subORC::tr("去配置");
    question.cancelText = My_video_subORC::tr("取消");
    question.settingsKind = kind;
    Quorvin::askUserQuestion(question);
}
}  // namespace

void My_video_subORC::askOcrModelQuestion()
{
    askModelSettingsQuestion(tr("PaddleOCR模型(光学识别)"), UserQuestion::OcrModelSettings);
}

void My_video_subORC::askSpeechModelQuestion()
{
    askModelSettingsQuestion(tr("Whisper模型(声学识别)"), UserQuestion::SpeechModelSettings);
}

// ---------------------------------------------------------------------------------------------
// Preview of one frame

// What the preview recognised in a part of a frame: the lines and the part with red boxes around
// the PaddleOCR items.
struct My_video_subORC::PreviewResult
{
    bool ok = false;
    QStringList lines;
    QImage image;
    QString error;
};

namespace {

using PreviewOutcome = My_video_subORC::PreviewResult;

// Any thread. `lock`, when given, is held around the reading (the task's PaddleOCR engine is
// shared with a run and the subtitle-area analysis). The boxes of what was read are drawn in red.
PreviewOutcome recognisePreviewPart(QImage part, OcrEngine *engine, QMutex *lock)
{
    PreviewOutcome outcome;
    try {
        OcrReading reading;
        {
            const QMutexLocker hold(lock);  // does nothing without a lock
            reading = engine->readRegion(part, QSize(kPreviewRecordWidth, kPreviewRecordHeight));
        }
        outcome.lines = reading.lines;
        if (!reading.boxes.isEmpty()) {
            part = part.convertToFormat(QImage::Format_ARGB32);
            QPainter painter(&part);
            painter.setPen(QPen(Qt::red, 3));
            for (const QRect &box : std::as_const(reading.boxes))
                painter.drawRect(box);
        }
        outcome.ok = true;
    } catch (const std::exception &e) {
        outcome.error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        outcome.error = My_video_subORC::tr("预览失败");
    }
    outcome.image = part;
    return outcome;
}

QString linesText(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1Char('\n');
    return text;
}

}  // namespace

void My_video_subORC::requestPreview(const QImage &frame)
{
    const QImage part = TaskRun::partOf(frame, m_record.cropRect);
    if (part.width() <= 0 || part.height() <= 0) {
        m_record.info = tr("为获取图像数据正在重试...");
        emit err(m_record.info);
        emit previewFailed(m_record.info);
        return;
    }
    // A frame asked for while another is recognised replaces any that waits; it is taken when
    // the running one has ended.
    m_previewPart = part;
    if (!m_previewRunning)
        startPreview();
}

void My_video_subORC::startPreview(bool engineJustLoaded)
{
    if (m_previewPart.isNull() || m_previewRunning)
        return;
    // The engine type chooses the engine that reads the preview; the PaddleOCR engine is made on
    // first need.
    OcrEngine *engine = nullptr;
    QMutex *lock = nullptr;
    switch (runEngineType()) {
    case PPOCR_engine:
        // Right after a load this preview asked for, a failure is reported, not loaded again.
        if (engineJustLoaded) {
            adoptOcrEngine();
        } else if (!requestOcrEngine()) {
            m_previewWaitsForEngine = true;  // goes on at ocrEngineReady
            return;
        }
        if (!m_ppocr || !m_ppocr->loaded) {
            m_previewPart = QImage();
            m_record.info = m_ppocr ? m_ppocr->status.trimmed() : QString();
            emit err(m_record.info);
            askOcrModelQuestion();
            emit previewFailed(m_record.info);
            return;
        }
        engine = m_ppocr;
        lock = m_ppocrMutex.get();
        break;
    case WinOCR_engine:
        engine = m_winOcr;
        break;
    default:
        m_previewPart = QImage();
        emit previewFailed(tr("语音任务没有可预览的画面"));
        return;
    }
    if (!m_previewWatcher) {
        m_previewWatcher = new QFutureWatcher<PreviewResult>(this);
        connect(m_previewWatcher, &QFutureWatcherBase::finished, this, &My_video_subORC::onPreviewFinished);
    }
    m_previewRunning = true;
    const QImage part = std::exchange(m_previewPart, QImage());
    // The destructor waits for this: the engine and its lock outlive it.
    m_previewWatcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [=] {
        return recognisePreviewPart(part, engine, lock);
    }));
}

void My_video_subORC::onPreviewFinished()
{
    m_previewRunning = false;
    const PreviewResult outcome = m_previewWatcher->result();
    if (outcome.ok) {
        emit previewReady(linesText(outcome.lines), outcome.image);
    } else {
        m_record.info = outcome.error;
        emit err(m_record.info);
        emit previewFailed(m_record.info);
    }
    startPreview();
}

void My_video_subORC::onOcrEngineReadyForPreview()
{
    if (!m_previewWaitsForEngine)
        return;
    m_previewWaitsForEngine = false;
    startPreview(true);
}

void My_video_subORC::waitForPreview()
{
    m_previewPart = QImage();
    m_previewWaitsForEngine = false;
    if (m_previewWatcher)
        m_previewWatcher->waitForFinished();
}

QFuture<void> My_video_subORC::runningPreview() const
{
    if (!m_previewWatcher || m_previewWatcher->isFinished())
        return QFuture<void>();
    return QFuture<void>(m_previewWatcher->future());
}

bool My_video_subORC::preview_ORC_V2(QImage *rawimage, QString *outText, QImage *outimage)
{
    QImage part;
    if (rawimage)
        part = TaskRun::partOf(*rawimage, m_record.cropRect);
    if (part.width() <= 0 || part.height() <= 0) {
        m_record.info = tr("为获取图像数据正在重试...");
        emit err(m_record.info);
        return false;
    }
    qCDebug(lcCore) << part.width() << m_record.cropRect;

    // The engine type chooses the engine that reads; a speech task reads nothing.
    OcrEngine *engine = nullptr;
    QMutex *lock = nullptr;
    switch (runEngineType()) {
    case WinOCR_engine:
        engine = m_winOcr;
        break;
    case PPOCR_engine:
        // The preview answers at once: it waits for the engine if it is still loading (a window
        // asks for it ahead with requestOcrEngine).
        waitForOcrEngine();
        if (!m_ppocr || !m_ppocr->loaded) {
            askOcrModelQuestion();
            return false;
        }
        engine = m_ppocr;
        lock = m_ppocrMutex.get();
        break;
    default:
        break;
    }
    QStringList lines;
    if (engine) {
        const PreviewOutcome outcome = recognisePreviewPart(part, engine, lock);
        if (!outcome.ok) {
            m_record.info = outcome.error;
            emit err(m_record.info);
        }
        lines = outcome.lines;
        part = outcome.image;
    }

    QString text;
    for (const QString &line : lines)
        text += line + QLatin1Char('\n');
    if (outText)
        *outText = text;
    if (outimage)
        *outimage = part;
    return true;
}
