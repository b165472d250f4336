#pragma once

#include "desktop/CommandRunner.h"
#include "desktop/DesktopSurface.h"
#include "desktop/DesktopUserSettings.h"
#include "desktop/SpannedWallpaper.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orbiclock {

/// The LXQt desktop (pcmanfm-qt --desktop): one PNG spanning the monitors, handed over with
/// `pcmanfm-qt --set-wallpaper FILE --wallpaper-mode=stretch`. pcmanfm-qt 1.2 takes one wallpaper for
/// all monitors (its "individual wallpaper for each monitor" repeats that one image on each) and
/// stretches it over the bounding box of the monitors: an image of exactly that size puts each
/// monitor's picture on its monitor pixel for pixel.
class LxqtSurface final : public DesktopSurface {
public:
    /// The images go to `imageFolder`; the user's settings are saved once to `savedSettings`, read from
    /// the first of `pcmanfmSettings` (the user's settings.conf of the lxqt profile, then the system's
    /// defaults) that names a wallpaper or a mode.
    LxqtSurface(CommandRunner& runner, std::filesystem::path imageFolder, std::filesystem::path savedSettings,
                std::vector<std::filesystem::path> pcmanfmSettings);

    std::string name() const override { return "LXQt, pcmanfm-qt"; }
    /// Writes the spanned image to the name pcmanfm-qt does not show (it ignores the path it shows
    /// already), hands it over, then removes the other name. Does nothing when the pixels equal the
    /// last ones shown. Raises DesktopError, changing nothing, for several monitors while the user's
    /// settings.conf has PerScreenWallpaper=true.
    void show(const std::vector<MonitorPicture>& pictures) override;
    /// Hands over a small image of the plain colour `rgb`, stretched over every monitor, and removes
    /// the map's images. pcmanfm-qt 1.2 cannot be given a background colour from outside: it keeps
    /// the colour it read at its start, repaints nothing for --wallpaper-mode=color, and writes its
    /// own copy of settings.conf back when it ends.
    void clear(std::uint32_t rgb) override;

    /// The file name the user's settings are saved to, beside the desktop state file.
    static constexpr const char* kSavedSettingsName = "lxqt-wallpaper.saved";
    /// The profile LXQt's session starts the desktop with (pcmanfm-qt --desktop --profile=lxqt).
    static constexpr const char* kProfile = "lxqt";

    /// The user's settings.conf of the lxqt profile under `configHome` ($XDG_CONFIG_HOME), then the
    /// system's defaults, in the order pcmanfm-qt reads them.
    static std::vector<std::filesystem::path> settingsFiles(const std::filesystem::path& configHome);

private:
    void setWallpaper(const std::filesystem::path& file);
    void saveUserSettings();
    [[noreturn]] void fail(const std::string& what) const;

    CommandRunner& m_runner;
    SpannedWallpaper m_image;
    DesktopUserSettings m_saved;
    std::vector<std::filesystem::path> m_settingsFiles;
};

/// The --wallpaper-mode word of pcmanfm-qt for a WallpaperMode value of its settings.conf ("none" is
/// "color" on the command line); empty for a mode the command line cannot set.
std::string pcmanfmModeArgument(const std::string& settingsMode);

} // namespace orbiclock
