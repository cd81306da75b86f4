#pragma once
// Runs a long, blocking piece of work (loading a model to check it) on a pool thread and hands
// its result to a continuation on the GUI thread. Meanwhile the given page is disabled and the
// busy cursor shows, so that no second check starts; the call itself returns at once, and the
// GUI thread never waits for the work.
//
// The page may close before the work ends: the work still runs to its end on the pool, the
// cursor is restored and the page's continuation is skipped.
//
// GUI thread. The work must not touch widgets; the continuation runs on the GUI thread, only
// while the page exists.

#include <QApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace Quorvin {

template<typename Work, typename Then>
void runOffGuiThread(QWidget *page, Work work, Then then)
{
    using Result = decltype(work());
    QPointer<QWidget> guarded(page);
    if (page)
        page->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Not a child of the page: it must outlive a page closed meanwhile, to restore the cursor.
    auto *watcher = new QFutureWatcher<Result>;
    QObject::connect(watcher, &QFutureWatcher<Result>::finished, watcher,
                     [watcher, guarded, then = std::move(then)]() mutable {
                         watcher->deleteLater();
                         QApplication::restoreOverrideCursor();
                         if (!guarded)
                             return;
                         guarded->setEnabled(true);
                         then(watcher->result());
                     });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

}  // namespace Quorvin
