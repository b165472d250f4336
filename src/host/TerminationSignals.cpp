/*
 * Turns SIGTERM, SIGINT and SIGHUP into a quit of the event loop using a self-pipe. The handler
 * only writes the signal's number as one byte into a socket pair. A notifier on the read end
 * drains the pair and calls quit. The destructor restores the previous handlers before closing the
 * pair.
 */
#include "host/TerminationSignals.h"

#include <QCoreApplication>

#include <array>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orbiclock {

namespace {

// These are global because a signal handler can reach no object state, so only one instance can
// own them at a time.
int g_signalPipe[2] = {-1, -1};
constexpr std::array<int, 3> kSignals {SIGTERM, SIGINT, SIGHUP};
struct sigaction g_previous[kSignals.size()];

void onSignal(int number)
{
    const char byte = static_cast<char>(number);
    // Only async-signal-safe calls here; the event loop does the rest.
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    // With non-blocking ends, a full buffer drops the byte rather than stalling the handler, and
    // the drain loop ends once the pair is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPipe) != 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [] {
        char byte = 0;
        while (::read(g_signalPipe[0], &byte, 1) > 0) {
        }
        QCoreApplication::quit();
    });
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(kSignals[i], &action, &g_previous[i]);
    }
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    m_notifier.reset();
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    g_signalPipe[0] = g_signalPipe[1] = -1;
}

} // namespace orbiclock
