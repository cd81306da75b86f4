// The export dialog, offscreen: the preview in the four layouts, the layout written into the task
// at once, copy, and the bytes of saved SRT and TXT files (UTF-8 without byte-order mark, CR LF),
// with a failed save reported and leaving no file behind.
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

#include <QClipboard>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QPlainTextEdit>

#include "core/my_video_suborc.h"
#include "subtitleeditor/exportcaptionsvc.h"
#include "widgets/userdialogs.h"
#include "screenshot.h"
#include "testsupport.h"

namespace {

// Times are in milliseconds: 1000 is written as "00:00:01,000" in the savedBytes rows. An empty
// translation leaves `translations` without an "en" entry.
My_sub_ok line(qint64 in, qint64 out, const QString &text, const QString &translation)
{
    My_sub_ok l;
    l.intime = in;
    l.outtime = out;
    l.text = text;
    if (!translation.isEmpty())
        l.translations.insert("en", translation);
    return l;
}

// Closes every self-closing message as soon as it shows, and remembers its text.
class ToastCloser : public QObject
{
public:
    // Filled only by the timer, so boxes closed by the constructor's first sweep are not recorded.
    QStringList texts;
    ToastCloser()
    {
        // A toast returns at once and stays for a while: those of earlier steps go first.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                box->close();
        // The timer fires only while the event loop runs, so `texts` grows during QTRY_VERIFY or
        // waitForNothingMore, not during a click that runs straight through.
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (box && box->isVisible()) {
                    texts << box->text();
                    box->close();
                }
            }
        });
        m_timer.start();
    }

private:
    // A member, so polling stops when the closer goes out of scope at the end of each test.
    QTimer m_timer;
};

}  // namespace

class tst_ExportCaptionsVC : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Every dialog request the handler has received since init(), in order; the tests count them
    // to show which dialogs a click asked for.
    QList<Quorvin::DialogRequest> m_requests;
    // The path given in answer to a save-file request; when it is empty the answer holds no path,
    // which cancelledSaveWritesNothing relies on.
    QString m_savePath;

    void bind(ExportCaptionsVC &dialog, My_video_subORC &task)
    {
        // The preview fills 100 ms after binding, also when there is nothing to show.
        QSignalSpy filled(preview(dialog), &QPlainTextEdit::textChanged);
        // The spy is made before setTask so that the delayed fill cannot be missed.
        dialog.setTask(&task);
        dialog.show();
        QTRY_VERIFY(filled.size() > 0);
        // An empty preview is accepted only for a task without results, as in emptyPreviewWarns.
        QVERIFY(!preview(dialog)->toPlainText().isEmpty() || task.results().isEmpty());
    }
    static QPlainTextEdit *preview(ExportCaptionsVC &d) { return d.findChild<QPlainTextEdit *>("textEdit"); }
    // Looks the widget up by object name and type; callers use the result directly, so the name
    // has to match the dialog's form.
    template <typename T>
    static T *child(ExportCaptionsVC &d, const char *name)
    {
        return d.findChild<T *>(QLatin1String(name));
    }

    static void fill(My_video_subORC &task)
    {
        // The second subtitle ends at 61000 ms, which gives "00:01:01,000" and so exercises the
        // minutes field; its text holds a line break.
        task.subtitles().replace({line(1000, 2000, "Hello", "Bonjour"), line(2500, 61000, QStringLiteral("两行\n字幕"), "Deux")});
        // "en" matches the key that line() stores translations under.
        task.record().translationLanguages = {"en"};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Answers every dialog at once, so nothing waits on a user offscreen.
        Quorvin::setDialogHandler([this](const Quorvin::DialogRequest &r) {
            m_requests << r;
            Quorvin::DialogAnswer a;
            a.button = QMessageBox::Ok;
            // Only save-file requests get a path; every other request gets just the Ok button.
            if (r.kind == Quorvin::DialogRequest::SaveFileName && !m_savePath.isEmpty())
                a.paths = {m_savePath};
            return a;
        });
    }
    // Runs before each test function and before each data row, so counts start at zero every time.
    void init() { m_requests.clear(); }

    void savedBytes_data()
    {
        QTest::addColumn<QString>("layoutButton");
        QTest::addColumn<bool>("txt");
        QTest::addColumn<QByteArray>("expected");
        // An SRT entry is its index, its time line, its text lines and a blank line, all ending in
        // CR LF; the TXT rows hold only the texts, one per line.
        const QByteArray h1 = "1\r\n00:00:01,000 --> 00:00:02,000\r\n";
        const QByteArray h2 = "2\r\n00:00:02,500 --> 00:01:01,000\r\n";
        // The line feed inside the source text must come out as CR LF too; toUtf8 adds no
        // byte-order mark.
        const QByteArray two = QStringLiteral("两行\r\n字幕").toUtf8();
        QTest::newRow("srt, source") << "outRawradioButton" << false
                                     << h1 + "Hello\r\n\r\n" + h2 + two + "\r\n\r\n";
        QTest::newRow("srt, translation only") << "only_translations_radioButton" << false
                                               << h1 + "Bonjour\r\n\r\n" + h2 + "Deux\r\n\r\n";
        QTest::newRow("srt, translation below") << "translation_below_radioButton" << false
                                                << h1 + "Hello\r\nBonjour\r\n\r\n" + h2 + two + "\r\nDeux\r\n\r\n";
        QTest::newRow("srt, translation above") << "translation_above_radioButton" << false
                                                << h1 + "Bonjour\r\nHello\r\n\r\n" + h2 + "Deux\r\n" + two + "\r\n\r\n";
        QTest::newRow("txt, source") << "outRawradioButton" << true << "Hello\r\n" + two + "\r\n";
        QTest::newRow("txt, translation only") << "only_translations_radioButton" << true << QByteArray("Bonjour\r\nDeux\r\n");
        QTest::newRow("txt, translation below") << "translation_below_radioButton" << true
                                                << "Hello\r\nBonjour\r\n" + two + "\r\nDeux\r\n";
        QTest::newRow("txt, translation above") << "translation_above_radioButton" << true
                                                << "Bonjour\r\nHello\r\nDeux\r\n" + two + "\r\n";
    }

    void savedBytes()
    {
        QFETCH(QString, layoutButton);
        QFETCH(bool, txt);
        QFETCH(QByteArray, expected);
        My_video_subORC task;
        fill(task);
        ExportCaptionsVC dialog;
        bind(dialog, task);
        child<QRadioButton>(dialog, layoutButton.toLatin1())->click();
        if (txt)
            child<QRadioButton>(dialog, "subtitle_type_txt_radioButton")->click();

        // The old file is removed first, so a file left by an earlier row cannot pass the
        // comparison.
        m_savePath = m_dir.filePath(QStringLiteral("out.") + (txt ? "txt" : "srt"));
        QFile::remove(m_savePath);
        // Made after bind, so any box that is still open from binding is closed and not counted.
        ToastCloser toasts;
        child<QPushButton>(dialog, "save_pushButton")->click();
        QTRY_VERIFY(!toasts.texts.isEmpty());  // shown as the call returns
        QCOMPARE(toasts.texts, QStringList{QStringLiteral("完成")});
        // Exactly one request, the file name, with a filter that follows the chosen type.
        QCOMPARE(m_requests.size(), 1);
        QCOMPARE(m_requests.at(0).kind, Quorvin::DialogRequest::SaveFileName);
        QCOMPARE(m_requests.at(0).filter, txt ? QStringLiteral("Files (*.txt)") : QStringLiteral("Files (*.srt)"));

        QFile file(m_savePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), expected);
    }

    void layoutIsWrittenIntoTheTaskAtOnce()
    {
        My_video_subORC task;
        fill(task);
        // Mode 2 is "translation below", as the check on the next radio button shows.
        task.record().exportMode = 2;
        {
            ExportCaptionsVC dialog;
            bind(dialog, task);
            QVERIFY(child<QRadioButton>(dialog, "translation_below_radioButton")->isChecked());
            QVERIFY(preview(dialog)->toPlainText().startsWith(
                QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nHello\nBonjour\n")));
            TestScreenshot::save(&dialog, QStringLiteral("export_dialog"));
            child<QRadioButton>(dialog, "only_translations_radioButton")->click();
            // Clicking a layout stores it in the task at once; 1 is "translation only".
            QCOMPARE(task.record().exportMode, 1);
            child<QRadioButton>(dialog, "subtitle_type_txt_radioButton")->click();
            QCOMPARE(preview(dialog)->toPlainText(), QStringLiteral("Bonjour\nDeux\n"));
            // Switching to TXT leaves exportMode alone: the file type is not kept in the task.
            QCOMPARE(task.record().exportMode, 1);
        }
        // Closed without saving: the layout stays, the type does not.
        ExportCaptionsVC again;
        // The first dialog was destroyed at the closing brace, so this one reads only what the
        // task kept.
        bind(again, task);
        QVERIFY(child<QRadioButton>(again, "only_translations_radioButton")->isChecked());
        QVERIFY(child<QRadioButton>(again, "subtitle_type_srt_radioButton")->isChecked());
        QCOMPARE(again.subtitleType, 0);
    }

    void translationLayoutsNeedALanguage()
    {
        My_video_subORC task;
        // No translation text and no translation languages, so only the source layout can be
        // chosen.
        task.subtitles().replace({line(0, 1000, "A", QString())});
        ExportCaptionsVC dialog;
        bind(dialog, task);
        QVERIFY(child<QRadioButton>(dialog, "outRawradioButton")->isEnabled());
        for (const char *name : {"only_translations_radioButton", "translation_below_radioButton",
                                 "translation_above_radioButton"})
            QVERIFY(!child<QRadioButton>(dialog, name)->isEnabled());
    }

    // Subtitle text is plain text: tags and entities are previewed, copied and saved as they
    // stand, also when the first subtitle starts with one.
    void tagsAreWrittenAsTheyStand_data()
    {
        QTest::addColumn<bool>("txt");
        QTest::newRow("txt") << true;
        QTest::newRow("srt") << false;
    }
    void tagsAreWrittenAsTheyStand()
    {
        QFETCH(bool, txt);
        My_video_subORC task;
        task.subtitles().replace({line(1000, 2000, QStringLiteral("<i>Hello</i>"), QString()),
                        line(3000, 4000, QStringLiteral("<font color=\"red\">a &lt; b</font>"), QString())});
        ExportCaptionsVC dialog;
        bind(dialog, task);
        if (txt)
            child<QRadioButton>(dialog, "subtitle_type_txt_radioButton")->click();
        // The expected text comes from the task itself, with LF line ends; the file must be that
        // text with each LF turned into CR LF.
        const QString expected = task.getExportText(txt);
        QVERIFY(expected.contains(QStringLiteral("<i>Hello</i>\n")));
        QVERIFY(expected.contains(QStringLiteral("<font color=\"red\">a &lt; b</font>\n")));
        QCOMPARE(preview(dialog)->toPlainText(), expected);
        m_savePath = m_dir.filePath(QStringLiteral("tags.") + (txt ? "txt" : "srt"));
        ToastCloser toasts;
        child<QPushButton>(dialog, "save_pushButton")->click();
        QFile file(m_savePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), QString(expected).replace(QLatin1String("\n"), QLatin1String("\r\n")));
        QVERIFY(TestScreenshot::save(dialog, QStringLiteral("exportcaptionsvc_tags_") + (txt ? "txt" : "srt")));
    }

    // An SRT whose times no reader reads as written (25 hours is fine, 100 hours and an end
    // before its start are not) is neither copied nor saved: the reason is shown.
    void unwritableTimesAreRefused_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        // 100 hours is 360,000,000 ms and would need three hour digits in the time line.
        QTest::newRow("save, 100 hours") << "save_pushButton" << 100LL * 3600000 << 100LL * 3600000 + 500;
        QTest::newRow("copy, reversed") << "copy_pushButton" << 5000LL << 4000LL;
        QTest::newRow("save, reversed") << "save_pushButton" << 5000LL << 4000LL;
    }
    void unwritableTimesAreRefused()
    {
        QFETCH(QString, button);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        My_video_subORC task;
        // The first subtitle, at 25 hours (90,000,000 ms), is valid, so the refusal must come from
        // the one named "bad".
        task.subtitles().replace({line(25LL * 3600000, 25LL * 3600000 + 1000, QStringLiteral("day two"), QString()),
                        line(start, end, QStringLiteral("bad"), QString())});
        ExportCaptionsVC dialog;
        bind(dialog, task);
        QVERIFY(preview(dialog)->toPlainText().contains(QStringLiteral("25:00:00,000 --> 25:00:01,000")));
        m_savePath = m_dir.filePath(QStringLiteral("refused.srt"));
        QFile::remove(m_savePath);
        // A sentinel value, showing that a refused copy leaves the clipboard as it was.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        child<QPushButton>(dialog, button.toLatin1())->click();
        // A single request, the message: the refusal comes before any file name is asked for.
        QCOMPARE(m_requests.size(), 1);
        QCOMPARE(m_requests.at(0).kind, Quorvin::DialogRequest::Message);
        QCOMPARE(m_requests.at(0).title, QStringLiteral("导出失败！"));
        QVERIFY2(m_requests.at(0).text.contains(QStringLiteral("字幕「bad」")), qPrintable(m_requests.at(0).text));
        QVERIFY(!QFile::exists(m_savePath));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        // The plain text has no times: it is written.
        child<QRadioButton>(dialog, "subtitle_type_txt_radioButton")->click();
        m_savePath = m_dir.filePath(QStringLiteral("refused.txt"));
        ToastCloser toasts;
        child<QPushButton>(dialog, "save_pushButton")->click();
        QVERIFY(QFile::exists(m_savePath));
    }

    void copyTakesTheEditedPreview()
    {
        My_video_subORC task;
        fill(task);
        ExportCaptionsVC dialog;
        bind(dialog, task);
        // Replaces the generated text, so the clipboard check shows that copy takes the widget's
        // text and does not build it again from the task.
        preview(dialog)->setPlainText(QStringLiteral("edited by hand"));
        ToastCloser toasts;
        child<QPushButton>(dialog, "copy_pushButton")->click();
        // Checked right after the click, so the copy has already happened by the time the click
        // returns.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("edited by hand"));
        QTRY_VERIFY(!toasts.texts.isEmpty());  // shown as the call returns
        QCOMPARE(toasts.texts, QStringList{QStringLiteral("拷贝完成")});
    }

    void emptyPreviewWarns_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("copy") << "copy_pushButton";
        QTest::newRow("save") << "save_pushButton";
    }

    void emptyPreviewWarns()
    {
        QFETCH(QString, button);
        // A task with no subtitles, so the preview stays empty after bind.
        My_video_subORC task;
        ExportCaptionsVC dialog;
        bind(dialog, task);
        QVERIFY(preview(dialog)->toPlainText().isEmpty());
        child<QPushButton>(dialog, button.toLatin1())->click();
        // One message and no save-file request: for save, the check comes before asking for a
        // path.
        QCOMPARE(m_requests.size(), 1);
        QCOMPARE(m_requests.at(0).kind, Quorvin::DialogRequest::Message);
        QCOMPARE(m_requests.at(0).title, QStringLiteral("导出失败！"));
        QCOMPARE(m_requests.at(0).text, QStringLiteral("内容为空"));
    }

    void failedSaveSaysSoAndLeavesNoFile_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("missing folder") << "missing/out.srt";
        QTest::newRow("target is a folder") << "folder.srt";
    }

    void failedSaveSaysSoAndLeavesNoFile()
    {
        QFETCH(QString, target);
        // A directory of its own, so the listing at the end sees only what this save left behind.
        QTemporaryDir dir;
        // A directory named like the target makes the "target is a folder" row impossible to
        // write.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.srt")));
        My_video_subORC task;
        fill(task);
        ExportCaptionsVC dialog;
        bind(dialog, task);
        m_savePath = dir.filePath(target);
        ToastCloser toasts;
        child<QPushButton>(dialog, "save_pushButton")->click();
        TestSupport::waitForNothingMore();  // a toast would show as the call returns
        QVERIFY(toasts.texts.isEmpty());  // no "完成"
        // First the save-file request, then the error message, which must name the path.
        QCOMPARE(m_requests.size(), 2);
        QCOMPARE(m_requests.at(1).kind, Quorvin::DialogRequest::Message);
        QCOMPARE(m_requests.at(1).title, QStringLiteral("导出失败！"));
        QVERIFY(m_requests.at(1).text.contains(m_savePath));
        // Nothing beside the target: no temporary or half-written file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
        QVERIFY(QFileInfo(dir.filePath("folder.srt")).isDir());
    }

    // A name typed without an extension gets the chosen type's; one with an extension keeps it.
    void missingExtensionIsAdded_data()
    {
        QTest::addColumn<bool>("txt");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("txt without extension") << true << "plain" << "plain.txt";
        QTest::newRow("srt without extension") << false << "timed" << "timed.srt";
        QTest::newRow("own extension kept") << true << "notes.md" << "notes.md";
    }
    void missingExtensionIsAdded()
    {
        QFETCH(bool, txt);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QTemporaryDir dir;
        My_video_subORC task;
        fill(task);
        ExportCaptionsVC dialog;
        bind(dialog, task);
        if (txt)
            child<QRadioButton>(dialog, "subtitle_type_txt_radioButton")->click();
        m_savePath = dir.filePath(typed);
        ToastCloser toasts;
        child<QPushButton>(dialog, "save_pushButton")->click();
        QTRY_VERIFY(!toasts.texts.isEmpty());  // shown as the call returns
        QCOMPARE(toasts.texts, QStringList{QStringLiteral("完成")});
        // Only the final name is present, with no temporary file beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
        QFile file(dir.filePath(written));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A TXT export starts with the first text; an SRT export starts with "1\r\n" instead.
        QCOMPARE(file.readAll().startsWith("Hello\r\n"), txt);
    }

    // A write the system refuses part way (here a file-size limit below the export's size) over
    // an existing subtitle file: the old bytes stay, the user reads "导出失败！" with the
    // system's reason, and no "完成".
    void refusedWriteKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kept.srt"));
        const QByteArray oldBytes = "1\r\n00:00:01,000 --> 00:00:02,000\r\nthe earlier export\r\n\r\n";
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            QCOMPARE(old.write(oldBytes), oldBytes.size());
        }
        My_video_subORC task;
        fill(task);
        ExportCaptionsVC dialog;
        bind(dialog, task);
        // The export has to be longer than the 40-byte limit set below, or the write would not be
        // cut off.
        QVERIFY(preview(dialog)->toPlainText().toUtf8().size() > 40);
        m_savePath = path;

        ToastCloser toasts;
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Writing past the file-size limit raises SIGXFSZ, which would end the process by default;
        // ignored, the write fails with EFBIG instead.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        // Only the soft limit is lowered, so setting it back needs no privilege.
        limited.rlim_cur = 40;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        child<QPushButton>(dialog, "save_pushButton")->click();
        // Both are put back right after the click, before any waiting, so screenshots and later
        // tests write without the limit.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        TestSupport::waitForNothingMore();  // a toast would show as the call returns

        QVERIFY(toasts.texts.isEmpty());
        QCOMPARE(m_requests.size(), 2);
        QCOMPARE(m_requests.at(1).title, QStringLiteral("导出失败！"));
        // The system's text for EFBIG in the local encoding, the same text the dialog is expected
        // to quote.
        const QString reason = QString::fromLocal8Bit(strerror(EFBIG));
        QVERIFY2(m_requests.at(1).text.contains(reason), qPrintable(m_requests.at(1).text));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), oldBytes);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"kept.srt"});
    }

    void overwritingKeepsNoTrace()
    {
        const QString path = m_dir.filePath(QStringLiteral("again.srt"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // 5000 bytes, longer than the new content, so a write that did not truncate the file would
        // leave trailing "x" bytes.
        old.write(QByteArray(5000, 'x'));
        old.close();
        QString error;
        QVERIFY(ExportCaptionsVC::writeTextFile(path, QStringLiteral("a\nb"), &error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // "a\nb" becomes exactly four bytes: the LF turns into CR LF and no final line end is
        // added.
        QCOMPARE(file.readAll(), QByteArray("a\r\nb"));
    }

    void cancelledSaveWritesNothing()
    {
        My_video_subORC task;
        fill(task);
        ExportCaptionsVC dialog;
        bind(dialog, task);
        // An empty path makes the handler answer the save-file request with no path, as a
        // cancelled dialog would.
        m_savePath.clear();
        ToastCloser toasts;
        child<QPushButton>(dialog, "save_pushButton")->click();
        // Only the file-name request: no error message follows a cancel.
        QCOMPARE(m_requests.size(), 1);
        TestSupport::waitForNothingMore();  // a toast would show as the call returns
        QVERIFY(toasts.texts.isEmpty());
    }
};

// QTEST_MAIN rather than the GUI-less form, because the dialog, the message boxes and the
// clipboard need a QApplication.
QTEST_MAIN(tst_ExportCaptionsVC)
#include "tst_exportcaptionsvc.moc"
