#include "core/heaptrim.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace Quorvin {

void scheduleHeapTrim()
{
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
