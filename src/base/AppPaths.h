#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orbiclock {

/// The environment values the paths depend on, read once so that tests can give their own.
struct PathEnvironment {
    std::string home;          ///< $HOME, else the password database's home folder
    std::string xdgConfigHome; ///< $XDG_CONFIG_HOME as set; a relative value is ignored, as the XDG rules say
    std::string xdgRuntimeDir; ///< $XDG_RUNTIME_DIR as set; likewise
    unsigned userId = 0;       ///< the real user id, for a runtime folder of our own when there is none
    std::string xdgDataHome{};  ///< $XDG_DATA_HOME as set; a relative value is ignored
    std::string xdgStateHome{}; ///< $XDG_STATE_HOME as set; likewise

    /// The values of this process's environment now.
    static PathEnvironment fromProcess();
};

/// Every file and folder the programs read or write, answered from one place. Built once in each
/// program's main from the executable's real location and handed down; nothing else joins a folder
/// and a file name.
///
/// Two layouts, told apart by where the shipped page template lies:
/// - portable: "Orbiclock_TEMPLATE.html" beside the executable (the build's application folder, or a
///   copy of it anywhere). Shipped files, the user's places and settings and the update's outputs all
///   lie beside the executable.
/// - installed: the template in "<exe>/../share/orbiclock/" (bin/orbiclock) or
///   "<exe>/../../share/orbiclock/" (libexec/orbiclock/…). The prefix is only read; the user's files go
///   to the XDG base directories: places and outputs to $XDG_DATA_HOME/orbiclock, settings to
///   $XDG_CONFIG_HOME/orbiclock, the log to $XDG_STATE_HOME/orbiclock.
/// Neither found: portable, so that a folder still being assembled names its files where they will be.
/// The desktop state and the autostart entry follow the XDG base directories in both layouts.
class AppPaths {
public:
    enum class Layout { Portable, Installed };

    /// The paths of the program `executable` (its real path: see `executablePath`).
    AppPaths(const std::filesystem::path& executable, const PathEnvironment& environment);

    Layout layout() const noexcept { return m_layout; }

    /// The folder of the executable, e.g. "/opt/Orbiclock" or "/usr/bin".
    const std::filesystem::path& appDir() const noexcept { return m_appDir; }
    /// The folder of the shipped files as a file URL ending in "/", e.g. "file:///opt/My%20Apps/": the
    /// page names the shipped images through it. Portable: the application folder.
    std::string appDirUrl() const;

    /// The shipped files, read only: the application folder, or "<prefix>/share/orbiclock".
    const std::filesystem::path& shippedDir() const noexcept { return m_shippedDir; }
    /// The folder of the page, the sun table and the overlays' "opt/": the application folder, or
    /// $XDG_DATA_HOME/orbiclock. The page names the overlays and its markers relative to itself.
    const std::filesystem::path& outputDir() const noexcept { return m_outputDir; }
    /// The folders a program of the installed layout creates (owner-only) before it writes: the
    /// outputs and their "opt/", the settings' and the log's. Empty for the portable folder.
    std::vector<std::filesystem::path> userFolders() const;
    /// The shipped default of the place table, copied to `placeDatabase` on first use (installed layout).
    std::filesystem::path shippedPlaceDatabase() const;
    /// The shipped images the page names relative to itself; the installed layout keeps copies of them
    /// beside the overlays. The same folder in the portable layout.
    std::filesystem::path shippedImageFolder() const;

    // The other programs: beside the executable, or in "<prefix>/libexec/orbiclock".
    std::filesystem::path mainProgram() const;     ///< Orbiclock (installed: <prefix>/bin/orbiclock): the modes
    std::filesystem::path settingsProgram() const; ///< orbiclock-settings: the windows
    std::filesystem::path desktopHost() const;     ///< orbiclock-desktop: the desktop host

    // Shipped files, read only.
    std::filesystem::path pageTemplate() const;  ///< Orbiclock_TEMPLATE.html
    std::filesystem::path referenceMap() const;  ///< opt/world_reference.gif, the dialog's map
    std::filesystem::path helpFolder() const;    ///< Orbiclock.help/
    std::filesystem::path cityDatabase() const;  ///< data/Cities.db

    // The user's data.
    std::filesystem::path placeDatabase() const; ///< data/UserLocations.db
    std::filesystem::path settingsFile() const;  ///< Orbiclock.ini
    std::filesystem::path errorLog() const;      ///< Orbiclock.log

    // What every update writes.
    /// opt/ of the outputs folder: the overlays (portable: also every shipped image).
    std::filesystem::path imageFolder() const;
    std::filesystem::path page() const;          ///< Orbiclock.html
    std::filesystem::path sunTable() const;      ///< riseset.txt
    /// Orbiclock.wallpaper: what the page shows, independent of monitor and minute, for the native desktop.
    std::filesystem::path wallpaperModel() const;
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
    /// orbiclock-live-wallpaper.json in the runtime folder: what the wallpaper shows on each monitor this
    /// minute, rewritten by the desktop process each minute for the desktops' own live views.
    std::filesystem::path liveWallpaper() const;
    /// The socket the host of `display` listens on; one host per display (empty: no display).
    std::filesystem::path hostSocket(const std::string& display) const;
    /// The lock file the host of `display` holds; its first line is the host's process id.
    std::filesystem::path hostLock(const std::string& display) const;
    /// The log of the host of `display`, started afresh by each host.
    std::filesystem::path hostLog(const std::string& display) const;

private:
    Layout m_layout = Layout::Portable;
    std::filesystem::path m_appDir;
    std::filesystem::path m_shippedDir;
    std::filesystem::path m_programDir;
    std::filesystem::path m_outputDir;
    std::filesystem::path m_settingsDir;
    std::filesystem::path m_logDir;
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
