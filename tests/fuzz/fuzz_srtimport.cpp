// Fuzz target: SRT import. The input is written to a file, which is read as the import reads it
// (text mode) and also without text mode (the reader then meets CR LF itself).

#include "fuzzsupport.h"
#include "fuzztarget.h"

#include <QFile>
#include <QTemporaryFile>

#include <cstdlib>

#include "core/srtimport.h"

namespace {
QTemporaryFile *g_file = nullptr;  // one file for every input, rewritten each time
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::startApplication(argc, argv);
    g_file = new QTemporaryFile;  // kept until the process ends
    if (!g_file->open())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!g_file->resize(0) || !g_file->seek(0)
        || g_file->write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size) || !g_file->flush())
        std::abort();
    for (const QIODevice::OpenMode mode : {QIODevice::ReadOnly | QIODevice::Text, QIODevice::OpenMode(QIODevice::ReadOnly)}) {
        QFile file(g_file->fileName());
        if (!file.open(mode))
            std::abort();
        int skipped = -1;
        const QList<SrtEntry> entries = parseSrtFile(&file, &skipped);
        if (skipped < 0)
            std::abort();
        qint64 lastStart = 0;
        for (const SrtEntry &e : entries) {
            if (e.startMs < lastStart || e.startMs < 0 || e.endMs < 0)
                std::abort();  // blocks in start order, with times a file can hold
            lastStart = e.startMs;
        }
    }
    return 0;
}
