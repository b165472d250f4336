#pragma once

#include "base/AppPaths.h"

#include <filesystem>
#include <string>

namespace orbiclock {

/// The user's session as the desktop host sees it: its display and where the program reaches the
/// session's host. (The saved desktop state and the autostart entry are AppPaths' to name.)
struct DesktopSession {
    std::string display;              ///< $DISPLAY, else $WAYLAND_DISPLAY; empty: no display
    bool wayland = false;             ///< the display is a Wayland one ($DISPLAY unset)
    std::filesystem::path runtimeDir; ///< AppPaths::runtimeFolder
    std::filesystem::path hostSocket; ///< the local socket the running host listens on; one per display
    std::filesystem::path hostLock;   ///< the lock file the running host holds
    std::filesystem::path hostLog;    ///< the running host's own log, started afresh by each host

    /// The display of this process's environment now, the files where `paths` puts them.
    static DesktopSession fromEnvironment(const AppPaths& paths);
    /// The session of `display` (empty: none), the files where `paths` puts them.
    static DesktopSession forDisplay(const AppPaths& paths, std::string display, bool wayland = false);

    /// True when the session has a display to show a desktop window on.
    bool hasDisplay() const noexcept { return !display.empty(); }
    /// What kind of session this is, for messages: "X11", "Wayland" or "no display".
    std::string kindName() const;
};

/// Creates the runtime folder (mode 0700) when it is missing. Returns 0, or the errno of the failure;
/// a folder that exists but belongs to someone else or is open to others gives EACCES.
int ensurePrivateRuntimeDir(const std::filesystem::path& dir);

} // namespace orbiclock
