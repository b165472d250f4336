#pragma once

#include "base/AppPaths.h"
#include "desktop/DesktopSession.h"
#include "desktop/SystemdUserUnit.h"
#include "update/DesktopBackend.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

namespace orbiclock {

/// The desktop of an XDG session (X11 and the like), shown by our own desktop host: the state (the
/// plain colour and the page) is saved in the session's config folder, an autostart entry starts the
/// host with the session, and a running host is told over its socket to show the change at once. With
/// a display and no host, the host is started (where the session's systemd runs the host's unit, as
/// that unit); with no display the saved state waits for the session.
class XdgDesktopBackend final : public DesktopBackend {
public:
    /// The host is `paths.desktopHost()`; the state and the autostart entry go where `paths` says.
    /// `hostStartTimeout` bounds the wait for a started host to answer.
    XdgDesktopBackend(const AppPaths& paths, DesktopSession session,
                      std::chrono::milliseconds hostStartTimeout = std::chrono::seconds(60));

    /// How a host is started through systemd; by default SystemdHostStart::forHost.
    void setSystemdStart(SystemdHostStart start) { m_systemd = std::move(start); }

    /// Saves the state (plain colour and the page, one write), writes the autostart entry and shows
    /// the page. Nothing is written when the host program is missing or the page path cannot be taken.
    void install(const WallpaperOutputs& outputs) override;
    /// Saves the state with no page, removes the autostart entry and shows the plain colour.
    void remove() override;

    /// "Desktop (<kind>, desktop host)": how errors of this backend begin.
    std::string name() const;

private:
    void checkHost() const;
    void saveState(const std::string& wallpaper) const;
    /// `wallpaper`: a wallpaper is being installed (not taken away).
    void show(const std::filesystem::path& hostFolder, bool wallpaper) const;
    /// Tells the running host to show the saved state and raises what it answers went wrong.
    void apply() const;
    void startHost(const std::filesystem::path& hostFolder) const;
    /// Starts the host's systemd unit; false when systemd would not (the host is then started as a
    /// process of ours). Raises when it started the unit and the host does not answer.
    bool startUnit() const;
    [[noreturn]] void fail(const std::string& whatAndWhy) const;

    std::filesystem::path m_host;
    std::filesystem::path m_hostFolder;
    std::filesystem::path m_stateFile;
    std::filesystem::path m_autostartEntry;
    DesktopSession m_session;
    std::chrono::milliseconds m_hostStartTimeout;
    SystemdHostStart m_systemd;
};

/// The longest wallpaper path, in bytes, that this system takes (PATH_MAX less its NUL).
std::size_t maxWallpaperPathBytes() noexcept;

/// Why `path` cannot be this desktop's wallpaper (not a full path, longer than maxWallpaperPathBytes,
/// holding a NUL or not valid UTF-8); empty when it can.
std::string wallpaperPathProblem(const std::string& path);

} // namespace orbiclock
