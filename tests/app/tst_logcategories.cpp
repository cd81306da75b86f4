// Every layer's diagnostic category: quiet below warnings unless the logging rules ask for more,
// and reachable under the name the README gives for turning it on.
#include <QLoggingCategory>
#include <QTest>

#include <iterator>

#include "account/accountlogging.h"
#include "app/applogging.h"
#include "core/corelogging.h"
#include "engines/engineslogging.h"
#include "platform/platformlogging.h"
#include "tasks/taskslogging.h"
#include "videowindow/videowindowlogging.h"

namespace {

using CategoryFunction = const QLoggingCategory &(*)();

const CategoryFunction kCategories[] = {lcCore, lcEngines, lcPlatform, lcTasks, lcVideoWindow, lcAccount, lcApp};

}  // namespace

class TestLogCategories : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // A developer's own rules would decide the outcome; the defaults are under test.
        qunsetenv("QT_LOGGING_RULES");
        QLoggingCategory::setFilterRules(QString());
    }
    void cleanup() { QLoggingCategory::setFilterRules(QString()); }

    void debugOffWarningsOnUntilTheRulesAsk_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        const char *names[] = {"quorvin.core",        "quorvin.engines", "quorvin.platform", "quorvin.tasks",
                               "quorvin.videowindow", "quorvin.account", "quorvin.app"};
        static_assert(std::size(names) == std::size(kCategories));
        for (int i = 0; i < int(std::size(names)); ++i)
            QTest::newRow(names[i]) << i << QString::fromLatin1(names[i]);
    }
    void debugOffWarningsOnUntilTheRulesAsk()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        const QLoggingCategory &category = kCategories[index]();
        QCOMPARE(QString::fromLatin1(category.categoryName()), name);
        QVERIFY(!category.isDebugEnabled());
        QVERIFY(!category.isInfoEnabled());
        QVERIFY(category.isWarningEnabled());
        QVERIFY(category.isCriticalEnabled());

        QLoggingCategory::setFilterRules(QStringLiteral("quorvin.*.debug=true"));
        QVERIFY(category.isDebugEnabled());
    }
};

QTEST_GUILESS_MAIN(TestLogCategories)
#include "tst_logcategories.moc"
