// The sound decoder: 16 kHz mono float buffers with their positions, from videos and sound-only
// files, the stop flag, early end by the handler, and files without a sound track.

#include "platform/audiodecoder.h"
#include "testsupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <vector>

using Quorvin::AudioDecoder;

class TestAudioDecoder : public QObject
{
    Q_OBJECT

private:
    // Everything one decode delivered: all samples concatenated in order, and for each handler
    // call its position in ms and its sample count, so positions[i] and counts[i] describe the
    // same buffer.
    struct Collected
    {
        std::vector<float> samples;
        QList<qint64> positions;
        QList<int> counts;
    };

    // Decodes the file from seekMs with a handler that keeps every buffer and always returns true.
    // Only the end of the track, a failure or the decoder's own stop can end the run. The
    // decoder's error text is copied out whenever asked for, even after success, where callers
    // expect it empty.
    static AudioDecoder::Result decodeAll(const QString &path, Collected *c, qint64 seekMs = 0, QString *error = nullptr)
    {
        AudioDecoder decoder;
        const auto r = decoder.decode(path, seekMs, [c](qint64 pos, const float *s, int n) {
            c->positions.append(pos);
            c->counts.append(n);
            c->samples.insert(c->samples.end(), s, s + n);
            return true;
        });
        if (error)
            *error = decoder.errorText();
        return r;
    }

    // Root mean square of s over [from, to), with to clipped to the buffer size; an empty or
    // reversed range gives 0 instead of dividing by zero. At 16 kHz, 0 to 6000 covers the first
    // 0.375 s.
    static double rms(const std::vector<float> &s, size_t from, size_t to)
    {
        double sum = 0;
        to = std::min(to, s.size());
        for (size_t i = from; i < to; ++i)
            sum += double(s[i]) * s[i];
        return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
    }

private slots:
    void decodesWholeTrack_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("durationMs");
        // A duration of -1 skips the length check below; only the video row compares its sample
        // count with a known length.
        QTest::newRow("wav") << "speech.wav" << qint64(-1);
        QTest::newRow("m4a sound only") << "speech_only.m4a" << qint64(-1);
        QTest::newRow("mp4 video with AAC") << "latin_1280x720.mp4" << qint64(10000);
    }
    void decodesWholeTrack()
    {
        QFETCH(QString, file);
        QFETCH(qint64, durationMs);
        Collected c;
        QString error;
        QCOMPARE(decodeAll(TestSupport::fixture(file), &c, 0, &error), AudioDecoder::Result::Finished);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(!c.samples.empty());
        // At 16 samples per millisecond a 10000 ms track gives about 160000 samples; a difference
        // under 100 ms (1600 samples) passes.
        if (durationMs > 0)
            QVERIFY2(std::abs(double(c.samples.size()) / 16.0 - double(durationMs)) < 100.0, qPrintable(QString::number(c.samples.size())));
        // Positions start near 0 and grow with the samples delivered.
        QVERIFY(c.positions.first() < 50);
        for (int i = 1; i < c.positions.size(); ++i)
            QVERIFY(c.positions[i] >= c.positions[i - 1]);
        // Each buffer's reported position must lie within 70 ms of the time implied by the samples
        // before it: after 32000 samples a buffer should report about 2000 ms.
        qint64 delivered = 0;
        for (int i = 0; i < c.positions.size(); ++i) {
            QVERIFY2(std::abs(c.positions[i] - delivered / 16) <= 70, qPrintable(QStringLiteral("buffer %1 at %2 ms after %3 samples").arg(i).arg(c.positions[i]).arg(delivered)));
            delivered += c.counts[i];
        }
        // The speech fixture: 0.5 s of silence, speech, 2 s of silence, speech.
        QVERIFY(rms(c.samples, 0, 6000) < 0.01);
        // Samples 8000 to 24000 span 0.5 s to 1.5 s, inside the first speech, while the check
        // above stays inside the leading half second of silence.
        QVERIFY(rms(c.samples, 8000, 8000 + 16000) > 0.02);
    }

    void downmixesAndResamples()
    {
        // A 48 kHz stereo tone: one channel at 440 Hz, the other silent; mono = half the amplitude.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tone.mka"));
        QCOMPARE(QProcess::execute(QStringLiteral("ffmpeg"),
                                   {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                    "sine=frequency=440:sample_rate=48000:duration=2", "-af", "pan=stereo|c0=c0|c1=0*c0",
                                    "-c:a", "flac", path}),
                 0);
        Collected c;
        QCOMPARE(decodeAll(path, &c), AudioDecoder::Result::Finished);
        // Two seconds at 16 kHz is 32000 samples whatever the source rate, which shows the 48 kHz
        // input was resampled; the rms skips the first 1600 samples (0.1 s).
        QVERIFY(std::abs(double(c.samples.size()) - 32000.0) < 200.0);
        const double r = rms(c.samples, 1600, 30000);
        // A sine of amplitude 1/8 (ffmpeg's default) is 0.0884 rms; downmixed to mono, half or 1/sqrt(2) of it.
        QVERIFY2(r > 0.03 && r < 0.07, qPrintable(QString::number(r)));
    }

    void seekStartsNearTheWantedTime()
    {
        Collected c;
        QCOMPARE(decodeAll(TestSupport::fixture(QStringLiteral("latin_854x480.mp4")), &c, 6000), AudioDecoder::Result::Finished);
        QVERIFY(!c.positions.isEmpty());
        // The first buffer lands at or before the wanted 6000 ms and no more than 2 s earlier, and
        // decoding then runs on past 9800 ms.
        QVERIFY2(c.positions.first() <= 6000 && c.positions.first() > 4000, qPrintable(QString::number(c.positions.first())));
        QVERIFY(c.positions.last() > 9800);
    }

    void handlerEndsEarly()
    {
        AudioDecoder decoder;
        int calls = 0;
        const auto r = decoder.decode(TestSupport::fixture(QStringLiteral("speech.wav")), 0, [&](qint64, const float *, int) {
            // The handler returns false on its third call; that ends decoding yet still counts as
            // Finished, and no fourth call follows.
            return ++calls < 3;
        });
        QCOMPARE(r, AudioDecoder::Result::Finished);
        QCOMPARE(calls, 3);
    }

    void stopFlag()
    {
        AudioDecoder decoder;
        std::atomic_bool stop{false};
        int calls = 0;
        const auto r = decoder.decode(TestSupport::fixture(QStringLiteral("latin_1280x720.mp4")), 0,
                                      [&](qint64, const float *, int) {
                                          // The flag is set inside the second call; the run must
                                          // end as Stopped, with at most one more buffer delivered
                                          // before the decoder notices.
                                          if (++calls == 2)
                                              stop = true;
                                          return true;
                                      },
                                      &stop);
        QCOMPARE(r, AudioDecoder::Result::Stopped);
        QVERIFY(calls <= 3);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing file") << QStringLiteral("/nonexistent/missing.mp4");
        QTest::newRow("text named .mp4") << TestSupport::fixture(QStringLiteral("not_a_video.mp4"));
    }
    void failures()
    {
        QFETCH(QString, path);
        Collected c;
        QString error;
        QCOMPARE(decodeAll(path, &c, 0, &error), AudioDecoder::Result::Failed);
        QVERIFY(!error.isEmpty());
        // A failed decode hands nothing to the handler.
        QVERIFY(c.samples.empty());
    }

    void videoWithoutSound()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("silent.mp4"));
        QCOMPARE(QProcess::execute(QStringLiteral("ffmpeg"), {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                                               "color=c=black:s=160x90:r=10:d=1", "-c:v", "libx264", path}),
                 0);
        Collected c;
        QString error;
        QCOMPARE(decodeAll(path, &c, 0, &error), AudioDecoder::Result::Failed);
        // A file with only a picture track fails, and the error text is the decoder's message for
        // a missing sound track.
        QVERIFY2(error.contains(QStringLiteral("没有可解码的音轨")), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestAudioDecoder)
#include "tst_audiodecoder.moc"
