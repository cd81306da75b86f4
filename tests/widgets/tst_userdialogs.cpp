// The dialog seam: with a handler every kind of request reaches it with its details and its
// answer comes back; a choice outside the buttons counts as closed.
#include <QtTest>

#include "widgets/userdialogs.h"

class tst_UserDialogs : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { Quorvin::setDialogHandler({}); }

    void requestsReachTheHandler()
    {
        QList<Quorvin::DialogRequest> seen;
        Quorvin::setDialogHandler([&](const Quorvin::DialogRequest &r) {
            seen.append(r);
            Quorvin::DialogAnswer a;
            a.button = QMessageBox::Yes;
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
        QCOMPARE(Quorvin::getOpenFileNames(nullptr, QStringLiteral("c")).size(), 2);
        QCOMPARE(Quorvin::getSaveFileName(nullptr, QStringLiteral("c")), QStringLiteral("/tmp/a.srt"));
        QCOMPARE(Quorvin::getExistingDirectory(nullptr, QStringLiteral("c")), QStringLiteral("/tmp/a.srt"));
        QVERIFY(Quorvin::openUrl(QUrl(QStringLiteral("https://example.invalid/x"))));

        QCOMPARE(seen.size(), 7);
        QCOMPARE(seen[0].kind, Quorvin::DialogRequest::Message);
        QCOMPARE(seen[0].title, QStringLiteral("确认"));
        QCOMPARE(seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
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
        QCOMPARE(Quorvin::showChoice(nullptr, QMessageBox::Warning, QString(), QString(), {QStringLiteral("a")}), -1);
    }

    void cancelledFileDialogGivesEmpty()
    {
        Quorvin::setDialogHandler([](const Quorvin::DialogRequest &) { return Quorvin::DialogAnswer(); });
        QVERIFY(Quorvin::getOpenFileName(nullptr, QString()).isEmpty());
        QVERIFY(Quorvin::getOpenFileNames(nullptr, QString()).isEmpty());
    }
};

QTEST_MAIN(tst_UserDialogs)
#include "tst_userdialogs.moc"
