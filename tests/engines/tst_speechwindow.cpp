// What one call of the speech library gets: the window of a segment (with its 20 ms margin), the
// buffer (leading zero, the window, zeros up to 16012 samples), the prompt (last 1024 characters,
// the Chinese hint) and the sound kept without a copy for a run without voice activity detection.
#include <QTest>

#include <numeric>
#include <vector>

#include "engines/speechwindow.h"

namespace {
// A sound whose sample i has the value i, so that a buffer shows which samples it holds.
std::vector<float> ramp(int n)
{
    std::vector<float> v(size_t(n), 0.0f);
    std::iota(v.begin(), v.end(), 0.0f);
    return v;
}
}  // namespace

class TestSpeechWindow : public QObject
{
    Q_OBJECT

private slots:
    void window_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("sampleCount");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<qint64>("offsetMs");
        QTest::addColumn<int>("bufferLength");
        QTest::newRow("{320, 16320}: no margin, 11 zeros added") << 320 << 16320 << 20000 << 320 << 16320 << qint64(20) << 16012;
        QTest::newRow("{321, 16321}: margin on both sides") << 321 << 16321 << 20000 << 1 << 16641 << qint64(20) << 16641;
        QTest::newRow("{321, 16321} in a sound of exactly 16641") << 321 << 16321 << 16641 << 1 << 16641 << qint64(20) << 16641;
        QTest::newRow("end never past the last sample") << 321 << 16321 << 16400 << 1 << 16400 << qint64(20) << 16400;
        QTest::newRow("whole run {0, 0}: 16012 zeros") << 0 << 0 << 0 << 0 << 0 << qint64(0) << 16012;
        QTest::newRow("whole run of 10 s") << 0 << 160000 << 160000 << 0 << 160000 << qint64(0) << 160001;
        QTest::newRow("offset cut toward zero") << 16015 << 40000 << 50000 << 15695 << 40320 << qint64(1000) << 24626;
        QTest::newRow("short segment padded") << 8000 << 8800 << 50000 << 7680 << 9120 << qint64(500) << 16012;
    }
    void window()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, sampleCount);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(qint64, offsetMs);
        QFETCH(int, bufferLength);
        const SpeechWindow::Window w = SpeechWindow::window(start, end, sampleCount);
        QCOMPARE(w.from, from);
        QCOMPARE(w.to, to);
        QCOMPARE(w.offsetMs, offsetMs);
        QCOMPARE(int(SpeechWindow::bufferLength(w.length())), bufferLength);

        // The buffer: one zero, then samples [from, to), then zeros; through the sound kept for a
        // run too, with the same result.
        const std::vector<float> samples = ramp(sampleCount);
        std::vector<float> buffer;
        SpeechWindow::fillBuffer(samples.data(), w, buffer);
        QCOMPARE(int(buffer.size()), bufferLength);
        QCOMPARE(buffer.front(), 0.0f);
        for (int i = 0; i < w.length(); ++i)
            QCOMPARE(buffer[size_t(i) + 1], float(from + i));
        for (size_t i = size_t(w.length()) + 1; i < buffer.size(); ++i)
            QCOMPARE(buffer[i], 0.0f);

        SpeechWindow::Sound sound;
        sound.append(samples.data(), int(samples.size()));
        std::vector<float> scratch;
        int length = 0;
        const float *data = sound.buffer(w, scratch, &length);
        QCOMPARE(length, bufferLength);
        QVERIFY(std::equal(buffer.begin(), buffer.end(), data));
    }

    // A run without voice activity detection transcribes its whole sound as one window: the
    // buffer is the sound's own storage, not a copy.
    void wholeRunIsNotCopied()
    {
        const std::vector<float> samples = ramp(48000);
        SpeechWindow::Sound sound;
        sound.reserve(samples.size());
        sound.append(samples.data(), 20000);
        sound.append(samples.data() + 20000, 28000);
        QCOMPARE(sound.size(), size_t(48000));
        QCOMPARE(sound.samples()[47999], 47999.0f);
        std::vector<float> scratch;
        int length = 0;
        const float *data = sound.buffer(SpeechWindow::window(0, int(sound.size()), int(sound.size())), scratch, &length);
        QCOMPARE(length, 48001);
        QCOMPARE(data + 1, sound.samples());
        QCOMPARE(data[0], 0.0f);
        QVERIFY(scratch.empty());
        QCOMPARE(sound.copy(), samples);
    }

    void prompt_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("initial");
        QTest::newRow("Chinese starts with the hint") << "zh" << SpeechWindow::chineseHint();
        QTest::newRow("English starts empty") << "en" << QString();
        QTest::newRow("automatic starts empty") << "auto" << QString();
    }
    void prompt()
    {
        QFETCH(QString, language);
        QFETCH(QString, initial);
        QCOMPARE(SpeechWindow::initialPrompt(language), initial);
        QCOMPARE(SpeechWindow::chineseHint(), QStringLiteral("这是简体中文内容"));
    }

    void promptCap_data()
    {
        QTest::addColumn<int>("textLength");
        QTest::addColumn<bool>("hintKept");
        QTest::newRow("hint and text up to 1024 characters") << 1016 << true;
        QTest::newRow("one more character drops the hint's first") << 1017 << false;
        QTest::newRow("long text") << 5000 << false;
    }
    void promptCap()
    {
        QFETCH(int, textLength);
        QFETCH(bool, hintKept);
        // The text so far after the hint: characters of three UTF-8 bytes, so that characters,
        // not bytes, are counted.
        QString prompt = SpeechWindow::initialPrompt(QStringLiteral("zh"));
        for (int i = 0; i < textLength; ++i)
            prompt += QChar(0x4E00 + i % 100);
        const QString sent = QString::fromUtf8(SpeechWindow::promptForCall(prompt));
        QCOMPARE(sent.size(), std::min(int(prompt.size()), 1024));
        QVERIFY(prompt.endsWith(sent));
        QCOMPARE(sent.startsWith(SpeechWindow::chineseHint()), hintKept);
    }
};

QTEST_GUILESS_MAIN(TestSpeechWindow)
#include "tst_speechwindow.moc"
