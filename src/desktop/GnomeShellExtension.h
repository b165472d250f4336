#pragma once

#include "desktop/CommandRunner.h"
#include "desktop/DesktopUserSettings.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orbiclock {

/// Where the live wallpaper's GNOME Shell extension comes from and goes to.
struct GnomeExtensionPlaces {
    /// The shipped builds, one per kind of shell: <shipped>/<build>/<uuid>/{extension.js,metadata.json}.
    std::filesystem::path shipped;
    /// The user's extensions, $XDG_DATA_HOME/gnome-shell/extensions.
    std::filesystem::path userFolder;
    /// The system's extensions; a copy of ours there that equals the build spares the user's copy.
    std::filesystem::path systemFolder = "/usr/share/gnome-shell/extensions";
    /// Where the user's org.gnome.shell values are saved before the first change.
    std::filesystem::path savedSettings;
    /// The live wallpaper file the extension draws; removed with the extension.
    std::filesystem::path liveFile;
};

/// The GNOME Shell extension that draws the live wallpaper file above the background: installed for
/// the user, switched on in org.gnome.shell, asked whether the shell runs it, and taken away again.
/// A shell loads a newly installed extension only when it starts (the next login on Wayland).
class GnomeShellExtension {
public:
    static constexpr const char* kUuid = "orbiclock@orbiclock.github.io";
    /// The folder of the shipped builds in the application folder (or the installed shared files).
    static constexpr const char* kShippedFolderName = "gnome-shell-extension";
    /// The file the user's org.gnome.shell values are saved to, beside the desktop state file.
    static constexpr const char* kSavedSettingsName = "gnome-shell-extensions.saved";

    GnomeShellExtension(CommandRunner& runner, GnomeExtensionPlaces places);

    /// Copies the build that fits the running shell to the user's extensions (not when the system's
    /// copy has the same files), saves the user's enabled-extensions and disable-user-extensions once,
    /// adds the extension to enabled-extensions and sets disable-user-extensions false; settings that
    /// already say so are left alone. Raises DesktopError naming what failed.
    void install();
    /// Whether the shell runs the extension now (org.gnome.Shell.Extensions.GetExtensionInfo).
    /// False when the shell cannot be asked.
    bool running();
    /// Takes the extension out of enabled-extensions, puts the saved disable-user-extensions back and
    /// removes the user's copy and the live wallpaper file. Raises DesktopError.
    void remove();

    /// The user's copy: <userFolder>/<uuid>.
    std::filesystem::path userCopy() const { return m_places.userFolder / kUuid; }

private:
    std::string getSetting(const std::string& key);
    void setSetting(const std::string& key, const std::string& value);
    std::filesystem::path buildForShell();
    [[noreturn]] void fail(const std::string& what) const;

    CommandRunner& m_runner;
    GnomeExtensionPlaces m_places;
    DesktopUserSettings m_saved;
};

/// The build of the extension for the shell whose `gnome-shell --version` printed `versionOutput`
/// ("GNOME Shell 43.9"): "43" (the `imports` system, GNOME 43 and 44) or "45" (modules, GNOME 45 on).
/// Raises DesktopError for a text without a version or a shell older than 43.
std::string gnomeExtensionBuild(const std::string& versionOutput);

/// The strings of a GVariant string array as gsettings prints it ("@as []", "['a', \"b\"]").
/// Raises DesktopError for anything else.
std::vector<std::string> parseGVariantStrings(const std::string& text);
/// The GVariant text of a string array, for gsettings set: "['a', 'b']" ("@as []" when empty).
std::string gvariantStrings(const std::vector<std::string>& strings);

/// The "state" of an extension in gdbus's printout of GetExtensionInfo, e.g. 1 from "'state': <1.0>";
/// none when the shell does not know the extension.
std::optional<double> extensionStateIn(const std::string& gdbusOutput);

} // namespace orbiclock
