#include "desktop/FileChangeWatch.h"

#include "base/AtomicFile.h"
#include "base/OrbiclockError.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace orbiclock {

FileChangeWatch::FileChangeWatch(const std::filesystem::path& file)
    : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), m_name(file.filename().string())
{
    if (m_fd.get() < 0)
        throw OrbiclockError("Cannot watch " + file.string() + ": " + errnoText(errno));
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    constexpr std::uint32_t kEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_ATTRIB;
    if (::inotify_add_watch(m_fd.get(), folder.c_str(), kEvents) < 0)
        throw OrbiclockError("Cannot watch " + folder.string() + ": " + errnoText(errno));
}

bool FileChangeWatch::changed()
{
    bool ours = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(m_fd.get(), buffer, sizeof buffer);
        if (got <= 0)
            return ours; // EAGAIN: everything read
        for (ssize_t at = 0; at < got;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof event;
            if (event.len > 0 && m_name == name)
                ours = true;
            at += static_cast<ssize_t>(sizeof event + event.len);
        }
    }
}

} // namespace orbiclock
