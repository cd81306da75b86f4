// The translation dialog bound to a real task, against a local fake translation service: the
// language choices written into the task, the log-in offer without a token, a successful
// translation stored into the lines, and failures (refusal, silence, a malformed success) that
// end the wait and leave the lines as they were.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "account/accounttestsupport.h"
#include "account/loginwindow.h"
#include "account/windowtestsupport.h"
#include "core/al_languageinfo.h"
#include "messageboxcloser.h"
#include "widgets/qprogressindicator.h"
#include "subtitleeditor/translationvc.h"
#include "subtitlelines.h"

namespace {
// The fake service is keyed by request path: tests register a canned reply for each of these paths
// with respond() before the dialog or the client sends anything.
const QString kLogin = QStringLiteral("/api/v2/user/login/");
const QString kTranslate = QStringLiteral("/api/v1/shop/utils/translation/");

using TestSupport::line;
}  // namespace

// Each test builds its own task and dialog, while the fake service lives for the whole run and
// init() resets settings and recorded requests between tests.
class tst_TranslationVC : public QObject
{
    Q_OBJECT
    FakeAccountService service;

    // Two consecutive lines, 0–1000 ms and 1000–2000 ms; their indices 0 and 1 are the keys
    // expected in the request's source_text and in the reply's translated_text.
    void fillTask(My_video_subORC &task)
    {
        task.subtitles().replace({line(0, 1000, QStringLiteral("你好")), line(1000, 2000, QStringLiteral("世界"))});
    }
    // Logs a fresh client in against the fake service and waits up to 10 s for loginSuccess. The
    // recorded requests are cleared afterwards, so later checks on service.requests() see only
    // translation traffic.
    bool logIn()
    {
        UserModule *client = AccountTest::freshClient();
        // The reply must be registered before login() is called, since the call sends the request.
        service.respond(kLogin, FakeResponse::json({{"code", 0}, {"token", "tok-vc"}}));
        QSignalSpy success(client, &UserModule::loginSuccess);
        WindowTest::Dialogs quiet;
        client->login(QStringLiteral("a@b.cn"), QStringLiteral("pw"));
        const bool ok = success.wait(10000);
        service.clearRequests();
        return ok;
    }
    // Takes the first progress indicator under the dialog, so the checks assume the dialog has
    // only one.
    QProgressIndicator *busy(TranslationVC &dialog) { return dialog.findChild<QProgressIndicator *>(); }
    QPushButton *sendButton(TranslationVC &dialog)
    {
        // Found by object name; a renamed button makes this null and the click in each test would
        // crash.
        return dialog.findChild<QPushButton *>(QStringLiteral("to_WebTranslation_pushButton"));
    }

private slots:
    void initTestCase()
    {
        AccountTest::isolateFromKeyring();
        QVERIFY(service.start());
        // The target list's size is checked against this list, so an empty one would make that
        // comparison meaningless.
        QVERIFY(!Al_LanguageInfo::instance().getLanguages().isEmpty());
    }

    // Runs before every test function, so each starts with empty settings and no requests left
    // over from the one before.
    void init()
    {
        QSettings settings = Quorvin::openSettings();
        settings.clear();
        AccountTest::pointAt(service);
        service.clearRequests();
    }

    void bindingFillsTheChoicesWithoutChangingTheTask()
    {
        AccountTest::freshClient();
        My_video_subORC task;
        fillTask(task);
        TranslationVC dialog;
        // Checked before setTask, so the title does not depend on a bound task.
        QCOMPARE(dialog.windowTitle(), QStringLiteral("多语言设置"));
        dialog.setTask(&task);
        auto *source = dialog.findChild<QComboBox *>(QStringLiteral("raw_tr_comboBox"));
        auto *target = dialog.findChild<QComboBox *>(QStringLiteral("target_comboBox"));
        QCOMPARE(source->currentText(), QStringLiteral("自动监测"));
        QCOMPARE(source->itemData(0).value<Al_Language>().code, QStringLiteral("auto"));
        // The target list starts with four fixed languages in this order; later tests rely on
        // index 2 being Japanese.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(target->itemData(i).value<Al_Language>().code, (QStringList{"zh", "en", "ja", "ko"}).at(i));
        QVERIFY(!target->itemData(4).isValid());  // the separator
        // The source list has "auto" in front of the same four, so its separator sits one place
        // further, at 5.
        QVERIFY(!source->itemData(5).isValid());
        // One more than the language list, the extra item being the separator.
        QCOMPARE(target->count(), Al_LanguageInfo::instance().getLanguages().size() + 1);
        // An empty target list becomes ["en"], which the target choice shows.
        QCOMPARE(task.record().translationLanguages, QStringList{"en"});
        QCOMPARE(target->currentData().value<Al_Language>().code, QStringLiteral("en"));
        QCOMPARE(task.record().sourceLanguage, QStringLiteral("auto"));
        QVERIFY(!task.record().isMultilingualTr);
        QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("translation_info_label"))->text().contains(QStringLiteral("自动监测")));
    }

    void choicesAreWrittenIntoTheTask()
    {
        AccountTest::freshClient();
        My_video_subORC task;
        fillTask(task);
        task.record().translationLanguages = {QStringLiteral("en")};
        TranslationVC dialog;
        dialog.setTask(&task);
        QSignalSpy leaving(&dialog, &TranslationVC::leavingPage);
        auto *source = dialog.findChild<QComboBox *>(QStringLiteral("raw_tr_comboBox"));
        auto *target = dialog.findChild<QComboBox *>(QStringLiteral("target_comboBox"));
        auto *multilingual = dialog.findChild<QCheckBox *>(QStringLiteral("isMultilingualTr_checkBox"));

        // The new choice is put in front of the existing "en", and with two targets the task
        // becomes multilingual even though the check box is untouched.
        target->setCurrentIndex(2);  // Japanese
        QCOMPARE(task.record().translationLanguages, (QStringList{"ja", "en"}));
        QVERIFY(task.record().isMultilingualTr);
        QVERIFY(!multilingual->isChecked());  // the switch keeps showing its old state
        source->setCurrentIndex(1);           // Chinese
        QCOMPARE(task.record().sourceLanguage, QStringLiteral("zh"));
        // Changing the combo boxes does not emit leavingPage; only toggling the check box below
        // does, once per toggle, hence 2.
        QCOMPARE(leaving.count(), 0);

        multilingual->setChecked(true);
        multilingual->setChecked(false);
        QVERIFY(!task.record().isMultilingualTr);
        QCOMPARE(leaving.count(), 2);
    }

    void withoutTaskSaysSo()
    {
        AccountTest::freshClient();
        WindowTest::Dialogs dialogs;
        TranslationVC dialog;
        // With no task bound, a click gives one error box and sends nothing.
        sendButton(dialog)->click();
        QCOMPARE(dialogs.texts(), QStringList{"错误!没有处理对象"});
        QVERIFY(service.requests().isEmpty());
    }

    void withoutTokenOffersTheLogIn()
    {
        AccountTest::freshClient();
        My_video_subORC task;
        fillTask(task);
        // The answer index 1 picks the second custom button, "取消", as listed in the check below.
        WindowTest::Dialogs dialogs(1);  // "取消"
        TranslationVC dialog;
        dialog.setTask(&task);
        dialog.show();
        sendButton(dialog)->click();
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.messages()[0].title, QStringLiteral("登录才能继续"));
        QCOMPARE(dialogs.messages()[0].customButtons, (QStringList{"去登录", "取消"}));
        // Cancelling keeps the dialog open with the indicator hidden, the lines untranslated and
        // no request sent.
        QVERIFY(dialog.isVisible());
        QVERIFY(busy(dialog)->isHidden());
        QVERIFY(task.results()[0].translations.isEmpty());
        QVERIFY(service.requests().isEmpty());
    }

    // The real "登录才能继续" box: Escape and the close button answer "取消".
    void logInOfferClosesAsCancel_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("escape") << int(TestSupport::MessageBoxCloser::Escape);
        QTest::newRow("close button") << int(TestSupport::MessageBoxCloser::CloseButton);
    }
    void logInOfferClosesAsCancel()
    {
        QFETCH(int, how);
        AccountTest::freshClient();
        My_video_subORC task;
        fillTask(task);
        TranslationVC dialog;
        dialog.setTask(&task);
        dialog.show();
        int logInWindows = 0;
        QObject watching;  // ends the watch for a log-in window with this test
        // Counts any log-in window that opens; staying at zero shows that closing the box counted
        // as "取消", not "去登录".
        WindowTest::onNextModal<LoginWindow>(&watching, [&](LoginWindow *login) {
            ++logInWindows;
            login->reject();
        });
        TestSupport::MessageBoxCloser closer{TestSupport::MessageBoxCloser::How(how)};
        sendButton(dialog)->click();
        QCOMPARE(closer.boxes, 1);
        QCOMPARE(closer.title, QStringLiteral("登录才能继续"));
        QVERIFY(!closer.stayedOpen);
        QCOMPARE(logInWindows, 0);
        QVERIFY(dialog.isVisible());
        QVERIFY(service.requests().isEmpty());
    }

    void successStoresTheTranslations()
    {
        QVERIFY(logIn());
        My_video_subORC task;
        fillTask(task);
        service.respond(kTranslate,
                        FakeResponse::json({{"code", 0},
                                            {"data", QJsonObject{{"target_language", "en"},
                                                                 {"translated_text", QJsonObject{{"0", "Hello"}, {"1", "World"}}}}}}));
        WindowTest::Dialogs dialogs;
        TranslationVC dialog;
        dialog.setTask(&task);
        dialog.show();
        sendButton(dialog)->click();
        // Checked right after the click, before any reply: the request is asynchronous and the
        // indicator shows the wait.
        QVERIFY(busy(dialog)->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!dialogs.messages().isEmpty(), 10000);
        QCOMPARE(dialogs.texts(), QStringList{"翻译成功请求完成"});
        // On success the dialog closes, unlike every failure case, where it stays visible.
        QVERIFY(!dialog.isVisible());
        QCOMPARE(task.results()[0].translations.value("en"), QStringLiteral("Hello"));
        QCOMPARE(task.results()[1].translations.value("en"), QStringLiteral("World"));
        // The last request is the translation one, since logIn() cleared the login request.
        const QJsonObject sent = service.requests().last().json();
        QCOMPARE(sent.value("format_type").toString(), QStringLiteral("mysrt"));
        QCOMPARE(sent.value("source_language").toString(), QStringLiteral("auto"));
        QCOMPARE(sent.value("target_language").toString(), QStringLiteral("en"));
        QCOMPARE(sent.value("source_text").toObject(), (QJsonObject{{"0", "你好"}, {"1", "世界"}}));
    }

    void failuresLeaveTheLinesAlone_data()
    {
        QTest::addColumn<FakeResponse>("response");
        // Only a prefix is compared; the rows with "Error: " carry further detail after it.
        QTest::addColumn<QString>("text");  // a prefix of the message shown
        QTest::newRow("service refuses") << FakeResponse::json({{"code", 7}, {"msg", "余额不足"}})
                                         << QStringLiteral("翻译失败余额不足");
        QTest::newRow("HTTP 500") << FakeResponse::raw(500, "{}") << QStringLiteral("翻译失败Error: ");
        QTest::newRow("not JSON") << FakeResponse::raw(200, "<html/>") << QStringLiteral("翻译失败Error: ");
        QTest::newRow("success without data") << FakeResponse::json({{"code", 0}}) << QStringLiteral("翻译失败");
        QTest::newRow("success without texts")
            << FakeResponse::json({{"code", 0}, {"data", QJsonObject{{"target_language", "en"}}}}) << QStringLiteral("翻译失败");
        // The service never replies, so the wait ends only when the transfer times out; this is
        // why the wait below allows 20 s.
        QTest::newRow("never answered") << FakeResponse::silent() << QStringLiteral("翻译失败Error: ");
    }
    void failuresLeaveTheLinesAlone()
    {
        QFETCH(FakeResponse, response);
        QFETCH(QString, text);
        QVERIFY(logIn());
        My_video_subORC task;
        fillTask(task);
        service.respond(kTranslate, response);
        WindowTest::Dialogs dialogs;
        TranslationVC dialog;
        dialog.setTask(&task);
        dialog.show();
        sendButton(dialog)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialogs.messages().isEmpty(), 20000);
        // A short pause lets any second message arrive before the count is checked to be exactly
        // one.
        QTest::qWait(50);
        QCOMPARE(dialogs.messages().size(), 1);
        QVERIFY2(dialogs.texts()[0].startsWith(text), qPrintable(dialogs.texts()[0]));
        QVERIFY(dialog.isVisible());
        QVERIFY(busy(dialog)->isHidden());
        // Every failure leaves both lines without translations.
        QVERIFY(task.results()[0].translations.isEmpty());
        QVERIFY(task.results()[1].translations.isEmpty());
    }

    void aSecondPressIsAnsweredOnce()
    {
        QVERIFY(logIn());
        My_video_subORC task;
        fillTask(task);
        service.respond(kTranslate, FakeResponse::json({{"code", 7}, {"msg", "忙"}}));
        WindowTest::Dialogs dialogs;
        TranslationVC dialog;
        dialog.setTask(&task);
        dialog.show();
        sendButton(dialog)->click();
        // A second press while the first is still waiting sends a second request, but only one
        // message may come of the two.
        sendButton(dialog)->click();
        QTRY_COMPARE_WITH_TIMEOUT(service.requests().size(), 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!dialogs.messages().isEmpty(), 10000);
        // Gives a late second reply time to raise a second box before counting.
        QTest::qWait(300);
        QCOMPARE(dialogs.messages().size(), 1);
    }

    void pictureWhileWaiting()
    {
        QVERIFY(logIn());
        My_video_subORC task;
        fillTask(task);
        // Japanese is set as the target so that the info label checked below names it.
        task.record().translationLanguages = {QStringLiteral("ja")};
        service.respond(kTranslate, FakeResponse::silent());
        WindowTest::Dialogs dialogs;
        TranslationVC dialog;
        dialog.setTask(&task);
        dialog.show();
        sendButton(dialog)->click();
        QVERIFY(busy(dialog)->isVisible());
        QVERIFY(busy(dialog)->isAnimated());
        // Waits until the indicator has moved off angle zero, so the saved picture shows it
        // turning.
        QTRY_VERIFY(busy(dialog)->currentAngle() != 0);  // the picture shows it turning
        TestScreenshot::save(&dialog, QStringLiteral("translationvc_waiting"));
        QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("translation_info_label"))->text().contains(QStringLiteral("日语")));
        // The silent service's wait ends with the transfer time-out, as a failure.
        QTRY_VERIFY_WITH_TIMEOUT(!dialogs.messages().isEmpty(), 20000);
        QVERIFY(dialogs.texts()[0].startsWith(QStringLiteral("翻译失败")));
        QVERIFY(busy(dialog)->isHidden());
    }
};

// Creates the application and runs the private slots in order, calling init() before each test
// function.
QTEST_MAIN(tst_TranslationVC)
#include "tst_translationvc.moc"
