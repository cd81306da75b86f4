// The engine registry: enabled types, selection, the selected engine's languages under the names
// the user sees, and the language check.
#include <QMetaType>
#include <QTest>

#include "engines/myidentification_engine.h"
#include "engines/mywhisperutils.h"
#include "engines/winocrengine.h"

class TestMyIdentificationEngine : public QObject
{
    Q_OBJECT
public:
    // Language names are checked in English, whatever the machine's locale.
    static void initMain()
    {
        // initMain runs before the application object is created, so the locale read during the
        // tests is English.
        qputenv("LC_ALL", "en_US.UTF-8");
        qputenv("LANGUAGE", "en_US");
    }

private slots:
    void freshRegistry()
    {
        MyIdentification_engine registry(this);
        // A fresh registry has type 2 selected, is not in speech mode, and has no language and no
        // enabled types.
        QCOMPARE(registry.type, 2);
        QCOMPARE(registry.isSpeech, 0);
        QVERIFY(registry.language.isEmpty());
        QVERIFY(registry.enabledTypes.isEmpty());
        QVERIFY(registry.engineInfos().isEmpty());
        // Three descriptors, in fixed order: speech first, then the two OCR engines.
        QCOMPARE(registry.engines.size(), 3);
        QCOMPARE(registry.engines[0]->engineType, int(Whisper_engine));
        QCOMPARE(registry.engines[1]->engineType, int(PPOCR_engine));
        QCOMPARE(registry.engines[2]->engineType, int(WinOCR_engine));
        // Every descriptor is a child of the registry, which owns it and deletes it along with
        // itself.
        for (MyWhisperUtils *descriptor : registry.engines)
            QCOMPARE(descriptor->parent(), &registry);
        QVERIFY(QMetaType::fromName("enumIdentification_engine").isValid());
    }

    // Right after construction the second OCR engine is selected.
    void secondOcrLanguages()
    {
        MyIdentification_engine registry(this);
        const QList<LanguageEntry> languages = registry.languagesOfSelected();
        const QList<QStringList> available = WinOcrEngine::availableLanguages();
        // The entries follow WinOcrEngine::availableLanguages in order: the code from column 0,
        // the name from column 1, and the position as id.
        QCOMPARE(languages.size(), available.size());
        for (int i = 0; i < languages.size(); ++i) {
            QCOMPARE(languages[i].code, available[i][0]);
            QCOMPARE(languages[i].id, i);
            QCOMPARE(languages[i].name, available[i][1]);
        }
        const auto english = std::find_if(languages.cbegin(), languages.cend(),
                                          [](const LanguageEntry &e) { return e.code == QLatin1String("en-US"); });
        QVERIFY(english != languages.cend());
        // Shows that the names are display names in the locale set in initMain.
        QCOMPARE(english->name, QStringLiteral("English (United States)"));
    }

    void speechLanguages()
    {
        MyIdentification_engine registry(this);
        // Selecting type 1 switches the registry into speech mode.
        registry.selectType(1);
        QCOMPARE(registry.type, 1);
        QCOMPARE(registry.isSpeech, 1);
        const QList<LanguageEntry> languages = registry.languagesOfSelected();
        // One "auto" entry with id -1, followed by 100 table entries whose ids run from 0 to 99.
        QCOMPARE(languages.size(), 101);
        QCOMPARE(languages[0].code, QStringLiteral("auto"));
        QCOMPARE(languages[0].id, -1);
        QCOMPARE(languages[0].name, QStringLiteral("自动"));
        for (int i = 1; i < languages.size(); ++i)
            QCOMPARE(languages[i].id, i - 1);
        // Names come from the user's language where one is known, else from the speech table.
        QCOMPARE(languages[1].code, QStringLiteral("en"));
        QCOMPARE(languages[1].name, QStringLiteral("English"));
        QCOMPARE(languages[2].name, QStringLiteral("Chinese"));
        QCOMPARE(languages[21].code, QStringLiteral("he"));
        QCOMPARE(languages[21].name, QStringLiteral("Hebrew"));
        for (const LanguageEntry &entry : languages)
            QVERIFY2(!entry.name.isEmpty() && entry.name != entry.code, qPrintable(entry.code));
        // The descriptor itself keeps the table's names.
        QCOMPARE(registry.engines[0]->languages[1].name, QStringLiteral("english"));
    }

    void paddleOcrLanguage()
    {
        MyIdentification_engine registry(this);
        registry.selectType(4);
        QCOMPARE(registry.isSpeech, 0);
        const QList<LanguageEntry> languages = registry.languagesOfSelected();
        // Type 4 offers only the single entry "other", with id 0.
        QCOMPARE(languages.size(), 1);
        QCOMPARE(languages[0].code, QStringLiteral("other"));
        QCOMPARE(languages[0].id, 0);
        QCOMPARE(languages[0].name, QStringLiteral("跟模型相关"));
    }

    void typeWithoutDescriptor()
    {
        MyIdentification_engine registry(this);
        registry.selectType(1);
        registry.selectType(3);
        QCOMPARE(registry.type, 3);
        // Type 3 has no descriptor: the type is still stored, but the speech flag keeps the value
        // left by the previous selection.
        QCOMPARE(registry.isSpeech, 1);  // unchanged
        QVERIFY(registry.languagesOfSelected().isEmpty());
        // The check fails because no codes are listed, yet the code is stored anyway.
        QVERIFY(!registry.setLanguage(QStringLiteral("en")));
        QCOMPARE(registry.language, QStringLiteral("en"));
        registry.selectType(4);
        QCOMPARE(registry.isSpeech, 0);
    }

    void setLanguage_data()
    {
        // The code is checked by exact, case-sensitive match against the selected engine's codes;
        // type 0 has no descriptor, so nothing matches.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("listed");
        QTest::newRow("speech en") << 1 << "en" << true;
        QTest::newRow("speech auto") << 1 << "auto" << true;
        QTest::newRow("speech yue") << 1 << "yue" << true;
        QTest::newRow("speech unknown") << 1 << "xx" << false;
        QTest::newRow("speech upper case") << 1 << "EN" << false;
        QTest::newRow("speech ocr tag") << 1 << "en-US" << false;
        QTest::newRow("second ocr tag") << 2 << "zh-Hans-CN" << true;
        QTest::newRow("second ocr wrong case") << 2 << "zh-hans-cn" << false;
        QTest::newRow("second ocr speech code") << 2 << "en" << false;
        QTest::newRow("paddleocr other") << 4 << "other" << true;
        QTest::newRow("paddleocr empty") << 4 << "" << false;
        QTest::newRow("no descriptor") << 0 << "other" << false;
    }
    void setLanguage()
    {
        QFETCH(int, type);
        QFETCH(QString, code);
        QFETCH(bool, listed);
        MyIdentification_engine registry(this);
        registry.selectType(type);
        // The result tells whether the code is listed for the selected type.
        QCOMPARE(registry.setLanguage(code), listed);
        QCOMPARE(registry.language, code);  // stored either way
    }

    void enabledTypesAndInfos()
    {
        MyIdentification_engine registry(this);
        // enableType appends each type once, keeping the order in which it was first enabled.
        registry.enableType(4);
        registry.enableType(2);
        registry.enableType(4);
        // The second enable of type 4 adds nothing.
        QCOMPARE(registry.enabledTypes, (QList<int>{4, 2}));
        registry.enableType(3);
        registry.enableType(1);
        QCOMPARE(registry.enabledTypes, (QList<int>{4, 2, 3, 1}));

        // The infos follow the order of enabledTypes, not the order of the descriptors.
        const QList<EngineInfo> infos = registry.engineInfos();
        QCOMPARE(infos.size(), 4);
        QCOMPARE(infos[0].engineType, int(PPOCR_engine));
        QCOMPARE(infos[0].name, QStringLiteral("PaddleOCR(光学识别)"));
        QVERIFY(!infos[0].icon.isNull());
        QCOMPARE(infos[1].engineType, int(WinOCR_engine));
        QCOMPARE(infos[1].name, QStringLiteral("QuorvinOCR.2(光学识别)"));
        QCOMPARE(infos[2].engineType, 0);  // 3 has no descriptor
        QVERIFY(infos[2].name.isEmpty());
        QVERIFY(infos[2].icon.isNull());
        QCOMPARE(infos[3].engineType, int(Whisper_engine));
        QCOMPARE(infos[3].name, QStringLiteral("Whisper模型CPU+GPU(声学识别)"));
        // Enabling is independent of selecting.
        QCOMPARE(registry.type, 2);
    }
};

// Runs the tests with a QCoreApplication, without a GUI; initMain above is called first.
QTEST_GUILESS_MAIN(TestMyIdentificationEngine)
#include "tst_myidentification_engine.moc"
