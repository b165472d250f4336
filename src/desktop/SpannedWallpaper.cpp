#include "desktop/SpannedWallpaper.h"

#include "desktop/PngFile.h"

namespace orbiclock {

SpannedWallpaper::SpannedWallpaper(std::filesystem::path folder, MonitorLayoutUnits units)
    : m_files(std::move(folder)), m_units(units)
{
}

std::optional<std::filesystem::path> SpannedWallpaper::write(const std::vector<MonitorPicture>& pictures)
{
    PixelImage image = spanPictures(pictures, m_units);
    if (m_shown && *m_shown == image)
        return std::nullopt;
    // Whatever the desktop shows from here on is not known to be ours until shown() says so.
    m_shown.reset();
    m_written.reset();
    const std::filesystem::path file = m_files.next({});
    writePngFile(file, image);
    m_written = std::move(image);
    return file;
}

void SpannedWallpaper::shown(const std::filesystem::path& file)
{
    m_files.keepOnly({file});
    m_shown = std::move(m_written);
    m_written.reset();
}

void SpannedWallpaper::notShown()
{
    m_shown.reset();
    m_written.reset();
}

void SpannedWallpaper::removeAll()
{
    notShown();
    m_files.removeAll();
}

} // namespace orbiclock
