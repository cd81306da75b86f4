#pragma once
// Runs a long, blocking piece of work (loading a model to check it) on a worker thread while the
// GUI thread keeps painting: the given page is disabled and shows a busy cursor meanwhile, so it
// cannot start a second one. Returns the work's result.
//
// GUI thread. The work must not touch widgets.

#include <QApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QPointer>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

namespace Quorvin {

template<typename Work>
auto runOffGuiThread(QWidget *page, Work work) -> decltype(work())
{
    using Result = decltype(work());
    QPointer<QWidget> guarded(page);
    if (page)
        page->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QFutureWatcher<Result> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<Result>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(std::move(work)));
    if (!watcher.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    QApplication::restoreOverrideCursor();
    if (guarded)
        guarded->setEnabled(true);
    return watcher.result();
}

}  // namespace Quorvin
