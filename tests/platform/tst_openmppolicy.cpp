// The program's own OpenMP wait policy: started without OMP_WAIT_POLICY (the tests' environment
// sets it, so the child runs without it), the program restarts itself once with PASSIVE, keeping
// its process and arguments; a policy that is already set is kept.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "platform/openmppolicy.h"

namespace {
const char kChildFlag[] = "--report-openmp-policy";

// The child: what a program's main() does first, then a report of what the OpenMP runtime of the
// (possibly restarted) process reads.
int reportPolicy(int argc, char **argv)
{
    const char *before = std::getenv("QUORVIN_TEST_FIRST_PID");
    if (!before) {
        // Remember the first start's process id across the restart.
        char pid[32];
        std::snprintf(pid, sizeof pid, "%d", int(::getpid()));
        ::setenv("QUORVIN_TEST_FIRST_PID", pid, 1);
    }
    Quorvin::ensurePassiveOpenMP(argc, argv);
    const char *policy = std::getenv("OMP_WAIT_POLICY");
    std::printf("policy=%s\nsame-process=%d\nruntime-loaded=%d\nlast-argument=%s\n", policy ? policy : "",
                std::atoi(std::getenv("QUORVIN_TEST_FIRST_PID")) == int(::getpid()), int(Quorvin::openMPRuntimeLoaded()),
                argv[argc - 1]);
    return 0;
}

QMap<QString, QString> runChild(const QProcessEnvironment &environment)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildFlag), QStringLiteral("last argument")});
    QMap<QString, QString> report;
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return report;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            report.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return report;
}
}  // namespace

class TestOpenMpPolicy : public QObject
{
    Q_OBJECT

private slots:
    void restartsWithPassivePolicy()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("OMP_WAIT_POLICY"));
        environment.remove(QStringLiteral("QUORVIN_TEST_FIRST_PID"));
        const QMap<QString, QString> report = runChild(environment);
        QVERIFY2(!report.isEmpty(), "the child did not report");
        // The platform layer links the second OCR engine, whose OpenMP runtime is loaded at start.
        QCOMPARE(report.value(QStringLiteral("runtime-loaded")), QStringLiteral("1"));
        QCOMPARE(report.value(QStringLiteral("policy")), QStringLiteral("PASSIVE"));
        QCOMPARE(report.value(QStringLiteral("same-process")), QStringLiteral("1"));
        QCOMPARE(report.value(QStringLiteral("last-argument")), QStringLiteral("last argument"));
    }

    void keepsAPolicyThatIsSet()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("OMP_WAIT_POLICY"), QStringLiteral("ACTIVE"));
        environment.remove(QStringLiteral("QUORVIN_TEST_FIRST_PID"));
        const QMap<QString, QString> report = runChild(environment);
        QCOMPARE(report.value(QStringLiteral("policy")), QStringLiteral("ACTIVE"));
        QCOMPARE(report.value(QStringLiteral("same-process")), QStringLiteral("1"));
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], kChildFlag) == 0)
        return reportPolicy(argc, argv);
    QCoreApplication app(argc, argv);
    TestOpenMpPolicy test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_openmppolicy.moc"
