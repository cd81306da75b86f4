// Frame cache of the player-driven path: similarity skipping, the last similar frame kept at a
// change, the end marker, blocking take and close, file names and clean-up.
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cmath>
#include <csignal>

#include <sys/resource.h>

#include "core/framecache.h"
#include "engines/ocrtestimages.h"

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

// Closes the cache and takes every queued entry.
QList<FrameCache::Frame> drainFrames(FrameCache &cache)
{
    cache.close();
    QList<FrameCache::Frame> frames;
    while (auto f = cache.take())
        frames << *f;
    return frames;
}
QList<qint64> timesOf(const QList<FrameCache::Frame> &frames)
{
    QList<qint64> times;
    for (const FrameCache::Frame &f : frames)
        times << f.time;
    return times;
}
// The times of the entries written as files (recognised by the worker), and of the repeats.
QList<qint64> storedTimes(const QList<FrameCache::Frame> &frames)
{
    QList<qint64> times;
    for (const FrameCache::Frame &f : frames)
        if (!f.repeat && !f.path.isEmpty())
            times << f.time;
    return times;
}
QList<qint64> repeatTimes(const QList<FrameCache::Frame> &frames)
{
    QList<qint64> times;
    for (const FrameCache::Frame &f : frames)
        if (f.repeat) {
            times << f.time;
            if (!f.path.isEmpty())
                times << -1;  // a repeat never has a file
        }
    return times;
}

QList<qint64> drain(FrameCache &cache)
{
    cache.close();
    QList<qint64> times;
    while (auto f = cache.take()) {
        // A queued frame whose file is gone shows as -1; the end marker has no file.
        if (f->path.isEmpty() || QFileInfo::exists(f->path))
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

    // Frames: A A A B B C end. Written: A@0 (first), B@120 and C@200; the others are queued in
    // their place as repeats of the frame before them, then the marker.
    void storesChangesAndRepeatsTheRest()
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
        QVERIFY(cache.pushEnd(250));
        QCOMPARE(run.count(), 1);
        const QList<FrameCache::Frame> frames = drainFrames(cache);
        QCOMPARE(timesOf(frames), (QList<qint64>{0, 40, 80, 120, 160, 200, 250}));
        QCOMPARE(storedTimes(frames), (QList<qint64>{0, 120, 200}));
        QCOMPARE(repeatTimes(frames), (QList<qint64>{40, 80, 160}));
        for (const FrameCache::Frame &f : frames)
            QVERIFY(f.path.isEmpty() || QFileInfo::exists(f.path));
    }

    // A subtitle appearing, changing by one character or going away over the same or a moving
    // picture is always recognised; over a still picture the same subtitle is not recognised
    // again (over a moving one it may be), a frame without a subtitle always is, and every frame
    // offered gives an entry.
    void subtitleChangesAreNeverSkipped_data()
    {
        QTest::addColumn<QString>("video");
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<QList<qint64>>("stored");
        QTest::addColumn<bool>("onlyThese");
        // "Hello." 0.5-2.5 s, "Hello!" 2.5-4.5 s, nothing, "Yes, sir" 5-7 s, "Yes. sir" 7-9 s.
        // Frames without a subtitle are each stored: what is read into the bare picture is not
        // carried over to the next one.
        QTest::newRow("empty, then a subtitle") << "neighbours_1280x720" << QList<qint64>{200, 400, 1000, 1400}
                                                << QList<qint64>{200, 400, 1000} << true;
        QTest::newRow("one character differs") << "neighbours_1280x720" << QList<qint64>{1500, 2000, 3000, 6000, 8000}
                                               << QList<qint64>{1500, 3000, 6000, 8000} << true;
        // Moving background: "Hello World" 0.5-2.5 s, "The quick brown fox" 3-5 s.
        QTest::newRow("moving picture, same subtitle, then another") << "moving_1280x720"
                                                                     << QList<qint64>{1000, 1400, 1800, 2200, 3500}
                                                                     << QList<qint64>{1000, 3500} << false;
        QTest::newRow("moving picture, subtitle goes away") << "moving_1280x720" << QList<qint64>{4000, 4800, 5200}
                                                            << QList<qint64>{4000, 5200} << false;
        QTest::newRow("moving picture without a subtitle") << "moving_1280x720" << QList<qint64>{100, 200, 300, 400}
                                                           << QList<qint64>{100, 200, 300, 400} << true;
    }
    void subtitleChangesAreNeverSkipped()
    {
        QFETCH(QString, video);
        QFETCH(QList<qint64>, times);
        QFETCH(QList<qint64>, stored);
        QFETCH(bool, onlyThese);
        FrameCache cache;
        for (qint64 t : times) {
            const QImage frame = OcrTestImages::fixtureFrame(video, t);
            QVERIFY(!frame.isNull());
            // The lower third, as a task's region would cut it.
            QVERIFY(cache.push(frame.copy(0, 480, 1280, 240), t));
        }
        QVERIFY(cache.pushEnd(9999));
        const QList<FrameCache::Frame> frames = drainFrames(cache);
        // Every frame offered has its entry, in order; repeats may fill the times between.
        QList<qint64> offered;
        for (qint64 t : timesOf(frames)) {
            if (times.contains(t) || t == 9999)
                offered << t;
        }
        QCOMPARE(offered, times + QList<qint64>{9999});
        const QList<qint64> got = storedTimes(frames);
        if (onlyThese)
            QCOMPARE(got, stored);
        for (qint64 t : stored)
            QVERIFY2(got.contains(t), qPrintable(QString::number(t)));
    }

    // The same subtitle in frames far apart (a fast playback rate) stood on the screen between
    // them too (frames the player dropped): the times between get repeats at the multiples of the
    // spacing, so that a subtitle seen in two frames still gives the merge enough readings, at the
    // same times whichever frames were dropped. A change, a frame
    // without a subtitle, or frames close together get none.
    void repeatsFillTheTimesBetweenFarFrames_data()
    {
        QTest::addColumn<QList<int>>("variants");  // frame(variant) per offered frame; 0 has no subtitle
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<QList<qint64>>("expected");  // every entry before the marker
        QTest::addColumn<QList<qint64>>("stored");
        QTest::newRow("two frames 400 ms apart") << QList<int>{1, 1} << QList<qint64>{1000, 1400}
                                                 << QList<qint64>{1000, 1100, 1200, 1300, 1400} << QList<qint64>{1000};
        QTest::newRow("three frames 300 ms apart") << QList<int>{2, 2, 2} << QList<qint64>{0, 300, 600}
                                                   << QList<qint64>{0, 100, 200, 300, 400, 500, 600} << QList<qint64>{0};
        QTest::newRow("an uneven gap") << QList<int>{1, 1} << QList<qint64>{0, 330}
                                       << QList<qint64>{0, 100, 200, 330} << QList<qint64>{0};
        // The repeats lie on the multiples of the spacing, wherever the frames around the gap fell.
        QTest::newRow("frames off the grid") << QList<int>{1, 1} << QList<qint64>{40, 440}
                                             << QList<qint64>{40, 100, 200, 300, 440} << QList<qint64>{40};
        QTest::newRow("frames at the normal spacing") << QList<int>{1, 1, 1} << QList<qint64>{0, 100, 240}
                                                      << QList<qint64>{0, 100, 240} << QList<qint64>{0};
        QTest::newRow("another subtitle 400 ms later") << QList<int>{1, 3, 3} << QList<qint64>{0, 400, 800}
                                                       << QList<qint64>{0, 400, 500, 600, 700, 800} << QList<qint64>{0, 400};
        QTest::newRow("no subtitle in either frame") << QList<int>{0, 0} << QList<qint64>{0, 400}
                                                     << QList<qint64>{0, 400} << QList<qint64>{0, 400};
    }
    void repeatsFillTheTimesBetweenFarFrames()
    {
        QFETCH(QList<int>, variants);
        QFETCH(QList<qint64>, times);
        QFETCH(QList<qint64>, expected);
        QFETCH(QList<qint64>, stored);
        FrameCache cache;
        for (int i = 0; i < times.size(); ++i)
            QVERIFY(cache.push(frame(variants[i]), times[i]));
        QVERIFY(cache.pushEnd(9999));
        const QList<FrameCache::Frame> frames = drainFrames(cache);
        QCOMPARE(timesOf(frames), expected + QList<qint64>{9999});
        QCOMPARE(storedTimes(frames), stored);
    }

    void unchangedRegionGivesFirstRepeatsAndMarker()
    {
        FrameCache cache;
        for (int t = 0; t <= 400; t += 40)
            cache.push(frame(2), t);
        QVERIFY(cache.pushEnd(450));
        const QList<FrameCache::Frame> frames = drainFrames(cache);
        QCOMPARE(frames.size(), 12);
        QCOMPARE(storedTimes(frames), QList<qint64>{0});
        QCOMPARE(repeatTimes(frames).size(), 10);
        QVERIFY(frames.last().path.isEmpty() && !frames.last().repeat);
        // The marker and the repeats are queued without a file: only the first frame was written.
        QCOMPARE(QDir(cache.folderPath()).entryList(QDir::Files), QStringList{"0.jpg"});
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

    // A temporary folder that cannot be made (here: TMPDIR names a path inside a file), or one with
    // no room left (here: the process may not write a single byte to a file, which a full disk
    // looks like), is reported instead of losing every frame without a word.
    void unusableFolderIsReported_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("folder cannot be made") << false;
        QTest::newRow("no room for a frame") << true;
    }
    void unusableFolderIsReported()
    {
        QFETCH(bool, full);
        QTemporaryDir dir;
        const QByteArray savedTmp = qgetenv("TMPDIR");
        if (!full) {
            QFile blocker(dir.filePath("not_a_folder"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.close();
            qputenv("TMPDIR", QFile::encodeName(blocker.fileName() + "/tmp"));
        }
        FrameCache cache;
        qputenv("TMPDIR", savedTmp);
        if (savedTmp.isNull())
            qunsetenv("TMPDIR");
        QCOMPARE(cache.isUsable(), full);
        QSignalSpy run(&cache, &FrameCache::runSignal);

        rlimit saved{};
        if (full) {
            QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit none = saved;
            none.rlim_cur = 0;
            QVERIFY(setrlimit(RLIMIT_FSIZE, &none) == 0);
        }
        const bool pushed = cache.push(frame(1), 1000);
        if (full)
            QVERIFY(setrlimit(RLIMIT_FSIZE, &saved) == 0);
        QVERIFY(!pushed);
        QVERIFY2(cache.errorString().contains(full ? QStringLiteral("无法写入视频帧") : QStringLiteral("创建视频帧文件夹")),
                 qPrintable(cache.errorString()));
        QCOMPARE(run.count(), 0);
        if (full)
            QVERIFY(QDir(cache.folderPath()).entryList(QDir::Files).isEmpty());  // no empty frame file left
        else
            QVERIFY(cache.folderPath().isEmpty());
        // The end marker needs no file: a run can still be ended through the queue.
        QVERIFY(cache.pushEnd(2000));
        QCOMPARE(drain(cache), QList<qint64>{2000});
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

    // A producer faster than the worker waits while more than the limit of frames wait: until
    // the worker takes one, or the run is over (the cache closed).
    void producerWaitsForRoomUntilATakeOrClose()
    {
        FrameCache cache;
        for (int i = 0; i < 3; ++i)
            QVERIFY(cache.pushEnd(100 * i));  // queued without a file
        cache.waitForRoom(3);  // not more than the limit: no wait
        QThread *producer = QThread::create([&] { cache.waitForRoom(2); });
        producer->start();
        QVERIFY(!producer->wait(100));  // three wait, two are allowed
        QVERIFY(cache.take().has_value());
        QVERIFY(producer->wait(5000));
        delete producer;

        QVERIFY(cache.pushEnd(300));
        producer = QThread::create([&] { cache.waitForRoom(0); });
        producer->start();
        QVERIFY(!producer->wait(100));
        cache.close();
        QVERIFY(producer->wait(5000));
        delete producer;
        QCOMPARE(cache.queueLength(), 3);  // closing drops nothing that waits
    }
};

QTEST_GUILESS_MAIN(TestFrameCache)
#include "tst_framecache.moc"
