#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace orbiclock {

/// The environment values the paths depend on, read once so that tests can give their own.
struct PathEnvironment {
    std::string home;          ///< $HOME, else the password database's home folder
    std::string xdgConfigHome; ///< $XDG_CONFIG_HOME as set; a relative value is ignored, as the XDG rules say
    std::string xdgRuntimeDir; ///< $XDG_RUNTIME_DIR as set; likewise
    unsigned userId = 0;       ///< the real user id, for a runtime folder of our own when there is none

    /// The values of this process's environment now.
    static PathEnvironment fromProcess();
};

/// Every file and folder the programs read or write, answered from one place. Built once in each
/// program's main from the executable's real location and handed down; nothing else joins a folder
/// and a file name.
///
/// The layout is the portable application folder: shipped files, the user's places and settings and
/// the update's outputs all lie beside the executable; the desktop state and the autostart entry follow
/// the XDG base directories of the environment given at construction.
class AppPaths {
public:
    /// The application folder holding `executable` (its real path: see `executablePath`).
    AppPaths(const std::filesystem::path& executable, const PathEnvironment& environment);

    /// The application folder, e.g. "/opt/Orbiclock".
    const std::filesystem::path& appDir() const noexcept { return m_appDir; }
    /// The application folder as a file URL ending in "/", e.g. "file:///opt/My%20Apps/".
    std::string appDirUrl() const;

    // Programs shipped in the folder.
    std::filesystem::path settingsProgram() const; ///< orbiclock-settings: the windows
    std::filesystem::path desktopHost() const;     ///< orbiclock-desktop: the desktop host

    // Shipped files, read only.
    std::filesystem::path pageTemplate() const;  ///< Orbiclock_TEMPLATE.html
    std::filesystem::path imageFolder() const;   ///< opt/: maps, sidebars, markers and the overlays
    std::filesystem::path referenceMap() const;  ///< opt/world_reference.gif, the dialog's map
    std::filesystem::path helpFolder() const;    ///< Orbiclock.help/
    std::filesystem::path cityDatabase() const;  ///< data/Cities.db

    // The user's data.
    std::filesystem::path placeDatabase() const; ///< data/UserLocations.db
    std::filesystem::path settingsFile() const;  ///< Orbiclock.ini
    std::filesystem::path errorLog() const;      ///< Orbiclock.log

    // What every update writes.
    std::filesystem::path page() const;          ///< Orbiclock.html
    std::filesystem::path sunTable() const;      ///< riseset.txt
    /// opt/<backgroundWidth>_background_dots.gif: the dotted sunrise, sunset, dawn and dusk curves.
    std::filesystem::path dotsOverlay(std::int32_t backgroundWidth) const;
    /// opt/<backgroundWidth>_background_solid.gif: day, night and twilight.
    std::filesystem::path solidOverlay(std::int32_t backgroundWidth) const;
    /// .Orbiclock.lock: held by an update for its whole run, so that updates of one folder take turns.
    std::filesystem::path updateLock() const;

    // The desktop of the user's session.
    /// $XDG_CONFIG_HOME/orbiclock/desktop.ini (else ~/.config/…): the colour and page the host shows.
    std::filesystem::path desktopStateFile() const;
    /// $XDG_CONFIG_HOME/autostart/orbiclock-desktop.desktop: starts the host with the session.
    std::filesystem::path autostartEntry() const;
    /// $XDG_RUNTIME_DIR, else /tmp/orbiclock-<user id>: where the running host and the program meet.
    const std::filesystem::path& runtimeFolder() const noexcept { return m_runtime; }
    /// The socket the host of `display` listens on; one host per display (empty: no display).
    std::filesystem::path hostSocket(const std::string& display) const;
    /// The lock file the host of `display` holds; its first line is the host's process id.
    std::filesystem::path hostLock(const std::string& display) const;
    /// The log of the host of `display`, started afresh by each host.
    std::filesystem::path hostLog(const std::string& display) const;

private:
    std::filesystem::path m_appDir;
    std::filesystem::path m_configHome;
    std::filesystem::path m_runtime;
};

/// The real path of the running executable, symbolic links resolved (from /proc/self/exe). Raises
/// OrbiclockError when the system cannot tell it.
std::filesystem::path executablePath();

/// "file://" URL of a path, each byte outside the unreserved set and "/" percent-encoded.
/// Example: "/home/me/My Apps/" gives "file:///home/me/My%20Apps/".
std::string fileUrlFromPath(const std::string& path);

} // namespace orbiclock
