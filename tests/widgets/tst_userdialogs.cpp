// The dialog seam: with a handler every kind of request reaches it with its details and its
// answer comes back; a choice outside the buttons counts as closed. Without a handler the real
// box is shown: Escape and its close button give the reject button's answer.
#include <QtTest>

#include <QAbstractButton>

#include "messageboxcloser.h"
#include "widgets/userdialogs.h"

using Choices = QList<Quorvin::ChoiceButton>;
// Registers the button list with the meta-type system so that QTest::addColumn and QFETCH can
// carry a whole set of buttons as one data column.
Q_DECLARE_METATYPE(Choices)

class tst_UserDialogs : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test function and after every data row, so each row of
    // closingGivesTheRejectAnswer starts with no handler and shows the real box, even though the
    // row before it set one.
    void cleanup() { Quorvin::setDialogHandler({}); }

    // One handler answers all seven calls with the same answer, and each function takes its own
    // part of it: showMessage takes the button, showChoice takes the choice, and the single-path
    // functions come back with /tmp/a.srt, the first of the two paths.
    void requestsReachTheHandler()
    {
        QList<Quorvin::DialogRequest> seen;
        // Requests are recorded in call order, so seen[0]..seen[6] line up with the seven calls
        // below.
        Quorvin::setDialogHandler([&](const Quorvin::DialogRequest &r) {
            seen.append(r);
            Quorvin::DialogAnswer a;
            a.button = QMessageBox::Yes;
            // Choice 1 lies inside the two custom buttons of the showChoice call, so it comes back
            // unchanged (compare choice 5 with one button below).
            a.choice = 1;
            a.paths = {QStringLiteral("/tmp/a.srt"), QStringLiteral("/tmp/b.srt")};
            return a;
        });
        QCOMPARE(Quorvin::showMessage(nullptr, QMessageBox::Question, QStringLiteral("确认"), QStringLiteral("text"),
                                      QMessageBox::Yes | QMessageBox::No),
                 QMessageBox::Yes);
        QCOMPARE(Quorvin::showChoice(nullptr, QMessageBox::Warning, QStringLiteral("t"), QStringLiteral("x"),
                                     {QStringLiteral("取消"), QStringLiteral("去配置")}),
                 1);
        QCOMPARE(Quorvin::getOpenFileName(nullptr, QStringLiteral("c"), QStringLiteral("/d"), QStringLiteral("*.srt")),
                 QStringLiteral("/tmp/a.srt"));
        // getOpenFileNames returns every path of the answer, not just the first.
        QCOMPARE(Quorvin::getOpenFileNames(nullptr, QStringLiteral("c")).size(), 2);
        QCOMPARE(Quorvin::getSaveFileName(nullptr, QStringLiteral("c")), QStringLiteral("/tmp/a.srt"));
        QCOMPARE(Quorvin::getExistingDirectory(nullptr, QStringLiteral("c")), QStringLiteral("/tmp/a.srt"));
        QVERIFY(Quorvin::openUrl(QUrl(QStringLiteral("https://example.invalid/x"))));

        // Seven calls and seven requests: each function reached the handler once.
        QCOMPARE(seen.size(), 7);
        QCOMPARE(seen[0].kind, Quorvin::DialogRequest::Message);
        QCOMPARE(seen[0].title, QStringLiteral("确认"));
        QCOMPARE(seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
        // seen[1] is the showChoice request, and its two labels arrive as customButtons.
        QCOMPARE(seen[1].customButtons.size(), 2);
        QCOMPARE(seen[2].kind, Quorvin::DialogRequest::OpenFileName);
        QCOMPARE(seen[2].filter, QStringLiteral("*.srt"));
        QCOMPARE(seen[3].kind, Quorvin::DialogRequest::OpenFileNames);
        QCOMPARE(seen[4].kind, Quorvin::DialogRequest::SaveFileName);
        QCOMPARE(seen[5].kind, Quorvin::DialogRequest::ExistingDirectory);
        QCOMPARE(seen[6].kind, Quorvin::DialogRequest::OpenUrl);
        QCOMPARE(seen[6].url.host(), QStringLiteral("example.invalid"));
    }

    void choiceOutsideTheButtonsIsClosed()
    {
        Quorvin::setDialogHandler([](const Quorvin::DialogRequest &) {
            Quorvin::DialogAnswer a;
            a.choice = 5;
            return a;
        });
        // Only index 0 exists, so choice 5 is outside the buttons and is reported as closed (-1).
        QCOMPARE(Quorvin::showChoice(nullptr, QMessageBox::Warning, QString(), QString(), {QStringLiteral("a")}), -1);
    }

    // Four button sets crossed with two ways of closing give eight rows. Each row gives the
    // default index to pass and the index that closing must yield.
    void closingGivesTheRejectAnswer_data()
    {
        QTest::addColumn<Choices>("buttons");
        QTest::addColumn<int>("defaultIndex");
        QTest::addColumn<int>("rejectIndex");
        QTest::addColumn<int>("how");
        // Buttons given only a role (NoButton as the standard button), accept first and reject
        // second.
        const Choices roles{{QStringLiteral("去登录"), QMessageBox::AcceptRole, QMessageBox::NoButton},
                            {QStringLiteral("取消"), QMessageBox::RejectRole, QMessageBox::NoButton}};
        const Choices okCancel{{QStringLiteral("显示输出文件夹"), QMessageBox::AcceptRole, QMessageBox::Ok},
                               {QStringLiteral("关闭"), QMessageBox::RejectRole, QMessageBox::Cancel}};
        // Two accepting standard buttons and Cancel last: Qt alone would find no escape button.
        const Choices three{{QStringLiteral("去更新"), QMessageBox::AcceptRole, QMessageBox::Ok},
                            {QStringLiteral("跳过本版本更新"), QMessageBox::AcceptRole, QMessageBox::Save},
                            {QStringLiteral("下次再说"), QMessageBox::RejectRole, QMessageBox::Cancel}};
        // The reject button comes first and the default second, so the reject answer is 0, not the
        // last index.
        const Choices rejectFirst{{QStringLiteral("取消"), QMessageBox::RejectRole, QMessageBox::NoButton},
                                  {QStringLiteral("去配置"), QMessageBox::AcceptRole, QMessageBox::NoButton},
                                  {QStringLiteral("其他"), QMessageBox::ActionRole, QMessageBox::NoButton}};
        // The closing method is stored as an int in the column and turned back into a How below.
        for (const auto how : {TestSupport::MessageBoxCloser::Escape, TestSupport::MessageBoxCloser::CloseButton}) {
            const char *by = how == TestSupport::MessageBoxCloser::Escape ? "escape" : "close";
            QTest::addRow("roles, %s", by) << roles << 0 << 1 << int(how);
            QTest::addRow("standard ok cancel, %s", by) << okCancel << 0 << 1 << int(how);
            // This set passes -1 as the default index, and a handler must see -1 unchanged; Cancel
            // at index 2 is the reject answer.
            QTest::addRow("three standard, %s", by) << three << -1 << 2 << int(how);
            QTest::addRow("reject first, %s", by) << rejectFirst << 1 << 0 << int(how);
        }
    }
    // Two halves, both expecting rejectIndex: the real box closed by the closer, then a handler
    // that returns an empty answer.
    void closingGivesTheRejectAnswer()
    {
        QFETCH(Choices, buttons);
        QFETCH(int, defaultIndex);
        QFETCH(int, rejectIndex);
        QFETCH(int, how);

        // The real box.
        {
            // The name comes from the row's tag: "roles, escape" has its space turned into an
            // underscore and its comma removed, giving choice_roles_escape.
            TestSupport::MessageBoxCloser closer{TestSupport::MessageBoxCloser::How(how),
                                                 QStringLiteral("choice_") + QString::fromLatin1(QTest::currentDataTag())
                                                                                 .replace(QLatin1Char(' '), QLatin1Char('_'))
                                                                                 .remove(QLatin1Char(','))};
            QCOMPARE(Quorvin::showChoice(nullptr, QMessageBox::Warning, QStringLiteral("t"), QStringLiteral("x"),
                                         buttons, defaultIndex),
                     rejectIndex);
            // The closer met exactly one box, and that box did not stay open after the closing
            // attempt.
            QCOMPARE(closer.boxes, 1);
            QVERIFY(!closer.stayedOpen);
        }
        // A handler sees which button is the default and which the reject one, and its "closed"
        // answer means the same as closing the real box.
        Quorvin::DialogRequest seen;
        // A default-built DialogAnswer stands for "closed" and must map to the same reject index
        // as closing the real box.
        Quorvin::setDialogHandler([&](const Quorvin::DialogRequest &r) {
            seen = r;
            return Quorvin::DialogAnswer();
        });
        QCOMPARE(Quorvin::showChoice(nullptr, QMessageBox::Warning, QStringLiteral("t"), QStringLiteral("x"), buttons,
                                     defaultIndex),
                 rejectIndex);
        QCOMPARE(seen.customButtons.size(), buttons.size());
        QCOMPARE(seen.defaultIndex, defaultIndex);
        QCOMPARE(seen.rejectIndex, rejectIndex);
    }

    // The real box's buttons: relabelled standard buttons keep their role, so the default button
    // answers Enter.
    void enterPressesTheDefault()
    {
        const Choices okCancel{{QStringLiteral("显示输出文件夹"), QMessageBox::AcceptRole, QMessageBox::Ok},
                               {QStringLiteral("关闭"), QMessageBox::RejectRole, QMessageBox::Cancel}};
        QTimer poll;
        QStringList labels;
        // showChoice blocks in its own modal loop, so the box can only be found from a timer that
        // fires inside that loop. Stopping first means Return is pressed only once.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            poll.stop();
            labels = {box->button(QMessageBox::Ok)->text(), box->button(QMessageBox::Cancel)->text()};
            QTest::keyClick(box, Qt::Key_Return);
        });
        poll.start(10);
        // Return presses the default button, index 0, so 0 comes back.
        QCOMPARE(Quorvin::showChoice(nullptr, QMessageBox::Information, QStringLiteral("导出统计"), QString(), okCancel, 0),
                 0);
        // The standard Ok and Cancel buttons carry the custom labels.
        QCOMPARE(labels, (QStringList{QStringLiteral("显示输出文件夹"), QStringLiteral("关闭")}));
    }

    // Buttons without a reject role: Escape cannot dismiss the box, and a handler's "closed" stays -1.
    void actionButtonsOnlyHaveNoRejectAnswer()
    {
        // The QStringList overload gives the buttons no reject role, so an empty answer has no
        // reject index to map to and stays -1.
        Quorvin::setDialogHandler([](const Quorvin::DialogRequest &) { return Quorvin::DialogAnswer(); });
        QCOMPARE(Quorvin::showChoice(nullptr, QMessageBox::Warning, QString(), QString(),
                                     QStringList{QStringLiteral("a"), QStringLiteral("b")}),
                 -1);
    }

    void cancelledFileDialogGivesEmpty()
    {
        // An empty answer has no paths, so both file functions return empty.
        Quorvin::setDialogHandler([](const Quorvin::DialogRequest &) { return Quorvin::DialogAnswer(); });
        QVERIFY(Quorvin::getOpenFileName(nullptr, QString()).isEmpty());
        QVERIFY(Quorvin::getOpenFileNames(nullptr, QString()).isEmpty());
    }
};

QTEST_MAIN(tst_UserDialogs)
#include "tst_userdialogs.moc"
