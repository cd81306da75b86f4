// The thumbnail worker: a frame from the middle of a video fitted into 112 x 63, the music icon
// for files without a picture, and a report that always comes.

#include "core/getvideothumbnail.h"
#include "testsupport.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

// Runs the thumbnail worker on fixture and generated videos and checks the one image its
// outImageSig carries: 112 x 63 frames for wide videos, a 35 x 63 frame for a tall one, and the
// scaled music icon for a sound file, a missing path and a non-video. grab runs one worker and
// waits for its report. The icon cases run three workers at once. A picture counts as a real frame
// when a sampled pixel is mostly blue; the icon is recognised by exact equality with fallback().
class TestGetVideoThumbnail : public QObject
{
    Q_OBJECT

private:
    static QImage grab(const QString &path, QThread **workerThread = nullptr)
    {
        GetVideoThumbnail worker;
        worker.setUrl(QUrl::fromLocalFile(path));
        QSignalSpy spy(&worker, &GetVideoThumbnail::outImageSig);
        QThread *reportedOn = nullptr;
        // A direct connection runs the lambda on the emitting thread, so reportedOn records the
        // worker's thread and not the test's.
        connect(&worker, &GetVideoThumbnail::outImageSig, &worker, [&] { reportedOn = QThread::currentThread(); }, Qt::DirectConnection);
        worker.start();
        // wait() only sees emissions after it starts, so a report that came earlier leaves it
        // false with the spy already filled; only an empty spy after 15 s returns a null image.
        if (!spy.wait(15000) && spy.isEmpty())
            return QImage();
        // Lets the thread end before the worker on the stack is destroyed on return.
        worker.wait();
        if (workerThread)
            *workerThread = reportedOn;
        return spy.first().first().value<QImage>();
    }

    static QImage fallback()
    {
        // Scaled to exactly 112 x 63, ignoring aspect, so that == against a worker's icon compares
        // pixel for pixel.
        return QImage(QStringLiteral(":/new/1_1image/Resource/image/winOCRUI/1.1/music.note.tv.fill.svg"))
            .scaled(112, 63, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }

    // Mean brightness of the image's middle: the fixtures' background is a mid blue.
    static bool looksLikeFrame(const QImage &image)
    {
        // Sampled at half width and a third of the height. The tall video's colour 0x305070 has
        // red 48 and blue 112, so it passes.
        const QColor c = image.pixelColor(image.width() / 2, image.height() / 3);
        return c.blue() > c.red() && c.blue() > 60;
    }

private slots:
    void initTestCase() { QVERIFY(!fallback().isNull()); }

    void videoFrame_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        QTest::newRow("1920x1080") << QStringLiteral("latin_1920x1080.mp4") << QSize(112, 63);
        QTest::newRow("854x480") << QStringLiteral("latin_854x480.mp4") << QSize(112, 63);
    }
    void videoFrame()
    {
        QFETCH(QString, file);
        QFETCH(QSize, size);
        QThread *thread = nullptr;
        const QImage image = grab(TestSupport::fixture(file), &thread);
        QCOMPARE(image.size(), size);
        QVERIFY(image != fallback());
        QVERIFY(looksLikeFrame(image));
        QVERIFY(thread != QThread::currentThread());  // made and reported on the worker's thread
    }

    void tallVideoKeepsItsAspect()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tall.mp4"));
        QCOMPARE(QProcess::execute(QStringLiteral("ffmpeg"), {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                                               "color=c=0x305070:s=1080x1920:r=10:d=2", "-c:v", "libx264",
                                                               "-preset", "ultrafast", "-pix_fmt", "yuv420p", path}),
                 0);
        const QImage image = grab(path);
        // A 1080 x 1920 frame is limited by the height: 63 × 1080 / 1920 = 35.4, giving 35 wide.
        QCOMPARE(image.size(), QSize(35, 63));
        QVERIFY(looksLikeFrame(image));
    }

    void noPictureGivesTheIcon()
    {
        // Each of these waits out a 5 s timeout, so they run side by side, one worker each.
        const QStringList paths{TestSupport::fixture(QStringLiteral("speech_only.m4a")), QStringLiteral("/nonexistent/folder/missing.mp4"),
                                TestSupport::fixture(QStringLiteral("not_a_video.mp4"))};
        // Each spy is made before its worker starts, so no report is missed. The unique_ptrs keep
        // every worker alive until its own check.
        std::vector<std::unique_ptr<GetVideoThumbnail>> workers;
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const QString &path : paths) {
            workers.push_back(std::make_unique<GetVideoThumbnail>());
            workers.back()->setUrl(QUrl::fromLocalFile(path));
            spies.push_back(std::make_unique<QSignalSpy>(workers.back().get(), &GetVideoThumbnail::outImageSig));
            workers.back()->start();
        }
        for (size_t i = 0; i < workers.size(); ++i) {
            // 15 s leaves room for the 5 s timeout that each file waits out.
            QTRY_COMPARE_WITH_TIMEOUT(spies[i]->count(), 1, 15000);
            workers[i]->wait();
            const QImage image = spies[i]->first().first().value<QImage>();
            QVERIFY2(image.size() == QSize(112, 63), qPrintable(paths[i]));
            QVERIFY2(image == fallback(), qPrintable(paths[i]));
        }
    }
};

QTEST_MAIN(TestGetVideoThumbnail)
#include "tst_getvideothumbnail.moc"
