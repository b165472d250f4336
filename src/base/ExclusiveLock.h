#pragma once

#include "base/FileDescriptor.h"

#include <filesystem>

namespace orbiclock {

/// An exclusive lock on a lock file, held from construction to destruction: a second holder, in this
/// process or another, waits in its constructor until the first one is gone. The lock goes with the
/// process, so a killed holder never leaves it taken.
///
/// The lock file is created when missing (mode 0666 less the umask) and stays. Where it cannot be
/// created or opened for writing (a read-only folder), the folder itself is locked instead, which keeps
/// the holders of that folder apart just as well. Raises FileError "Cannot lock "<file>". <reason>".
class ExclusiveLock {
public:
    explicit ExclusiveLock(const std::filesystem::path& lockFile);
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

private:
    FileDescriptor m_fd; // closing the last descriptor of the open file releases the lock
};

} // namespace orbiclock
