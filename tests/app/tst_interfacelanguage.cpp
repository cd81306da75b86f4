// The interface languages. With the English translation installed, no window, page, row, menu or
// message box of the program shows a Chinese character, apart from the user's own data (file
// names, subtitles). In the Chinese interface every text of the program's own is Chinese, but for
// the few that read the same in both languages.
#include <QtTest>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTranslator>
#include <QXmlStreamReader>

#include <memory>

#include "account/loginwindow.h"
#include "account/registerwndow.h"
#include "account/resetpassworddialog.h"
#include "constants/constants.h"
#include "app/mainwindow.h"
#include "app/settingspanelqtwidgetsclass.h"
#include "app/userquestionbox.h"
#include "core/my_video_suborc.h"
#include "core/tasklistobj.h"
#include "core/tasktestsupport.h"
#include "screenshot.h"
#include "subtitleeditor/exportcaptionsvc.h"
#include "subtitleeditor/srtfindvc.h"
#include "tasks/taskcustomitem.h"
#include "tasks/tasklistwidgetsclass.h"
#include "tasks/taskqlistwidget.h"
#include "subtitleeditor/translationvc.h"
#include "testsupport.h"
#include "videowindow/videoqtwidgets.h"
#include "widgets/userdialogs.h"
#include "widgets/weblinks.h"

namespace {

// Chinese characters and the full-width punctuation that goes with them.
const QRegularExpression kChinese(QStringLiteral("[\\x{3000}-\\x{303f}\\x{3400}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));

// Appends each action's text and tool tip under the label where, then descends into the action's
// submenu. The depth check stops after four nested levels, so a menu that reaches itself cannot
// recurse without end. Unlike add in shownTexts, empty texts are appended too; they hold no
// Chinese character, so they never make a check fail, but they do count towards the size checks.
void addActions(QStringList &out, const QString &where, const QList<QAction *> &actions, int depth = 0)
{
    for (QAction *a : actions) {
        out << where + QStringLiteral(" action: ") + a->text() << where + QStringLiteral(" action tip: ") + a->toolTip();
        if (a->menu() && depth < 4)
            addActions(out, where, a->menu()->actions(), depth + 1);
    }
}

// Every text the widget and its children can show, as "objectName kind: text". Hidden children
// count too: they show at another moment (a dock, a progress bar's label, a page behind a tab).
QStringList shownTexts(QWidget *root)
{
    QStringList out;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    // findChildren returns only descendants, so without this the root window's own title, actions
    // and texts would be skipped.
    widgets.prepend(root);
    for (QWidget *w : std::as_const(widgets)) {
        // Widgets without an objectName fall back to their class name, so every line in a failure
        // message still points somewhere.
        const QString where = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        // Empty texts are dropped, so unset tool tips and placeholders do not inflate the counts
        // that the tests check with their lower bounds.
        const auto add = [&](const char *kind, const QString &text) {
            if (!text.isEmpty())
                out << where + QLatin1Char(' ') + QLatin1String(kind) + QStringLiteral(": ") + text;
        };
        // A window title is collected only where it can appear: on top-level windows and on dock
        // widgets, whose title bar shows it.
        if (w->isWindow() || qobject_cast<QDockWidget *>(w))
            add("title", w->windowTitle());
        add("tooltip", w->toolTip());
        add("status tip", w->statusTip());
        add("what's this", w->whatsThis());
        if (auto *label = qobject_cast<QLabel *>(w))
            add("label", label->text());
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            add("button", button->text());
        // A tool button's drop-down menu is read through menu(); the widget's own actions are
        // collected separately at the end of the loop.
        if (auto *tool = qobject_cast<QToolButton *>(w); tool && tool->menu())
            addActions(out, where, tool->menu()->actions());
        if (auto *box = qobject_cast<QGroupBox *>(w))
            add("group", box->title());
        if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                add("tab", tabs->tabText(i));
                add("tab tip", tabs->tabToolTip(i));
            }
        }
        // Every item of the combo box is collected, not only the current one, since the user can
        // open the list.
        if (auto *combo = qobject_cast<QComboBox *>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                add("item", combo->itemText(i));
            add("placeholder", combo->placeholderText());
        }
        if (auto *line = qobject_cast<QLineEdit *>(w)) {
            add("placeholder", line->placeholderText());
            // The text already in a line edit counts as well, because a pre-filled program text
            // would show there.
            add("field", line->text());
        }
        if (auto *edit = qobject_cast<QTextEdit *>(w))
            add("placeholder", edit->placeholderText());
        if (auto *edit = qobject_cast<QPlainTextEdit *>(w))
            add("placeholder", edit->placeholderText());
        // A spin box's special value text replaces the number at its minimum, so it is a program
        // text like any label.
        if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
            add("special value", spin->specialValueText());
        if (auto *progress = qobject_cast<QProgressDialog *>(w))
            add("progress", progress->labelText());
        // Each widget's own actions; a QMenu among the children is itself a widget, so its entries
        // are collected here.
        addActions(out, where, w->actions());
    }
    return out;
}

// The texts that hold a Chinese character once the user's own data is taken out of them.
QStringList chineseTexts(const QStringList &texts, const QStringList &userData = {})
{
    QStringList found;
    // text is taken by value, so removing the user's data changes only this copy and never the
    // list that was passed in.
    for (QString text : texts) {
        // Every occurrence of each piece of user data is removed first, so a Chinese file name or
        // subtitle inside a program message does not make the check fail.
        for (const QString &data : userData)
            text.remove(data);
        if (text.contains(kChinese))
            found << text;
    }
    return found;
}

// Flattens the recorded dialog requests into labelled lines. Title, text and filter are added even
// when empty, and each custom button text gets its own line.
QStringList requestTexts(const QList<Quorvin::DialogRequest> &requests)
{
    QStringList out;
    for (const Quorvin::DialogRequest &r : requests) {
        out << QStringLiteral("title: ") + r.title << QStringLiteral("text: ") + r.text
            << QStringLiteral("filter: ") + r.filter;
        for (const QString &b : r.customButtons)
            out << QStringLiteral("button: ") + b;
    }
    return out;
}

}  // namespace

// Installs the English translation for the whole run and routes every message box and question
// through the dialog seam. Each request is recorded in m_asked, and the handler answers with
// m_answer, so nothing modal blocks a test.
class TestInterfaceLanguage : public QObject
{
    Q_OBJECT
    QTranslator m_english;
    // Emptied by init before each test, so each test sees only the requests that it caused.
    QList<Quorvin::DialogRequest> m_asked;
    // Reset to Ok by init; questionBoxes switches it to No so that the close question that follows
    // is declined.
    QMessageBox::StandardButton m_answer = QMessageBox::Ok;

    MainWindow *window() { return MainWindow::instance(); }

    // One task of each row state: new, ready, running, finished, failed, cancelled, file missing.
    static My_video_subORC *rowTask(int state, const QString &name)
    {
        // A task with no real file behind it: path and name are set by hand and the state is
        // stored directly. Only the Error state gets a non-empty info text.
        auto *task = new My_video_subORC;
        task->record().raw_path = QStringLiteral("/videos/") + name;
        task->record().fileName = name;
        task->setStoredState(state);
        task->record().duration = 6000;
        task->record().timeRange_out = 6000;
        task->record().cropRect = QRect(10, 300, 820, 120);
        task->record().engineType = PPOCR_engine;
        task->record().info = state == My_video_subORC::Error ? QStringLiteral("?") : QString();
        return task;
    }

private slots:
    void initTestCase()
    {
        // Fixes the version that the About box and the version label show.
        QApplication::setApplicationVersion(QStringLiteral("2.8"));
        // Stored settings from an earlier run could change what the windows show, so they are
        // cleared before any window is built.
        Quorvin::openSettings().clear();
        // The translation comes from the program's resources; a failed load or install ends the
        // test case here rather than letting every later check pass in Chinese.
        QVERIFY(m_english.load(QStringLiteral(":/new/i18n/Translation_en.qm")));
        QVERIFY(QCoreApplication::installTranslator(&m_english));
        // Every request is recorded before it is answered. The button comes from m_answer, and the
        // choice index is fixed at 1.
        Quorvin::setDialogHandler([this](const Quorvin::DialogRequest &request) {
            m_asked.append(request);
            Quorvin::DialogAnswer answer;
            answer.button = m_answer;
            answer.choice = 1;  // the declining button of the questions asked here
            return answer;
        });
        Quorvin::installUserQuestionBox();
    }
    void init()
    {
        // Requests from an earlier test must not be counted against this one.
        m_asked.clear();
        m_answer = QMessageBox::Ok;
    }
    void cleanupTestCase()
    {
        // The empty handler and the removed translator leave the application as it was before
        // initTestCase.
        Quorvin::setDialogHandler({});
        QCoreApplication::removeTranslator(&m_english);
    }

    // The loop index is used as the stored state, so this relies on the states 0 to 5 running in
    // the same order as names. The extra file-missing row makes seven rows in all, which the count
    // check further down confirms.
    void mainWindowPagesAndRows()
    {
        MainWindow *w = window();
        TaskListWidgetsClass &page = w->taskListPage;
        const QStringList names{"new.mp4", "ready.mp4", "running.mp4", "finished.mp4", "failed.mp4", "cancelled.mp4"};
        for (int state = 0; state < names.size(); ++state)
            page.taskList()->appendTask(rowTask(state, names[state]));
        My_video_subORC *missing = rowTask(My_video_subORC::Ready, QStringLiteral("missing.mp4"));
        missing->setFileMissing(true);
        page.taskList()->appendTask(missing);
        // The tasks were appended straight to the task list, so the view's rows have to be rebuilt
        // before they exist.
        page.listView()->rebuildItems();
        // Rows added behind the page's back: the list takes the drop zone's place by hand.
        page.findChild<QWidget *>(QStringLiteral("Drag_ui_widget"))->hide();
        page.listView()->show();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));

        // The window title follows the page: every page of the side bar in turn.
        auto *stack = w->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
        QVERIFY(stack);
        QStringList texts;
        // The window title changes with the page, so each side-bar page is opened in turn and its
        // title recorded. The loop ends on the project list, which then stays current for the rest
        // of the test.
        for (const char *name : {"home_toolButton", "setting_toolButton", "user_toolButton", "quorvinocr_toolButton"}) {
            w->findChild<QToolButton *>(QLatin1String(name))->click();
            texts << QStringLiteral("window title: ") + w->windowTitle();
        }
        // Hidden pages are included, so the settings and user pages are checked as well, not only
        // the page in front.
        texts << shownTexts(w);
        // Row 0 is selected before the context menu is built; the unique_ptr owns the menu and
        // deletes it at the end of the test.
        page.listView()->item(0)->setSelected(true);
        std::unique_ptr<QMenu> menu(page.listView()->createContextMenu());
        addActions(texts, QStringLiteral("row menu"), menu->actions());
        QCOMPARE(page.listView()->count(), names.size() + 1);
        for (int row = 0; row < page.listView()->count(); ++row)
            QVERIFY(!page.listView()->rowWidget(row)->findChild<QLabel *>(QStringLiteral("state_label"))->text().isEmpty());

        // A lower bound on the collected texts: if collection found almost nothing, the Chinese
        // check would pass without checking anything.
        QVERIFY2(texts.size() > 200, qPrintable(QString::number(texts.size())));
        const QStringList chinese = chineseTexts(texts);
        QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(QLatin1Char('\n'))));
        // The screenshots are only saved: one per page and one per settings tab, with the tab's
        // index in the file name.
        TestScreenshot::save(w, QStringLiteral("english_mainwindow_tasklist"));
        w->findChild<QToolButton *>(QStringLiteral("setting_toolButton"))->click();
        TestScreenshot::save(w, QStringLiteral("english_mainwindow_settings"));
        for (int tab = 0; tab < w->settingsPanel->tabWidget()->count(); ++tab) {
            w->settingsPanel->tabWidget()->setCurrentIndex(tab);
            TestScreenshot::save(w, QStringLiteral("english_settings_tab%1").arg(tab));
        }
        w->findChild<QToolButton *>(QStringLiteral("user_toolButton"))->click();
        TestScreenshot::save(w, QStringLiteral("english_mainwindow_user"));
        w->findChild<QToolButton *>(QStringLiteral("quorvinocr_toolButton"))->click();
        // MainWindow::instance() is shared with the later tests; questionBoxes clicks run on an
        // empty list, so every row added here is removed again.
        while (page.taskList()->tasks.size() > 0)
            page.taskList()->removeTask(0);
        page.listView()->rebuildItems();
    }

    void videoWindowAndItsDialogs()
    {
        // Opening the fixture video goes through the normal file path; the test continues only
        // once the task is Ready.
        const TestSupport::FixtureVideo video = TestSupport::fixtureVideo(QStringLiteral("latin_854x480"));
        auto task = std::make_unique<My_video_subORC>(QUrl::fromLocalFile(video.path));
        QVERIFY(TaskTest::waitOpened(*task));
        QCOMPARE(task->state(), int(My_video_subORC::Ready));
        // The file name, the path and each subtitle text are the user's data, so they are taken
        // out before the check.
        QStringList userData{task->record().fileName, video.path};
        for (const TestSupport::ExpectedSubtitle &s : video.subtitles) {
            My_sub_ok line;
            line.intime = s.start;
            line.outtime = s.end;
            line.text = s.text;
            task->subtitles().append(line);
            userData << s.text;
        }
        // The state is set to Finished directly, without any recognition running.
        task->setStoredState(My_video_subORC::Finished);

        auto *w = new VideoQtWidgets;
        // The guard deletes the window on every way out of the test, including a failed QVERIFY,
        // which returns early.
        auto deleteWindow = qScopeGuard([w] { delete w; });
        w->setTask(task.get());
        w->resize(1398, 584);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // Texts are collected only after the window reports that it is initialised, waiting at
        // most 60000 ms.
        QVERIFY(QTest::qWaitFor([w] { return w->isInitialised(); }, 60000));
        QStringList texts = shownTexts(w);
        QVERIFY2(texts.size() > 50, qPrintable(QString::number(texts.size())));
        QStringList chinese = chineseTexts(texts, userData);
        QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(QLatin1Char('\n'))));
        TestScreenshot::save(w, QStringLiteral("english_video_window"));

        ExportCaptionsVC exportDialog;
        exportDialog.setTask(task.get());
        TranslationVC translation;
        translation.setTask(task.get());
        SrtFindVC find;
        // Each of the three dialogs is shown, checked and saved under its class name, then hidden
        // before the next one is shown.
        for (QWidget *dialog : std::initializer_list<QWidget *>{&exportDialog, &translation, &find}) {
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            chinese = chineseTexts(shownTexts(dialog), userData);
            QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(QLatin1Char('\n'))));
            TestScreenshot::save(dialog, QStringLiteral("english_") + QString::fromLatin1(dialog->metaObject()->className()));
            dialog->hide();
        }
        // Whatever was asked meanwhile (the user page asks to log in again when it cannot read
        // the account).
        chinese = chineseTexts(requestTexts(m_asked), userData);
        QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(QLatin1Char('\n'))));
    }

    void accountWindows_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("log-in") << "login";
        QTest::newRow("sign-up") << "register";
        QTest::newRow("password reset") << "reset";
    }
    void accountWindows()
    {
        QFETCH(QString, which);
        // One owner for whichever window the row names; any tag other than login and register
        // builds the password reset dialog.
        std::unique_ptr<QWidget> w;
        if (which == QLatin1String("login"))
            w = std::make_unique<LoginWindow>();
        else if (which == QLatin1String("register"))
            w = std::make_unique<RegisterWndow>();
        else
            w = std::make_unique<ResetpasswordDialog>();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QStringList texts = shownTexts(w.get());
        // A small lower bound, so an empty window cannot pass the check trivially.
        QVERIFY(texts.size() > 5);
        const QStringList chinese = chineseTexts(texts);
        QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(QLatin1Char('\n'))));
        TestScreenshot::save(w.get(), QStringLiteral("english_") + which + QStringLiteral("_window"));
    }

    // The message boxes and questions, as the seam receives them.
    void questionBoxes()
    {
        MainWindow *w = window();
        TaskListWidgetsClass &page = w->taskListPage;
        // Expected to produce the "About the software" request.
        Quorvin::showAboutBox();
        // A batch with nothing in the list, and saving an empty list.
        page.findChild<QPushButton *>(QStringLiteral("runpushButton"))->click();
        // From here on every question is answered No; the close below is then declined, and the
        // window stays open.
        m_answer = QMessageBox::No;
        page.findChild<QPushButton *>(QStringLiteral("saveproject_pushButton"))->click();
        // Closing while a batch runs, declined.
        page.setRunning(true);
        w->close();
        page.setRunning(false);
        QVERIFY(w->isVisible());

        // The recognition core's question when the speech model cannot be loaded, declined.
        {
            // The QSettings object is destroyed at the end of this block, which writes the model
            // path back before the task below is created.
            QSettings settings = Quorvin::openSettings();
            settings.setValue(QLatin1String(WhisperSetting_model_selection_name), QStringLiteral("/nonexistent/model.bin"));
        }
        auto task = std::make_unique<My_video_subORC>(QUrl::fromLocalFile(TestSupport::fixture(QStringLiteral("speech_only.m4a"))));
        QVERIFY(TaskTest::waitOpened(*task));
        // The spy exists before the run starts, so a completion signal sent early is not missed.
        QSignalSpy completed(task.get(), &My_video_subORC::completedSig);
        task->run_mian();
        QVERIFY(completed.wait(20000));
        // A missing model file is expected to end the task in the Error state.
        QCOMPARE(task->state(), int(My_video_subORC::Error));
        // Each box in English (the user page may ask to log in again meanwhile: not counted).
        QStringList titles;
        for (const Quorvin::DialogRequest &r : std::as_const(m_asked))
            titles << r.title;
        // contains rather than an exact list, because the user page may add a log-in question of
        // its own.
        for (const QString &title : {QStringLiteral("About the software"), QStringLiteral("Warning"), QStringLiteral("Confirm"),
                                     QStringLiteral("Whisper model (speech recognition) is not set up")})
            QVERIFY2(titles.contains(title), qPrintable(titles.join(QLatin1String(" | "))));
        // Exactly two warnings: one for running the empty list and one for saving it.
        QCOMPARE(titles.count(QStringLiteral("Warning")), 2);  // the empty list, to run and to save

        const QStringList texts = requestTexts(m_asked);
        const QStringList chinese = chineseTexts(texts);
        QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(QLatin1Char('\n'))));
    }

    // Every source text of the program is Chinese, but for the ones that read the same in both
    // languages; the translation file lists them all (the completeness check keeps it so).
    void chineseInterfaceTextsAreChinese()
    {
        QFile ts(qEnvironmentVariable("QUORVIN_SOURCE_DIR") + QStringLiteral("/resources/translations/Translation_en.ts"));
        QVERIFY2(ts.open(QIODevice::ReadOnly), qPrintable(ts.fileName()));
        // File filters, format names, and texts that are English in both interfaces by design.
        const QStringList same{QStringLiteral("Files (*.srt)"), QStringLiteral("Files (*.txt)"), QStringLiteral("SRT"),
                               QStringLiteral("TXT"), QStringLiteral("VAD"), QStringLiteral("%1  %2\n"),
                               QStringLiteral("rec error:"), QStringLiteral("det error:"),
                               QStringLiteral("error format '00:00:00,000'"), QStringLiteral("email is Empty"),
                               QStringLiteral("email or password or mailcode is Empty"),
                               QStringLiteral("zh"),              // names the language of the language table's names
                               QStringLiteral("TranslationVC")};  // the form's title, replaced when the dialog opens
        // Each name element sets the context, and each source that follows is counted and checked
        // under that context.
        QXmlStreamReader xml(&ts);
        QString context;
        QStringList english;
        int sources = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("name")) {
                context = xml.readElementText();
            } else if (xml.name() == QLatin1String("source")) {
                const QString source = xml.readElementText();
                ++sources;
                // Only sources that hold no Chinese character and are not in the same list count
                // as English.
                if (!source.contains(kChinese) && !same.contains(source))
                    english << context + QStringLiteral(": ") + source;
            }
        }
        QVERIFY(!xml.hasError());
        // More than 400 sources are expected, which guards against a wrong or truncated file
        // passing because it holds little.
        QVERIFY2(sources > 400, qPrintable(QString::number(sources)));
        QVERIFY2(english.isEmpty(), qPrintable(english.join(QLatin1Char('\n'))));

        // And at run time, without the English translation, the program's own failure texts.
        QCoreApplication::removeTranslator(&m_english);
        auto reinstall = qScopeGuard([this] { QCoreApplication::installTranslator(&m_english); });
        auto task = std::make_unique<My_video_subORC>(QUrl::fromLocalFile(TestSupport::fixture(QStringLiteral("speech_only.m4a"))));
        QVERIFY(TaskTest::waitOpened(*task));
        QSignalSpy previewFailed(task.get(), &My_video_subORC::previewFailed);
        // A preview request on this file is expected to fail and send previewFailed with a
        // message.
        task->requestPreview(QImage(64, 64, QImage::Format_RGB32));
        // count() covers a signal sent during requestPreview itself, before wait() could start
        // listening.
        QVERIFY(previewFailed.count() > 0 || previewFailed.wait(20000));
        // The message is the first argument of the first emission.
        const QString message = previewFailed.first().first().toString();
        QVERIFY2(message.contains(kChinese), qPrintable(message));
    }
};

// QTEST_MAIN builds a full QApplication, which every widget in these tests needs.
QTEST_MAIN(TestInterfaceLanguage)
#include "tst_interfacelanguage.moc"
