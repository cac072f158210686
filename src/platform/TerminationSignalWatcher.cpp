/*
 * Routes SIGTERM, SIGINT and SIGHUP through a socket pair. The handler writes the signal number as
 * one byte to the write end. A QSocketNotifier on the read end then calls the callback from the
 * event loop. The constructor installs the handlers and saves the earlier ones; the destructor
 * restores them before closing both ends.
 */
#include "platform/TerminationSignalWatcher.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

// The write end is all a signal handler touches (write() is async-signal-safe).
int g_pipe[2] = {-1, -1};
// Slot i keeps the earlier handling of kSignals[i].
struct sigaction g_previous[kSignals.size()];

void onSignal(int signalNumber)
{
    // A handler's write may change errno under the interrupted code, so it is restored.
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignalWatcher::TerminationSignalWatcher(std::function<void()> onTermination, QObject* parent)
    : QObject(parent)
    , m_onTermination(std::move(onTermination))
{
    if (g_pipe[0] != -1)
        std::abort(); // one watcher at a time
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return; // the signals keep their default action
    }
    ::fcntl(g_pipe[1], F_SETFL, ::fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        // One byte is taken per activation; bytes left by further signals activate the notifier
        // again.
        if (::read(g_pipe[0], &byte, 1) == 1 && m_onTermination)
            m_onTermination();
    });
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
}

TerminationSignalWatcher::~TerminationSignalWatcher()
{
    // If socketpair failed, no handler was installed, so there is nothing to restore.
    if (g_pipe[0] == -1)
        return;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

#include "moc_TerminationSignalWatcher.cpp"
