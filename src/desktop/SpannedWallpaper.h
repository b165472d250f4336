#pragma once

#include "desktop/DesktopSurface.h"
#include "desktop/WallpaperFiles.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orbiclock {

/// How the monitors' positions are counted: in device pixels (X11) or in logical pixels (Wayland).
enum class MonitorLayoutUnits { DevicePixels, LogicalPixels };

/// One image spanning the monitor layout, each monitor's picture at its place in it, for a desktop
/// that stretches one image over all monitors ("spanned"). Positions are shifted so the layout's top
/// left corner is (0, 0); what no monitor covers is the page colour #141B5A.
/// On a logical layout (Wayland) the image is drawn at the highest monitor scale: each monitor's
/// place is its logical rectangle times that scale, and a picture whose size differs from its place
/// (a monitor of lower scale) is resampled to it (nearest pixel), so the sharpest monitor keeps every
/// pixel and the places keep the layout's proportions, which is what the desktop stretches the image
/// over. Raises DesktopError for no pictures or a picture whose size is not its monitor's.
PixelImage spanPictures(const std::vector<MonitorPicture>& pictures, MonitorLayoutUnits units);

/// The one image a desktop stretches over all its monitors, as the surfaces of such desktops hand it
/// over: spanned from the monitors' pictures, written to the file name the desktop does not show, and
/// not written at all when its pixels equal the image shown.
class SpannedWallpaper {
public:
    SpannedWallpaper(std::filesystem::path folder, MonitorLayoutUnits units);

    /// Spans `pictures` and writes the image; the file to hand the desktop, or none when nothing
    /// changed. Raises OrbiclockError (no pictures, a picture not of its monitor's size, a failed write).
    std::optional<std::filesystem::path> write(const std::vector<MonitorPicture>& pictures);
    /// The desktop shows the file write() gave: the other name is removed, and the next write() with
    /// the same pixels does nothing. Until this is called a failed hand-over is retried in full.
    void shown(const std::filesystem::path& file);
    /// A whole renewal: write(), then `handOver(file)` when the image changed, then shown(). A failure
    /// of the image itself raises DesktopError "Desktop (<desktop>): <reason>"; what handOver raises
    /// passes through, and the image is then handed over in full again next time.
    void show(const std::vector<MonitorPicture>& pictures, const std::string& desktop,
              const std::function<void(const std::filesystem::path& file)>& handOver);
    /// The desktop no longer shows our spanned image (another file of ours may take its place).
    void notShown();
    /// The desktop no longer shows our image: every file of ours is removed.
    void removeAll();

    WallpaperFiles& files() noexcept { return m_files; }

private:
    WallpaperFiles m_files;
    MonitorLayoutUnits m_units;
    std::optional<PixelImage> m_shown;
    std::optional<PixelImage> m_written;
};

} // namespace orbiclock
