#pragma once

#include "desktop/CommandRunner.h"
#include "desktop/DesktopSurface.h"
#include "desktop/DesktopUserSettings.h"
#include "desktop/WallpaperFiles.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace orbiclock {

/// Where the Plasma surface finds and puts its files.
struct PlasmaSurfaceFiles {
    std::filesystem::path package;      ///< the wallpaper package we ship (a folder with metadata.json)
    std::filesystem::path wallpapers;   ///< the user's Plasma wallpaper packages: $XDG_DATA_HOME/plasma/wallpapers
    std::filesystem::path liveFile;     ///< the live wallpaper file the package reads every minute
    std::filesystem::path imageFolder;  ///< the images of the fallback
    std::filesystem::path savedSettings;
};

/// KDE Plasma, whose plasmashell draws its own desktop over everything else of ours. Preferably our
/// wallpaper package (QML that draws the live wallpaper file and re-reads it each minute): installed
/// for the user, chosen on every desktop through plasmashell's scripting over D-Bus once, after which
/// a renewal needs nothing but the live file the host writes. When the package cannot be installed or
/// plasmashell does not know it: one PNG per monitor through org.kde.image, renewed only every
/// `[Desktop] RenewMinutes`, as each new image costs plasmashell about two seconds of CPU.
class PlasmaSurface final : public DesktopSurface {
public:
    static constexpr const char* kPluginId = "io.github.orbiclock.Orbiclock";
    static constexpr const char* kPluginName = "Orbiclock"; ///< the package's KPlugin Name
    /// The file name the user's settings are saved to, beside the desktop state file.
    static constexpr const char* kSavedSettingsName = "plasma-wallpaper.saved";

    PlasmaSurface(CommandRunner& runner, PlasmaSurfaceFiles files);

    std::string name() const override;
    /// The first time: saves the user's wallpaper settings, installs our package and chooses it with
    /// the live file as its model on every desktop. Afterwards nothing: the package redraws itself. In
    /// the fallback, writes each monitor's picture to the name plasmashell does not show and points
    /// the desktops of each screen at it. Raises DesktopError when plasmashell cannot be reached.
    void show(const std::vector<MonitorPicture>& pictures) override;
    /// Every desktop to org.kde.color with `rgb`; our package and images removed.
    void clear(std::uint32_t rgb) override;
    bool cheapRenewal() const override { return !m_fallback; }
    /// Once our package is every desktop's wallpaper it draws the minutes itself.
    bool wantsPictures() override { return !m_chosen; }

    /// The folder our package is installed to.
    std::filesystem::path installedPackage() const { return m_files.wallpapers / kPluginId; }
    bool usesFallback() const noexcept { return m_fallback; }
    /// Why the fallback is in use; empty when it is not.
    const std::string& fallbackReason() const noexcept { return m_fallbackReason; }
    /// Once, after the show() that fell back: that images stand in for the live wallpaper, and why.
    std::string takeNotice() override;

private:
    void saveUserSettings();
    /// Copies the package into place; false (and the reason kept) when it cannot.
    bool installPackage();
    /// Chooses the package on every desktop; false when plasmashell does not know it.
    bool choosePackage();
    void showImages(const std::vector<MonitorPicture>& pictures);
    std::string script(const std::string& body);
    [[noreturn]] void fail(const std::string& what) const;

    CommandRunner& m_runner;
    PlasmaSurfaceFiles m_files;
    WallpaperFiles m_images;
    DesktopUserSettings m_saved;
    bool m_chosen = false;   // our package is the wallpaper of every desktop
    bool m_fallback = false; // the package could not be used: images instead
    std::string m_fallbackReason;
    bool m_fallbackTold = false;
    std::vector<MonitorPicture> m_shown;
};

} // namespace orbiclock
