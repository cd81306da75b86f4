// The NV12 video reader: which files it opens, the timeline of its samples, and the contents and
// lifetime of a locked buffer, checked byte for byte against the ffmpeg program's own decoding.

#include "platform/videodecoder.h"
#include "testsupport.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

using namespace Quorvin;

namespace {

bool runFfmpeg(const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-loglevel", "error", "-y"} + arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning() << "ffmpeg failed:" << arguments << p.readAllStandardError();
        return false;
    }
    if (output)
        *output = p.readAllStandardOutput();
    return true;
}

// The luma plane of frame number `index` as the ffmpeg program decodes it, rows packed. The frame
// is written in its own planar YUV format (no conversion, hence no range scaling), whose first
// plane is the luma plane.
QByteArray referenceLuma(const QString &path, int index, const QSize &size)
{
    QByteArray raw;
    if (!runFfmpeg({"-i", path, "-vf", QStringLiteral("select=eq(n\\,%1)").arg(index), "-fps_mode", "passthrough",
                    "-frames:v", "1", "-f", "rawvideo", "-"},
                   &raw))
        return {};
    return raw.left(qsizetype(size.width()) * size.height());
}

QByteArray packedLuma(const LockedVideoBuffer &buffer)
{
    QByteArray out;
    for (int y = 0; y < buffer.size.height(); ++y)
        out.append(reinterpret_cast<const char *>(buffer.data) + qsizetype(y) * buffer.stride, buffer.size.width());
    return out;
}

// The mean absolute difference of two gray pictures of one size (255 when the sizes differ).
double meanDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 255;
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar *p = a.constScanLine(y);
        const uchar *q = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x)
            sum += qAbs(int(p[x]) - int(q[x]));
    }
    return double(sum) / (qint64(a.width()) * a.height());
}

// Sample number `index` of `path`, read from the start.
std::unique_ptr<VideoSample> sampleAt(const QString &path, int index, QSize *frameSize = nullptr)
{
    auto decoder = createVideoDecoder();
    if (!decoder->open(path))
        return nullptr;
    if (frameSize)
        *frameSize = decoder->currentMediaType()->frameSize;
    std::unique_ptr<VideoSample> sample;
    for (int i = 0; i <= index; ++i) {
        VideoReadResult r = decoder->readSample();
        if (!r.ok || r.endOfStream)
            return nullptr;
        sample = std::move(r.sample);
    }
    return sample;
}

QImage lockedLuma(VideoSample &sample)
{
    const auto buffer = sample.lock();
    if (!buffer)
        return {};
    QImage out = QImage(buffer->data, buffer->size.width(), buffer->size.height(), buffer->stride,
                        QImage::Format_Grayscale8)
                     .copy();
    sample.unlock();
    return out;
}

int maxDifference(const QByteArray &a, const QByteArray &b)
{
    int worst = 0;
    for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i)
        worst = qMax(worst, qAbs(int(uchar(a[i])) - int(uchar(b[i]))));
    return worst;
}

}  // namespace

class TestVideoDecoder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void rejectsFilesWithoutVideo_data();
    void rejectsFilesWithoutVideo();
    void needsStartUp();

    void deliversEveryFrameOnTheTimeline_data();
    void deliversEveryFrameOnTheTimeline();
    void startTimeIsTakenOff();

    void lockedBufferIsNv12WithTheRealStride_data();
    void lockedBufferIsNv12WithTheRealStride();
    void convertsOtherPixelFormats();
    void lockedBufferOutlivesTheReader();
    void lumaRegionIsTheLockedPlanesRegion_data();
    void lumaRegionIsTheLockedPlanesRegion();

    void turnedStreamsAreDeliveredUpright_data();
    void turnedStreamsAreDeliveredUpright();
    void readsTheStreamPlayersShow_data();
    void readsTheStreamPlayersShow();

private:
    QTemporaryDir m_dir;
    VideoDecodingScope m_scope;
};

void TestVideoDecoder::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_scope.ok());
    QVERIFY2(QFile::exists(TestSupport::fixture("latin_854x480.mp4")), "fixtures missing");
}

void TestVideoDecoder::rejectsFilesWithoutVideo_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("missing") << TestSupport::fixture("no_such_file.mp4");
    QTest::newRow("sound only") << TestSupport::fixture("speech_only.m4a");
    QTest::newRow("wav") << TestSupport::fixture("speech.wav");
    QTest::newRow("text named .mp4") << TestSupport::fixture("not_a_video.mp4");
    QTest::newRow("folder") << TestSupport::fixturesDir();
}

void TestVideoDecoder::rejectsFilesWithoutVideo()
{
    QFETCH(QString, path);
    auto decoder = createVideoDecoder();
    QString error;
    QVERIFY(!decoder->open(path, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!decoder->currentMediaType());
    QVERIFY(!decoder->readSample().ok);
}

void TestVideoDecoder::needsStartUp()
{
    // The test holds one start-up for its whole run; a nested pair must not end it.
    {
        VideoDecodingScope inner;
        QVERIFY(inner.ok());
    }
    QVERIFY(createVideoDecoder()->open(TestSupport::fixture("latin_854x480.mp4")));

    shutDownVideoDecoding();
    QString error;
    QVERIFY(!createVideoDecoder()->open(TestSupport::fixture("latin_854x480.mp4"), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(startUpVideoDecoding());
}

void TestVideoDecoder::deliversEveryFrameOnTheTimeline_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("854x480") << "latin_854x480";
    QTest::newRow("1280x720") << "latin_1280x720";
}

void TestVideoDecoder::deliversEveryFrameOnTheTimeline()
{
    QFETCH(QString, name);
    const TestSupport::FixtureVideo video = TestSupport::fixtureVideo(name);
    auto decoder = createVideoDecoder();
    QString error;
    QVERIFY2(decoder->open(video.path, &error), qPrintable(error));
    const auto type = decoder->currentMediaType();
    QVERIFY(type);
    QCOMPARE(type->subtype, VideoSubtype::NV12);
    QCOMPARE(type->frameSize, QSize(video.width, video.height));

    const qint64 frameTicks = 10000000 / video.fps;
    const int expectedFrames = int(video.durationMs * video.fps / 1000);
    int frames = 0;
    for (;;) {
        VideoReadResult r = decoder->readSample();
        QVERIFY(r.ok);
        if (r.endOfStream) {
            QVERIFY(!r.sample);
            break;
        }
        QVERIFY(r.sample);
        QCOMPARE(r.timestamp, r.sample->timestamp());
        QCOMPARE(r.timestamp, frames * frameTicks);  // presentation order, from 0
        ++frames;
        QVERIFY(frames <= expectedFrames);
    }
    QCOMPARE(frames, expectedFrames);
    // The end stays the end.
    const VideoReadResult after = decoder->readSample();
    QVERIFY(after.ok && after.endOfStream);
}

void TestVideoDecoder::startTimeIsTakenOff()
{
    // Transport streams commonly start at 1.4 s; the samples still count from 0.
    const QString path = m_dir.filePath("offset.ts");
    QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "testsrc=s=160x120:r=25:d=1", "-c:v", "libx264", "-preset", "ultrafast",
                       "-pix_fmt", "yuv420p", "-output_ts_offset", "3", path}));
    auto decoder = createVideoDecoder();
    QVERIFY(decoder->open(path));
    QList<qint64> times;
    for (VideoReadResult r = decoder->readSample(); r.ok && !r.endOfStream; r = decoder->readSample())
        times.append(r.timestamp);
    QCOMPARE(times.size(), 25);
    QCOMPARE(times.first(), 0);
    QCOMPARE(times.at(1), 400000);
    QCOMPARE(times.last(), 24 * 400000);
}

void TestVideoDecoder::lockedBufferIsNv12WithTheRealStride_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("frameIndex");
    // 854 is not a multiple of 4: rows that assumed 4-byte alignment would shear.
    QTest::newRow("854x480, Hello World") << "latin_854x480" << 30;
    QTest::newRow("1280x720, two lines") << "latin_1280x720" << 150;
}

void TestVideoDecoder::lockedBufferIsNv12WithTheRealStride()
{
    QFETCH(QString, name);
    QFETCH(int, frameIndex);
    const TestSupport::FixtureVideo video = TestSupport::fixtureVideo(name);
    auto decoder = createVideoDecoder();
    QVERIFY(decoder->open(video.path));
    std::unique_ptr<VideoSample> sample;
    for (int i = 0; i <= frameIndex; ++i) {
        VideoReadResult r = decoder->readSample();
        QVERIFY(r.ok && !r.endOfStream);
        sample = std::move(r.sample);
    }
    QString error;
    const auto buffer = sample->lock(&error);
    QVERIFY2(buffer, qPrintable(error));
    QCOMPARE(buffer->size, QSize(video.width, video.height));
    QVERIFY(buffer->stride >= video.width);
    QCOMPARE(buffer->length, qsizetype(buffer->stride) * (video.height + video.height / 2));

    const QByteArray expected = referenceLuma(video.path, frameIndex, buffer->size);
    QCOMPARE(expected.size(), qsizetype(video.width) * video.height);
    QVERIFY(packedLuma(*buffer) == expected);

    // Chroma: U and V interleaved after the luma plane; the background colour 0x305070 has
    // U about 147 and V about 112 (BT.601), so a swapped or planar layout shows.
    const uchar *chroma = buffer->data + qsizetype(buffer->stride) * video.height;
    const uchar *pixel = chroma + qsizetype(buffer->stride) * (video.height / 8) + 2 * (video.width / 16);
    QVERIFY2(qAbs(pixel[0] - 147) <= 3, qPrintable(QString::number(pixel[0])));
    QVERIFY2(qAbs(pixel[1] - 112) <= 3, qPrintable(QString::number(pixel[1])));
    sample->unlock();
}

void TestVideoDecoder::convertsOtherPixelFormats()
{
    // A 4:4:4 stream of odd size goes through the conversion to NV12.
    const QString path = m_dir.filePath("yuv444.mp4");
    QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "testsrc=s=75x45:r=25:d=1", "-c:v", "libx264", "-preset", "ultrafast",
                       "-pix_fmt", "yuv444p", path}));
    auto decoder = createVideoDecoder();
    QVERIFY(decoder->open(path));
    QCOMPARE(decoder->currentMediaType()->frameSize, QSize(75, 45));
    std::unique_ptr<VideoSample> sample;
    for (int i = 0; i <= 10; ++i)
        sample = decoder->readSample().sample;
    QVERIFY(sample);
    const auto buffer = sample->lock();
    QVERIFY(buffer);
    QCOMPARE(buffer->size, QSize(75, 45));
    QVERIFY(buffer->stride >= 76);  // a chroma row holds 38 U/V pairs
    QCOMPARE(buffer->length, qsizetype(buffer->stride) * (45 + 23));
    const QByteArray expected = referenceLuma(path, 10, buffer->size);
    QCOMPARE(expected.size(), 75 * 45);
    QVERIFY(maxDifference(packedLuma(*buffer), expected) <= 2);
}

void TestVideoDecoder::lockedBufferOutlivesTheReader()
{
    const TestSupport::FixtureVideo video = TestSupport::fixtureVideo("latin_854x480");
    auto decoder = createVideoDecoder();
    QVERIFY(decoder->open(video.path));
    std::unique_ptr<VideoSample> held;
    for (int i = 0; i <= 30; ++i)
        held = decoder->readSample().sample;
    const auto buffer = held->lock();
    QVERIFY(buffer);
    // The reader goes on (its picture pool is reused) and is then destroyed; the buffer held by
    // the consumer stays as it was.
    for (int i = 0; i < 40; ++i)
        QVERIFY(decoder->readSample().sample);
    decoder.reset();
    QVERIFY(packedLuma(*buffer) == referenceLuma(video.path, 30, buffer->size));
}

void TestVideoDecoder::lumaRegionIsTheLockedPlanesRegion_data()
{
    QTest::addColumn<QString>("file");  // a fixture name, or "yuv444" for a file made here
    QTest::addColumn<QRect>("region");
    QTest::addColumn<QRect>("expected");  // the part inside the frame
    // 854 is not a multiple of 4: a copy that assumed aligned rows would shear.
    QTest::newRow("bottom band of 854x480") << "latin_854x480" << QRect(0, 320, 854, 160) << QRect(0, 320, 854, 160);
    QTest::newRow("odd offset inside 1280x720") << "latin_1280x720" << QRect(101, 451, 333, 77) << QRect(101, 451, 333, 77);
    QTest::newRow("reaching past the frame") << "latin_854x480" << QRect(800, 400, 200, 200) << QRect(800, 400, 54, 80);
    // A format whose picture is not 4:2:0 goes through the NV12 buffer.
    QTest::newRow("4:4:4 picture") << "yuv444" << QRect(10, 5, 41, 23) << QRect(10, 5, 41, 23);
}

// The region cut straight out of the decoded picture holds the bytes that the locked NV12 buffer
// of the same frame holds there, and the picture is let go.
void TestVideoDecoder::lumaRegionIsTheLockedPlanesRegion()
{
    QFETCH(QString, file);
    QFETCH(QRect, region);
    QFETCH(QRect, expected);
    QString path;
    if (file == QLatin1String("yuv444")) {
        path = m_dir.filePath("luma444.mp4");
        QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "testsrc=s=75x45:r=25:d=1", "-c:v", "libx264", "-preset", "ultrafast",
                           "-pix_fmt", "yuv444p", path}));
    } else {
        path = TestSupport::fixtureVideo(file).path;
    }
    // Two readers over the same file give the same frames: one locks, one crops.
    auto locking = createVideoDecoder();
    auto cropping = createVideoDecoder();
    QVERIFY(locking->open(path));
    QVERIFY(cropping->open(path));
    for (int i = 0; i <= 20; ++i) {
        VideoReadResult a = locking->readSample();
        VideoReadResult b = cropping->readSample();
        QVERIFY(a.ok && b.ok && a.sample && b.sample);
        if (i % 10 != 0)
            continue;
        const auto buffer = a.sample->lock();
        QVERIFY(buffer);
        const QImage want = QImage(buffer->data, buffer->size.width(), buffer->size.height(), buffer->stride,
                                   QImage::Format_Grayscale8)
                                .copy(expected);
        QString error;
        const QImage got = b.sample->takeLumaRegion(region, &error);
        QVERIFY2(!got.isNull(), qPrintable(error));
        QCOMPARE(got.format(), QImage::Format_Grayscale8);
        QCOMPARE(got.size(), expected.size());
        for (int y = 0; y < got.height(); ++y)
            QVERIFY2(std::memcmp(got.constScanLine(y), want.constScanLine(y), size_t(got.width())) == 0,
                     qPrintable(QStringLiteral("frame %1, row %2").arg(i).arg(y)));
    }
    // A region wholly outside the frame gives nothing, with a reason.
    VideoReadResult r = cropping->readSample();
    QVERIFY(r.ok && r.sample);
    QString error;
    QVERIFY(r.sample->takeLumaRegion(QRect(5000, 5000, 10, 10), &error).isNull());
    QVERIFY(!error.isEmpty());
}

void TestVideoDecoder::turnedStreamsAreDeliveredUpright_data()
{
    QTest::addColumn<QString>("name");
    // The 854 x 480 video stored turned, with the display matrix that turns it back.
    QTest::newRow("a quarter clockwise (a phone's portrait)") << "rotated90_854x480";
    QTest::newRow("a half") << "rotated180_854x480";
    QTest::newRow("three quarters") << "rotated270_854x480";
}

// Frames, sizes and regions are those of the picture players show: the same as the unturned
// original's, but for the second encoding's small differences. Read unturned (or turned the
// wrong way), the subtitle band holds the side or the top of the picture instead.
void TestVideoDecoder::turnedStreamsAreDeliveredUpright()
{
    QFETCH(QString, name);
    const QString original = TestSupport::fixture("latin_854x480.mp4");
    const QString turned = TestSupport::fixture(name + ".mp4");
    QSize size;
    std::unique_ptr<VideoSample> want = sampleAt(original, 30);
    std::unique_ptr<VideoSample> got = sampleAt(turned, 30, &size);
    QVERIFY(want && got);
    QCOMPARE(size, QSize(854, 480));
    const QImage wantPicture = lockedLuma(*want);
    const QImage gotPicture = lockedLuma(*got);
    QCOMPARE(gotPicture.size(), QSize(854, 480));
    const double whole = meanDifference(gotPicture, wantPicture);
    QVERIFY2(whole < 3, qPrintable(QString::number(whole)));
    // Chroma turned with it: the background's U and V (about 147 and 112) where they belong.
    const auto buffer = got->lock();
    QVERIFY(buffer);
    const uchar *pixel = buffer->data + qsizetype(buffer->stride) * (480 + 480 / 8) + 2 * (854 / 16);
    QVERIFY2(qAbs(pixel[0] - 147) <= 4 && qAbs(pixel[1] - 112) <= 4, qPrintable(QStringLiteral("%1 %2").arg(pixel[0]).arg(pixel[1])));
    got->unlock();

    // The subtitle band ("Hello World" at 1.2 s) cut straight from the decoded picture.
    const QRect band(40, 380, 774, 80);
    std::unique_ptr<VideoSample> cropped = sampleAt(turned, 30);
    QVERIFY(cropped);
    QString error;
    const QImage part = cropped->takeLumaRegion(band, &error);
    QVERIFY2(!part.isNull(), qPrintable(error));
    const QImage wantPart = wantPicture.copy(band);
    const double inBand = meanDifference(part, wantPart);
    QVERIFY2(inBand < 4, qPrintable(QString::number(inBand)));
    // The band holds the text: it differs from the picture a frame without subtitles has there.
    std::unique_ptr<VideoSample> empty = sampleAt(original, 5);
    QVERIFY(empty);
    QVERIFY(meanDifference(wantPart, lockedLuma(*empty).copy(band)) > 3 * inBand + 2);
}

void TestVideoDecoder::readsTheStreamPlayersShow_data()
{
    QTest::addColumn<QString>("file");
    // A blank 160 x 90 stream of one second comes first in both.
    QTest::newRow("the default stream (mp4)") << "smallfirst_854x480.mp4";
    QTest::newRow("the largest stream, none marked (Matroska)") << "smallfirst_854x480.mkv";
}

// The small first stream is passed over: every frame of the 854 x 480 video is read, the same
// as from the file that holds it alone (the stream was copied, not encoded again).
void TestVideoDecoder::readsTheStreamPlayersShow()
{
    QFETCH(QString, file);
    auto main = createVideoDecoder();
    auto both = createVideoDecoder();
    QVERIFY(main->open(TestSupport::fixture("latin_854x480.mp4")));
    QString error;
    QVERIFY2(both->open(TestSupport::fixture(file), &error), qPrintable(error));
    QCOMPARE(both->currentMediaType()->frameSize, QSize(854, 480));
    int frames = 0;
    for (;;) {
        VideoReadResult a = main->readSample();
        VideoReadResult b = both->readSample();
        QVERIFY(a.ok && b.ok);
        QCOMPARE(b.endOfStream, a.endOfStream);
        if (a.endOfStream)
            break;
        QCOMPARE(b.timestamp, a.timestamp);
        if (frames % 50 == 30)
            QVERIFY(lockedLuma(*b.sample) == lockedLuma(*a.sample));
        ++frames;
    }
    QCOMPARE(frames, 250);
}

QTEST_GUILESS_MAIN(TestVideoDecoder)
#include "tst_videodecoder.moc"
