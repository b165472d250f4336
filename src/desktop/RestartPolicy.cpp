/*
 * Supervises a child process. runSupervised forks and execs argv, forwards stop signals to the
 * current child through g_child, and waits for it. It then asks RestartPolicy whether that end
 * calls for another start, and sleeps two seconds before each restart. shouldRestart keeps the
 * times of recent restarts in a sliding window.
 */
#include "desktop/RestartPolicy.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace orbiclock {

bool RestartPolicy::shouldRestart(int waitStatus, Clock::time_point now)
{
    if (WIFEXITED(waitStatus)) {
        const int code = WEXITSTATUS(waitStatus);
        if (code == 0 || code == 1)
            return false;
    } else if (WIFSIGNALED(waitStatus)) {
        const int signal = WTERMSIG(waitStatus);
        if (signal == SIGTERM || signal == SIGINT || signal == SIGHUP)
            return false;
    } else {
        return false;
    }
    // Restarts older than the window are dropped first. With limit 5 and 60 s, a crash after five
    // restarts within the last minute is final.
    while (!m_restarts.empty() && now - m_restarts.front() >= m_window)
        m_restarts.pop_front();
    if (static_cast<int>(m_restarts.size()) >= m_limit)
        return false;
    m_restarts.push_back(now);
    return true;
}

namespace {

volatile std::sig_atomic_t g_child = 0;

void passOn(int signal)
{
    if (g_child > 0)
        ::kill(static_cast<pid_t>(g_child), signal);
}

} // namespace

int runSupervised(char** argv, const char* marker, void (*onFirstStart)())
{
    struct sigaction forward {};
    forward.sa_handler = passOn;
    ::sigemptyset(&forward.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &forward, nullptr);
    ::setenv(marker, "1", 1);

    RestartPolicy policy;
    bool first = true;
    for (;;) {
        const pid_t child = ::fork();
        if (child < 0)
            return 1;
        if (child == 0) {
            // Default handlers come back before exec, so a stop signal arriving in that gap ends
            // the child rather than reaching passOn with g_child 0. A failed exec exits 127, which
            // shouldRestart treats as a crash.
            for (const int signal : {SIGTERM, SIGINT, SIGHUP})
                ::signal(signal, SIG_DFL);
            ::execve(argv[0], argv, environ);
            ::_exit(127);
        }
        g_child = child;
        if (first && onFirstStart)
            onFirstStart();
        first = false;
        int status = 0;
        // Without SA_RESTART, a forwarded signal interrupts waitpid with EINTR, and waiting
        // resumes until the child's real status arrives.
        while (::waitpid(child, &status, 0) < 0) {
            if (errno != EINTR)
                return 1;
        }
        g_child = 0;
        if (!policy.shouldRestart(status, RestartPolicy::Clock::now()))
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
}

} // namespace orbiclock
