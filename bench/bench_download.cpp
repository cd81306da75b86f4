// Model download at the full speed of the loopback: how long the GUI thread is held and how much
// memory the transfer takes, whatever the peer's speed.
//
//   bench_download [--megabytes N] [--cap-megabytes C]
//
// A local HTTP server on its own thread sends N MB (default 256) as fast as the client takes
// them; a DownloadTool, as a settings page's job drives it, writes them into a temporary folder.
// Then a body without end meets a size cap of C MB (default 178, the cap of the base speech model).
// For each: the wall time, the longest stall of the GUI thread (the gaps of a 5 ms timer), the
// growth of the peak resident memory, and for the cap the bytes the peer got to send. Compare
// figures only from runs under the same load.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>

#include "app/downloadtool.h"
#include "app/httptestserver.h"
#include "guistall.h"
#include "processstatus.h"

namespace {

using Quorvin::Test::statusKb;

void resetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

struct Figures
{
    bool finished = false;
    QString error;
    qint64 wallMs = 0;
    qint64 stallMs = 0;
    qint64 memoryGrowthKb = 0;
};

Figures download(const QString &url, qint64 maxBytes)
{
    QTemporaryDir dir;
    DownloadTool tool(url, dir.path());
    if (maxBytes > 0)
        tool.maxBytes = maxBytes;
    Figures figures;
    QEventLoop loop;
    QObject::connect(&tool, &DownloadTool::sigDownloadFinished, &loop, [&] {
        figures.finished = true;
        loop.quit();
    });
    QObject::connect(&tool, &DownloadTool::sigDownloadFailed, &loop, [&](const QString &error) {
        figures.error = error;
        loop.quit();
    });
    const qint64 residentBefore = statusKb("VmRSS:");
    resetPeakMemory();
    GuiStallMeter meter;
    QElapsedTimer clock;
    clock.start();
    meter.reset();
    tool.startDownload();
    loop.exec();
    figures.wallMs = clock.elapsed();
    figures.stallMs = meter.longestMs();
    figures.memoryGrowthKb = statusKb("VmHWM:") - residentBefore;
    return figures;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qint64 megabytes = 256;
    qint64 capMegabytes = 178;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--megabytes") && i + 1 < args.size()) {
            megabytes = args[++i].toLongLong();
        } else if (args[i] == QLatin1String("--cap-megabytes") && i + 1 < args.size()) {
            capMegabytes = args[++i].toLongLong();
        } else {
            std::printf("usage: bench_download [--megabytes N] [--cap-megabytes C]\n"
                        "Downloads N MB (default 256) from a local server at full speed, then meets a size cap of C MB\n"
                        "(default 178) with a body without end; prints the wall time, the longest GUI-thread stall, the\n"
                        "growth of the peak resident memory and, for the cap, the bytes the peer sent.\n");
            return args[i] == QLatin1String("--help") ? 0 : 2;
        }
    }
    if (megabytes <= 0 || capMegabytes <= 0)
        return 2;

    TestHttp::Server server;
    TestHttp::Route whole;
    whole.body = TestHttp::patternBytes(1 << 20, 9);
    whole.streamBytes = megabytes << 20;
    server.setRoute("/whole/model.bin", whole);
    TestHttp::Route endless = whole;
    endless.sendLength = false;
    endless.endless = true;
    server.setRoute("/endless/model.bin", endless);

    const Figures full = download(server.url("/whole/model.bin"), 0);
    std::printf("whole body, %lld MB: %s, %lld ms, longest GUI-thread stall %lld ms, peak resident memory +%lld kB\n",
                megabytes, full.finished ? "finished" : qPrintable(full.error), full.wallMs, full.stallMs, full.memoryGrowthKb);
    const qint64 sentBefore = server.streamedBytes();
    const Figures capped = download(server.url("/endless/model.bin"), capMegabytes << 20);
    std::printf("endless body, cap %lld MB: %s, stopped after %lld ms, peer sent %lld MB, longest GUI-thread stall %lld ms, "
                "peak resident memory +%lld kB\n",
                capMegabytes, capped.finished ? "finished (not stopped)" : "stopped", capped.wallMs,
                (server.streamedBytes() - sentBefore) >> 20, capped.stallMs, capped.memoryGrowthKb);
    return full.finished && !capped.finished ? 0 : 1;
}
