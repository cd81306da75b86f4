// Language names in a given language and in the user's own, and the user's language tag, for a
// user whose desktop speaks Chinese.
#include <QTest>

#include "platform/languagetags.h"

class TestLanguageTags : public QObject
{
    Q_OBJECT
public:
    static void initMain()
    {
        // Both variables are set in initMain, which QTest calls before the application object
        // exists, so Qt's system locale already reads Chinese (China) when the test slots run.
        qputenv("LC_ALL", "zh_CN.UTF-8");
        qputenv("LANGUAGE", "zh_CN");
    }

private slots:
    // The environment's underscore form zh_CN comes back as the hyphenated tag zh-CN.
    void userLanguage() { QCOMPARE(Quorvin::userLanguageTag(), QStringLiteral("zh-CN")); }

    void displayName_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("inLanguage");
        QTest::addColumn<QString>("expected");
        // An empty display language means names are given in the user's language, which is Chinese
        // here.
        QTest::newRow("user's language") << "en-US" << "" << "英语（美国）";
        QTest::newRow("zh for the user") << "zh" << "" << "中文";
        QTest::newRow("script and region") << "zh-Hans-CN" << "" << "中文（简体，中国）";
        QTest::newRow("in English") << "zh-Hant-TW" << "en" << "Chinese (Traditional, Taiwan)";
        QTest::newRow("in German") << "ja-JP" << "de-DE" << "Japanisch (Japan)";
        QTest::newRow("three-letter language") << "haw" << "en" << "Hawaiian";
        QTest::newRow("bad display language falls back to English") << "ko-KR" << "no such" << "Korean (South Korea)";
        // From this row on, input that is not a well-formed, known tag comes back unchanged rather
        // than named. This includes the underscore form, unknown and undetermined languages,
        // private use and the empty string.
        QTest::newRow("not a tag") << "Hello World" << "" << "Hello World";
        QTest::newRow("underscore form") << "zh_CN" << "" << "zh_CN";
        QTest::newRow("unknown language") << "xx" << "" << "xx";
        QTest::newRow("undetermined") << "und" << "en" << "und";
        QTest::newRow("private use") << "x-foo" << "" << "x-foo";
        QTest::newRow("empty") << "" << "" << "";
    }
    void displayName()
    {
        QFETCH(QString, tag);
        QFETCH(QString, inLanguage);
        QFETCH(QString, expected);
        QCOMPARE(Quorvin::languageDisplayName(tag, inLanguage), expected);
    }
};

QTEST_GUILESS_MAIN(TestLanguageTags)
#include "tst_languagetags.moc"
