/*
 * Checks which wait statuses RestartPolicy::shouldRestart answers with a restart, and how a run of
 * crashes close together stops restarts. The exited and killedBy helpers build the status bytes by
 * hand, and the test first checks them against the platform's wait macros. Each table case gets a
 * fresh policy, so no earlier crash can change its answer.
 */
#include "desktop/RestartPolicy.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

namespace orbiclock {
namespace {

using namespace std::chrono;

/// A wait status as waitpid reports it.
int exited(int code) { return (code & 0xFF) << 8; }
// The signal sits in the low seven bits and the exit byte stays zero, so killedBy(SIGKILL) is 9,
// while exited(3) is 3 << 8 = 768.
int killedBy(int signal) { return signal & 0x7F; }

TEST(RestartPolicy, CrashesAreRestartedOrdinaryEndsAreNot)
{
    // If the hand-built encoding disagreed with the wait macros, every case below would test a
    // different ending than its name says.
    ASSERT_TRUE(WIFEXITED(exited(3)) && WEXITSTATUS(exited(3)) == 3);
    ASSERT_TRUE(WIFSIGNALED(killedBy(SIGKILL)) && WTERMSIG(killedBy(SIGKILL)) == SIGKILL);
    struct Case {
        const char* name;
        int status;
        bool restart;
    };
    const Case cases[] = {
        {"killed", killedBy(SIGKILL), true},
        {"segmentation fault", killedBy(SIGSEGV), true},
        {"aborted", killedBy(SIGABRT), true},
        {"sanitizer or odd exit", exited(86), true},
        {"the wallpaper was removed", exited(0), false},
        {"refused to start and said why", exited(1), false},
        {"asked to stop", killedBy(SIGTERM), false},
        {"interrupted", killedBy(SIGINT), false},
        {"the session hung up", killedBy(SIGHUP), false},
    };
    for (const Case& c : cases) {
        // A new policy per case keeps the crash cases from counting towards any limit.
        RestartPolicy policy;
        EXPECT_EQ(policy.shouldRestart(c.status, RestartPolicy::Clock::now()), c.restart) << c.name;
    }
}

TEST(RestartPolicy, ACrashOnEveryStartIsGivenUpOnAndForgivenLater)
{
    // With these arguments, the crashes at 0, 2 and 4 s are restarted and the fourth, at 6 s, is
    // refused.
    RestartPolicy policy(3, seconds(60));
    const auto start = RestartPolicy::Clock::time_point();
    EXPECT_TRUE(policy.shouldRestart(killedBy(SIGSEGV), start));
    EXPECT_TRUE(policy.shouldRestart(killedBy(SIGSEGV), start + seconds(2)));
    EXPECT_TRUE(policy.shouldRestart(killedBy(SIGSEGV), start + seconds(4)));
    EXPECT_FALSE(policy.shouldRestart(killedBy(SIGSEGV), start + seconds(6))) << "three within a minute";
    // An hour of good running later, a crash is restarted again.
    RestartPolicy later(3, seconds(60));
    EXPECT_TRUE(later.shouldRestart(killedBy(SIGSEGV), start));
    EXPECT_TRUE(later.shouldRestart(killedBy(SIGSEGV), start + seconds(1)));
    EXPECT_TRUE(later.shouldRestart(killedBy(SIGSEGV), start + seconds(2)));
    // This crash is restarted because the earlier crashes lie an hour back, far outside the 60 s
    // window, unlike the fourth crash at 6 s above.
    EXPECT_TRUE(later.shouldRestart(killedBy(SIGSEGV), start + hours(1)));
}

} // namespace
} // namespace orbiclock
