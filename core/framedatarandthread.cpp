#include "core/framedatarandthread.h"

#include "core/corelogging.h"

#include <QFile>
#include <QImage>
#include <QMutexLocker>

#include <exception>

#include "core/framecache.h"
#include "engines/enumidentification_engine.h"
#include "engines/ppocr_onnx_strategy.h"
#include "engines/winocrengine.h"

FrameDataRandThread::FrameDataRandThread(QObject *parent) : QThread(parent) {}

FrameDataRandThread::FrameDataRandThread(const RunParams &params, QObject *parent) : QThread(parent)
{
    cache = params.cache;
    winOcr = params.winOcr;
    ppocr = params.ppocr;
    ppocrMutex = params.ppocrMutex;
    engineType = params.engineType;
    in = params.in;
    out = params.out;
    stopFlag = params.stop;
}

FrameDataRandThread::~FrameDataRandThread()
{
    qCDebug(lcCore) << "删除FrameDataRandThread";
}

void FrameDataRandThread::run()
{
    // Nothing may leave the thread. A failed loop still ends the run, as a failure, so that the
    // task neither waits for an end marker that will never be taken nor takes a part for the whole.
    QString failure;
    try {
        loop();
        return;
    } catch (const std::exception &e) {
        failure = tr("画面识别失败：%1").arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        failure = tr("画面识别失败");
    }
    qCWarning(lcCore).noquote() << failure;
    done = true;
    emit runFailed(failure);
    emit completedSig();
}

void FrameDataRandThread::loop()
{
    while (!done) {
        qCDebug(lcCore) << "开始运行多线程";
        if (!stopFlag)
            break;
        if (*stopFlag) {
            emit cancelSig(0);
            done = true;
            return;
        }
        if (!cache)
            break;
        const std::optional<FrameCache::Frame> frame = cache->take();
        if (!frame)
            break;  // the cache was closed: the task has ended the run
        qCDebug(lcCore) << "判断" << frame->time << out << cache->queueLength();
        if ((frame->path.isEmpty() && !frame->repeat) || frame->time >= out) {
            // The end marker (queued without a file), also when the media ended before `out`.
            emit completedSig();
            done = true;
            break;
        }
        // A repeat shows the subtitle of the frame before it: its lines are that frame's.
        if (!frame->repeat)
            m_lastLines = recognize(QImage(frame->path));  // a file that cannot be read gives an empty image
        const QStringList lines = m_lastLines;
        emit progress_updataSig(float(double(frame->time - in) / double(out - in)));
        My_sub sample;
        sample.time = frame->time;
        sample.texts = lines;
        sample.flag = 1;
        emit addTextSig(sample);
        if (!frame->repeat)
            QFile::remove(frame->path);
        qCDebug(lcCore) << "读出路径：" << frame->path << "内容：" << lines;
    }
    qCDebug(lcCore) << "多线程结束";
}

QStringList FrameDataRandThread::recognize(const QImage &image)
{
    if (image.isNull())
        return {};
    if (engineType == WinOCR_engine && winOcr)
        return winOcr->recognize(image);
    if (engineType == PPOCR_engine && ppocr) {
        if (ppocrMutex) {
            QMutexLocker lock(ppocrMutex);
            return ppocr->ocrImageLines(image);
        }
        return ppocr->ocrImageLines(image);
    }
    return {};
}
