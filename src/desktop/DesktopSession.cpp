/*
 * Works out which display the current session uses and where that session's host keeps its socket,
 * lock and log, and makes the per-user runtime folder. fromEnvironment picks the display from the
 * environment and hands it to forDisplay, which asks AppPaths for every per-display file, so two
 * displays never share a socket. ensurePrivateRuntimeDir is meant to run before the host's files
 * are made in runtimeDir.
 */
#include "desktop/DesktopSession.h"

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace orbiclock {

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable and one set to an empty string both come back empty, so callers treat them
    // alike.
    return value != nullptr ? std::string(value) : std::string();
}

} // namespace

DesktopSession DesktopSession::fromEnvironment(const AppPaths& paths)
{
    // DISPLAY wins even when WAYLAND_DISPLAY is also set, so a session that has both counts as
    // X11.
    if (std::string x11 = environment("DISPLAY"); !x11.empty())
        return forDisplay(paths, std::move(x11));
    const std::string wayland = environment("WAYLAND_DISPLAY");
    return forDisplay(paths, wayland, !wayland.empty());
}

DesktopSession DesktopSession::forDisplay(const AppPaths& paths, std::string display, bool wayland)
{
    DesktopSession session;
    session.runtimeDir = paths.runtimeFolder();
    session.hostSocket = paths.hostSocket(display);
    session.hostLock = paths.hostLock(display);
    session.hostLog = paths.hostLog(display);
    session.display = std::move(display);
    // The Wayland flag is dropped when there is no display, so kindName says "no display" rather
    // than "Wayland".
    session.wayland = wayland && !session.display.empty();
    return session;
}

std::string DesktopSession::kindName() const
{
    if (display.empty())
        return "no display";
    return wayland ? "Wayland" : "X11";
}

int ensurePrivateRuntimeDir(const std::filesystem::path& dir)
{
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return errno;
    // lstat does not follow links, so a symbolic link at the path fails the S_ISDIR test below and
    // gives EACCES.
    struct stat info {};
    if (::lstat(dir.c_str(), &info) != 0)
        return errno;
    // Another user must not be able to plant a socket for our program to talk to.
    if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 0077) != 0)
        return EACCES;
    return 0;
}

} // namespace orbiclock
