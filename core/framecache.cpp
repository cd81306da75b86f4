#include "core/framecache.h"

#include "core/corelogging.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <cmath>

FrameCache::FrameCache(QObject *parent) : QObject(parent)
{
    // QDir::tempPath() is empty when TMPDIR names no folder; a folder made from that would land in
    // the file system's root, and one that cannot be made has an empty path (frames would go to
    // "/<time>.jpg").
    const QString base = QDir::tempPath();
    const QFileInfo baseInfo(base);
    if (base.isEmpty() || !baseInfo.isDir()) {
        m_error = tr("无法创建视频帧文件夹：临时文件夹“%1”不存在")
                      .arg(QString::fromLocal8Bit(qgetenv("TMPDIR")));
        return;
    }
    m_folder = std::make_unique<QTemporaryDir>(base + QStringLiteral("/quorvin-frames-XXXXXX"));
    if (!m_folder->isValid()) {
        m_error = tr("无法在%1中创建视频帧文件夹：%2").arg(base, m_folder->errorString());
        m_folder.reset();
    }
}

FrameCache::~FrameCache()
{
    qCDebug(lcCore) << "删除对象FrameCache";
}

QString FrameCache::pathFor(qint64 time) const
{
    return folderPath() + QLatin1Char('/') + QString::number(time) + QStringLiteral(".jpg");
}

bool FrameCache::push(const QImage &frame, qint64 time)
{
    // The subtitle's own pixels decide, not the whole region: a new subtitle over the same
    // picture hardly changes a whole-region similarity (0.95 between an empty frame and one
    // showing "Look!"), and frames skipped that way never reached the recogniser. A region
    // without room for a subtitle (a pixel) is stored every time. The first frame is always new.
    // After a frame without subtitle strokes every frame is stored too, until one shows strokes:
    // what a recogniser reads into the bare picture changes with the picture, and repeating one
    // such reading over the frames after it would make a subtitle of it.
    const bool tooSmall = qint64(frame.width()) * frame.height() < 2;
    const bool newSubtitle = m_change.isNewSubtitle(frame.convertToFormat(QImage::Format_Grayscale8));
    const bool withoutStrokes = !m_change.referenceHasStrokes();
    const bool changed = newSubtitle || tooSmall || withoutStrokes;
    qCDebug(lcCore) << "判断相似" << time << !changed;
    if (!changed) {
        // It shows the subtitle of the frame stored last: the worker gives it that subtitle's
        // reading, and may read it (with its image) to choose that reading. The
        // subtitle also stood on the screen between the two frames: where the player dropped
        // frames (a loaded machine), a short subtitle would give the merge too few readings to
        // keep it. The times between get repeats as well, on a grid of the video's time that does
        // not move with the frames that were dropped.
        qCDebug(lcCore) << "跳过存储" << time;
        for (qint64 between = (m_lastTime / kRepeatSpacingMs + 1) * kRepeatSpacingMs; between + kRepeatSpacingMs / 2 < time;
             between += kRepeatSpacingMs)
            enqueue(QString(), between, true, frame);
        enqueue(QString(), time, true, frame);
        m_lastTime = time;
        return true;
    }
    if (!store(pathFor(time), frame, time, withoutStrokes)) {
        // The next frame must be compared with a frame that was queued.
        m_change.reset();
        return false;
    }
    m_lastTime = time;
    return true;
}

bool FrameCache::pushEnd(qint64 time)
{
    enqueue(QString(), time);
    return true;
}

bool FrameCache::store(const QString &path, const QImage &image, qint64 time, bool withoutStrokes)
{
    if (!isUsable())
        return false;
    // Encoded in memory and written with every write checked: a full disk lets QImage::save
    // "succeed" with an empty file.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG")) {
        m_error = tr("无法编码%1毫秒处的视频帧").arg(time);
        return false;
    }
    QFile file(path);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(jpeg) == jpeg.size() && file.flush();
    if (written) {
        file.close();
        written = file.error() == QFileDevice::NoError;
    }
    if (!written) {
        m_error = tr("无法写入视频帧%1：%2").arg(path, file.errorString());
        file.close();
        QFile::remove(path);
        return false;
    }
    enqueue(path, time, false, QImage(), withoutStrokes);
    return true;
}

void FrameCache::enqueue(const QString &path, qint64 time, bool repeat, const QImage &image, bool withoutStrokes)
{
    bool first = false;
    {
        QMutexLocker lock(&m_mutex);
        if (m_count == -1) {
            m_count = 0;
            first = true;
        }
        ++m_count;
        m_queue.append({path, time, repeat, image, withoutStrokes});
        m_notEmpty.wakeAll();
    }
    if (first)
        emit runSignal();
}

std::optional<FrameCache::Frame> FrameCache::take()
{
    QMutexLocker lock(&m_mutex);
    while (m_queue.isEmpty() && !m_closed)
        m_notEmpty.wait(&m_mutex);
    if (m_queue.isEmpty())
        return std::nullopt;
    --m_count;
    m_notFull.wakeAll();
    return m_queue.takeFirst();
}

void FrameCache::close()
{
    QMutexLocker lock(&m_mutex);
    m_closed = true;
    m_notEmpty.wakeAll();
    m_notFull.wakeAll();
}

void FrameCache::waitForRoom(qsizetype limit)
{
    QMutexLocker lock(&m_mutex);
    while (m_queue.size() > limit && !m_closed)
        m_notFull.wait(&m_mutex);
}

qint64 FrameCache::queueLength()
{
    QMutexLocker lock(&m_mutex);
    return m_queue.size();
}

double FrameCache::ssim(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 0.0;
    const QImage ga = a.convertToFormat(QImage::Format_Grayscale8);
    const QImage gb = b.convertToFormat(QImage::Format_Grayscale8);
    const int w = ga.width();
    const int h = ga.height();
    const double n = double(w) * h;

    double sumA = 0, sumB = 0;
    for (int y = 0; y < h; ++y) {
        const uchar *ra = ga.constScanLine(y);
        const uchar *rb = gb.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            sumA += ra[x];
            sumB += rb[x];
        }
    }
    const double muA = sumA / n;
    const double muB = sumB / n;
    double varA = 0, varB = 0, cov = 0;
    for (int y = 0; y < h; ++y) {
        const uchar *ra = ga.constScanLine(y);
        const uchar *rb = gb.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const double da = ra[x] - muA;
            const double db = rb[x] - muB;
            varA += da * da;
            varB += db * db;
            cov += da * db;
        }
    }
    // One pixel: N - 1 is 0 and the result is not a number, which counts as "different".
    varA /= (n - 1);
    varB /= (n - 1);
    cov /= (n - 1);
    const double sdA = std::sqrt(varA);
    const double sdB = std::sqrt(varB);
    constexpr double C1 = 6.5025;
    constexpr double C2 = 58.5225;
    constexpr double C3 = C2 / 2;
    const double s = ((2 * muA * muB + C1) * (2 * cov + C2)) / ((muA * muA + muB * muB + C1) * (varA + varB + C2));
    return s * (2 * sdA * sdB + C3) / (varA + varB + C3);
}
