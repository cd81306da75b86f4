// The command line's options: what each accepts and what it refuses as a usage error.
#include <QTest>

#include "cli/clioptions.h"

// Each slot builds its own CliOptions; parseCliOptions reports a refusal as a non-empty message,
// and parseCliTime reports one as -1.
class TestCliOptions : public QObject
{
    Q_OBJECT
private slots:
    // Rows pair a time as typed with the milliseconds parseCliTime must return, with -1 standing
    // for a refused text.
    void times_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("seconds") << "90" << qint64(90000);
        QTest::newRow("seconds with fraction") << "1.5" << qint64(1500);
        QTest::newRow("minutes") << "1:30" << qint64(90000);
        // 01:02:03.250 is 3600 + 120 + 3 = 3723 s, and the .250 adds 250 ms, giving 3723250.
        QTest::newRow("clock with ms") << "01:02:03.250" << qint64(3723250);
        // The fraction is read as a decimal part of a second, not as a count of milliseconds: .25
        // is 250 ms, so 1 s plus .25 gives 1250.
        QTest::newRow("two digits of ms") << "0:00:01.25" << qint64(1250);
        // Once a colon is present, the seconds field must stay below 60, although a bare "90" is
        // accepted above.
        QTest::newRow("seconds past 59 in clock") << "1:75" << qint64(-1);
        QTest::newRow("minutes past 59 with hours") << "1:60:00" << qint64(-1);
        QTest::newRow("negative") << "-3" << qint64(-1);
        QTest::newRow("word") << "soon" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
    }
    // Runs once per row of times_data and fetches its two columns by name.
    void times()
    {
        QFETCH(QString, text);
        QFETCH(qint64, ms);
        QCOMPARE(parseCliTime(text), ms);
    }

    // One CliOptions is filled by three parses in turn, and each check reads what the parse just
    // before it set.
    void accepted()
    {
        CliOptions o;
        // Mixes both option spellings, "--from=1:00" with its value joined and "--to" "2:00" as
        // two arguments; bare flags such as --force take no value.
        const QString error = parseCliOptions({"extract", "a.mp4", "b.mkv", "--region", "10,20,300,40", "--from=1:00",
                                               "--to", "2:00", "--engine", "second", "--language", "eng", "--step", "2",
                                               "--format", "txt", "--out", "subs/", "--jobs", "3", "--force", "--json",
                                               "--quiet", "--settings", "s.ini"},
                                              o);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(o.command, CliOptions::Command::Extract);
        QCOMPARE(o.inputs, QStringList({"a.mp4", "b.mkv"}));
        // region, from, to and step are dereferenced, so a parse that sets them must leave them
        // holding a value.
        QCOMPARE(*o.region, QRect(10, 20, 300, 40));
        QCOMPARE(*o.from, qint64(60000));
        QCOMPARE(*o.to, qint64(120000));
        QCOMPARE(o.engine, CliOptions::Engine::Second);
        QCOMPARE(o.language, QStringLiteral("eng"));
        QCOMPARE(*o.step, 2.0);
        QVERIFY(o.txt);
        QCOMPARE(o.out, QStringLiteral("subs/"));
        QCOMPARE(o.jobs, 3);
        QVERIFY(o.force && o.json && o.quiet);
        QCOMPARE(o.settingsFile, QStringLiteral("s.ini"));

        // "--" ends the options, so a later argument that starts with dashes is taken as a video;
        // inputs then holds only that video, not the two from the parse before.
        QVERIFY(parseCliOptions({"extract", "--region", "auto", "--", "--odd-name.mp4"}, o).isEmpty());
        QVERIFY(o.regionAuto);
        QCOMPARE(o.inputs, QStringList({"--odd-name.mp4"}));
        // run takes one project file instead of videos, and --out is still accepted with it.
        QVERIFY(parseCliOptions({"run", "p.wquorvinocr", "--out", "x"}, o).isEmpty());
        QCOMPARE(o.command, CliOptions::Command::Run);
    }

    // Each row is an argument list that must yield a usage error; several rows pass each option on
    // its own but break a rule between options, such as --from later than --to or a region given
    // with speech.
    void refused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("nothing") << QStringList();
        QTest::newRow("unknown command") << QStringList{"convert", "a.mp4"};
        QTest::newRow("no video") << QStringList{"extract"};
        QTest::newRow("unknown option") << QStringList{"extract", "a.mp4", "--colour"};
        QTest::newRow("option without value") << QStringList{"extract", "a.mp4", "--out"};
        QTest::newRow("region of three numbers") << QStringList{"extract", "a.mp4", "--region", "1,2,3"};
        QTest::newRow("region of zero width") << QStringList{"extract", "a.mp4", "--region", "1,2,0,4"};
        QTest::newRow("negative region") << QStringList{"extract", "a.mp4", "--region", "-1,2,3,4"};
        QTest::newRow("bad time") << QStringList{"extract", "a.mp4", "--from", "soon"};
        QTest::newRow("range backwards") << QStringList{"extract", "a.mp4", "--from", "10", "--to", "5"};
        QTest::newRow("unknown engine") << QStringList{"extract", "a.mp4", "--engine", "magic"};
        QTest::newRow("step zero") << QStringList{"extract", "a.mp4", "--step", "0"};
        QTest::newRow("unknown format") << QStringList{"extract", "a.mp4", "--format", "ass"};
        QTest::newRow("no jobs") << QStringList{"extract", "a.mp4", "--jobs", "0"};
        // The speech engine refuses any region, the automatic one included.
        QTest::newRow("speech with a region") << QStringList{"extract", "a.mp4", "--engine", "speech", "--region", "auto"};
        QTest::newRow("run without project") << QStringList{"run"};
        QTest::newRow("run with two projects") << QStringList{"run", "a.wquorvinocr", "b.wquorvinocr"};
        QTest::newRow("run with a region") << QStringList{"run", "a.wquorvinocr", "--region", "1,1,5,5"};
    }
    // Only checks that the message is non-empty, not its wording.
    void refused()
    {
        QFETCH(QStringList, args);
        CliOptions o;
        QVERIFY(!parseCliOptions(args, o).isEmpty());
    }
};

// The GUI-less main runs the slots without a window system.
QTEST_GUILESS_MAIN(TestCliOptions)
#include "tst_clioptions.moc"
