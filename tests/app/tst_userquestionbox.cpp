// The message box that answers the recognition core's questions: a warning box with the
// question's title, text and button labels; Ok opens the settings at the question's page,
// Cancel declines.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/mainwindow.h"
#include "app/settingspanelqtwidgetsclass.h"
#include "app/userquestionbox.h"
#include "core/userquestion.h"

#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

class TestUserQuestionBox : public QObject
{
    Q_OBJECT
private slots:
    void answersThroughTheBox_data()
    {
        QTest::addColumn<int>("press");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("Ok opens the settings") << int(QMessageBox::Ok) << true;
        QTest::newRow("Cancel declines") << int(QMessageBox::Cancel) << false;
    }
    void answersThroughTheBox()
    {
        QFETCH(int, press);
        QFETCH(bool, accepted);
        Quorvin::installUserQuestionBox();
        const UserQuestion question{QStringLiteral("Speech model is not ready yet"),
                                    QStringLiteral("Speech model is not ready yet\nWhether to go"),
                                    QStringLiteral("to setting"), QStringLiteral("Cancel"),
                                    UserQuestion::SpeechModelSettings};
        QString title, text, okText, cancelText;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        bool parentless = false;
        // The main window starts at the home page, so that a declined question visibly changes nothing.
        MainWindow *window = MainWindow::instance();
        auto *stack = window->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
        QVERIFY(stack);
        window->findChild<QToolButton *>(QStringLiteral("home_toolButton"))->click();
        QCOMPARE(stack->currentIndex(), 0);
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            parentless = box->parentWidget() == nullptr;
            okText = box->button(QMessageBox::Ok)->text();
            cancelText = box->button(QMessageBox::Cancel)->text();
            QTest::mouseClick(box->button(QMessageBox::StandardButton(press)), Qt::LeftButton);
        });
        if (!accepted)
            QTest::ignoreMessage(QtDebugMsg, "cancel!");
        QCOMPARE(Quorvin::askUserQuestion(question), accepted);
        QCOMPARE(title, question.title);
        QCOMPARE(text, question.text);
        QCOMPARE(icon, QMessageBox::Warning);
        QVERIFY(parentless);
        QCOMPARE(okText, question.okText);
        QCOMPARE(cancelText, question.cancelText);
        // Ok brings the main window's settings panel forward at the speech model page.
        if (accepted) {
            QCOMPARE(stack->currentWidget(), window->settingsPanel);
            QCOMPARE(window->settingsPanel->tabWidget()->currentWidget()->objectName(), QStringLiteral("whisper_tab"));
            QCOMPARE(window->currentIndex, 2);
        } else {
            QCOMPARE(stack->currentIndex(), 0);
            QCOMPARE(window->currentIndex, 0);
        }
    }
};

QTEST_MAIN(TestUserQuestionBox)
#include "tst_userquestionbox.moc"
