// The second OCR engine on rendered text: lines of words, languages, the held recogniser, and
// recognition on a worker thread while the GUI thread switches the language.
#include <QAtomicInt>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <thread>

#include "engines/winocrengine.h"
#include "testsupport.h"
#include "textimage.h"

using TestSupport::kChineseFont;
using TestSupport::kLatinFont;
using TestSupport::textImage;

class TestWinOcrEngine : public QObject
{
    Q_OBJECT
public:
    // Language names are checked in English, whatever the machine's locale.
    static void initMain()
    {
        qputenv("LC_ALL", "en_US.UTF-8");
        qputenv("LANGUAGE", "en_US");
    }

private slots:
    void availableLanguages()
    {
        const QList<QStringList> languages = WinOcrEngine::availableLanguages();
        QStringList tags;
        for (const QStringList &pair : languages) {
            QCOMPARE(pair.size(), 2);
            tags << pair[0];
            QVERIFY2(!pair[1].isEmpty() && pair[1] != pair[0], qPrintable(pair.join(QLatin1Char('|'))));
        }
        for (const char *tag : {"en-US", "zh-Hans-CN", "zh-Hant-TW", "ja-JP", "ko-KR"})
            QVERIFY2(tags.contains(QLatin1String(tag)), qPrintable(tags.join(QLatin1Char(' '))));
        QVERIFY(languages.contains(QStringList{"en-US", "English (United States)"}));
        QVERIFY(languages.contains(QStringList{"zh-Hans-CN", "Chinese (Simplified, China)"}));
    }

    void recognize_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QImage>("image");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one line, words joined by a blank") << "en-US" << textImage({"Hello World"})
                                                           << QStringList{"Hello World"};
        QTest::newRow("two lines") << "en-US" << textImage({"Hello World", "Good night"})
                                   << QStringList{"Hello World", "Good night"};
        QTest::newRow("small text, three words") << "en-US" << textImage({"See you tomorrow"}, kLatinFont, 24)
                                                 << QStringList{"See you tomorrow"};
        QTest::newRow("sentence with punctuation") << "en-US" << textImage({"So what brings you back?"})
                                                   << QStringList{"So what brings you back?"};
        QTest::newRow("pronoun I alone") << "en-US" << textImage({"I think I'm late"}) << QStringList{"I think I'm late"};
        QImage light = textImage({"Wait for me here"}, kLatinFont, 24);
        light.invertPixels();
        QTest::newRow("light text on dark") << "en-US" << light << QStringList{"Wait for me here"};
        QTest::newRow("chinese") << "zh-Hans-CN" << textImage({"你好世界"}, kChineseFont) << QStringList{"你好世界"};
        QTest::newRow("chinese and latin") << "zh-Hans-CN" << textImage({"今天天气很好", "字幕测试"}, kChineseFont)
                                           << QStringList{"今天天气很好", "字幕测试"};
        QImage blank(640, 120, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QTest::newRow("no text") << "en-US" << blank << QStringList{};
        QTest::newRow("null image") << "en-US" << QImage() << QStringList{};
    }
    void recognize()
    {
        QFETCH(QString, tag);
        QFETCH(QImage, image);
        QFETCH(QStringList, expected);
        WinOcrEngine engine;
        QCOMPARE(engine.setLanguage(tag), QStringLiteral("ok"));
        QVERIFY(engine.hasRecognizer());
        QCOMPARE(engine.recognize(image), expected);
    }

    // A frame of a test video: light subtitle text with a dark outline over a coloured picture,
    // cropped to the lower third as a recognition region would be.
    void videoFrame_data()
    {
        QTest::addColumn<QString>("video");
        QTest::newRow("854x480") << "latin_854x480";
        QTest::newRow("1920x1080") << "latin_1920x1080";
    }
    void videoFrame()
    {
        QFETCH(QString, video);
        const TestSupport::FixtureVideo fixture = TestSupport::fixtureVideo(video);
        QVERIFY2(!fixture.subtitles.isEmpty(), qPrintable(video));
        // The subtitle of two lines.
        const auto found = std::find_if(fixture.subtitles.cbegin(), fixture.subtitles.cend(),
                                        [](const TestSupport::ExpectedSubtitle &s) { return s.text.contains(QLatin1Char('\n')); });
        QVERIFY(found != fixture.subtitles.cend());
        const TestSupport::ExpectedSubtitle &expected = *found;
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("frame.png"));
        const QString at = QString::number((expected.start + expected.end) / 2000.0, 'f', 3);
        QCOMPARE(QProcess::execute(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-ss", at, "-i", fixture.path,
                                                              "-frames:v", "1", png}),
                 0);
        const QImage frame(png);
        QCOMPARE(frame.size(), QSize(fixture.width, fixture.height));
        const QImage region = frame.copy(0, frame.height() * 2 / 3, frame.width(), frame.height() / 3);

        WinOcrEngine engine;
        QCOMPARE(engine.setLanguage(QStringLiteral("en-US")), QStringLiteral("ok"));
        // Every line exactly as the fixture shows it, its blanks included.
        QCOMPARE(engine.recognize(region), expected.text.split(QLatin1Char('\n')));
    }

    // Every line of the fixture videos read back exactly, blanks included, in frames at the
    // start, the middle and the end of each subtitle, cropped to the lower third as a
    // recognition region would be: several word gaps, an italic and a small (24 px) font, a
    // moving picture behind the text, short cues over a moving gradient, neighbours that differ
    // in one character. The frames are read once more in reverse order: a frame's lines never
    // depend on what the recogniser read before.
    void fixtureLines_data()
    {
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("tag");
        for (const char *video : {"words_1280x720", "words_italic_1280x720", "words_small_1920x1080",
                                  "short_moving_854x480", "neighbours_1280x720", "moving_1280x720", "latin_854x480",
                                  "latin_1280x720", "latin_1920x1080"})
            QTest::newRow(video) << QString::fromLatin1(video) << "en-US";
    }
    void fixtureLines()
    {
        QFETCH(QString, video);
        QFETCH(QString, tag);
        const TestSupport::FixtureVideo fixture = TestSupport::fixtureVideo(video);
        QVERIFY2(!fixture.subtitles.isEmpty() && fixture.fps > 0, qPrintable(video));

        // Frame numbers: the second, the middle and the second-to-last frame of each subtitle.
        QList<int> frames;
        QStringList expected;
        QStringList select;
        for (const TestSupport::ExpectedSubtitle &s : fixture.subtitles) {
            const int first = int((s.start * fixture.fps + 999) / 1000);
            const int last = int((s.end * fixture.fps + 999) / 1000) - 1;
            for (const int n : {first + 1, (first + last) / 2, last - 1}) {
                frames << n;
                expected << s.text;
                select << QStringLiteral("eq(n\\,%1)").arg(n);
            }
        }
        QTemporaryDir dir;
        QCOMPARE(QProcess::execute(QStringLiteral("ffmpeg"),
                                   {"-nostdin", "-loglevel", "error", "-i", fixture.path, "-vf",
                                    QStringLiteral("select=%1").arg(select.join(QLatin1Char('+'))), "-fps_mode",
                                    "passthrough", dir.filePath(QStringLiteral("f%03d.png"))}),
                 0);
        QList<QImage> regions;
        for (int i = 0; i < frames.size(); ++i) {
            const QImage frame(dir.filePath(QStringLiteral("f%1.png").arg(i + 1, 3, 10, QLatin1Char('0'))));
            QCOMPARE(frame.size(), QSize(fixture.width, fixture.height));
            regions << frame.copy(0, frame.height() * 2 / 3, frame.width(), frame.height() / 3);
        }

        WinOcrEngine engine;
        QCOMPARE(engine.setLanguage(tag), QStringLiteral("ok"));
        QList<QStringList> read(regions.size());
        QStringList wrong;
        for (int i = 0; i < regions.size(); ++i) {
            read[i] = engine.recognize(regions[i]);
            if (read[i].join(QLatin1Char('\n')) != expected[i])
                wrong << QStringLiteral("frame %1: \"%2\" read as \"%3\"")
                             .arg(frames[i])
                             .arg(expected[i], read[i].join(QLatin1Char('|')));
        }
        std::printf("%s: %lld of %lld frames read exactly\n", qPrintable(video), qlonglong(regions.size() - wrong.size()),
                    qlonglong(regions.size()));
        for (int i = int(regions.size()) - 1; i >= 0; --i)
            QCOMPARE(engine.recognize(regions[i]), read[i]);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1String("; "))));
    }

    void setLanguageRefusals_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::newRow("wrong letter case") << "en-us";
        QTest::newRow("not installed") << "de-DE";
        QTest::newRow("language without region") << "en";
        QTest::newRow("empty") << "";
    }
    void setLanguageRefusals()
    {
        QFETCH(QString, tag);
        WinOcrEngine fresh;
        QCOMPARE(fresh.setLanguage(tag), tag + QStringLiteral(" Error No language"));
        QVERIFY(!fresh.hasRecognizer());
        QCOMPARE(fresh.recognize(textImage({"Hello World"})), QStringList());

        // A refused language leaves the held recogniser in place.
        WinOcrEngine engine;
        QCOMPARE(engine.setLanguage(QStringLiteral("en-US")), QStringLiteral("ok"));
        QCOMPARE(engine.setLanguage(tag), tag + QStringLiteral(" Error No language"));
        QVERIFY(engine.hasRecognizer());
        QCOMPARE(engine.recognize(textImage({"Hello World"})), QStringList{"Hello World"});
    }

    void switchingLanguage()
    {
        WinOcrEngine engine;
        QCOMPARE(engine.setLanguage(QStringLiteral("en-US")), QStringLiteral("ok"));
        QCOMPARE(engine.setLanguage(QStringLiteral("zh-Hans-CN")), QStringLiteral("ok"));
        QCOMPARE(engine.recognize(textImage({"你好世界"}, kChineseFont)), QStringList{"你好世界"});
        QCOMPARE(engine.setLanguage(QStringLiteral("en-US")), QStringLiteral("ok"));
        QCOMPARE(engine.recognize(textImage({"Hello World"})), QStringList{"Hello World"});
    }

    // One blank between the words of space-separated writing, none inside Chinese or Japanese.
    void joinWords_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("expected");
        QTest::newRow("latin") << QStringList{"Which", "boat?"} << "Which boat?";
        QTest::newRow("one word") << QStringList{"Hello"} << "Hello";
        QTest::newRow("no words") << QStringList{} << "";
        QTest::newRow("empty words skipped") << QStringList{"", "a", "", "b"} << "a b";
        QTest::newRow("chinese") << QStringList{"你好", "世界"} << "你好世界";
        QTest::newRow("chinese with full-width punctuation") << QStringList{"你好，", "世界。"} << "你好，世界。";
        QTest::newRow("japanese kana and kanji") << QStringList{"こんにちは", "世界", "テスト"} << "こんにちは世界テスト";
        QTest::newRow("latin then chinese") << QStringList{"Hello", "你好世界"} << "Hello 你好世界";
        QTest::newRow("chinese around a digit") << QStringList{"第", "3", "集"} << "第3集";
        QTest::newRow("latin and digits") << QStringList{"Chapter", "3", "and", "4"} << "Chapter 3 and 4";
        QTest::newRow("korean keeps its blanks") << QStringList{"안녕하세요", "세계"} << "안녕하세요 세계";
        QTest::newRow("cyrillic") << QStringList{"Привет", "мир"} << "Привет мир";
        QTest::newRow("han outside the basic plane") << QStringList{"\U00020000", "\U00020001"}
                                                     << "\U00020000\U00020001";
    }
    void joinWords()
    {
        QFETCH(QStringList, words);
        QFETCH(QString, expected);
        QCOMPARE(WinOcrEngine::joinWords(words), expected);
    }

    void displayNames_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zh") << "zh" << "Chinese";
        QTest::newRow("en-US") << "en-US" << "English (United States)";
        QTest::newRow("zh-Hant-TW") << "zh-Hant-TW" << "Chinese (Traditional, Taiwan)";
        QTest::newRow("sentence") << "Hello World" << "Hello World";
        QTest::newRow("underscore form") << "en_US" << "en_US";
        QTest::newRow("unknown language") << "xx" << "xx";
        QTest::newRow("auto") << "auto" << "auto";
        QTest::newRow("private use only") << "x-foo" << "x-foo";
        QTest::newRow("empty") << "" << "";
    }
    void displayNames()
    {
        QFETCH(QString, tag);
        QFETCH(QString, expected);
        QCOMPARE(WinOcrEngine::languageDisplayName(tag), expected);
    }

    void userLanguage() { QCOMPARE(WinOcrEngine::userLanguageTag(), QStringLiteral("en-US")); }

    // A frame worker recognises while the GUI thread switches the language back and forth, and a
    // second holder of the same language recognises on a third thread: no recogniser may be used
    // by two threads at once or freed under a running recognition.
    void recognizeWhileSwitching()
    {
        WinOcrEngine engine;
        WinOcrEngine other;
        QCOMPARE(engine.setLanguage(QStringLiteral("en-US")), QStringLiteral("ok"));
        QCOMPARE(other.setLanguage(QStringLiteral("en-US")), QStringLiteral("ok"));
        const QImage image = textImage({"Hello World"});

        QAtomicInt stop(0);
        QAtomicInt runs(0);
        QAtomicInt odd(0);
        auto worker = [&](WinOcrEngine *e) {
            while (!stop.loadAcquire()) {
                const QStringList lines = e->recognize(image);
                if (lines.size() != 1)
                    odd.ref();
                runs.ref();
            }
        };
        // Plain threads: joining them is a synchronisation that a thread checker sees.
        std::thread first(worker, &engine);
        std::thread second(worker, &other);
        // A failed check returns early; the threads must still be stopped and joined.
        auto joinAll = qScopeGuard([&] {
            stop.storeRelease(1);
            first.join();
            second.join();
        });
        QTRY_VERIFY_WITH_TIMEOUT(runs.loadAcquire() >= 1, 60000);  // switch while recognitions run
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(engine.setLanguage(QStringLiteral("zh-Hans-CN")), QStringLiteral("ok"));
            QCOMPARE(engine.setLanguage(QStringLiteral("ja-JP")), QStringLiteral("ok"));
            QCOMPARE(engine.setLanguage(QStringLiteral("en-US")), QStringLiteral("ok"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(runs.loadAcquire() >= 6, 60000);
        joinAll.dismiss();
        stop.storeRelease(1);
        first.join();
        second.join();
        QCOMPARE(odd.loadAcquire(), 0);
        QCOMPARE(engine.recognize(image), QStringList{"Hello World"});
    }
};

QTEST_MAIN(TestWinOcrEngine)
#include "tst_winocrengine.moc"
