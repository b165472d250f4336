#include "base/ExclusiveLock.h"

#include "base/AtomicFile.h"
#include "base/OrbiclockError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace orbiclock {

namespace {

bool isNotWritable(int errorNumber) noexcept
{
    return errorNumber == EACCES || errorNumber == EPERM || errorNumber == EROFS;
}

} // namespace

ExclusiveLock::ExclusiveLock(const std::filesystem::path& lockFile)
{
    m_fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (m_fd < 0 && isNotWritable(errno)) {
        m_fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (m_fd < 0) {
            const std::filesystem::path folder = lockFile.parent_path();
            m_fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
    }
    if (m_fd < 0)
        throw FileError("Cannot lock \"" + lockFile.string() + "\". " + errnoText(errno));
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno == EINTR)
            continue;
        const int error = errno;
        ::close(m_fd);
        throw FileError("Cannot lock \"" + lockFile.string() + "\". " + errnoText(error));
    }
}

ExclusiveLock::~ExclusiveLock()
{
    // Closing the last descriptor of the open file releases the lock.
    ::close(m_fd);
}

} // namespace orbiclock
