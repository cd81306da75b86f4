// Runs of a task: the dispatch by engine type, the player-driven frame path's position handler,
// the handlers of the workers' reports, stop, completion, the model questions and the preview.
// Everything here runs on the GUI thread; the workers report through queued signals.

#include "core/my_video_suborc.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QPainter>
#include <QPen>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include <exception>
#include <vector>

#include "core/framecache.h"
#include "core/framedatarandthread.h"
#include "core/mmfvideodcode.h"
#include "core/userquestion.h"
#include "engines/ocrframedata.h"
#include "engines/ppocr_onnx_strategy.h"
#include "engines/whisper_bin_gpu_strategy.h"
#include "engines/winocrengine.h"

namespace {
// The part `region` of `image`, cut to the image; null when they do not overlap (QImage::copy of
// an empty rectangle would give the whole image).
QImage partOf(const QImage &image, const QRect &region)
{
    const QRect r = region.intersected(image.rect());
    return r.isEmpty() ? QImage() : image.copy(r);
}

// A run that cannot start reports its end this long after asking its question, never from
// inside run_mian: the batch runner waits for completedSig only once run_mian has returned.
constexpr int kFailedRunCompletionDelayMs = 500;
// The canvas of the preview's OCR frame record.
constexpr int kPreviewRecordWidth = 960;
constexpr int kPreviewRecordHeight = 768;
}  // namespace

void My_video_subORC::run_mian()
{
    if (state != Ready) {
        info = QStringLiteral("状态不是就绪");
        emit err(info);
        return;
    }
    stopFlag = false;
    endFrameWorker();

    // Every run gets a fresh cache and frame worker, whichever path it takes.
    frameCache = new FrameCache(this);
    frameThread = new FrameDataRandThread;
    connect(frameThread, &FrameDataRandThread::progress_updataSig, this, &My_video_subORC::onRunProgress);
    connect(frameThread, &FrameDataRandThread::addTextSig, this, &My_video_subORC::onRunSample);
    connect(frameThread, &FrameDataRandThread::completedSig, this, &My_video_subORC::onFrameWorkerCompleted);
    // Emitted by the worker thread (queued here) or by the position handler on this thread
    // (handled at once).
    connect(frameThread, &FrameDataRandThread::cancelSig, this, &My_video_subORC::onFrameCancel);
    frameThread->in = timeRange_in;
    frameThread->out = timeRange_out;
    frameThread->stopFlag = &stopFlag;
    frameThread->cache = frameCache;
    frameThread->winOcr = winOcr;
    frameThread->ppocr = ppocr;
    frameThread->ppocrMutex = &ppocrMutex;
    frameThread->engineType = engineType;
    connect(frameCache, &FrameCache::runSignal, this, &My_video_subORC::onFrameCacheRun);
    m_endMarkerPushed = false;

    switch (engineType) {
    case 2:
        setWinOCRLanguage();
        startPlayerPath();
        break;
    case 1:
    case 3:
        startSpeechRun();
        break;
    case 0:
    case 4:
        startDecoderRun();
        break;
    default:
        // Nothing could ever complete such a run, and the batch runner would wait for it forever.
        state = Error;
        info = QStringLiteral("Unknown engine type: %1").arg(engineType);
        emit err(info);
        failRunLater();
        break;
    }
}

void My_video_subORC::failRunLater()
{
    QTimer::singleShot(kFailedRunCompletionDelayMs, this, &My_video_subORC::onRunCompleted);
}

void My_video_subORC::stop_slots()
{
    stopFlag = true;
    qDebug() << "点击：" << stopFlag.load();
}

// ---------------------------------------------------------------------------------------------
// Starting the three paths

void My_video_subORC::startPlayerPath()
{
    const bool resume = lastPosition > timeRange_in && lastPosition < timeRange_out && lastPosition != 0;
    player->setPosition(resume ? lastPosition : timeRange_in);
    player->setPlaybackRate(frameNumber_orc);
    state = Running;
    m_playerPathActive = true;
    player->play();
}

void My_video_subORC::startDecoderRun()
{
    if (engineType == 4 && (!ppocr || !ppocr->loaded)) {
        state = Error;
        info = ppocr ? ppocr->status : QString();
        emit err(info);
        askOcrModelQuestion();
        failRunLater();
        return;
    }
    if (!decoder) {
        decoder = new MMFVideoDcode;
        // The decoder's threads report queued; these connections last as long as the task.
        connect(decoder, &MMFVideoDcode::progress_updataSig, this, &My_video_subORC::onRunProgress);
        connect(decoder, &MMFVideoDcode::addTextSig, this, &My_video_subORC::onRunSample);
        connect(decoder, &MMFVideoDcode::completedSig, this, &My_video_subORC::onRunCompleted);
        connect(decoder, &MMFVideoDcode::cancelSig, this, &My_video_subORC::onDecoderCancel);
    }
    // The decoder's fields belong to its thread until an earlier run has finished.
    decoder->wait();
    decoder->inTime = timeRange_in;
    decoder->outTime = timeRange_out;
    decoder->stopFlag = &stopFlag;
    decoder->engineType = engineType;
    if (decoder->checkVideo(raw_path, cropRect, frameNumber_orc)) {
        state = Running;
        progress = 0.01f;
        emit progress_updata(0.01f);
        decoder->start();
    } else {
        // The file is gone or cannot be decoded here: the task's player reads it instead.
        startPlayerPath();
    }
}

void My_video_subORC::startSpeechRun()
{
    speech->init(raw_path, timeRange_in, timeRange_out, &stopFlag, languages.value(0));
    speech->vad = vad;
    if (speech->isModelLoaded()) {
        state = Running;
        progress = 0.01f;
        emit progress_updata(0.01f);
        connect(speech, &Whisper_bin_GPU_strategy::progress_updataSig, this, &My_video_subORC::onRunProgress);
        connect(speech, &Whisper_bin_GPU_strategy::failed, this, &My_video_subORC::onSpeechFailed);
        connect(speech, &Whisper_bin_GPU_strategy::finished, this, &My_video_subORC::onSpeechFinished);
        speech->start();
    } else {
        state = Error;
        info = speech->modelFailure().isEmpty() ? QStringLiteral("load Model failed") : speech->modelFailure();
        emit err(info);
        askSpeechModelQuestion();
        failRunLater();
    }
}

// ---------------------------------------------------------------------------------------------
// The player-driven frame path

void My_video_subORC::onPlayerPosition(qint64 pos)
{
    qDebug() << "time:" << pos;
    if (!winOcr->hasRecognizer())
        setWinOCRLanguage();
    if (stopFlag) {
        // Pausing can report a position at once, re-entering here: the run is cancelled first,
        // so that the nested call finds it over and leaves the cancel's values alone.
        if (m_playerPathActive) {
            state = Cancelled;
            lastPosition = pos;
            if (frameThread) {
                frameThread->done = true;
                emit frameThread->cancelSig(0);
            }
        }
        if (player->playbackState() == QMediaPlayer::PlayingState)
            player->pause();
        return;
    }
    if (state != Running) {
        // The task's player never plays outside a run.
        if (player->playbackState() == QMediaPlayer::PlayingState)
            player->pause();
        return;
    }
    if (pos < timeRange_in)
        return;
    progress = float(double(pos - timeRange_in) / double(timeRange_out - timeRange_in));
    lastPosition = pos;
    const QImage part = partOf(videoSink->videoFrame().toImage(), cropRect);
    if (pos > timeRange_out || pos == duration) {
        if (player->playbackState() == QMediaPlayer::PlayingState)
            player->pause();
        qDebug() << "结束";
        pushEndMarker(pos + 50);
    } else if (part.width() > 0 && part.height() > 0) {
        frameCache->push(part, pos);
    } else {
        // No frame yet; the next position change tries again.
        const QString retry = QStringLiteral("为获取图像数据正在重试...");
        qDebug() << retry;
        emit err(retry);
    }
}

// Players often stop a little short of the media's end, without reporting a position past the
// out point or equal to the duration; the end of the media ends the run all the same.
void My_video_subORC::onPlayerStatusForRun(QMediaPlayer::MediaStatus status)
{
    if (status != QMediaPlayer::EndOfMedia || !m_playerPathActive || state != Running || m_endMarkerPushed)
        return;
    qDebug() << "结束";
    pushEndMarker(qMax(player->position(), timeRange_out) + 50);
}

void My_video_subORC::pushEndMarker(qint64 time)
{
    if (m_endMarkerPushed || !frameCache)
        return;
    m_endMarkerPushed = true;
    QImage marker(10, 10, QImage::Format_RGB888);
    marker.fill(Qt::red);
    frameCache->pushEnd(marker, time);
}

void My_video_subORC::onFrameCacheRun()
{
    progress = 0.01f;
    emit progress_updata(0.01f);
    if (frameThread)
        frameThread->start();
}

// Reports that a worker had queued before its run was over may still arrive after it: only the
// player-driven run that is still open takes them.
void My_video_subORC::onFrameWorkerCompleted()
{
    if (m_playerPathActive)
        onRunCompleted();
}

void My_video_subORC::onFrameCancel(qlonglong position)
{
    if (!m_playerPathActive)
        return;
    qDebug() << "取消";
    if (frameThread)
        frameThread->disconnect();
    state = Cancelled;
    lastPosition = position;
    onRunCompleted();
}

// ---------------------------------------------------------------------------------------------
// Reports of the workers

void My_video_subORC::onRunProgress(float f)
{
    progress = f;
    emit progress_updata(f);
}

void My_video_subORC::onRunSample(My_sub sample)
{
    samples.append(sample);
}

void My_video_subORC::onDecoderCancel(qlonglong position)
{
    qDebug() << "取消";
    state = Cancelled;
    lastPosition = position;
    onRunCompleted();
}

void My_video_subORC::onSpeechFailed(QString text)
{
    state = Error;
    info = text;
}

void My_video_subORC::onSpeechFinished(QList<My_sub_ok> lines)
{
    qDebug() << "完成GPU";
    disconnect(speech, nullptr, this, nullptr);
    if (stopFlag) {
        state = Cancelled;
        onRunCompleted();
        return;
    }
    // After a reported failure the list is empty and no result: the previous lines stay.
    if (state != Error) {
        for (My_sub_ok &line : lines) {
            line.intime += timeRange_in;
            line.outtime += timeRange_in;
        }
        results = lines;
    }
    onRunCompleted();
}

void My_video_subORC::onRunCompleted()
{
    const int s = state;
    if (s == Running)
        state = Finished;
    if ((s == Running || s == Finished) && !identification.isSpeech) {
        results = mergeSamples(samples);
        if (smartFilter)
            results = filterByPosition(results);
    }
    m_playerPathActive = false;
    try {
        if (frameCache)
            frameCache->disconnect();
        if (frameThread) {
            frameThread->disconnect();
            frameThread->done = true;
        }
        if (frameCache)
            frameCache->close();
    } catch (...) {
        qDebug() << "异常";
    }
    emit completedSig();
}

void My_video_subORC::endFrameWorker()
{
    if (frameThread)
        frameThread->done = true;
    if (frameCache)
        frameCache->close();
    if (frameThread) {
        frameThread->wait();
        delete frameThread;
        frameThread = nullptr;
    }
    delete frameCache;
    frameCache = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The questions that offer the model settings

void My_video_subORC::askOcrModelQuestion()
{
    const QString title = tr("PaddleOCR模型(光学识别)") + tr("未配置好");
    UserQuestion question;
    question.title = title;
    question.text = title + QLatin1Char('\n') + tr("配置完成重新添加文件") + QLatin1Char('\n') + tr("是否去配置");
    question.okText = tr("去配置");
    question.cancelText = tr("取消");
    question.settingsKind = UserQuestion::OcrModelSettings;
    Quorvin::askUserQuestion(question);
}

void My_video_subORC::askSpeechModelQuestion()
{
    const QString title = tr("Whisper模型(声学识别)") + tr("未配置好");
    UserQuestion question;
    question.title = title;
    question.text = title + QLatin1Char('\n') + tr("是否去配置");
    question.okText = tr("去配置");
    question.cancelText = tr("取消");
    question.settingsKind = UserQuestion::SpeechModelSettings;
    Quorvin::askUserQuestion(question);
}

// ---------------------------------------------------------------------------------------------
// Preview of one frame

bool My_video_subORC::preview_ORC_V2(QImage *rawimage, QString *outText, QImage *outimage)
{
    QImage part;
    if (rawimage)
        part = partOf(*rawimage, cropRect);
    if (part.width() <= 0 || part.height() <= 0) {
        info = QStringLiteral("为获取图像数据正在重试...");
        emit err(info);
        return false;
    }
    qDebug() << part.width() << cropRect;

    QStringList lines;
    if (engineType == 2) {
        lines = winOcr->recognize(part);
    } else if (engineType == 4) {
        if (!ppocr || !ppocr->loaded) {
            askOcrModelQuestion();
            return false;
        }
        QElapsedTimer timer;
        timer.start();
        part = part.convertToFormat(QImage::Format_ARGB32);
        OcrFrameData record(part, kPreviewRecordWidth, kPreviewRecordHeight, -1);
        QList<QStringList> texts;
        QList<QList<QRect>> boxes;
        try {
            QMutexLocker lock(&ppocrMutex);
            ppocr->ocrFrames(std::vector<OcrFrameData *>{&record}, texts, boxes);
        } catch (const std::exception &e) {
            info = QString::fromLocal8Bit(e.what());
            emit err(info);
        }
        lines = texts.value(0);
        QPainter painter(&part);
        painter.setPen(QPen(Qt::red, 3));
        for (const QRect &box : boxes.value(0))
            painter.drawRect(box);
        painter.end();
        qDebug() << "时间1: " << timer.elapsed() << " ms";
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
