/*
 * Works out every file and folder path from the executable's real location and a PathEnvironment
 * snapshot. The constructor settles the layout by looking for the page template beside the
 * executable, then in "<prefix>/share/orbiclock" (executable in bin) and then
 * "<prefix>/../share/orbiclock" (executable in libexec/orbiclock). It fixes the shipped, program,
 * output, settings, log, config and runtime folders once. Every accessor afterwards only joins one
 * of these folders with a fixed name. executablePath and fileUrlFromPath are the helpers that
 * supply the constructor's input and turn the shipped folder into the page's URL.
 */
#include "base/AppPaths.h"

#include "base/OrbiclockError.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace orbiclock {
namespace {

constexpr const char* kTemplateName = "Orbiclock_TEMPLATE.html";
constexpr const char* kOwnName = "orbiclock";

// An unset variable and one set to the empty string both come back empty, so callers treat the two
// alike.
std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

/// The display name as a file name part: letters, digits, '.', '-' and '_' kept, everything else '_'.
std::string displayKey(const std::string& display)
{
    // Gives a non-empty key, so the socket, lock and log names never end in a bare
    // "orbiclock-desktop-". Example: ":0" gives "_0" and "localhost:10.0" gives "localhost_10.0".
    if (display.empty())
        return "nodisplay";
    std::string key;
    for (const char c : display) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == '_';
        key += plain ? c : '_';
    }
    return key;
}

/// The XDG base directory `value` when it is a full path, else `fallback` under the home folder.
std::filesystem::path baseDirectory(const std::string& value, const std::string& home, const char* fallback)
{
    // An empty value is not absolute, so an unset variable also takes the fallback, e.g. "" with
    // home "/home/me" gives "/home/me/.config".
    const std::filesystem::path given = value;
    return given.is_absolute() ? given : std::filesystem::path(home) / fallback;
}

bool hasTemplate(const std::filesystem::path& folder)
{
    std::error_code ec;
    // The error_code overload makes an unreadable or missing folder count as "no template" instead
    // of throwing.
    return std::filesystem::is_regular_file(folder / kTemplateName, ec);
}

std::string overlayFileName(std::int32_t backgroundWidth, const char* kind)
{
    // Example: width 1920 and kind "dots" give "1920_background_dots.gif".
    return std::to_string(backgroundWidth) + "_background_" + kind + ".gif";
}

} // namespace

PathEnvironment PathEnvironment::fromProcess()
{
    PathEnvironment environment;
    environment.home = environmentValue("HOME");
    // The password database is consulted only when HOME is unset or empty.
    if (environment.home.empty()) {
        if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
            environment.home = entry->pw_dir;
    }
    environment.xdgConfigHome = environmentValue("XDG_CONFIG_HOME");
    environment.xdgRuntimeDir = environmentValue("XDG_RUNTIME_DIR");
    environment.xdgDataHome = environmentValue("XDG_DATA_HOME");
    environment.xdgStateHome = environmentValue("XDG_STATE_HOME");
    environment.userId = ::getuid();
    return environment;
}

AppPaths::AppPaths(const std::filesystem::path& executable, const PathEnvironment& environment)
    : m_appDir(executable.parent_path())
{
    // The check comes after m_appDir is initialised; a relative path would leave every derived
    // folder relative to the working directory.
    if (!executable.is_absolute())
        throw OrbiclockError("The program's path \"" + executable.string() + "\" is not a full path");
    m_configHome = baseDirectory(environment.xdgConfigHome, environment.home, ".config");
    m_shippedDir = m_appDir;
    m_programDir = m_appDir;
    m_outputDir = m_appDir;
    m_settingsDir = m_appDir;
    m_logDir = m_appDir;
    // Traces: "/usr/bin/orbiclock" has prefix "/usr" and finds "/usr/share/orbiclock", so the
    // helpers are looked for in "/usr/libexec/orbiclock".
    // "/usr/libexec/orbiclock/orbiclock-settings" has prefix "/usr/libexec" and finds the same
    // share folder, while m_programDir stays its own folder.
    if (!hasTemplate(m_appDir)) {
        // bin/orbiclock finds its helpers in libexec; the helpers lie there themselves.
        const std::filesystem::path prefix = m_appDir.parent_path();
        const std::filesystem::path fromBin = prefix / "share" / kOwnName;
        const std::filesystem::path fromLibexec = prefix.parent_path() / "share" / kOwnName;
        if (hasTemplate(fromBin)) {
            m_layout = Layout::Installed;
            m_shippedDir = fromBin;
            m_programDir = prefix / "libexec" / kOwnName;
        } else if (hasTemplate(fromLibexec)) {
            m_layout = Layout::Installed;
            m_shippedDir = fromLibexec;
        }
    }
    // Only the writable folders move to the XDG base directories; the shipped files stay under the
    // prefix.
    if (m_layout == Layout::Installed) {
        m_outputDir = baseDirectory(environment.xdgDataHome, environment.home, ".local/share") / kOwnName;
        m_settingsDir = m_configHome / kOwnName;
        m_logDir = baseDirectory(environment.xdgStateHome, environment.home, ".local/state") / kOwnName;
    }
    // Example: with XDG_RUNTIME_DIR unset or relative and user id 1000, the runtime folder is
    // "/tmp/orbiclock-1000".
    const std::filesystem::path runtime = environment.xdgRuntimeDir;
    m_runtime = runtime.is_absolute()
        ? runtime
        : std::filesystem::path("/tmp") / ("orbiclock-" + std::to_string(environment.userId));
}

std::vector<std::filesystem::path> AppPaths::userFolders() const
{
    // The portable folder already exists beside the executable, so there is nothing to create.
    if (m_layout == Layout::Portable)
        return {};
    return {m_outputDir, imageFolder(), m_settingsDir, m_logDir};
}

std::filesystem::path AppPaths::shippedPlaceDatabase() const { return m_shippedDir / "data" / "UserLocations.db"; }
std::filesystem::path AppPaths::shippedImageFolder() const { return m_shippedDir / "opt"; }

std::string AppPaths::appDirUrl() const
{
    std::string folder = m_shippedDir.string();
    // The trailing "/" lets the page append image names directly to the URL.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return fileUrlFromPath(folder);
}

std::filesystem::path AppPaths::mainProgram() const
{
    // The installed shipped folder is "<prefix>/share/orbiclock", so two parent steps reach the
    // prefix, e.g. "/usr/bin/orbiclock".
    if (m_layout == Layout::Installed)
        return m_shippedDir.parent_path().parent_path() / "bin" / kOwnName;
    return m_appDir / "Orbiclock";
}
std::filesystem::path AppPaths::settingsProgram() const { return m_programDir / "orbiclock-settings"; }
std::filesystem::path AppPaths::desktopHost() const { return m_programDir / "orbiclock-desktop"; }

std::filesystem::path AppPaths::pageTemplate() const { return m_shippedDir / kTemplateName; }
std::filesystem::path AppPaths::imageFolder() const { return m_outputDir / "opt"; }
std::filesystem::path AppPaths::referenceMap() const { return shippedImageFolder() / "world_reference.gif"; }
std::filesystem::path AppPaths::helpFolder() const { return m_shippedDir / "Orbiclock.help"; }
std::filesystem::path AppPaths::cityDatabase() const { return m_shippedDir / "data" / "Cities.db"; }

std::filesystem::path AppPaths::placeDatabase() const
{
    // The portable layout keeps the place table under "data/" beside the shipped Cities.db, while
    // the installed layout keeps it directly in the outputs folder.
    return m_layout == Layout::Portable ? m_appDir / "data" / "UserLocations.db" : m_outputDir / "UserLocations.db";
}
std::filesystem::path AppPaths::settingsFile() const { return m_settingsDir / "Orbiclock.ini"; }
std::filesystem::path AppPaths::errorLog() const { return m_logDir / "Orbiclock.log"; }

std::filesystem::path AppPaths::page() const { return m_outputDir / "Orbiclock.html"; }
std::filesystem::path AppPaths::sunTable() const { return m_outputDir / "riseset.txt"; }
std::filesystem::path AppPaths::wallpaperModel() const { return m_outputDir / "Orbiclock.wallpaper"; }
std::filesystem::path AppPaths::updateLock() const { return m_outputDir / ".Orbiclock.lock"; }

std::filesystem::path AppPaths::dotsOverlay(std::int32_t backgroundWidth) const
{
    return imageFolder() / overlayFileName(backgroundWidth, "dots");
}

std::filesystem::path AppPaths::solidOverlay(std::int32_t backgroundWidth) const
{
    return imageFolder() / overlayFileName(backgroundWidth, "solid");
}

// This uses the config home in both layouts, unlike settingsFile, which stays beside the
// executable when portable.
std::filesystem::path AppPaths::desktopStateFile() const { return m_configHome / "orbiclock" / "desktop.ini"; }

std::filesystem::path AppPaths::autostartEntry() const
{
    return m_configHome / "autostart" / "orbiclock-desktop.desktop";
}

std::filesystem::path AppPaths::liveWallpaper() const { return m_runtime / "orbiclock-live-wallpaper.json"; }

std::filesystem::path AppPaths::hostSocket(const std::string& display) const
{
    return m_runtime / ("orbiclock-desktop-" + displayKey(display) + ".socket");
}

std::filesystem::path AppPaths::hostLock(const std::string& display) const
{
    return m_runtime / ("orbiclock-desktop-" + displayKey(display) + ".lock");
}

std::filesystem::path AppPaths::hostLog(const std::string& display) const
{
    return m_runtime / ("orbiclock-desktop-" + displayKey(display) + ".log");
}

std::filesystem::path executablePath()
{
    std::error_code ec;
    // canonical resolves the /proc link and any further symbolic links; it fails when /proc is not
    // available.
    auto path = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec)
        throw OrbiclockError("The program's own path cannot be found: " + ec.message());
    return path;
}

std::string fileUrlFromPath(const std::string& path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char ch : path) {
        // The cast to unsigned keeps bytes of 0x80 and above non-negative, so both hex indices
        // stay within 0…15.
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (unreserved) {
            url += ch;
        } else {
            // Each byte is encoded on its own, so a multi-byte UTF-8 character becomes several
            // "%XX" groups; a space (0x20) becomes "%20".
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 0x0F];
        }
    }
    return url;
}

} // namespace orbiclock
