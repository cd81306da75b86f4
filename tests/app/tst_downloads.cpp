// Model downloads against a local HTTP server: progress, stop and a fresh restart, redirects
// (followed one hop at a time; over HTTPS, a hop down to plain HTTP refused),
// server and network errors, files without an announced size, an older file that stays until the
// new one is complete and checked as a model, a full model folder, a fast peer that must neither
// hold the GUI thread nor fill the memory, and the rows that show all this. The bodies are real
// models: the tests' small speech model and the built-in OCR detector.
#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <QPushButton>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include "app/downloadcustomitem.h"
#include "app/downloadlistobj.h"
#include "app/downloadlistwidgetsclass.h"
#include "app/downloadtool.h"
#include "httptestserver.h"
#include "processstatus.h"
#include "screenshot.h"
#include "testsupport.h"
#include "whispermodel.h"

namespace {
// Two speech models of about 8 MB: only a whole model replaces an older file.
const QByteArray kBody = TestWhisperModel::modelBytes();
const QByteArray kSmall = TestWhisperModel::modelBytes({2, " lo", 1});
// The size note of kBody, as the pages write it ("(7.8MB)").
const QString kBodyNote = QStringLiteral("(%1MB)").arg(kBody.size() / 1e6, 0, 'f', 1);

using Quorvin::Test::statusKb;
// The bytes the GUI thread (the process's first thread) has written through system calls.
qint64 guiThreadWrittenBytes()
{
    QFile f(QStringLiteral("/proc/self/task/%1/io").arg(getpid()));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}
// Makes VmHWM start again from the resident size of now.
bool resetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
}  // namespace

class TestDownloads : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHttp::Server> server;
    std::unique_ptr<TestHttp::Server> secureServer;  // the same over HTTPS, for redirects between the two
    QByteArray m_detector;
    // The fast body: a 1 MB block again and again, 128 MB in all.
    const QByteArray kFastBlock = TestHttp::patternBytes(1 << 20, 9);
    static constexpr qint64 kFastBytes = qint64(128) << 20;

    struct Row
    {
        DownloadCustomItem *item;
        QPushButton *button;
        QProgressBar *bar;
        QLabel *info;
    };
    static Row rowOf(DownloadCustomItem *item)
    {
        return {item, item->findChild<QPushButton *>(QStringLiteral("pushButton")),
                item->findChild<QProgressBar *>(QStringLiteral("progressBar")), item->findChild<QLabel *>(QStringLiteral("infolabel"))};
    }

private slots:
    void initTestCase()
    {
        server = std::make_unique<TestHttp::Server>();
        TestHttp::Route whole;
        whole.body = kBody;
        whole.chunkBytes = 256 * 1024;
        whole.chunkIntervalMs = 5;
        whole.ranges = true;
        server->setRoute("/repo/ggml-base.bin", whole);

        TestHttp::Route slow = whole;
        slow.chunkBytes = kBody.size() / 40 + 1;
        slow.chunkIntervalMs = 40;  // about 1.6 s for the whole file
        server->setRoute("/slow/ggml-base.bin", slow);
        // Slower still, about 4 s, for a rate window long enough that a busy machine's pauses
        // fit in it, with several windows while the body comes.
        TestHttp::Route paced = whole;
        paced.chunkBytes = kBody.size() / 16 + 1;
        paced.chunkIntervalMs = 250;
        server->setRoute("/paced/ggml-base.bin", paced);

        TestHttp::Route small;
        small.body = kSmall;
        server->setRoute("/repo/ggml-tiny.bin", small);

        TestHttp::Route redirect;
        redirect.status = 302;
        redirect.location = "/repo/ggml-tiny.bin";
        server->setRoute("/moved/ggml-tiny.bin", redirect);
        TestHttp::Route absoluteRedirect = redirect;
        absoluteRedirect.status = 301;
        absoluteRedirect.location = server->base() + "/moved/ggml-tiny.bin";  // two hops
        server->setRoute("/old/ggml-tiny.bin", absoluteRedirect);
        // A redirect with a note of its own as body: the note is neither written nor counted.
        TestHttp::Route redirectWithNote = redirect;
        redirectWithNote.status = 307;
        redirectWithNote.body = "<html>moved to /repo/ggml-tiny.bin</html>";
        server->setRoute("/noted/ggml-tiny.bin", redirectWithNote);
        TestHttp::Route loop = redirect;
        loop.location = "/loop/ggml-tiny.bin";
        server->setRoute("/loop/ggml-tiny.bin", loop);
        TestHttp::Route toFile = redirect;
        toFile.location = "file:///etc/hostname";
        server->setRoute("/tofile/ggml-tiny.bin", toFile);
        server->setRoute("/plain/ggml-tiny.bin", small);  // only the refused downgrade points here

        // HTTPS with a certificate of the tests' own, which this process trusts.
        QVERIFY(QSslSocket::supportsSsl());
        QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        trusting.addCaCertificate(TestHttp::localCertificate());
        QSslConfiguration::setDefaultConfiguration(trusting);
        const QSslConfiguration tls = TestHttp::localTls();
        QVERIFY(!tls.privateKey().isNull());
        secureServer = std::make_unique<TestHttp::Server>(tls);
        secureServer->setRoute("/repo/ggml-tiny.bin", small);
        secureServer->setRoute("/moved/ggml-tiny.bin", redirect);
        TestHttp::Route downgrade = redirect;
        downgrade.location = server->base() + "/plain/ggml-tiny.bin";
        secureServer->setRoute("/downgrade/ggml-tiny.bin", downgrade);
        TestHttp::Route upgrade = redirect;
        upgrade.location = secureServer->base() + "/moved/ggml-tiny.bin";
        server->setRoute("/upgrade/ggml-tiny.bin", upgrade);

        TestHttp::Route cut = whole;
        cut.chunkBytes = 0;
        cut.sendOnly = kBody.size() / 3;  // of the whole announced, then the connection closes
        server->setRoute("/cut/ggml-base.bin", cut);
        TestHttp::Route stall = cut;
        stall.hangAfter = true;  // ... or stays open and sends nothing more
        server->setRoute("/stall/ggml-base.bin", stall);

        TestHttp::Route unsized = whole;
        unsized.sendLength = false;
        server->setRoute("/unsized/ggml-base.bin", unsized);
        // Spread over about 1.5 s, so that the rows see data arriving before the body is complete
        // even when the machine is busy (a fast body may reach the row in a single report).
        TestHttp::Route slowUnsized = slow;
        slowUnsized.sendLength = false;
        server->setRoute("/slow-unsized/ggml-base.bin", slowUnsized);

        // Hostile peers: one byte every 2 s; no length and a body cut short; a body that never ends.
        TestHttp::Route trickle = whole;
        trickle.chunkBytes = 1;
        trickle.chunkIntervalMs = 2000;
        server->setRoute("/trickle/ggml-base.bin", trickle);
        TestHttp::Route unsizedCut = cut;
        unsizedCut.sendLength = false;
        server->setRoute("/unsized-cut/ggml-base.bin", unsizedCut);
        TestHttp::Route endless = whole;
        endless.sendLength = false;
        endless.endless = true;
        endless.chunkIntervalMs = 1;
        server->setRoute("/endless/ggml-base.bin", endless);

        // Without a length, cut within the fifth the size note leaves: only the model's own
        // check tells it from a whole one.
        TestHttp::Route nearlyWhole = unsizedCut;
        nearlyWhole.sendOnly = kBody.size() * 9 / 10;
        server->setRoute("/nearly/ggml-base.bin", nearlyWhole);
        // A body of the right size that is no model at all.
        TestHttp::Route noModel = whole;
        noModel.body = TestHttp::patternBytes(kBody.size(), 3);
        server->setRoute("/nomodel/ggml-base.bin", noModel);
        // A digest of another body beside a whole one.
        TestHttp::Route wrongDigest = whole;
        wrongDigest.extraHeaders =
            "Digest: SHA-256=" + QCryptographicHash::hash("another model", QCryptographicHash::Sha256).toBase64() + "\r\n";
        server->setRoute("/digest/ggml-base.bin", wrongDigest);
        TestHttp::Route rightDigest = whole;
        rightDigest.extraHeaders =
            "Repr-Digest: sha-256=:" + QCryptographicHash::hash(kBody, QCryptographicHash::Sha256).toBase64() + ":\r\n";
        server->setRoute("/good-digest/ggml-base.bin", rightDigest);

        // The built-in OCR detector, whole and cut at nine tenths without a length.
        QFile detector(QCoreApplication::applicationDirPath() + QStringLiteral("/ppOCRModel/det.onnx"));
        QVERIFY(detector.open(QIODevice::ReadOnly));
        m_detector = detector.readAll();
        QVERIFY(m_detector.size() > 1000000);
        TestHttp::Route ocr;
        ocr.body = m_detector;
        server->setRoute("/ocr/ch_ppocr_server_v2.0_det_infer.onnx", ocr);
        TestHttp::Route ocrCut = ocr;
        ocrCut.sendLength = false;
        ocrCut.sendOnly = m_detector.size() * 9 / 10;
        server->setRoute("/ocr-cut/ch_ppocr_server_v2.0_det_infer.onnx", ocrCut);

        // Bodies at the full speed of the loopback, paced by the client alone.
        TestHttp::Route fast;
        fast.body = kFastBlock;
        fast.streamBytes = kFastBytes;
        server->setRoute("/fast/big.bin", fast);
        TestHttp::Route fastEndless = fast;
        fastEndless.sendLength = false;
        fastEndless.endless = true;
        server->setRoute("/fast-endless/big.bin", fastEndless);
    }
    void cleanupTestCase()
    {
        server.reset();
        secureServer.reset();
    }

    void downloadShowsProgressAndLandsInTheFolder()
    {
        QTemporaryDir dest;
        DownloadListOBJ job;
        // The slow route: its progress comes in several reports even on a busy machine.
        job.setup(QStringLiteral("ggml-base.bin"), kBodyNote, server->url("/slow/ggml-base.bin"), dest.path());
        job.setChecksum(QCryptographicHash::hash(kBody, QCryptographicHash::Sha256).toHex());
        // The download folder is private to the job and exists for its whole life.
        QVERIFY(QFileInfo(job.tempDir).isDir());
        QVERIFY(job.tempDir != dest.path());
        DownloadCustomItem item(&job);
        const Row row = rowOf(&item);
        item.show();
        QCOMPARE(row.button->text(), QStringLiteral("下载"));
        QVERIFY(row.button->isVisible());
        QVERIFY(!row.bar->isVisible());

        QList<int> percents;
        connect(&job, &DownloadListOBJ::updataSig, this, [&] { percents.append(job.percent); });
        QTest::mouseClick(row.button, Qt::LeftButton);
        QVERIFY(job.running);
        QVERIFY(row.bar->isVisible());
        QCOMPARE(row.bar->value(), 0);
        QCOMPARE(row.button->text(), QStringLiteral("下载"));  // until a report makes percent positive

        QTRY_VERIFY_WITH_TIMEOUT(job.downloaded, 30000);
        QVERIFY(!job.running);
        QCOMPARE(readAll(dest.filePath(QStringLiteral("ggml-base.bin"))), kBody);
        QVERIFY(std::is_sorted(percents.begin(), percents.end()));
        QVERIFY(percents.size() > 3);
        QCOMPARE(percents.last(), 100);
        QVERIFY(job.errorText.isEmpty());
        // The row: the picture of a present file, no button, no bar.
        QVERIFY(!row.button->isVisible());
        QVERIFY(!row.bar->isVisible());
        // Nothing but the file itself is left in the model folder.
        QCOMPARE(QDir(dest.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("ggml-base.bin")});
        QCOMPARE(server->requestsFor("/slow/ggml-base.bin").last().headers.value("range"), QByteArray());
        // Another folder without the file offers the download again, as a download.
        QTemporaryDir other;
        job.setDestDir(other.path());
        QVERIFY(row.button->isVisible());
        QCOMPARE(row.button->text(), QStringLiteral("下载"));
        QVERIFY(!row.bar->isVisible());
    }

    void stopAndRestartBeginsAtTheFirstByte()
    {
        QTemporaryDir dest;
        DownloadListOBJ job;
        job.setup(QStringLiteral("ggml-base.bin"), QString(), server->url("/slow/ggml-base.bin"), dest.path());
        DownloadCustomItem item(&job);
        const Row row = rowOf(&item);
        item.show();
        const int before = server->requestsFor("/slow/ggml-base.bin").size();

        QTest::mouseClick(row.button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(job.percent >= 10, 30000);
        QCOMPARE(row.button->text(), QStringLiteral("停止"));
        QTest::mouseClick(row.button, Qt::LeftButton);
        QVERIFY(!job.running);
        QCOMPARE(job.percent, 0);
        QCOMPARE(row.button->text(), QStringLiteral("下载"));
        QVERIFY(!row.bar->isVisible());
        QVERIFY(!job.downloaded);
        QVERIFY(!QFileInfo::exists(dest.filePath(QStringLiteral("ggml-base.bin"))));
        // A stopped download reports nothing more.
        TestSupport::waitForNothingMore();
        QVERIFY(!job.running);
        QCOMPARE(job.percent, 0);

        QTest::mouseClick(row.button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(job.downloaded, 30000);
        QCOMPARE(readAll(dest.filePath(QStringLiteral("ggml-base.bin"))), kBody);
        const QList<TestHttp::Request> requests = server->requestsFor("/slow/ggml-base.bin");
        QCOMPARE(requests.size(), before + 2);
        QCOMPARE(requests.last().headers.value("range"), QByteArray());
    }

    void redirectsAreFollowed_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("relative 302") << server->url("/moved/ggml-tiny.bin");
        QTest::newRow("absolute 301 then 302") << server->url("/old/ggml-tiny.bin");
        QTest::newRow("307 with a body of its own") << server->url("/noted/ggml-tiny.bin");
        QTest::newRow("https, relative 302") << secureServer->url("/moved/ggml-tiny.bin");
        QTest::newRow("http up to https") << server->url("/upgrade/ggml-tiny.bin");
    }
    void redirectsAreFollowed()
    {
        QFETCH(QString, url);
        QTemporaryDir dest;
        DownloadListOBJ job;
        job.setup(QStringLiteral("ggml-tiny.bin"), QString(), url, dest.path());
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(job.downloaded || !job.errorText.isEmpty(), 30000);
        QVERIFY2(job.errorText.isEmpty(), qPrintable(job.errorText));
        QCOMPARE(readAll(dest.filePath(QStringLiteral("ggml-tiny.bin"))), kSmall);
    }

    // Redirects that are not followed to their end: each fails with its own reason, and nothing
    // is written.
    void redirectsThatAreRefused_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("reason");
        // What was asked over HTTPS is not taken from plain HTTP: the plain server is never asked.
        QTest::newRow("https down to http") << secureServer->url("/downgrade/ggml-tiny.bin") << QStringLiteral("不加密");
        QTest::newRow("to a local file") << server->url("/tofile/ggml-tiny.bin") << QStringLiteral("不支持的地址");
        QTest::newRow("endless loop") << server->url("/loop/ggml-tiny.bin") << QStringLiteral("重定向过多");
    }
    void redirectsThatAreRefused()
    {
        QFETCH(QString, url);
        QFETCH(QString, reason);
        const qsizetype plainBefore = server->requestsFor("/plain/ggml-tiny.bin").size();
        const qsizetype loopBefore = server->requestsFor("/loop/ggml-tiny.bin").size();
        QTemporaryDir dest;
        DownloadListOBJ job;
        job.setup(QStringLiteral("ggml-tiny.bin"), QString(), url, dest.path());
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(job.downloaded || !job.errorText.isEmpty(), 30000);
        QVERIFY2(job.errorText.contains(reason), qPrintable(job.errorText));
        QVERIFY(!job.downloaded);
        QVERIFY(!QFile::exists(dest.filePath(QStringLiteral("ggml-tiny.bin"))));
        QCOMPARE(server->requestsFor("/plain/ggml-tiny.bin").size(), plainBefore);
        // The hop limit holds: ten hops followed at most (the network layer's own limit is 50).
        const qsizetype loops = server->requestsFor("/loop/ggml-tiny.bin").size() - loopBefore;
        QVERIFY2(loops <= 11, qPrintable(QString::number(loops)));
    }

    void failureEndsTheRowWithAnError_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("404") << server->url("/repo/ggml-large.bin");
        quint16 closedPort = 0;
        {
            TestHttp::Server gone;
            closedPort = gone.port();
        }
        QTest::newRow("connection refused") << QStringLiteral("http://127.0.0.1:%1/repo/ggml-large.bin").arg(closedPort);
    }
    void failureEndsTheRowWithAnError()
    {
        QFETCH(QString, url);
        QTemporaryDir dest;
        // An older file of that name survives a failed download untouched.
        writeFile(dest.filePath(QStringLiteral("ggml-large.bin")), "older model");
        DownloadListOBJ job;
        job.setup(QStringLiteral("ggml-large.bin"), QStringLiteral("(3.09GB)"), url, dest.path());
        job.setDestDir(dest.path() + QStringLiteral("/empty"));  // a folder without it, so the row offers the download
        QDir().mkpath(dest.path() + QStringLiteral("/empty"));
        DownloadCustomItem item(&job);
        const Row row = rowOf(&item);
        item.show();
        QTest::mouseClick(row.button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!job.running, 30000);
        QVERIFY(!job.errorText.isEmpty());
        QVERIFY(!job.downloaded);
        QCOMPARE(job.percent, 0);
        QVERIFY(row.info->text().contains(job.errorText));
        QVERIFY(row.info->text().startsWith(QStringLiteral("(3.09GB)")));
        QCOMPARE(row.button->text(), QStringLiteral("下载"));
        QVERIFY(row.button->isVisible());
        QVERIFY(!row.bar->isVisible());
        QVERIFY(!QFileInfo::exists(dest.filePath(QStringLiteral("empty/ggml-large.bin"))));
        QVERIFY(!QFileInfo::exists(job.tempDir + QStringLiteral("/ggml-large.bin")));
        QCOMPARE(readAll(dest.filePath(QStringLiteral("ggml-large.bin"))), QByteArray("older model"));
        TestScreenshot::save(&item, QStringLiteral("download_row_error"));
        // Starting again clears the error.
        job.start();
        QVERIFY(job.errorText.isEmpty() || !job.running);
        QTRY_VERIFY_WITH_TIMEOUT(!job.running, 30000);
    }

    void olderFileStaysUntilTheNewOneIsComplete()
    {
        QTemporaryDir dest;
        const QString target = dest.filePath(QStringLiteral("ggml-base.bin"));
        writeFile(target, "older model");
        DownloadListOBJ job;
        job.setup(QStringLiteral("ggml-base.bin"), QString(), server->url("/slow/ggml-base.bin"), dest.path());
        QVERIFY(job.downloaded);
        // The page offers a download only for an absent file; pointing the job at the folder
        // after it was checked (as when the file appeared later) still downloads into it.
        job.downloaded = false;
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(job.percent >= 20, 30000);
        QCOMPARE(readAll(target), QByteArray("older model"));
        QTRY_VERIFY_WITH_TIMEOUT(!job.running, 30000);
        QVERIFY2(job.errorText.isEmpty(), qPrintable(job.errorText));
        QVERIFY(job.downloaded);
        QCOMPARE(readAll(target), kBody);
    }

    void olderFileStaysWhenTheNewOneCannotReplaceIt()
    {
        QTemporaryDir dest;
        // A folder of that name cannot be replaced by a file: the download fails, the folder stays.
        QDir().mkpath(dest.filePath(QStringLiteral("ggml-tiny.bin/keep")));
        DownloadListOBJ job;
        job.setup(QStringLiteral("ggml-tiny.bin"), QString(), server->url("/repo/ggml-tiny.bin"), dest.path());
        QVERIFY(job.downloaded);  // a folder named like the file counts as present
        job.downloaded = false;
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(!job.running, 30000);
        QVERIFY(!job.errorText.isEmpty());
        QVERIFY(QFileInfo(dest.filePath(QStringLiteral("ggml-tiny.bin/keep"))).isDir());
        QCOMPARE(QDir(dest.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("ggml-tiny.bin")});
    }

    void unknownSizeNeverReachesThePercentage()
    {
        QTemporaryDir dest;
        DownloadListOBJ job;
        job.setup(QStringLiteral("ggml-base.bin"), QString(), server->url("/slow-unsized/ggml-base.bin"), dest.path());
        DownloadCustomItem item(&job);
        const Row row = rowOf(&item);
        item.show();
        bool sawBusyBar = false;
        bool percentMoved = false;
        connect(&job, &DownloadListOBJ::updataSig, this, [&] {
            if (job.running && job.bytesRead > 0) {
                sawBusyBar = sawBusyBar || (row.bar->isVisible() && row.bar->maximum() == 0);
                // Without a total there is no fraction; the network layer reports the received size
                // as the total once the body is complete, which may give 100 at the very end.
                percentMoved = percentMoved || (job.percent != 0 && job.percent != 100);
                if (job.percent == 0)
                    QCOMPARE(row.button->text(), QStringLiteral("停止"));
            }
        });
        QTest::mouseClick(row.button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!job.running, 30000);
        QVERIFY2(job.errorText.isEmpty(), qPrintable(job.errorText));
        QVERIFY(sawBusyBar);
        QVERIFY(!percentMoved);
        QCOMPARE(readAll(dest.filePath(QStringLiteral("ggml-base.bin"))), kBody);
    }

    // Only a whole file is installed: a body cut short, a refused write, a server that stops
    // sending or trickles, a body far larger than the model and one of the wrong sum each end
    // the row with an error that says why, and leave the older model in place.
    void failedDownloadKeepsTheOldModel_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("sizeNote");
        QTest::addColumn<int>("limitBytes");     // > 0: the process may write files of at most this size
        QTest::addColumn<qlonglong>("maxBytes"); // > 0: the tool's size bound
        QTest::addColumn<int>("stallMs");        // the transfer time-out
        QTest::addColumn<int>("rateWindowMs");   // > 0: the window of the lowest rate (1 KB in it)
        QTest::addColumn<QByteArray>("checksum");
        QTest::addColumn<QString>("reason");     // what the error says
        const QByteArray none;
        // The time-out of the rows that end for another reason than a silent server: far above
        // any pause of a busy machine, so that the row ends for its own reason.
        const int patient = 60000;
        QTest::newRow("body cut short") << QByteArray("/cut/ggml-base.bin") << QStringLiteral("(148MB)") << 0 << qlonglong(0) << patient << 0 << none
                                        << QStringLiteral("下载失败：");  // the network layer's reason, or the bytes missing
        QTest::newRow("no length, body cut short") << QByteArray("/unsized-cut/ggml-base.bin") << kBodyNote << 0 << qlonglong(0)
                                                   << patient << 0 << none
                                                   << QStringLiteral("文件不完整（只收到 %1 字节）").arg(kBody.size() / 3);
        // Nine tenths: more than the smallest size the note allows, so only the check of the
        // model itself (its header and tensors against the file's size) refuses it.
        QTest::newRow("no length, cut within the size tolerance") << QByteArray("/nearly/ggml-base.bin") << kBodyNote << 0 << qlonglong(0)
                                                                  << patient << 0 << none << QStringLiteral("不是完整的模型");
        QTest::newRow("no model at all") << QByteArray("/nomodel/ggml-base.bin") << kBodyNote << 0 << qlonglong(0) << patient << 0 << none
                                         << QStringLiteral("不是完整的模型");
        QTest::newRow("digest of another body") << QByteArray("/digest/ggml-base.bin") << kBodyNote << 0 << qlonglong(0) << patient << 0
                                                << none << QStringLiteral("校验和不对");
        QTest::newRow("stalled server") << QByteArray("/stall/ggml-base.bin") << QStringLiteral("(148MB)") << 0 << qlonglong(0) << 500 << 0 << none
                                        << QStringLiteral("没有发送数据");
        QTest::newRow("one byte every 2 s") << QByteArray("/trickle/ggml-base.bin") << kBodyNote << 0 << qlonglong(0) << 60000
                                            << 3000 << none << QStringLiteral("下载失败：服务器 3 秒内只发送了");
        QTest::newRow("too large, size announced") << QByteArray("/repo/ggml-base.bin") << QStringLiteral("(148MB)") << 0 << qlonglong(100 * 1024)
                                                   << patient << 0 << none << QStringLiteral("不是模型文件");
        QTest::newRow("too large, size not announced") << QByteArray("/unsized/ggml-base.bin") << QStringLiteral("(148MB)") << 0
                                                       << qlonglong(100 * 1024) << patient << 0 << none << QStringLiteral("不是模型文件");
        // 600 KB known: the cap is 600 KiB and a fifth, and a megabyte.
        QTest::newRow("endless body") << QByteArray("/endless/ggml-base.bin") << QStringLiteral("(600KB)") << 0 << qlonglong(0) << patient << 0
                                      << none << QStringLiteral("文件大于1 MB，不是模型文件");
        QTest::newRow("wrong checksum") << QByteArray("/repo/ggml-base.bin") << kBodyNote << 0 << qlonglong(0) << patient << 0
                                        << QCryptographicHash::hash("another model", QCryptographicHash::Sha256).toHex()
                                        << QStringLiteral("校验和不对");
        QTest::newRow("write refused by a size limit") << QByteArray("/repo/ggml-base.bin") << QStringLiteral("(148MB)") << 100 * 1024
                                                       << qlonglong(0) << patient << 0 << none << QString::fromLocal8Bit(strerror(EFBIG));
    }
    void failedDownloadKeepsTheOldModel()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, sizeNote);
        QFETCH(int, limitBytes);
        QFETCH(qlonglong, maxBytes);
        QFETCH(int, stallMs);
        QFETCH(int, rateWindowMs);
        QFETCH(QByteArray, checksum);
        QFETCH(QString, reason);
        QTemporaryDir dest;
        const QString target = dest.filePath(QStringLiteral("ggml-base.bin"));
        writeFile(target, "older model");
        DownloadListOBJ job;
        job.setup(QStringLiteral("ggml-base.bin"), sizeNote, server->url(path), dest.path());
        job.tool->stallTimeoutMs = stallMs;
        if (rateWindowMs > 0) {
            job.tool->rateWindowMs = rateWindowMs;
            job.tool->minBytesPerWindow = 1024;
        }
        if (maxBytes > 0)
            job.tool->maxBytes = maxBytes;
        if (!checksum.isEmpty())
            job.setChecksum(checksum);
        job.downloaded = false;  // offered again, as after the file had gone
        DownloadCustomItem item(&job);
        item.show();

        struct rlimit saved {};
        getrlimit(RLIMIT_FSIZE, &saved);
        if (limitBytes > 0) {
            signal(SIGXFSZ, SIG_IGN);  // a refused write then fails with EFBIG instead of ending the process
            struct rlimit limited = saved;
            limited.rlim_cur = rlim_t(limitBytes);
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        }
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(!job.running, 30000);
        if (limitBytes > 0)
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &saved), 0);

        QVERIFY2(job.errorText.contains(reason), qPrintable(job.errorText));
        QVERIFY(!job.downloaded);
        QCOMPARE(readAll(target), QByteArray("older model"));
        QCOMPARE(QDir(dest.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("ggml-base.bin")});
        QVERIFY(!QFileInfo::exists(job.tempDir + QStringLiteral("/ggml-base.bin")));
        const Row row = rowOf(&item);
        QVERIFY(row.info->text().contains(job.errorText));
        QVERIFY(row.button->isVisible());
        QCOMPARE(row.button->text(), QStringLiteral("下载"));
        if (path.startsWith("/cut"))
            TestScreenshot::save(&item, QStringLiteral("download_row_cut_short"));
        else if (path.startsWith("/trickle"))
            TestScreenshot::save(&item, QStringLiteral("download_row_stalled"));
        else if (path.startsWith("/unsized-cut"))
            TestScreenshot::save(&item, QStringLiteral("download_row_incomplete"));
    }

    // A downloaded model replaces the older file only when it checks out as the model folders
    // are checked: a speech model whose header and tensors account for its size, an OCR model
    // that loads as the detector it is named for.
    void modelIsCheckedBeforeItReplacesTheOldOne_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("body");  // the whole model
        QTest::addColumn<bool>("installed");
        QTest::newRow("speech model, with the digest the server names") << QByteArray("/good-digest/ggml-base.bin")
                                                                        << QStringLiteral("ggml-base.bin") << kBody << true;
        QTest::newRow("OCR detector") << QByteArray("/ocr/ch_ppocr_server_v2.0_det_infer.onnx")
                                      << QStringLiteral("ch_ppocr_server_v2.0_det_infer.onnx") << m_detector << true;
        QTest::newRow("OCR detector cut, no length") << QByteArray("/ocr-cut/ch_ppocr_server_v2.0_det_infer.onnx")
                                                     << QStringLiteral("ch_ppocr_server_v2.0_det_infer.onnx") << m_detector << false;
    }
    void modelIsCheckedBeforeItReplacesTheOldOne()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, body);
        QFETCH(bool, installed);
        QTemporaryDir dest;
        const QString target = dest.filePath(fileName);
        writeFile(target, "older model");
        DownloadListOBJ job;
        job.setup(fileName, QStringLiteral("(%1MB)").arg(body.size() / 1e6, 0, 'f', 1), server->url(path), dest.path());
        job.downloaded = false;
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(!job.running, 60000);
        if (installed) {
            QVERIFY2(job.errorText.isEmpty(), qPrintable(job.errorText));
            QCOMPARE(readAll(target), body);
        } else {
            QVERIFY2(job.errorText.contains(QStringLiteral("不是完整的模型")), qPrintable(job.errorText));
            QCOMPARE(readAll(target), QByteArray("older model"));
        }
        QCOMPARE(job.downloaded, installed);
        QCOMPARE(QDir(dest.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{fileName});
        QVERIFY(!QFileInfo::exists(job.tempDir + QLatin1Char('/') + fileName));
    }

    // A model folder on a full drive (a 1 MB tmpfs, where the test may mount one): the row says
    // why in the system's words, the older model stays, and no hidden part is left there.
    void fullModelFolderSaysWhyAndLeavesNothing()
    {
        QTemporaryDir folder;
        const QByteArray mountPoint = QFile::encodeName(folder.path());
        if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=1m") != 0)
            QSKIP(qPrintable(QStringLiteral("no tmpfs can be mounted here: %1").arg(QString::fromLocal8Bit(strerror(errno)))));
        const auto unmount = qScopeGuard([&] { ::umount2(mountPoint.constData(), MNT_DETACH); });
        const QString target = folder.filePath(QStringLiteral("ggml-base.bin"));
        writeFile(target, "older model");
        DownloadListOBJ job;
        job.setup(QStringLiteral("ggml-base.bin"), kBodyNote, server->url("/repo/ggml-base.bin"), folder.path());
        job.downloaded = false;
        DownloadCustomItem item(&job);
        item.show();
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(!job.running, 60000);
        QVERIFY2(job.errorText.contains(QStringLiteral("无法把下载的文件移到")), qPrintable(job.errorText));
        QVERIFY2(job.errorText.contains(QString::fromLocal8Bit(strerror(ENOSPC))), qPrintable(job.errorText));
        QVERIFY(rowOf(&item).info->text().contains(job.errorText));
        QCOMPARE(readAll(target), QByteArray("older model"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("ggml-base.bin")});
        QVERIFY(!QFileInfo::exists(job.tempDir + QStringLiteral("/ggml-base.bin")));
        TestScreenshot::save(&item, QStringLiteral("download_row_folder_full"));
    }

    // 128 MB at the full speed of the loopback: the GUI thread writes none of it (the transfer
    // writes and hashes on its own thread), the memory grows by a few buffers, not by the body,
    // and the file arrives whole (its sum checked).
    void fastDownloadHoldsNeitherTheGuiThreadNorTheMemory()
    {
        QTemporaryDir dest;
        DownloadTool tool(server->url("/fast/big.bin"), dest.path());
        QCryptographicHash sum(QCryptographicHash::Sha256);
        for (qint64 i = 0; i < kFastBytes / kFastBlock.size(); ++i)
            sum.addData(kFastBlock);
        tool.expectedSha256 = sum.result().toHex();
        QSignalSpy finished(&tool, &DownloadTool::sigDownloadFinished);
        QSignalSpy failed(&tool, &DownloadTool::sigDownloadFailed);
        const qint64 residentBefore = statusKb("VmRSS:");
        QVERIFY(resetPeakMemory());
        const qint64 writtenBefore = guiThreadWrittenBytes();
        QVERIFY(writtenBefore >= 0);
        tool.startDownload();
        QTRY_VERIFY_WITH_TIMEOUT(finished.size() + failed.size() > 0, 300000);
        const qint64 guiWrote = guiThreadWrittenBytes() - writtenBefore;
        const qint64 grewKb = statusKb("VmHWM:") - residentBefore;
        qInfo("GUI thread wrote %lld bytes; peak resident memory grew by %lld kB", guiWrote, grewKb);
        QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(0).toString()));
        QCOMPARE(QFileInfo(tool.targetPath()).size(), kFastBytes);
        QVERIFY2(guiWrote < (1 << 20), qPrintable(QString::number(guiWrote)));  // a few log lines at most
        QVERIFY2(grewKb < 48 * 1024, qPrintable(QString::number(grewKb)));
    }

    // A body without end at full speed meets the size cap while the peer is still held back by
    // the bounded buffers: it got to send little more than the cap, and the memory did not grow
    // with what it sent.
    void sizeCapStopsAFastEndlessBody()
    {
        QTemporaryDir dest;
        DownloadTool tool(server->url("/fast-endless/big.bin"), dest.path());
        tool.maxBytes = qint64(32) << 20;
        QSignalSpy failed(&tool, &DownloadTool::sigDownloadFailed);
        const qint64 sentBefore = server->streamedBytes();
        const qint64 residentBefore = statusKb("VmRSS:");
        QVERIFY(resetPeakMemory());
        tool.startDownload();
        QTRY_VERIFY_WITH_TIMEOUT(failed.size() > 0, 300000);
        const qint64 sent = server->streamedBytes() - sentBefore;
        const qint64 grewKb = statusKb("VmHWM:") - residentBefore;
        qInfo("the peer sent %lld bytes for a cap of %lld; peak resident memory grew by %lld kB", sent, tool.maxBytes, grewKb);
        QVERIFY2(failed.first().first().toString().contains(QStringLiteral("不是模型文件")), qPrintable(failed.first().first().toString()));
        QVERIFY(!QFileInfo::exists(tool.targetPath()));
        QVERIFY2(sent < tool.maxBytes + (qint64(32) << 20), qPrintable(QString::number(sent)));
        QVERIFY2(grewKb < 48 * 1024, qPrintable(QString::number(grewKb)));
    }

    // A slow transfer that keeps moving is no stall: it goes on to the end.
    void slowButMovingDownloadGoesOn()
    {
        QTemporaryDir dest;
        DownloadListOBJ job;
        job.setup(QStringLiteral("ggml-base.bin"), kBodyNote, server->url("/paced/ggml-base.bin"), dest.path());
        job.tool->rateWindowMs = 1500;  // several windows while the body comes
        job.tool->minBytesPerWindow = 1024;
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(!job.running, 30000);
        QVERIFY2(job.errorText.isEmpty(), qPrintable(job.errorText));
        QCOMPARE(readAll(dest.filePath(QStringLiteral("ggml-base.bin"))), kBody);
    }

    void sizeNotesGiveTheBounds_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<qlonglong>("smallest");
        QTest::addColumn<qlonglong>("largest");
        QTest::newRow("megabytes") << QStringLiteral("(148MB)") << qlonglong(118400000) << qlonglong(187275673);
        QTest::newRow("decimal gigabytes, language") << QStringLiteral("English(1.53GB)") << qlonglong(1224000000)
                                                     << qlonglong(1972438564);
        QTest::newRow("kilobytes") << QStringLiteral("(600KB)") << qlonglong(480000) << qlonglong(1785856);
        QTest::newRow("no size") << QStringLiteral("English") << qlonglong(0) << qlonglong(0);
        QTest::newRow("empty") << QString() << qlonglong(0) << qlonglong(0);
    }
    void sizeNotesGiveTheBounds()
    {
        QFETCH(QString, note);
        QFETCH(qlonglong, smallest);
        QFETCH(qlonglong, largest);
        const auto bounds = DownloadListOBJ::sizeBounds(note);
        QCOMPARE(bounds.first, smallest);
        QCOMPARE(bounds.second, largest);
    }

    void nothingToSendEndsTheRowAtOnce_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("saveDir");
        QTest::newRow("empty address") << QString() << QStringLiteral("TEMP");
        QTest::newRow("folder that cannot be made") << server->url("/repo/ggml-tiny.bin") << QStringLiteral("/proc/quorvin-no/such");
    }
    void nothingToSendEndsTheRowAtOnce()
    {
        QFETCH(QString, url);
        QFETCH(QString, saveDir);
        QTemporaryDir temp;
        DownloadTool tool(url, saveDir == QLatin1String("TEMP") ? temp.path() : saveDir);
        QSignalSpy failed(&tool, &DownloadTool::sigDownloadFailed);
        QSignalSpy finished(&tool, &DownloadTool::sigDownloadFinished);
        const int before = server->requests().size();
        tool.startDownload();
        QCOMPARE(failed.size(), 1);
        QVERIFY(!failed.first().first().toString().isEmpty());
        TestSupport::waitForNothingMore();
        QCOMPARE(finished.size(), 0);
        QCOMPARE(server->requests().size(), before);
    }

    // A download given no folder goes to the user's own data folder, never beside the program,
    // which is not the user's to write once the program is installed.
    void withoutAFolderTheDownloadGoesToTheUsersDataFolder()
    {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        QVERIFY(!data.isEmpty());
        const QString folder = QDir(data).filePath(QStringLiteral("downloads"));
        QDir(folder).removeRecursively();  // made by the download
        DownloadTool tool(server->url("/repo/ggml-tiny.bin"), QString());
        QSignalSpy finished(&tool, &DownloadTool::sigDownloadFinished);
        QSignalSpy failed(&tool, &DownloadTool::sigDownloadFailed);
        tool.startDownload();
        QTRY_VERIFY_WITH_TIMEOUT(finished.size() + failed.size() > 0, 30000);
        QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(0).toString()));
        QCOMPARE(QFileInfo(tool.targetPath()).absolutePath(), folder);
        QVERIFY(!tool.targetPath().startsWith(QCoreApplication::applicationDirPath() + QLatin1Char('/')));
        QCOMPARE(readAll(tool.targetPath()), kSmall);
        QDir(folder).removeRecursively();
    }

    void withoutATemporaryFolderTheDownloadStillKeepsTheOldFile()
    {
        QTemporaryDir dest;
        const QString target = dest.filePath(QStringLiteral("ggml-base.bin"));
        writeFile(target, "older model");
        const QByteArray savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", "/proc");  // a folder where nobody can make folders
        DownloadListOBJ job;
        job.setup(QStringLiteral("ggml-base.bin"), QString(), server->url("/slow/ggml-base.bin"), dest.path());
        qputenv("TMPDIR", savedTmp);
        QCOMPARE(job.tempDir, dest.path() + QStringLiteral("/.download"));
        job.downloaded = false;
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(job.percent >= 20, 30000);
        QCOMPARE(readAll(target), QByteArray("older model"));
        QTRY_VERIFY_WITH_TIMEOUT(!job.running, 30000);
        QVERIFY2(job.errorText.isEmpty(), qPrintable(job.errorText));
        QCOMPARE(readAll(target), kBody);
        QCOMPARE(QDir(dest.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("ggml-base.bin")});
    }

    void presenceFollowsTheFolder()
    {
        QTemporaryDir root;
        const QString withFile = root.filePath(QStringLiteral("a"));
        const QString withFolder = root.filePath(QStringLiteral("b"));
        const QString otherCase = root.filePath(QStringLiteral("c"));
        QDir().mkpath(withFile);
        QDir().mkpath(withFolder + QStringLiteral("/ggml-base.bin"));
        QDir().mkpath(otherCase);
        writeFile(withFile + QStringLiteral("/ggml-base.bin"), "x");
        writeFile(otherCase + QStringLiteral("/GGML-BASE.BIN"), "x");

        DownloadListOBJ job;
        job.setup(QStringLiteral("ggml-base.bin"), QStringLiteral("(148MB)"), server->url("/repo/ggml-base.bin"), otherCase);
        DownloadCustomItem item(&job);
        const Row row = rowOf(&item);
        item.show();
        QVERIFY(!job.downloaded);
        QVERIFY(row.button->isVisible());
        job.setDestDir(withFile);
        QVERIFY(job.downloaded);
        QVERIFY(!row.button->isVisible());
        job.setDestDir(withFolder);
        QVERIFY(job.downloaded);
        job.setDestDir(root.filePath(QStringLiteral("missing")));
        QVERIFY(!job.downloaded);
        QVERIFY(row.button->isVisible());
    }

    void listBuildsOneRowPerJob()
    {
        QTemporaryDir dest;
        writeFile(dest.filePath(QStringLiteral("ggml-tiny.bin")), "x");
        QList<DownloadListOBJ *> jobs;
        QObject owner;
        for (const char *name : {"ggml-tiny.bin", "ggml-tiny.en.bin", "ggml-base.bin", "ggml-base.en.bin"}) {
            auto *job = new DownloadListOBJ(&owner);
            job->setup(QString::fromLatin1(name), QStringLiteral("(77.7MB)"), server->url(QByteArray("/slow/") + name), dest.path());
            jobs.append(job);
        }
        DownloadListWidgetsClass list;
        list.resize(460, 300);
        list.setJobs(jobs);
        QCOMPARE(list.count(), 0);  // rows come with the rebuild
        list.rebuildItems();
        QCOMPARE(list.count(), 4);
        for (int i = 0; i < list.count(); ++i) {
            auto *row = qobject_cast<DownloadCustomItem *>(list.itemWidget(list.item(i)));
            QVERIFY(row);
            QCOMPARE(row->job(), jobs[i]);
            QCOMPARE(list.item(i)->sizeHint(), QSize(416, 58));
        }
        list.show();
        // One row downloading, to see every state in the picture.
        jobs[2]->setDestDir(dest.filePath(QStringLiteral("none")));
        jobs[2]->start();
        QTRY_VERIFY_WITH_TIMEOUT(jobs[2]->percent >= 10, 30000);
        TestScreenshot::save(&list, QStringLiteral("download_list"));
        jobs[2]->stop();
        list.rebuildItems();
        QCOMPARE(list.count(), 4);
    }

    // Runs last: it ends the event loop. The pages that own the jobs are never destroyed, so at
    // the end of the event loop the jobs give up their folders, a download under way included.
    void foldersGoWhenTheEventLoopEnds()
    {
        QTemporaryDir dest;
        QObject page;
        QStringList folders;
        for (const char *name : {"ggml-tiny.bin", "ggml-base.bin", "ggml-small.bin"}) {
            auto *job = new DownloadListOBJ(&page);
            job->setup(QString::fromLatin1(name), QString(), server->url(QByteArray("/slow/") + name), dest.path());
            folders.append(job->tempDir);
            QVERIFY(QFileInfo(job->tempDir).isDir());
        }
        auto *running = new DownloadListOBJ(&page);
        running->setup(QStringLiteral("ggml-base.bin"), QString(), server->url("/stall/ggml-base.bin"), dest.path());
        folders.append(running->tempDir);
        running->start();
        const QString partial = running->tempDir + QStringLiteral("/ggml-base.bin");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(partial).size() > 0, 30000);

        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();  // returns at once, after aboutToQuit, as the program's own loop does
        for (const QString &folder : std::as_const(folders))
            QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));
        QVERIFY(!QFileInfo::exists(dest.filePath(QStringLiteral("ggml-base.bin"))));
    }
};

QTEST_MAIN(TestDownloads)
#include "tst_downloads.moc"
