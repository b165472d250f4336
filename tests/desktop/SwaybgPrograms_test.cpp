// The real starter with real processes: the problem line without swaybg's log prefix, idle only when
// asleep without using the processor, the stop and reaping with the object, the end with the thread
// that started them, and a missing program.

#include "desktop/SwaybgPrograms.h"

#include "support/FileText.h"
#include "support/TempFolder.h"
#include "update/DesktopBackend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace orbiclock {
namespace {

using testsupport::TempFolder;

/// Polls until `program` has ended; false when it still runs after a generous while (a hung test
/// machine), so the test reports instead of hanging.
bool waitUntilEnded(BackgroundProgram& program)
{
    for (int i = 0; i < 3000; ++i) {
        if (!program.running())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(SpawnedProgramStarter, ProblemIsTheLastLineOfStderrWithoutSwaybgsLogPrefix)
{
    SpawnedProgramStarter starter;
    auto program = starter.start({"sh", "-c",
                                  "echo '2026-12-13 09:01:55 - [main.c:293] Found config' >&2; echo '2026-12-13 "
                                  "09:01:55 - [main.c:621] Failed to load image: /x.png' >&2; exit 3"});
    ASSERT_TRUE(waitUntilEnded(*program));
    EXPECT_EQ(program->problem(), "Failed to load image: /x.png");
    auto silent = starter.start({"sh", "-c", "exit 4"});
    ASSERT_TRUE(waitUntilEnded(*silent));
    EXPECT_EQ(silent->problem(), "exit status 4");
}

TEST(SpawnedProgramStarter, AProgramThatRunsHasNoProblemAndIsEndedWithItsObject)
{
    TempFolder folder {"spawned-program"};
    const std::filesystem::path pidFile = folder / "pid";
    SpawnedProgramStarter starter;
    auto program = starter.start({"sh", "-c", "echo $$ > " + pidFile.string() + "; exec sleep 600"});
    while (testsupport::fileText(pidFile).empty() || testsupport::fileText(pidFile).back() != '\n')
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const pid_t pid = std::stoi(testsupport::fileText(pidFile));
    EXPECT_TRUE(program->running());
    EXPECT_EQ(program->problem(), "");
    program.reset();
    // Ended and reaped: no such process any more, not even a zombie.
    EXPECT_EQ(::kill(pid, 0), -1);
}

TEST(SpawnedProgramStarter, IdleOnlyOnceAsleepWithoutUsingTheProcessor)
{
    SpawnedProgramStarter starter;
    auto sleeper = starter.start({"sleep", "600"});
    EXPECT_FALSE(sleeper->idle()) << "the first look has nothing to compare with";
    bool settled = false;
    for (int i = 0; i < 3000 && !settled; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        settled = sleeper->idle();
    }
    EXPECT_TRUE(settled);
    // A program that keeps the processor busy is never idle.
    auto spinner = starter.start({"sh", "-c", "while :; do :; done"});
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(spinner->idle()) << "look " << i;
    }
    auto ended = starter.start({"true"});
    ASSERT_TRUE(waitUntilEnded(*ended));
    EXPECT_FALSE(ended->idle());
}

TEST(SpawnedProgramStarter, AProgramEndsWithTheThreadThatStartedIt)
{
    SpawnedProgramStarter starter;
    std::unique_ptr<BackgroundProgram> program;
    std::thread([&] { program = starter.start({"sleep", "600"}); }).join();
    ASSERT_TRUE(waitUntilEnded(*program));
    EXPECT_EQ(program->problem(), "killed by signal " + std::to_string(SIGTERM));
}

TEST(SpawnedProgramStarter, AMissingProgramIsNamed)
{
    SpawnedProgramStarter starter;
    try {
        starter.start({"orbiclock-no-such-program"});
        FAIL() << "no error";
    } catch (const DesktopError& error) {
        EXPECT_STREQ(error.what(), "orbiclock-no-such-program: not found");
    }
}

} // namespace
} // namespace orbiclock
