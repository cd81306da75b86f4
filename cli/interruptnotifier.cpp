/*
 * Keeps one process-wide non-blocking pipe: the SIGINT and SIGTERM handlers feed its write end,
 * and each notifier reads the other end. The constructor calls installHandlers again, so a
 * notifier also works when main did not install the handlers first.
 */
#include "cli/interruptnotifier.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
int s_pipe[2] = {-1, -1};

extern "C" void onSignal(int signalNumber)
{
    // write may change errno; restoring it leaves the interrupted code's errno as it was.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe drops the byte: a signal is already waiting to be read.
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &byte, 1);
    errno = saved;
}
}  // namespace

void InterruptNotifier::installHandlers()
{
    // The pipe is made at most once, and an open read end means the handlers are already in place.
    // If pipe2 fails, no handler is installed and both signals keep their default action.
    if (s_pipe[0] >= 0 || ::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls cut short by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

InterruptNotifier::InterruptNotifier(QObject *parent) : QObject(parent)
{
    installHandlers();
    if (s_pipe[0] < 0)
        return;
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InterruptNotifier::onReadable);
}

InterruptNotifier::~InterruptNotifier()
{
    if (!m_notifier)
        return;
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(s_pipe[0]);
    ::close(s_pipe[1]);
    s_pipe[0] = s_pipe[1] = -1;
}

void InterruptNotifier::onReadable()
{
    unsigned char byte = 0;
    // The read end is non-blocking, so the loop drains every queued byte, emitting once per signal
    // received, and stops when the pipe is empty.
    while (::read(s_pipe[0], &byte, 1) == 1)
        emit interrupted(byte);
}
