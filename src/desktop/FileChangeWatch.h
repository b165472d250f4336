#pragma once

#include "base/FileDescriptor.h"

#include <filesystem>
#include <string>
#include <vector>

namespace orbiclock {

/// Tells when watched files change, by watching their folders (a file replaced by rename, as
/// /etc/localtime is when the system's time zone changes or as an atomic writer replaces a file, is a
/// new file the folder sees). Its descriptor is for the caller's event loop to watch.
class FileChangeWatch {
public:
    /// What counts as a change.
    enum class Changes {
        /// Written and closed, replaced, created, removed, its attributes changed: a file read whole
        /// by others (the time zone).
        Any,
        /// Its bytes changed (written, even while it stays open, as a database is), replaced,
        /// created, removed; opened for writing and closed unchanged does not count, so readers that
        /// open a database read-write do not wake the watch.
        Contents,
    };

    /// Watches `file`; raises OrbiclockError when its folder cannot be watched.
    explicit FileChangeWatch(const std::filesystem::path& file, Changes changes = Changes::Any);
    /// Watches each of `files` (in one folder or several); raises OrbiclockError when a folder cannot
    /// be watched.
    FileChangeWatch(const std::vector<std::filesystem::path>& files, Changes changes);

    int fd() const noexcept { return m_fd.get(); }
    /// Reads what happened since the last call: true when one of the files itself changed.
    bool changed();

private:
    struct Watched {
        int folder; ///< the watch descriptor of its folder
        std::string name;
    };

    FileDescriptor m_fd;
    std::vector<Watched> m_watched;
};

} // namespace orbiclock
