// The message box that answers the recognition core's questions: a warning box with the
// question's title, text and button labels; the accepting button opens the settings at the
// question's page, the declining one and closing the box change nothing.
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QLoggingCategory>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/mainwindow.h"
#include "app/settingspanelqtwidgetsclass.h"
#include "app/userquestionbox.h"
#include "core/userquestion.h"
#include "messageboxcloser.h"
#include "screenshot.h"
#include "widgets/userdialogs.h"

// Tests the box that answers the recognition core's questions, both through a recording dialog
// handler and as a real message box. The first test swaps the real dialog for a handler that
// records each request and returns the row's choice, then checks the request's fields and the main
// window's page. The other two tests clear the handler so a real box appears: one closes it with a
// MessageBoxCloser, and one polls for the active modal box to measure its width. The dialog
// handler and the MainWindow instance are shared by all rows, so each test resets the handler and
// clicks the home button first.
class TestUserQuestionBox : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The line of a declined question ("cancel!") is expected; the core's diagnostics are off
        // by default.
        QLoggingCategory::setFilterRules(QStringLiteral("quorvin.core.debug=true"));
    }
    // An empty handler lets later code show real boxes again instead of calling a handler left
    // over from a test.
    void cleanupTestCase() { Quorvin::setDialogHandler({}); }

    void answersThroughTheBox_data()
    {
        // The handler returns this as the answer: 0 picks the first custom button (okText), 1 the
        // second (cancelText), and -1 stands for closing the box.
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("kind");
        // The object name of the settings tab that should be current after the answer; empty means
        // the question must be declined.
        QTest::addColumn<QString>("tab");
        QTest::newRow("accept opens the speech settings") << 0 << int(UserQuestion::SpeechModelSettings) << "whisper_tab";
        QTest::newRow("accept opens the OCR settings") << 0 << int(UserQuestion::OcrModelSettings) << "ppocr_tab";
        QTest::newRow("cancel declines") << 1 << int(UserQuestion::SpeechModelSettings) << "";
        QTest::newRow("closing declines") << -1 << int(UserQuestion::OcrModelSettings) << "";
    }
    void answersThroughTheBox()
    {
        QFETCH(int, choice);
        QFETCH(int, kind);
        QFETCH(QString, tab);
        // For the row "cancel declines", tab is "", so accepted is false: the debug line is
        // expected, askUserQuestion must return false, and the stack stays at index 0.
        const bool accepted = !tab.isEmpty();
        Quorvin::installUserQuestionBox();
        const UserQuestion question{QStringLiteral("Speech model is not ready yet"),
                                    QStringLiteral("Speech model is not ready yet\nWhether to go"),
                                    QStringLiteral("to setting"), QStringLiteral("Cancel"), kind};
        // The main window starts at the home page, so that a declined question visibly changes nothing.
        MainWindow *window = MainWindow::instance();
        auto *stack = window->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
        QVERIFY(stack);
        // Clicking home undoes the settings page that an earlier accepted row left open.
        window->findChild<QToolButton *>(QStringLiteral("home_toolButton"))->click();
        QCOMPARE(stack->currentIndex(), 0);

        QList<Quorvin::DialogRequest> asked;
        Quorvin::setDialogHandler([&](const Quorvin::DialogRequest &request) {
            asked.append(request);
            Quorvin::DialogAnswer answer;
            answer.choice = choice;
            return answer;
        });
        // Set before the call, because the message is only recognised if the expectation already
        // exists when it is logged; the line appears at all only because initTestCase enabled the
        // category.
        if (!accepted)
            QTest::ignoreMessage(QtDebugMsg, "cancel!");
        QCOMPARE(Quorvin::askUserQuestion(question), accepted);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].kind, Quorvin::DialogRequest::Message);
        QCOMPARE(asked[0].icon, QMessageBox::Warning);
        QCOMPARE(asked[0].parent, nullptr);
        QCOMPARE(asked[0].title, question.title);
        QCOMPARE(asked[0].text, question.text);
        // The order matters: okText comes first, so choice 0 is the accepting button.
        QCOMPARE(asked[0].customButtons, QStringList({question.okText, question.cancelText}));
        if (accepted) {
            QCOMPARE(stack->currentWidget(), window->settingsPanel);
            QCOMPARE(window->settingsPanel->tabWidget()->currentWidget()->objectName(), tab);
            QCOMPARE(window->currentIndex, 2);
        } else {
            QCOMPARE(stack->currentIndex(), 0);
            QCOMPARE(window->currentIndex, 0);
        }
    }

    // The real box: Escape and the close button decline like "取消".
    void escapeAndCloseDecline_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("escape") << int(TestSupport::MessageBoxCloser::Escape);
        QTest::newRow("close button") << int(TestSupport::MessageBoxCloser::CloseButton);
    }
    void escapeAndCloseDecline()
    {
        QFETCH(int, how);
        // Clears the recording handler from the previous test so a real box is shown.
        Quorvin::setDialogHandler({});
        Quorvin::installUserQuestionBox();
        MainWindow *window = MainWindow::instance();
        auto *stack = window->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
        window->findChild<QToolButton *>(QStringLiteral("home_toolButton"))->click();
        const UserQuestion question{QStringLiteral("PaddleOCR模型(光学识别)未配置好"),
                                    QStringLiteral("PaddleOCR模型(光学识别)未配置好\n是否去配置"), QStringLiteral("去配置"),
                                    QStringLiteral("取消"), UserQuestion::OcrModelSettings};
        // Created before the call, since askUserQuestion returns only once the box has been
        // answered.
        TestSupport::MessageBoxCloser closer{TestSupport::MessageBoxCloser::How(how), QStringLiteral("model_question")};
        QTest::ignoreMessage(QtDebugMsg, "cancel!");
        QVERIFY(!Quorvin::askUserQuestion(question));
        QCOMPARE(closer.boxes, 1);
        QCOMPARE(closer.title, question.title);
        QVERIFY(!closer.stayedOpen);
        QCOMPARE(stack->currentIndex(), 0);
    }

    // A real box is at least as wide as its title in a bold title-bar font (with room for the
    // window's buttons): a long title over a short text, as the English question and warning
    // boxes have, was cut off by the title bar.
    void boxesFitTheirTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("choice");
        QTest::newRow("question, English") << "Whisper model (speech recognition) is not set up" << "Open settings?" << true;
        QTest::newRow("message, English") << "The project version differs from this program's" << "Version: 3" << false;
        QTest::newRow("message, Chinese") << "工程版本和本软件版本不一致，可能打不开" << "1" << false;
    }
    void boxesFitTheirTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(bool, choice);
        Quorvin::setDialogHandler({});
        // Stays 0 if the poll never finds the box, so the final check fails instead of passing.
        int width = 0;
        QTimer poll;
        // Runs inside the box's modal loop. It waits until the box is visible before reading its
        // width, stops itself so the width is read only once, and rejects the box so the show call
        // can return.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            poll.stop();
            width = box->width();
            // The data tag becomes a file name: "message, English" turns into "message,_English",
            // then "message_English".
            TestScreenshot::save(box, QStringLiteral("message_box_title_%1").arg(QTest::currentDataTag())
                                          .replace(QLatin1Char(' '), QLatin1Char('_')).remove(QLatin1Char(',')));
            box->reject();
        });
        // Started before the show call, since that call blocks until the box closes.
        poll.start(10);
        if (choice)
            Quorvin::showChoice(nullptr, QMessageBox::Warning, title, text,
                                {{QStringLiteral("Open settings"), QMessageBox::AcceptRole},
                                 {QStringLiteral("Cancel"), QMessageBox::RejectRole}});
        else
            Quorvin::showMessage(nullptr, QMessageBox::Warning, title, text);
        // The bold font for this widget class stands in for the window title bar's font.
        QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
        titleFont.setBold(true);
        const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(title);
        // On failure, the message shows the two measured numbers, such as "380 < 410".
        QVERIFY2(width >= titleWidth + 100, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(titleWidth)));
    }
};

QTEST_MAIN(TestUserQuestionBox)
#include "tst_userquestionbox.moc"
