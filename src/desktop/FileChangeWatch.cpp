/*
 * Reports when watched files change, through one non-blocking inotify descriptor that watches
 * their folders. The constructor adds a watch for each file's folder and records the watch
 * descriptor with the file's bare name. changed() drains every queued event and matches each
 * event's descriptor and name against that list. Calling it only after the caller's event loop
 * finds fd() readable keeps the queue empty and the descriptor quiet between changes.
 */
#include "desktop/FileChangeWatch.h"

#include "base/AtomicFile.h"
#include "base/OrbiclockError.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace orbiclock {

namespace {

std::uint32_t eventsFor(FileChangeWatch::Changes changes)
{
    switch (changes) {
    case FileChangeWatch::Changes::Any:
        // IN_CLOSE_WRITE rather than IN_MODIFY: a file read whole counts once, when its writer
        // closes it.
        return IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_ATTRIB;
    case FileChangeWatch::Changes::Contents:
        // IN_MOVED_FROM: a file renamed away is gone from its name.
        return IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE;
    }
    return 0;
}

} // namespace

FileChangeWatch::FileChangeWatch(const std::filesystem::path& file, Changes changes)
    : FileChangeWatch(std::vector<std::filesystem::path> {file}, changes)
{
}

FileChangeWatch::FileChangeWatch(const std::vector<std::filesystem::path>& files, Changes changes)
    : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (m_fd.get() < 0)
        throw OrbiclockError("Cannot watch " + (files.empty() ? std::string("files") : files.front().string()) + ": "
                             + errnoText(errno));
    for (const std::filesystem::path& file : files) {
        // A bare file name has an empty parent, so the current folder is watched.
        const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
        // Watching a folder twice hands back the same descriptor: files in one folder share it.
        const int watch = ::inotify_add_watch(m_fd.get(), folder.c_str(), eventsFor(changes));
        if (watch < 0)
            throw OrbiclockError("Cannot watch " + folder.string() + ": " + errnoText(errno));
        // Only the name is kept: events name the file within the folder.
        m_watched.push_back({watch, file.filename().string()});
    }
}

bool FileChangeWatch::changed()
{
    bool ours = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(m_fd.get(), buffer, sizeof buffer);
        // The descriptor is non-blocking, so once the queue is empty read fails instead of
        // waiting; reading to that point leaves no readable event behind.
        if (got <= 0)
            return ours; // EAGAIN: everything read
        for (ssize_t at = 0; at < got;) {
            inotify_event event;
            // Each record is a fixed header followed by event.len bytes of NUL-padded name; the
            // comparison stops at the first NUL.
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof event;
            // Events about the folder itself carry no name and are skipped.
            if (event.len > 0)
                for (const Watched& watched : m_watched)
                    if (watched.folder == event.wd && watched.name == name)
                        ours = true;
            // The loop goes on after a match so the whole buffer is consumed.
            at += static_cast<ssize_t>(sizeof event + event.len);
        }
    }
}

} // namespace orbiclock
