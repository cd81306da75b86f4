// Translation language table: the program's own file, ordering, fall-backs.
#include <QTemporaryDir>
#include <QTest>

#include "core/al_languageinfo.h"

class TestAlLanguageInfo : public QObject
{
    Q_OBJECT
private slots:
    void programTableIsLaidOut()
    {
        const QList<Al_Language> table = Al_LanguageInfo::instance().getLanguages();
        // The ids must rise strictly, so the table's order holds no two entries with the same id.
        QVERIFY(table.size() >= 10);
        for (int i = 1; i < table.size(); ++i)
            QVERIFY(table[i - 1].id < table[i].id);
        const Al_Language en = Al_LanguageInfo::instance().findByCode(QStringLiteral("en"));
        QCOMPARE(en.en, QStringLiteral("English"));
        // A positive id keeps English apart from the `auto` entry, which has id 0.
        QVERIFY(en.id > 0);
    }

    void findByCodeFallbacks()
    {
        const Al_Language a = Al_LanguageInfo::instance().findByCode(QStringLiteral("auto"));
        QCOMPARE(a.id, 0);
        QCOMPARE(a.zh, QStringLiteral("自动监测"));
        QCOMPARE(a.en, QStringLiteral("Automatic monitoring"));
        QCOMPARE(a.code, QStringLiteral("auto"));
        // A code not in the table comes back with id -1, and the asked-for text is used as its
        // code and both names.
        const Al_Language x = Al_LanguageInfo::instance().findByCode(QStringLiteral("EN"));  // exact match only
        QCOMPARE(x.id, -1);
        QCOMPARE(x.zh, QStringLiteral("EN"));
        QCOMPARE(x.en, QStringLiteral("EN"));
        QCOMPARE(x.code, QStringLiteral("EN"));
    }

    void load_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QStringList>("codes");
        // The keys are sorted as numbers, so "10" comes after "2" and the ids are 1, 2, 10. As
        // text, "10" would sort before "2".
        QTest::newRow("numeric order") << QByteArray(R"({"10":{"zh":"十","en":"Ten","code":"t"},"2":{"code":"b"},"1":{"code":"a"}})")
                                       << QList<int>{1, 2, 10} << QStringList{"a", "b", "t"};
        // Key "x" is not a number and becomes id 0. A `code` that is a number, or no `code` at
        // all, gives an empty code.
        QTest::newRow("non-numeric key is 0, missing or non-text member empty")
            << QByteArray(R"({"5":{"code":5},"x":{"zh":"z"}})") << QList<int>{0, 5} << QStringList{"", ""};
        // Top-level JSON that is not an object, or that does not parse, gives an empty table
        // instead of a partial one.
        QTest::newRow("not an object") << QByteArray("[1,2]") << QList<int>{} << QStringList{};
        QTest::newRow("malformed") << QByteArray("{\"1\":") << QList<int>{} << QStringList{};
    }
    void load()
    {
        QFETCH(QByteArray, json);
        QFETCH(QList<int>, ids);
        QFETCH(QStringList, codes);
        QTemporaryDir dir;
        QFile f(dir.filePath("al_language_info.json"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(json);
        // The file is closed before `load` so that the bytes it reads are all written out.
        f.close();
        const QList<Al_Language> table = Al_LanguageInfo::load(f.fileName());
        QList<int> gotIds;
        QStringList gotCodes;
        for (const Al_Language &l : table) {
            gotIds << l.id;
            gotCodes << l.code;
        }
        QCOMPARE(gotIds, ids);
        QCOMPARE(gotCodes, codes);
    }

    void missingFileGivesEmptyTable()
    {
        // A file that cannot be opened gives an empty table rather than a failure.
        QVERIFY(Al_LanguageInfo::load(QStringLiteral("/nonexistent/al_language_info.json")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAlLanguageInfo)
#include "tst_al_languageinfo.moc"
