#pragma once

#include <filesystem>
#include <string>

namespace orbiclock {

/// The user's session as the desktop host sees it: its display and where the program reaches the
/// session's host. (The saved desktop state and the autostart entry are AppPaths' to name.)
struct DesktopSession {
    std::filesystem::path runtimeDir; ///< $XDG_RUNTIME_DIR, else a private folder in /tmp
    std::string display;              ///< $DISPLAY, else $WAYLAND_DISPLAY; empty: no display
    bool wayland = false;             ///< the display is a Wayland one ($DISPLAY unset)

    /// The session's environment as the process sees it now.
    static DesktopSession fromEnvironment();

    /// True when the session has a display to show a desktop window on.
    bool hasDisplay() const noexcept { return !display.empty(); }
    /// What kind of session this is, for messages: "X11", "Wayland" or "no display".
    std::string kindName() const;
    /// The local socket the running host listens on; one per display.
    std::filesystem::path hostSocket() const;
    /// The lock file the running host holds; its first line is the host's process id.
    std::filesystem::path hostLock() const;
    /// The running host's own log, started afresh by each host.
    std::filesystem::path hostLogFile() const;
};

/// Creates the runtime folder (mode 0700) when it is missing. Returns 0, or the errno of the failure;
/// a folder that exists but belongs to someone else or is open to others gives EACCES.
int ensurePrivateRuntimeDir(const std::filesystem::path& dir);

} // namespace orbiclock
