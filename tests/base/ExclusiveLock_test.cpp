/*
 * Tests ExclusiveLock: an object that holds an exclusive lock on a lock file for its lifetime,
 * creates the file if needed, and leaves it behind after release. lockIsFree probes the lock from
 * a separate open file description with a non-blocking flock. Forked children talking over pipes
 * show that a second process blocks until the first holder lets go, and that a killed holder frees
 * the lock. A missing folder is reported as FileError with the system's reason.
 */
#include "base/ExclusiveLock.h"
#include "support/TempFolder.h"

#include "base/OrbiclockError.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace orbiclock {
namespace {

namespace fs = std::filesystem;

class ExclusiveLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_temp.emplace("orbiclock-lock");
        m_dir = m_temp->path();
    }
    void TearDown() override { m_temp.reset(); }
    std::optional<testsupport::TempFolder> m_temp;
    fs::path m_dir;
};

/// Whether another open file description can take the lock right now (without waiting).
bool lockIsFree(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // With no file there is nothing to hold a lock, so the lock counts as free.
    if (fd < 0)
        return true;
    // A fresh open gives a separate open file description, and flock locks conflict between
    // descriptions even inside one process; LOCK_NB turns waiting into an immediate failure.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

bool readable(int fd)
{
    // Zero timeout: true only if a byte is already waiting, so the check never blocks.
    pollfd p {fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

TEST_F(ExclusiveLockTest, IsHeldForItsLifetimeAndCreatesTheLockFile)
{
    const fs::path file = m_dir / ".Orbiclock.lock";
    {
        const ExclusiveLock lock(file);
        EXPECT_TRUE(fs::exists(file));
        EXPECT_FALSE(lockIsFree(file));
    }
    EXPECT_TRUE(lockIsFree(file));
    EXPECT_TRUE(fs::exists(file)) << "the lock file stays for the next holder";
}

// A second process asking for the lock waits until the first lets go, then gets it.
TEST_F(ExclusiveLockTest, ASecondProcessWaitsForTheFirst)
{
    const fs::path file = m_dir / ".Orbiclock.lock";
    int go[2];
    int got[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(got), 0);
    // Forked before the first lock is taken: a child holding a copy of the holder's descriptor would
    // keep the lock alive after the holder let go.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(go[1]);
        ::close(got[0]);
        char c = 0;
        while (::read(go[0], &c, 1) < 0 && errno == EINTR) {
        }
        try {
            const ExclusiveLock second(file);
            [[maybe_unused]] const ssize_t told = ::write(got[1], "L", 1);
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    ::close(go[0]);
    ::close(got[1]);
    // The 'g' sent just after this lets the child go only once the first lock is held, so its
    // constructor has to wait.
    auto first = std::make_unique<ExclusiveLock>(file);
    [[maybe_unused]] const ssize_t told = ::write(go[1], "g", 1);
    ::close(go[1]);
    EXPECT_FALSE(readable(got[0])) << "the second holder got the lock while the first held it";
    EXPECT_FALSE(lockIsFree(file));
    // Destroying the first holder releases the lock; the child's blocked constructor then returns
    // and writes 'L', which the loop below waits for.
    first.reset();
    char answer = 0;
    ssize_t n;
    while ((n = ::read(got[0], &answer, 1)) < 0 && errno == EINTR) {
    }
    EXPECT_EQ(n, 1);
    EXPECT_EQ(answer, 'L');
    ::close(got[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(ExclusiveLockTest, AKilledHolderLeavesTheLockFree)
{
    const fs::path file = m_dir / ".Orbiclock.lock";
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        const ExclusiveLock lock(file);
        [[maybe_unused]] const ssize_t told = ::write(fds[1], "L", 1);
        ::pause();
        ::_exit(0);
    }
    ::close(fds[1]);
    char got = 0;
    while (::read(fds[0], &got, 1) < 0 && errno == EINTR) {
    }
    ::close(fds[0]);
    ASSERT_EQ(got, 'L');
    EXPECT_FALSE(lockIsFree(file));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // This would block forever if the kill had not freed the lock, so reaching SUCCEED is the
    // check.
    const ExclusiveLock lock(file);
    SUCCEED();
}

TEST_F(ExclusiveLockTest, AMissingFolderIsReportedWithTheReason)
{
    const fs::path file = m_dir / "missing" / ".Orbiclock.lock";
    try {
        const ExclusiveLock lock(file);
        FAIL() << "no error";
    } catch (const FileError& error) {
        // The message has the form: Cannot lock "<path>". followed by strerror of the errno.
        EXPECT_EQ(std::string(error.what()), "Cannot lock \"" + file.string() + "\". " + std::strerror(ENOENT));
    }
}

} // namespace
} // namespace orbiclock
