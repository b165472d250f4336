#pragma once

#include "desktop/DesktopSurface.h"
#include "desktop/GnomeSurface.h"
#include "desktop/WallpaperFiles.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace orbiclock {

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
