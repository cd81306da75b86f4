// Fuzz target: the stream readers of the subtitle records. The first byte chooses the reader (a
// sample list, a line list, one sample); the rest is the stream. What is read is merged and
// filtered as a run's results would be, and written and read back.

#include "fuzzsupport.h"
#include "fuzztarget.h"

#include <QDataStream>
#include <QIODevice>

#include "engines/my_sub.h"
#include "core/subtitlemerger.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::startApplication(argc, argv);
    return 0;
}

namespace {
template <typename T>
void roundTrip(const T &value)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << value;
    }
    T back;
    QDataStream in(bytes);
    in >> back;
    if (in.status() != QDataStream::Ok)
        std::abort();  // what the writer writes must read back
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    QDataStream in(FuzzSupport::bytes(data + 1, size - 1));
    switch (data[0] % 3) {
    case 0: {
        QList<My_sub> samples;
        in >> samples;
        (void)SubtitleMerger::mergeSamples(samples);
        roundTrip(samples);
        break;
    }
    case 1: {
        QList<My_sub_ok> lines;
        in >> lines;
        (void)SubtitleMerger::filterByPosition(lines, 1920);
        roundTrip(lines);
        break;
    }
    default: {
        My_sub sample;
        in >> sample;
        roundTrip(QList<My_sub>{sample});
        break;
    }
    }
    return 0;
}
