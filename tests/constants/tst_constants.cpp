// Settings identity and keys, style templates, page addresses and the compiled-in resources.
#include <QFile>
#include <QSettings>
#include <QTest>
#include <QTranslator>

#include "constants/constants.h"

// Slots that write settings or environment variables clear them again at the end, so later rows
// start from the defaults.
class TestConstants : public QObject
{
    Q_OBJECT
private slots:
    // The first block writes through one QSettings and lets it go out of scope before a second is
    // opened, so the reads below go through a fresh object.
    void languageKeyKeepsItsLeadingBlank()
    {
        {
            QSettings s = Quorvin::openSettings();
            s.setValue(QSettings_KEY_GeneralSettin_rj_language, QStringLiteral("en"));
            // The macro's name spelled as a string, without the blank, is a different key; storing
            // "zh" there must leave the real key at "en".
            s.setValue(QStringLiteral("QSettings_KEY_GeneralSettin_rj_language"), QStringLiteral("zh"));
        }
        QSettings s = Quorvin::openSettings();
        QCOMPARE(s.organizationName(), QStringLiteral("orvalle"));
        QCOMPARE(s.applicationName(), QStringLiteral("quorvinocr"));
        // Reading "en" back shows that the two writes went to separate keys.
        QCOMPARE(s.value(QSettings_KEY_GeneralSettin_rj_language, kDefaultInterfaceLanguage).toString(), QStringLiteral("en"));
        QVERIFY(QByteArray(QSettings_KEY_GeneralSettin_rj_language).startsWith(' '));
        // After clear() both keys are gone, so the read falls back to kDefaultInterfaceLanguage,
        // which the check below shows is "zh".
        s.clear();
        QCOMPARE(s.value(QSettings_KEY_GeneralSettin_rj_language, kDefaultInterfaceLanguage).toString(), QStringLiteral("zh"));
    }

    // Both side-bar styles must carry the placeholder colour that withAccentColor swaps out.
    void accentColourReplacesOnlyThePlaceholder_data()
    {
        QTest::addColumn<QString>("style");
        QTest::newRow("unselected") << QString::fromLatin1(kSideBarButtonStyle);
        QTest::newRow("selected") << QString::fromLatin1(kSideBarButtonSelectedStyle);
    }
    void accentColourReplacesOnlyThePlaceholder()
    {
        QFETCH(QString, style);
        const QString tinted = withAccentColor(style.toLatin1().constData());
        // At least two occurrences are required, so a replacement that stopped after the first
        // would be caught.
        QVERIFY(style.count(QLatin1String("#0099cc")) >= 2);
        QCOMPARE(tinted.count(QLatin1String("#0099cc")), 0);
        QCOMPARE(tinted.count(QLatin1String("#24A5DE")), style.count(QLatin1String("#0099cc")));
        // Swapping the accent back must rebuild the template exactly, which shows that nothing but
        // the placeholder was changed.
        QCOMPARE(QString(tinted).replace(QLatin1String("#24A5DE"), QLatin1String("#0099cc")), style);
    }

    // sitePage appends the page's path and fragment to kSiteBase.
    void pagesUnderTheSiteBase()
    {
        QCOMPARE(sitePage(kPageLanguageHelp), QLatin1String(kSiteBase) + QLatin1String("/quorvinocrwin#languagehelp"));
        QVERIFY(QUrl(sitePage(kPageContact)).isValid());
    }

    // There is one row per resource path, named by the path itself, so a failing row names the
    // file that is missing from the build.
    void resourcesAreCompiledIn_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *p : {":/new/i18n/Translation_en.qm", ":/new/prefix1/Resource/image/Mac-256_2x-150x150.ico",
                              ":/new/1_1image/Resource/image/Pelloric/house.svg",
                              ":/new/1_1image/Resource/image/Pelloric/gearshape.svg",
                              ":/new/1_1image/Resource/image/Pelloric/person.crop.circle.fill.svg",
                              ":/new/1_1image/Resource/image/winOCRUI/1.1/waveform.svg",
                              ":/new/1_1image/Resource/image/winOCRUI/1.1/photo.fill.svg",
                              ":/new/prefix1/Resource/image/winOCRUI/trash.svg"})
            QTest::newRow(p) << QString::fromLatin1(p);
    }
    void resourcesAreCompiledIn()
    {
        QFETCH(QString, path);
        QVERIFY2(QFile::exists(path), qPrintable(path));
    }

    void serviceAddressesCanBeReplacedForTests_data()
    {
        QTest::addColumn<QByteArray>("port");
        QTest::addColumn<int>("expected");
        // A port is taken from the environment only when it parses as a usable port; zero, 70000
        // (above 65535), text and an unset variable all fall back to the compiled-in
        // QUORVIN_UPDATE_PORT.
        QTest::newRow("a port") << QByteArray("8080") << 8080;
        QTest::newRow("unset") << QByteArray() << int(QUORVIN_UPDATE_PORT);
        QTest::newRow("not a number") << QByteArray("http") << int(QUORVIN_UPDATE_PORT);
        QTest::newRow("zero") << QByteArray("0") << int(QUORVIN_UPDATE_PORT);
        QTest::newRow("too large") << QByteArray("70000") << int(QUORVIN_UPDATE_PORT);
    }
    void serviceAddressesCanBeReplacedForTests()
    {
        QFETCH(QByteArray, port);
        QFETCH(int, expected);
        qputenv("QUORVIN_UPDATE_PORT", port);
        QCOMPARE(Quorvin::updatePort(), expected);
        // The variable is unset before the host checks, so the defaults below and the next row
        // start without it.
        qunsetenv("QUORVIN_UPDATE_PORT");

        // With no overrides, the host equals the compiled-in QUORVIN_UPDATE_HOST and both model
        // bases end in "/resolve/main/".
        QCOMPARE(Quorvin::updateHost(), QStringLiteral(QUORVIN_UPDATE_HOST));
        QVERIFY(Quorvin::whisperModelBase().endsWith(QLatin1String("/resolve/main/")));
        QVERIFY(Quorvin::ocrModelBase().endsWith(QLatin1String("/resolve/main/")));
        // The variables replace each address exactly as given, with nothing appended, and they are
        // unset again so other rows see the defaults.
        qputenv("QUORVIN_UPDATE_HOST", "127.0.0.1");
        qputenv("QUORVIN_WHISPER_MODEL_BASE", "http://127.0.0.1:1/w/");
        QCOMPARE(Quorvin::updateHost(), QStringLiteral("127.0.0.1"));
        QCOMPARE(Quorvin::whisperModelBase(), QStringLiteral("http://127.0.0.1:1/w/"));
        qunsetenv("QUORVIN_UPDATE_HOST");
        qunsetenv("QUORVIN_WHISPER_MODEL_BASE");
    }

    // load() returns false for a missing or unreadable file, so this also shows that the catalogue
    // is built into the resources.
    void translationLoads()
    {
        QTranslator t;
        QVERIFY(t.load(QStringLiteral(":/new/i18n/Translation_en.qm")));
    }
};

// Runs without a window system, since only settings, strings and resource files are used.
QTEST_GUILESS_MAIN(TestConstants)
#include "tst_constants.moc"
