// Traditional to simplified Chinese through OpenCC: phrase-aware conversion, text that is not
// Chinese kept as it is, and the original text kept when the converter cannot work.
#include <QTest>
#include <QThread>

#include "platform/chineseconverter.h"

class TestChineseConverter : public QObject
{
    Q_OBJECT
private slots:
    void convertsByPhrase_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Conversion works on phrases: the same character becomes 干 in 乾燥 but stays unchanged in
        // the name 乾隆.
        QTest::newRow("乾 as dry") << "乾燥" << "干燥";
        QTest::newRow("乾 in a name stays") << "乾隆" << "乾隆";
        QTest::newRow("subtitle words") << "繁體中文字幕" << "繁体中文字幕";
        QTest::newRow("already simplified") << "简体中文" << "简体中文";
        QTest::newRow("latin, digits, punctuation kept") << "Hello 123, 世界！(OK)" << "Hello 123, 世界！(OK)";
        QTest::newRow("mixed line with break") << "歡迎收看 Show 2\n第二行字幕" << "欢迎收看 Show 2\n第二行字幕";
        QTest::newRow("empty") << "" << "";
    }
    void convertsByPhrase()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        bool ok = false;
        // The function takes a list and reports success through ok, so each row is wrapped in a
        // one-item list and compared the same way.
        const QStringList result = Quorvin::toSimplifiedChinese({text}, &ok);
        QVERIFY(ok);
        QCOMPARE(result, QStringList{expected});
    }

    void listKeepsOrderAndCount()
    {
        // The empty string and the non-Chinese string in the middle must neither be dropped nor
        // shift the items after them.
        const QStringList texts{"乾燥的天氣", "", "乾隆皇帝", "No Chinese"};
        bool ok = false;
        const QStringList result = Quorvin::toSimplifiedChinese(texts, &ok);
        QVERIFY(ok);
        QCOMPARE(result, (QStringList{"干燥的天气", "", "乾隆皇帝", "No Chinese"}));
    }

    void emptyList()
    {
        bool ok = false;
        // An empty list counts as success, not failure.
        QCOMPARE(Quorvin::toSimplifiedChinese(QStringList(), &ok), QStringList());
        QVERIFY(ok);
    }

    void unloadableConfigurationKeepsTexts()
    {
        // A configuration that cannot be loaded leaves the converter unloaded with an error text;
        // convert then returns its input unchanged and sets ok to false.
        ChineseConverter converter(QStringLiteral("no-such-configuration.json"));
        QVERIFY(!converter.isLoaded());
        QVERIFY(!converter.errorString().isEmpty());
        const QStringList texts{"繁體中文字幕", "乾燥"};
        bool ok = true;
        QCOMPARE(converter.convert(texts, &ok), texts);
        QVERIFY(!ok);
    }

    void oneConverterFromManyThreads()
    {
        ChineseConverter converter;
        QVERIFY(converter.isLoaded());
        // Eight threads convert the same text 50 times each through one shared converter. Each
        // thread writes only its own slot of results, and wait gives each up to 60 s so that a
        // deadlock fails the test instead of hanging it.
        QList<QString> results(8);
        QList<QThread *> threads;
        for (int i = 0; i < results.size(); ++i) {
            threads.append(QThread::create([&converter, &results, i] {
                for (int k = 0; k < 50; ++k)
                    results[i] = converter.convert(QStringLiteral("繁體中文字幕乾燥"));
            }));
            threads.last()->start();
        }
        for (QThread *t : threads) {
            QVERIFY(t->wait(60000));
            delete t;
        }
        for (const QString &r : results)
            QCOMPARE(r, QStringLiteral("繁体中文字幕干燥"));
    }
};

QTEST_GUILESS_MAIN(TestChineseConverter)
#include "tst_chineseconverter.moc"
