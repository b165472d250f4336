#pragma once

#include <chrono>
#include <deque>

namespace orbiclock {

/// When a desktop process that ended is started again: after a crash (a signal other than the ones
/// that ask it to stop, or an exit status other than 0 and 1), at most `limit` times within `window`,
/// so a process that crashes at once on every start is given up on instead of spinning. A normal end
/// (the wallpaper was removed, the session ends) or a refusal to start (exit status 1: it said why)
/// is final.
class RestartPolicy {
public:
    using Clock = std::chrono::steady_clock;

    explicit RestartPolicy(int limit = 5, std::chrono::seconds window = std::chrono::seconds(60))
        : m_limit(limit), m_window(window)
    {
    }

    /// `waitStatus` as waitpid gives it, for a process that ended at `now`.
    bool shouldRestart(int waitStatus, Clock::time_point now);

private:
    int m_limit;
    std::chrono::seconds m_window;
    std::deque<Clock::time_point> m_restarts;
};

/// Runs `argv` (argv[0] a full path) as a supervised child with `marker` set in its environment, and
/// starts it again after a crash as RestartPolicy says, two seconds later. SIGTERM, SIGINT and SIGHUP
/// are passed on to the child. Returns the exit status to end with: the child's last one.
/// `onFirstStart` runs in this process once the first child runs (to let go of the starter's output).
int runSupervised(char** argv, const char* marker, void (*onFirstStart)());

} // namespace orbiclock
