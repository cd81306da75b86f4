// Fuzz target: the clipboard record. The first byte chooses what the rest is: the clipboard's
// text as pasted (even), or the record's data stream, which is Base64-encoded before it is
// pasted (odd), so that the fuzzer reaches the stream reader without having to find valid
// Base64. A record that is accepted is copied again and must paste back unchanged; a refused one
// leaves the record as it was.

#include "fuzzsupport.h"
#include "fuzztarget.h"

#include <QDataStream>
#include <QString>

#include <cstring>

#include "core/myclipdata.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::startApplication(argc, argv);
    return 0;
}

namespace {
bool same(const MyClipData &a, const MyClipData &b)
{
    // The frame step is compared bit for bit: it went through the stream unchanged.
    return a.clipType == b.clipType && a.cropRect == b.cropRect && a.videoSize == b.videoSize
           && std::memcmp(&a.frameNumber_orc, &b.frameNumber_orc, sizeof(double)) == 0
           && a.engineType == b.engineType && a.languages == b.languages && a.vad == b.vad
           && a.smartFilter == b.smartFilter && a.timeRange_in == b.timeRange_in
           && a.timeRange_out == b.timeRange_out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray rest = FuzzSupport::bytes(data + 1, size - 1);
    const QString text = (data[0] & 1) ? QString::fromLatin1(rest.toBase64()) : QString::fromUtf8(rest);

    MyClipData clip;
    MyClipData untouched;
    if (!clip.fromClipboardText(text)) {
        if (!same(clip, untouched))
            std::abort();  // a refused record changes nothing
        return 0;
    }
    MyClipData back;
    if (!back.fromClipboardText(clip.toClipboardText()) || !same(back, clip))
        std::abort();  // what is copied must paste back

    // The plain stream operator reads the same layout.
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    MyClipData streamed;
    QDataStream in(*decoded);
    in >> streamed;
    if (in.status() != QDataStream::Ok || !same(streamed, clip))
        std::abort();
    return 0;
}
