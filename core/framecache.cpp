#include "core/framecache.h"

#include <QDebug>
#include <QMutexLocker>

#include <cmath>

FrameCache::FrameCache(QObject *parent) : QObject(parent) {}

FrameCache::~FrameCache()
{
    qDebug() << "删除对象FrameCache";
}

QString FrameCache::pathFor(qint64 time) const
{
    return m_folder.path() + QLatin1Char('/') + QString::number(time) + QStringLiteral(".jpg");
}

void FrameCache::push(const QImage &frame, qint64 time)
{
    const QString path = pathFor(time);
    bool first;
    {
        QMutexLocker lock(&m_mutex);
        first = m_count == -1;
    }
    if (first) {
        m_reference = frame;
        store(path, frame, time);
        return;
    }
    const double s = ssim(m_reference, frame);
    qDebug() << "判断相似" << time << s;
    if (s > 0.7) {
        m_pendingSet = true;
        m_reference = frame;
        m_pending = frame;
        m_pendingTime = time;
        qDebug() << "跳过存储" << time << s;
        return;
    }
    storePending();
    store(path, frame, time);
}

void FrameCache::pushEnd(const QImage &marker, qint64 time)
{
    storePending();
    store(pathFor(time), marker, time);
}

void FrameCache::storePending()
{
    if (!m_pendingSet)
        return;
    store(pathFor(m_pendingTime), m_pending, m_pendingTime);
    m_pendingSet = false;
    qDebug() << "补齐关键字" << m_pendingTime;
}

void FrameCache::store(const QString &path, const QImage &image, qint64 time)
{
    if (!image.save(path, "JPG"))
        return;  // a frame that cannot be written is dropped
    bool first = false;
    {
        QMutexLocker lock(&m_mutex);
        if (m_count == -1) {
            m_count = 0;
            first = true;
        }
        ++m_count;
        m_queue.append({path, time});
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
    return m_queue.takeFirst();
}

void FrameCache::close()
{
    QMutexLocker lock(&m_mutex);
    m_closed = true;
    m_notEmpty.wakeAll();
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
