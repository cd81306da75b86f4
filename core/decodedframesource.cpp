#include "core/decodedframesource.h"

#include "core/corelogging.h"
#include "core/framecache.h"
#include "platform/mediaprobe.h"
#include "platform/videodecoder.h"
#include "platform/videostreamprobe.h"

#include <QImage>

#include <exception>
#include <memory>
#include <optional>

DecodedFrameSource::DecodedFrameSource(const RunParams &params, QObject *parent)
    : QThread(parent), m_run(params), m_cache(params.cache)
{
}

DecodedFrameSource::~DecodedFrameSource()
{
    // Never destroyed while reading: the task deletes it once its thread has finished.
    wait();
}

void DecodedFrameSource::run()
{
    // Nothing may leave the thread; the worker still gets its end marker, so that the run ends.
    QString failure;
    try {
        read();
        return;
    } catch (const std::exception &e) {
        failure = tr("读取视频失败：%1").arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        failure = tr("读取视频失败");
    }
    qCWarning(lcCore).noquote() << failure;
    emit readFailed(failure, m_run.from);
    if (m_cache)
        m_cache->pushEnd(m_run.out + FrameCache::kEndMarkerAfterMs);
}

void DecodedFrameSource::read()
{
    if (!m_cache)
        return;
    const Quorvin::VideoDecodingScope decoding;
    std::unique_ptr<Quorvin::VideoDecoder> reader = Quorvin::createVideoDecoder();
    QString error;
    if (!decoding.ok() || !reader->open(m_run.path, &error)) {
        // A sound file has nothing a player could show either: the run ends with the decoder's
        // reason instead of the player's report of a stream it cannot play.
        if (decoding.ok()) {
            const Quorvin::MediaSummary media = Quorvin::summarizeMediaFile(m_run.path, QSize());
            if (media.opened && !media.hasVideo) {
                qCWarning(lcCore).noquote() << error;
                emit readFailed(error, m_run.from);
                m_cache->pushEnd(m_run.out + FrameCache::kEndMarkerAfterMs);
                return;
            }
        }
        emit cannotOpen(error.isEmpty() ? tr("无法启动视频解码器") : error);
        return;
    }
    // The length of the video stream itself: a stream that ends well before the end of the range
    // (and before its own stated length) was cut short.
    const std::optional<Quorvin::VideoStreamInfo> stream = Quorvin::probeVideoStream(m_run.path);
    const qint64 streamEnd = stream && stream->durationMs > 0 ? stream->durationMs : m_run.out;

    QString failure;
    qint64 lastTime = -1;  // ms of the last frame read
    qint64 longestGap = 0;
    qint64 lastSlot = -1;  // the spacing slot of the last frame taken
    bool pastOut = false;
    Quorvin::VideoReadResult result = reader->readSample();
    while (result.ok && !result.endOfStream) {
        if (stopRequested())
            return;  // the task has ended the run; its worker ends with the closed cache
        const qint64 t = result.timestamp / 10000;  // 100-ns units to ms
        if (result.sample) {
            if (lastTime >= 0)
                longestGap = qMax(longestGap, t - lastTime);
            lastTime = qMax(lastTime, t);
            if (t >= m_run.out) {
                pastOut = true;
                break;
            }
            // The first frame of every spacing slot of the video, at its own time.
            const qint64 slot = t / FrameCache::kRepeatSpacingMs;
            if (t >= m_run.from && slot != lastSlot) {
                QString cropError;
                const QImage part = result.sample->takeLumaRegion(m_run.region, &cropError);
                if (part.isNull()) {
                    failure = tr("无法取出%1毫秒处的画面：%2").arg(t).arg(cropError);
                    break;
                }
                lastSlot = slot;
                m_cache->waitForRoom(kMaxWaiting);
                if (stopRequested())
                    return;
                if (!m_cache->push(part, t)) {
                    failure = m_cache->errorString();
                    break;
                }
                ++m_offered;
            }
        }
        result.sample.reset();
        result = reader->readSample();
    }
    if (failure.isEmpty() && !result.ok) {
        failure = lastTime >= 0 ? tr("读取视频在%1毫秒处失败").arg(lastTime)
                                : tr("读取视频在第一帧之前失败");
    }
    if (failure.isEmpty() && !pastOut) {
        // The end of the stream. A whole file ends within about a frame of its length; allow a
        // second, or two of the longest gaps between its frames.
        const qint64 expectedEnd = qMin(m_run.out, streamEnd);
        const qint64 slack = qMax<qint64>(1000, 2 * longestGap);
        if (lastTime + slack < expectedEnd) {
            failure = tr("视频在%1毫秒处结束，早于%2毫秒：文件不完整或已损坏")
                          .arg(qMax<qint64>(lastTime, 0))
                          .arg(expectedEnd);
        }
    }
    if (!failure.isEmpty()) {
        qCWarning(lcCore).noquote() << failure;
        emit readFailed(failure, qMax(lastTime, m_run.from));
    }
    m_cache->pushEnd(qMax(m_run.out, lastTime) + FrameCache::kEndMarkerAfterMs);
}
