/*
 * Takes the lock by opening the lock file for writing, or, when the folder refuses writes, for
 * reading, then the folder itself, and then blocking in flock until no other holder remains.
 */
#include "base/ExclusiveLock.h"

#include "base/AtomicFile.h"
#include "base/OrbiclockError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

namespace orbiclock {

namespace {

bool isNotWritable(int errorNumber) noexcept
{
    return errorNumber == EACCES || errorNumber == EPERM || errorNumber == EROFS;
}

} // namespace

ExclusiveLock::ExclusiveLock(const std::filesystem::path& lockFile)
{
    int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && isNotWritable(errno)) {
        fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            const std::filesystem::path folder = lockFile.parent_path();
            fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
    }
    if (fd < 0)
        throw FileError("Cannot lock \"" + lockFile.string() + "\". " + errnoText(errno));
    m_fd = FileDescriptor(fd);
    // A signal interrupts the wait with EINTR, which only restarts it; any other failure is
    // raised.
    while (::flock(m_fd.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            throw FileError("Cannot lock \"" + lockFile.string() + "\". " + errnoText(errno));
    }
}

} // namespace orbiclock
