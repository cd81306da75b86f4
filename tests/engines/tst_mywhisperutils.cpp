// Engine descriptors: the speech language table against the linked speech library, code lookups
// and their fall-backs, and the names, icons and languages of the three descriptors.
#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <QTranslator>

#include <whisper.h>

#include "engines/myppocrutils.h"
#include "engines/mywhisperutils.h"
#include "engines/mywinocrutils.h"
#include "engines/whisperlanguagetable.h"
#include "engines/winocrengine.h"

// Checks the three engine descriptors; each is reached through a MyWhisperUtils pointer, so the
// two OCR descriptors derive from it and are read through its languages, codes(), codeForId(),
// name, icon and info().
class TestMyWhisperUtils : public QObject
{
    Q_OBJECT
private slots:
    void speechLanguagesFollowTheLibrary()
    {
        // Pins the linked library at 100 languages, ids 0 to 99; every fixed count and index below
        // (101 rows, row 21, last id 99) follows from it, so a library with another language count
        // fails here first.
        QCOMPARE(whisper_lang_max_id(), 99);
        QCOMPARE(int(WhisperLanguageTable.size()), 101);
        const MyWhisperUtils speech;
        QCOMPARE(speech.languages.size(), 101);

        // Row 0 belongs to the descriptor alone, with id -1; that is why row i holds library id i
        // - 1 and the descriptor has one row more than the library has languages.
        const LanguageEntry first = speech.languages.first();
        QCOMPARE(first.code, QStringLiteral("auto"));
        QCOMPARE(first.id, -1);
        QCOMPARE(first.name, QStringLiteral("auto"));

        // Every other row is the library's own, in the library's id order.
        for (int i = 1; i < speech.languages.size(); ++i) {
            const LanguageEntry &entry = speech.languages[i];
            QCOMPARE(entry.id, i - 1);
            QCOMPARE(entry.code, QString::fromUtf8(whisper_lang_str(entry.id)));
            QCOMPARE(entry.name, QString::fromUtf8(whisper_lang_str_full(entry.id)));
            QCOMPARE(whisper_lang_id(entry.code.toUtf8().constData()), entry.id);
        }
        // Row 21 holds library id 21 - 1 = 20.
        const LanguageEntry hebrew = speech.languages[21];
        QCOMPARE(hebrew.code, QStringLiteral("he"));
        QCOMPARE(hebrew.id, 20);
        QCOMPARE(hebrew.name, QStringLiteral("hebrew"));
        const LanguageEntry last = speech.languages.last();
        QCOMPARE(last.code, QStringLiteral("yue"));
        QCOMPARE(last.id, 99);
        QCOMPARE(last.name, QStringLiteral("cantonese"));

        // The table itself is ordered by code.
        QCOMPARE(WhisperLanguageTable.begin()->first, std::string("af"));
        // Lookup by code gives the library id, not the descriptor row: jw is id 97 but sits in row
        // 98 of codes().
        QCOMPARE(WhisperLanguageTable.at("jw").id, 97);
        QCOMPARE(WhisperLanguageTable.at("haw").name, std::string("hawaiian"));
    }

    // codes() follows row order, auto first and then library id order, not the alphabetical order
    // of the table; mid(98) takes rows 98 to 100, ids 97 to 99.
    void codes()
    {
        const MyWhisperUtils speech;
        const QStringList codes = speech.codes();
        QCOMPARE(codes.size(), 101);
        QCOMPARE(codes.mid(0, 4), (QStringList{"auto", "en", "zh", "de"}));
        QCOMPARE(codes.mid(98), (QStringList{"jw", "su", "yue"}));
        QCOMPARE(MyPPOCRUtils().codes(), QStringList{"other"});
    }

    // An id from -1 to 99 gives the code of row id + 1; any id outside that range falls back to
    // en, which is also the code of id 0.
    void codeForId_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("code");
        QTest::newRow("auto") << -1 << "auto";
        QTest::newRow("first language") << 0 << "en";
        QTest::newRow("chinese") << 1 << "zh";
        QTest::newRow("hebrew") << 20 << "he";
        QTest::newRow("last") << 99 << "yue";
        QTest::newRow("past the end falls back") << 100 << "en";
        QTest::newRow("below auto falls back") << -2 << "en";
    }
    void codeForId()
    {
        QFETCH(int, id);
        QFETCH(QString, code);
        QCOMPARE(MyWhisperUtils().codeForId(id), code);
    }

    // The en fall-back holds on the OCR descriptors too, even though en is none of their codes:
    // PaddleOCR's only id is 0, so -1 misses, and the second descriptor's ids run from 0 to size -
    // 1, so size is one past the end.
    void codeForIdOnOtherDescriptors()
    {
        QCOMPARE(MyPPOCRUtils().codeForId(0), QStringLiteral("other"));
        QCOMPARE(MyPPOCRUtils().codeForId(-1), QStringLiteral("en"));
        const MyWinOCRUtils windows;
        QVERIFY(!windows.languages.isEmpty());
        QCOMPARE(windows.codeForId(0), windows.languages.first().code);
        QCOMPARE(windows.codeForId(int(windows.languages.size())), QStringLiteral("en"));
    }

    // Each descriptor gets the test object as parent, which deletes it; the QObject* column lets
    // one column carry all three classes. isSpeech is 1 only for the speech descriptor, and both
    // OCR descriptors share one icon.
    void descriptors_data()
    {
        QTest::addColumn<QObject *>("descriptor");
        QTest::addColumn<int>("engineType");
        QTest::addColumn<int>("isSpeech");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("englishName");
        QTest::addColumn<QString>("iconPath");
        QTest::newRow("speech") << static_cast<QObject *>(new MyWhisperUtils(this)) << 1 << 1
                                << "Whisper模型CPU+GPU(声学识别)" << "Whisper CPU+GPU (speech recognition)"
                                << ":/new/1_1image/Resource/image/winOCRUI/1.1/waveform.svg";
        QTest::newRow("paddleocr") << static_cast<QObject *>(new MyPPOCRUtils(this)) << 4 << 0
                                   << "PaddleOCR(光学识别)" << "PaddleOCR (optical recognition)"
                                   << ":/new/1_1image/Resource/image/winOCRUI/1.1/photo.fill.svg";
        QTest::newRow("second ocr") << static_cast<QObject *>(new MyWinOCRUtils(this)) << 2 << 0
                                    << "QuorvinOCR.2(光学识别)" << "QuorvinOCR.2 (optical recognition)"
                                    << ":/new/1_1image/Resource/image/winOCRUI/1.1/photo.fill.svg";
    }
    void descriptors()
    {
        QFETCH(QObject *, descriptor);
        QFETCH(int, engineType);
        QFETCH(int, isSpeech);
        QFETCH(QString, name);
        QFETCH(QString, iconPath);
        const auto *d = qobject_cast<MyWhisperUtils *>(descriptor);
        QVERIFY(d);
        QCOMPARE(d->engineType, engineType);
        QCOMPARE(d->isSpeech, isSpeech);
        QCOMPARE(d->name, name);
        // The resource is checked first, so a missing icon fails with its path rather than only as
        // a null icon.
        QVERIFY2(QFile::exists(iconPath), qPrintable(iconPath));
        QVERIFY(!d->icon.isNull());
        const EngineInfo info = d->info();
        QCOMPARE(info.name, name);
        QCOMPARE(info.engineType, engineType);
        // Equal cache keys show that info() hands out the descriptor's own icon instead of loading
        // another.
        QCOMPARE(info.icon.cacheKey(), d->icon.cacheKey());
    }

    // The names are translated by each descriptor's own class when it is made.
    void englishNames_data() { descriptors_data(); }
    // The table's descriptor was built with no translator and holds the untranslated name; a new
    // one of the same class is built while the English translation is installed, which shows the
    // name is translated once, in the constructor.
    void englishNames()
    {
        QFETCH(QObject *, descriptor);
        QFETCH(QString, englishName);
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(":/new/i18n/Translation_en.qm")));
        QCoreApplication::installTranslator(&translator);
        std::unique_ptr<MyWhisperUtils> made;
        // Subclasses are tested before the base, because a cast to MyWhisperUtils succeeds for
        // every descriptor.
        if (qobject_cast<MyWinOCRUtils *>(descriptor))
            made = std::make_unique<MyWinOCRUtils>();
        else if (qobject_cast<MyPPOCRUtils *>(descriptor))
            made = std::make_unique<MyPPOCRUtils>();
        else
            made = std::make_unique<MyWhisperUtils>();
        // Removed before the comparison, because a failing QCOMPARE returns from the slot and
        // would leave the local translator installed after it is destroyed.
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(made->name, englishName);
    }

    void paddleOcrLanguage()
    {
        const MyPPOCRUtils paddle;
        QCOMPARE(paddle.languages.size(), 1);
        QCOMPARE(paddle.languages[0].code, QStringLiteral("other"));
        QCOMPARE(paddle.languages[0].id, 0);
        QCOMPARE(paddle.languages[0].name, QStringLiteral("跟模型相关"));
    }

    // availableLanguages() gives a code at [0] and a name at [1] for each language; the descriptor
    // keeps that order and uses the index as id. The last check needs zh-Hans-CN recognition on
    // the machine running the test.
    void secondOcrLanguagesInRecogniserOrder()
    {
        const MyWinOCRUtils windows;
        const QList<QStringList> available = WinOcrEngine::availableLanguages();
        QCOMPARE(windows.languages.size(), available.size());
        for (int i = 0; i < available.size(); ++i) {
            QCOMPARE(windows.languages[i].code, available[i][0]);
            QCOMPARE(windows.languages[i].id, i);
            QCOMPARE(windows.languages[i].name, available[i][1]);
        }
        QVERIFY(windows.codes().contains(QStringLiteral("zh-Hans-CN")));
    }
};

QTEST_GUILESS_MAIN(TestMyWhisperUtils)
#include "tst_mywhisperutils.moc"
