#include "core/heaptrim.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace Quorvin {

namespace {
// Blocks from this size on are mapped on their own. 4 MiB: a 1080p picture's planes and the
// engines' small tensors stay in the arenas (no mapping and page faults per frame); the
// engines' arena regions and model weights are mapped.
constexpr int kOwnMappingBytes = 4 << 20;
// A free top of an arena larger than this goes back to the system at once (eight times the
// allocator's own starting value).
constexpr int kTrimTopBytes = 1 << 20;

const bool s_fixedAtStart = (keepLargeBlocksReturnable(), true);
}  // namespace

void keepLargeBlocksReturnable()
{
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
        mallopt(M_TRIM_THRESHOLD, kTrimTopBytes);
    });
#endif
}

void scheduleHeapTrim()
{
    Q_UNUSED(s_fixedAtStart);
#ifdef __GLIBC__
    static QPointer<QTimer> timer;
    if (!timer) {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        timer = new QTimer(app);
        timer->setSingleShot(true);
        timer->setInterval(1000);
        QObject::connect(timer, &QTimer::timeout, timer, [] { QThreadPool::globalInstance()->start([] { malloc_trim(0); }); });
    }
    timer->start();
#endif
}

}  // namespace Quorvin
