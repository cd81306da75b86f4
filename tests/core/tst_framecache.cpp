// Frame cache of the player-driven path: similarity skipping, the last similar frame kept at a
// change, the end marker, blocking take and close, file names and clean-up.
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <cmath>

#include "core/framecache.h"

namespace {
// A subtitle-strip-like frame: dark background with a bright bar whose width encodes `text`.
QImage frame(int variant, QSize size = QSize(320, 60))
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(20, 30, 40));
    if (variant > 0) {
        QPainter p(&img);
        p.fillRect(QRect(10 + 7 * variant, 15, 40 + 37 * variant, 30), Qt::white);
        p.fillRect(QRect(200 - 11 * variant, 20, 20, 20), QColor(250, 200, 0));
    }
    return img;
}

QList<qint64> drain(FrameCache &cache)
{
    cache.close();
    QList<qint64> times;
    while (auto f = cache.take()) {
        if (QFileInfo::exists(f->path))  // a queued frame whose file is gone shows as -1
            times << f->time;
        else
            times << -1;
    }
    return times;
}
}  // namespace

class TestFrameCache : public QObject
{
    Q_OBJECT
private slots:
    void ssimValues()
    {
        QCOMPARE(FrameCache::ssim(frame(1), frame(1)), 1.0);
        QVERIFY(FrameCache::ssim(frame(1), frame(3)) < 0.7);
        QVERIFY(FrameCache::ssim(frame(0), frame(2)) < 0.7);
        QImage noisy = frame(2);
        noisy.setPixelColor(5, 5, Qt::red);
        QVERIFY(FrameCache::ssim(frame(2), noisy) > 0.7);
        // One pixel: not a number, so never "similar".
        const QImage px = frame(0, QSize(1, 1));
        QVERIFY(std::isnan(FrameCache::ssim(px, px)));
        // A region that changed size between frames is a change, not a crash.
        QCOMPARE(FrameCache::ssim(frame(1), frame(1, QSize(100, 60))), 0.0);
    }

    // Frames: A A A B B C end. Stored: A (first), A@80 (last of the A run) and B@120,
    // B@160 and C@200, then the marker.
    void storesFirstChangesAndLastSimilar()
    {
        FrameCache cache;
        QSignalSpy run(&cache, &FrameCache::runSignal);
        cache.push(frame(1), 0);
        QCOMPARE(run.count(), 1);
        cache.push(frame(1), 40);
        cache.push(frame(1), 80);
        cache.push(frame(3), 120);
        cache.push(frame(3), 160);
        cache.push(frame(5), 200);
        QImage marker(10, 10, QImage::Format_RGB888);
        marker.fill(Qt::red);
        cache.pushEnd(marker, 250);
        QCOMPARE(run.count(), 1);
        QCOMPARE(drain(cache), (QList<qint64>{0, 80, 120, 160, 200, 250}));
    }

    void unchangedRegionGivesFirstLastAndMarker()
    {
        FrameCache cache;
        for (int t = 0; t <= 400; t += 40)
            cache.push(frame(2), t);
        QImage marker(10, 10, QImage::Format_RGB888);
        marker.fill(Qt::red);
        cache.pushEnd(marker, 450);
        QCOMPARE(drain(cache), (QList<qint64>{0, 400, 450}));
    }

    void onePixelRegionStoresEveryFrame()
    {
        FrameCache cache;
        for (int t = 0; t < 5; ++t)
            cache.push(frame(0, QSize(1, 1)), t * 40);
        QCOMPARE(drain(cache).size(), 5);
    }

    void filesAreNamedByTimeAndRemovedWithTheCache()
    {
        QString folder;
        {
            FrameCache cache;
            folder = cache.folderPath();
            cache.push(frame(1), 1234);
            QVERIFY(QFileInfo::exists(folder + "/1234.jpg"));
            QCOMPARE(cache.pathFor(1234), folder + "/1234.jpg");
        }
        QVERIFY(!QFileInfo::exists(folder));
    }

    void unsavableFrameIsDropped()
    {
        FrameCache cache;
        QSignalSpy run(&cache, &FrameCache::runSignal);
        cache.push(QImage(), 0);  // a null image cannot be written
        QCOMPARE(run.count(), 0);
        QVERIFY(drain(cache).isEmpty());
    }

    void takeWaitsUntilAFrameOrClose()
    {
        FrameCache cache;
        std::optional<FrameCache::Frame> got;
        QThread *taker = QThread::create([&] { got = cache.take(); });
        taker->start();
        QVERIFY(!taker->wait(100));  // blocked on the empty queue
        cache.push(frame(1), 42);
        QVERIFY(taker->wait(5000));
        QVERIFY(got.has_value());
        QCOMPARE(got->time, 42);
        delete taker;

        bool ended = false;
        taker = QThread::create([&] { ended = !cache.take().has_value(); });
        taker->start();
        QVERIFY(!taker->wait(100));
        cache.close();
        QVERIFY(taker->wait(5000));
        QVERIFY(ended);
        delete taker;
    }
};

QTEST_GUILESS_MAIN(TestFrameCache)
#include "tst_framecache.moc"
