#pragma once

#include "base/FileDescriptor.h"

#include <filesystem>
#include <string>

namespace orbiclock {

/// Tells when one file is written, replaced, removed or created, by watching its folder (a file
/// replaced by rename, as /etc/localtime is when the system's time zone changes, is a new file the
/// folder sees). Its descriptor is for the caller's event loop to watch.
class FileChangeWatch {
public:
    /// Watches `file`; raises OrbiclockError when its folder cannot be watched.
    explicit FileChangeWatch(const std::filesystem::path& file);

    int fd() const noexcept { return m_fd.get(); }
    /// Reads what happened since the last call: true when the file itself changed.
    bool changed();

private:
    FileDescriptor m_fd;
    std::string m_name;
};

} // namespace orbiclock
