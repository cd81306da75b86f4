// The texts a task produces: SRT and plain text in the four layouts, the row summary, the
// translation payload, its setter and the translation summary.
#include <QJsonObject>
#include <QTest>

#include "core/my_video_suborc.h"
#include "subtitlelines.h"


namespace {

using TestSupport::line;

// Hello (with a Japanese translation) and World (without one).
QList<My_sub_ok> helloWorld()
{
    return {line(1000, 2500, "Hello", {{"ja", " こんにちは "}, {"en", "Hi"}}), line(3000, 4000, "World")};
}

}  // namespace

class TestTaskTexts : public QObject
{
    Q_OBJECT
private slots:
    void srtAndTxt_data()
    {
        QTest::addColumn<QStringList>("translationLanguages");
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("srt");
        QTest::addColumn<QString>("txt");

        const QString rawSrt = "1\n00:00:01,000 --> 00:00:02,500\nHello\n\n"
                               "2\n00:00:03,000 --> 00:00:04,000\nWorld\n\n";
        const QString rawTxt = "Hello\nWorld\n";
        for (int layout = 0; layout < 4; ++layout)
            QTest::addRow("no translation languages, layout %d", layout) << QStringList{} << layout << rawSrt << rawTxt;
        QTest::newRow("ja, raw") << QStringList{"ja", "en"} << 0 << rawSrt << rawTxt;
        // World has no Japanese translation: no block at all (a block without text makes a
        // reader take the next block for its text), and nothing in the txt.
        QTest::newRow("ja, only translation")
            << QStringList{"ja", "en"} << 1
            << "1\n00:00:01,000 --> 00:00:02,500\nこんにちは\n\n"
            << "こんにちは\n";
        QTest::newRow("ja, translation below")
            << QStringList{"ja", "en"} << 2
            << "1\n00:00:01,000 --> 00:00:02,500\nHello\nこんにちは\n\n"
               "2\n00:00:03,000 --> 00:00:04,000\nWorld\n\n"
            << "Hello\nこんにちは\nWorld\n";
        // The missing translation above World leaves no blank line inside its block.
        QTest::newRow("ja, translation above")
            << QStringList{"ja", "en"} << 3
            << "1\n00:00:01,000 --> 00:00:02,500\nこんにちは\nHello\n\n"
               "2\n00:00:03,000 --> 00:00:04,000\nWorld\n\n"
            << "こんにちは\nHello\nWorld\n";
        // Only the most recent translation language counts.
        QTest::newRow("en, translation below")
            << QStringList{"en", "ja"} << 2
            << "1\n00:00:01,000 --> 00:00:02,500\nHello\nHi\n\n"
               "2\n00:00:03,000 --> 00:00:04,000\nWorld\n\n"
            << "Hello\nHi\nWorld\n";
        QTest::newRow("unknown layout gives the source") << QStringList{"ja"} << 7 << rawSrt << rawTxt;
    }
    void srtAndTxt()
    {
        QFETCH(QStringList, translationLanguages);
        QFETCH(int, layout);
        QFETCH(QString, srt);
        QFETCH(QString, txt);
        My_video_subORC task;
        task.subtitles().replace(helloWorld());
        task.record().translationLanguages = translationLanguages;
        task.setExportMode(layout);
        QCOMPARE(task.getSrtText(), srt);
        QCOMPARE(task.getTxtText(), txt);
        QCOMPARE(task.getExportText(false), srt);
        QCOMPARE(task.getExportText(true), txt);
    }

    // Every export is in start order, whatever the list order (a subtitle moved by its start,
    // an old project), and times past a day are written as they are, up to 99 hours; times no
    // reader reads as written are refused with the subtitle named.
    void exportTimes_data()
    {
        QTest::addColumn<QList<My_sub_ok>>("lines");
        QTest::addColumn<QString>("srt");
        QTest::addColumn<QString>("txt");
        QTest::addColumn<QString>("problem");  // a part of the reason; empty: no refusal
        QTest::newRow("moved by its start: written in start order")
            << QList<My_sub_ok>{line(5000, 6000, "one"), line(4640, 5500, "two")}
            << "1\n00:00:04,640 --> 00:00:05,500\ntwo\n\n2\n00:00:05,000 --> 00:00:06,000\none\n\n"
            << "two\none\n" << QString();
        QTest::newRow("overlapping cues both written")
            << QList<My_sub_ok>{line(1000, 5000, "A"), line(2000, 3000, "B")}
            << "1\n00:00:01,000 --> 00:00:05,000\nA\n\n2\n00:00:02,000 --> 00:00:03,000\nB\n\n"
            << "A\nB\n" << QString();
        QTest::newRow("past a day, within 99 hours")
            << QList<My_sub_ok>{line(25LL * 3600000, 25LL * 3600000 + 1500, "late")}
            << "1\n25:00:00,000 --> 25:00:01,500\nlate\n\n" << "late\n" << QString();
        QTest::newRow("100 hours refused")
            << QList<My_sub_ok>{line(1000, 2000, "fine"), line(100LL * 3600000, 100LL * 3600000 + 1000, "too late")}
            << "1\n00:00:01,000 --> 00:00:02,000\nfine\n\n" << "fine\ntoo late\n"
            << QStringLiteral("字幕「too late」（100:00:00,000 --> 100:00:01,000）");
        QTest::newRow("end before start refused")
            << QList<My_sub_ok>{line(7000, 5000, "reversed")} << QString() << "reversed\n"
            << QStringLiteral("字幕「reversed」（00:00:07,000 --> 00:00:05,000）的结束时间不晚于开始时间");
        QTest::newRow("end equal to start refused")
            << QList<My_sub_ok>{line(7000, 7000, "none")} << QString() << "none\n"
            << QStringLiteral("结束时间不晚于开始时间");
        // A cue without text is not written, so its times do not matter.
        QTest::newRow("empty cue with reversed times not in the way")
            << QList<My_sub_ok>{line(7000, 5000, " "), line(8000, 9000, "ok")}
            << "1\n00:00:08,000 --> 00:00:09,000\nok\n\n" << "ok\n" << QString();
    }
    void exportTimes()
    {
        QFETCH(QList<My_sub_ok>, lines);
        QFETCH(QString, srt);
        QFETCH(QString, txt);
        QFETCH(QString, problem);
        My_video_subORC task;
        task.subtitles().replace(lines);
        QCOMPARE(task.getSrtText(), srt);
        QCOMPARE(task.getTxtText(), txt);
        const QString reason = task.srtExportProblem();
        if (problem.isEmpty())
            QVERIFY2(reason.isEmpty(), qPrintable(reason));
        else
            QVERIFY2(reason.contains(problem), qPrintable(reason));
    }

    void textIsTrimmedAndKeptLiterally()
    {
        My_video_subORC task;
        task.subtitles().replace({line(0, 999, "  100%1 done %2 %%\n"), line(1000, 2000, " "),
                        line(86399999, 86400000, "two\nlines")});
        // The blank subtitle gives no block; the numbers stay consecutive. The last end is 24 h,
        // written as such (an empty time would make every reader merge the block into the one before).
        QCOMPARE(task.getSrtText(), QStringLiteral("1\n00:00:00,000 --> 00:00:00,999\n100%1 done %2 %%\n\n"
                                                   "2\n23:59:59,999 --> 24:00:00,000\ntwo\nlines\n\n"));
        QCOMPARE(task.getTxtText(), QStringLiteral("100%1 done %2 %%\ntwo\nlines\n"));
        task.record().translationLanguages = {"en"};
        task.subtitles().setTranslation(0, "en", "%1%2");
        task.setExportMode(int(ExportLayout::TranslationAbove));
        // An empty line with no translation adds nothing.
        QCOMPARE(task.getTxtText(), QStringLiteral("%1%2\n100%1 done %2 %%\ntwo\nlines\n"));
    }

    // Empty lines typed into a subtitle's text (the editor keeps what is typed) never reach an
    // SRT cue or the plain text; lines of blanks count as empty.
    void emptyLinesInsideATextAreLeftOut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("translation");
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("block");
        QTest::newRow("empty line between two lines") << "Hello\n\nWorld" << "" << 0 << "Hello\nWorld\n";
        QTest::newRow("line of blanks") << "Hello\n   \nWorld\n\n" << "" << 0 << "Hello\nWorld\n";
        QTest::newRow("translation with an empty line, below") << "Hello" << "Hi\n\nthere" << 2
                                                                << "Hello\nHi\nthere\n";
    }
    void emptyLinesInsideATextAreLeftOut()
    {
        QFETCH(QString, text);
        QFETCH(QString, translation);
        QFETCH(int, layout);
        QFETCH(QString, block);
        My_video_subORC task;
        task.subtitles().replace({line(1000, 2000, text, {{"en", translation}})});
        task.record().translationLanguages = {"en"};
        task.setExportMode(layout);
        QCOMPARE(task.getSrtText(), "1\n00:00:01,000 --> 00:00:02,000\n" + block + "\n");
        QCOMPARE(task.getTxtText(), block);
    }

    void noLinesGiveEmptyTexts()
    {
        My_video_subORC task;
        QVERIFY(task.getSrtText().isEmpty());
        QVERIFY(task.getTxtText().isEmpty());
        QVERIFY(task.getTextJson().isEmpty());
    }

    void infoText_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("PaddleOCR") << 4 << "other"
                                   << "TimeRange: 00:00:00<->00:01:05\nLanguages: other  Type: 4\n"
                                      "Frame_rate: 4.00\ncropRect: 10,20,300,60\n";
        QTest::newRow("speech") << 1 << "auto" << "TimeRange: 00:00:00<->00:01:05\nLanguages: auto  Type: 1\n";
    }
    void infoText()
    {
        QFETCH(int, engine);
        QFETCH(QString, language);
        QFETCH(QString, expected);
        My_video_subORC task;
        task.setEngineType(engine);
        task.record().languages = {language};
        task.record().timeRange_in = 0;
        task.record().timeRange_out = 65000;
        task.record().frameNumber_orc = 4;
        task.record().cropRect = QRect(10, 20, 300, 60);
        QCOMPARE(task.getInfoText(), expected);
    }

    void addTranslationLanguage_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("moved to front") << QStringList{"ja", "en"} << "en" << QStringList{"en", "ja"};
        QTest::newRow("new") << QStringList{"ja"} << "fr" << QStringList{"fr", "ja"};
        QTest::newRow("already first") << QStringList{"en", "ja"} << "en" << QStringList{"en", "ja"};
        QTest::newRow("empty list") << QStringList{} << "en" << QStringList{"en"};
    }
    void addTranslationLanguage()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, code);
        QFETCH(QStringList, after);
        My_video_subORC task;
        task.record().translationLanguages = before;
        task.addTranslationLanguage(code);
        QCOMPARE(task.record().translationLanguages, after);
    }

    void translationPayloadAndSetter()
    {
        My_video_subORC task;
        task.subtitles().replace({line(0, 1, "  a "), line(2, 3, "b"), line(4, 5, "c", {{"fr", "old"}, {"en", "keep"}})});
        QCOMPARE(task.getTextJson(), (QJsonObject{{"0", "a"}, {"1", "b"}, {"2", "c"}}));

        // The reply lacks line 2: it gets an empty translation; other languages stay.
        task.setTranslation("fr", QJsonObject{{"0", "A"}, {"1", "B"}, {"9", "x"}});
        QCOMPARE(task.results()[0].translations, (QMap<QString, QString>{{"fr", "A"}}));
        QCOMPARE(task.results()[1].translations, (QMap<QString, QString>{{"fr", "B"}}));
        QCOMPARE(task.results()[2].translations, (QMap<QString, QString>{{"fr", ""}, {"en", "keep"}}));
    }

    void translationInfo_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<QString>("expected");
        // (12 + 5) + (12 + 2): each line counts with the anchor that marks its place.
        QTest::newRow("auto to en") << "auto" << QStringList{"en", "ja"} << "自动监测 -> 英语\n原文字数统计: 31\n";
        QTest::newRow("unknown codes show as themselves") << "xx" << QStringList{"yy"} << "xx -> yy\n原文字数统计: 31\n";
        QTest::newRow("no target") << "auto" << QStringList{} << "";
    }
    void translationInfo()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, targets);
        QFETCH(QString, expected);
        My_video_subORC task;
        task.subtitles().replace({line(0, 1, "Hello"), line(2, 3, "Hi")});
        task.record().sourceLanguage = source;
        task.record().translationLanguages = targets;
        QCOMPARE(task.getTranslationInfo(), expected);
    }

    void translationCountUsesUntrimmedTextAndTwoDigitAnchors()
    {
        My_video_subORC task;
        for (int i = 0; i < 11; ++i)
            task.subtitles().append(line(i, i + 1, " x"));
        task.record().translationLanguages = {"en"};
        // 11 x (12 + 2), plus one more digit in the anchor of line 10.
        QCOMPARE(task.getTranslationInfo(), QStringLiteral("自动监测 -> 英语\n原文字数统计: 155\n"));
    }
};

QTEST_MAIN(TestTaskTexts)
#include "tst_tasktexts.moc"
