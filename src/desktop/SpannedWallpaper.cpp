/*
 * Combines the monitors' pictures into one canvas image, and keeps track of which image the
 * desktop shows so an unchanged frame is not rewritten. spanPictures computes each monitor's place
 * with placeOf, checks the places and the bounding box against the size limits, fills a canvas and
 * draws each picture into it with drawAt. SpannedWallpaper wraps that in the order write(),
 * hand-over, shown(): write() forgets the shown image before writing, so only a completed shown()
 * lets a later identical frame be skipped.
 */
#include "desktop/SpannedWallpaper.h"

#include "desktop/PngFile.h"
#include "update/DesktopBackend.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace orbiclock {
namespace {

constexpr std::uint32_t kPageColor = 0xFF141B5Au;
// Larger than any real layout; keeps the image's size within what a vector and a PNG take.
constexpr std::int64_t kMaxSide = 65535;
// 2^28 pixels of four bytes each is 1 GiB at most for the canvas.
constexpr std::int64_t kMaxPixels = std::int64_t {1} << 28;

struct Place {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

std::int64_t scaled(std::int64_t value, long double scale)
{
    // Rounds to nearest, so a 1366-pixel side at scale 1.5 gives 2049.
    return static_cast<std::int64_t>(std::llround(static_cast<long double>(value) * scale));
}

Place placeOf(const Monitor& monitor, MonitorLayoutUnits units, long double canvasScale)
{
    if (units == MonitorLayoutUnits::DevicePixels)
        return {monitor.x, monitor.y, monitor.widthPx, monitor.heightPx};
    // A scale of zero or below counts as 1, so the divisions below never divide by zero.
    const long double ownScale = monitor.scale > 0 ? static_cast<long double>(monitor.scale) : 1.0L;
    // Without a logical size the device size is divided by the monitor's own scale: 3840 px at
    // scale 2 gives 1920.
    const std::int64_t logicalWidth = monitor.logicalWidth > 0 ? monitor.logicalWidth : scaled(monitor.widthPx, 1 / ownScale);
    const std::int64_t logicalHeight = monitor.logicalHeight > 0 ? monitor.logicalHeight : scaled(monitor.heightPx, 1 / ownScale);
    // Position and size are both multiplied by the canvas scale, so with canvas scale 2 a scale-1
    // monitor at logical x 1920 and 1920 wide gets x 3840 and width 3840.
    return {scaled(monitor.x, canvasScale), scaled(monitor.y, canvasScale), scaled(logicalWidth, canvasScale),
            scaled(logicalHeight, canvasScale)};
}

/// Draws `image` into `canvas` at `place`, resampled to the place's size by the nearest pixel.
void drawAt(PixelImage& canvas, const PixelImage& image, const Place& place, std::int64_t left, std::int64_t top)
{
    const std::int64_t canvasWidth = canvas.width;
    for (std::int64_t row = 0; row < place.height; ++row) {
        // Integer division picks the nearest-lower source row: for a 1080-row image over 2160
        // rows, row 5 reads row 2.
        const std::int64_t sourceY = row * image.height / place.height;
        const std::uint32_t* source = image.pixels.data() + sourceY * image.width;
        // Places are shifted by the layout's top left, so the smallest x and y land at column and
        // row 0.
        std::uint32_t* target = canvas.pixels.data() + (place.y - top + row) * canvasWidth + (place.x - left);
        // With equal widths a whole row is copied; a differing height is still handled by sourceY
        // above.
        if (place.width == image.width) {
            std::copy(source, source + image.width, target);
            continue;
        }
        for (std::int64_t column = 0; column < place.width; ++column)
            target[column] = source[column * image.width / place.width];
    }
}

} // namespace

PixelImage spanPictures(const std::vector<MonitorPicture>& pictures, MonitorLayoutUnits units)
{
    if (pictures.empty())
        throw DesktopError("No monitor picture to span");
    // Starting at 1 means monitor scales below 1 never shrink the canvas; in device pixels the
    // scale stays 1.
    long double canvasScale = 1.0L;
    if (units == MonitorLayoutUnits::LogicalPixels) {
        for (const MonitorPicture& picture : pictures)
            canvasScale = std::max(canvasScale, static_cast<long double>(picture.monitor.scale));
    }
    std::vector<Place> places;
    std::int64_t left = std::numeric_limits<std::int64_t>::max();
    std::int64_t top = left;
    std::int64_t right = std::numeric_limits<std::int64_t>::min();
    std::int64_t bottom = right;
    for (const MonitorPicture& picture : pictures) {
        const Monitor& monitor = picture.monitor;
        const PixelImage& image = picture.image;
        // The size and pixel count are checked before drawAt, which indexes the pixels without
        // bounds checks.
        if (image.width != monitor.widthPx || image.height != monitor.heightPx || image.width <= 0 || image.height <= 0
            || image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
            throw DesktopError("The picture of monitor \"" + monitor.name + "\" is " + std::to_string(image.width) + " x "
                               + std::to_string(image.height) + " pixels, the monitor "
                               + std::to_string(monitor.widthPx) + " x " + std::to_string(monitor.heightPx));
        const Place place = placeOf(monitor, units, canvasScale);
        // Bounding each coordinate and side to 65535 keeps the sums and the area product below far
        // from int64 overflow.
        if (place.width <= 0 || place.height <= 0 || place.width > kMaxSide || place.height > kMaxSide
            || std::abs(place.x) > kMaxSide || std::abs(place.y) > kMaxSide)
            throw DesktopError("Monitor \"" + monitor.name + "\" has no place in a layout of at most "
                               + std::to_string(kMaxSide) + " pixels a side");
        places.push_back(place);
        left = std::min(left, place.x);
        top = std::min(top, place.y);
        right = std::max(right, place.x + place.width);
        bottom = std::max(bottom, place.y + place.height);
    }
    // The sides are compared first, so the area is only multiplied from sides already within
    // 65535.
    if (right - left > kMaxSide || bottom - top > kMaxSide || (right - left) * (bottom - top) > kMaxPixels)
        throw DesktopError("The monitor layout (" + std::to_string(right - left) + " x " + std::to_string(bottom - top)
                           + " pixels) is too large for one image");
    PixelImage canvas;
    canvas.width = static_cast<std::int32_t>(right - left);
    canvas.height = static_cast<std::int32_t>(bottom - top);
    canvas.pixels.assign(static_cast<std::size_t>((right - left) * (bottom - top)), kPageColor);
    for (std::size_t i = 0; i < pictures.size(); ++i)
        drawAt(canvas, pictures[i].image, places[i], left, top);
    return canvas;
}


SpannedWallpaper::SpannedWallpaper(std::filesystem::path folder, MonitorLayoutUnits units)
    : m_files(std::move(folder)), m_units(units)
{
}

std::optional<std::filesystem::path> SpannedWallpaper::write(const std::vector<MonitorPicture>& pictures)
{
    PixelImage image = spanPictures(pictures, m_units);
    // Equal pixels to what shown() confirmed means nothing is written and no file is returned.
    if (m_shown && *m_shown == image)
        return std::nullopt;
    // Whatever the desktop shows from here on is not known to be ours until shown() says so.
    m_shown.reset();
    // An image written but never confirmed is dropped here, so the stale image cannot later be
    // taken as shown.
    m_written.reset();
    const std::filesystem::path file = m_files.next({});
    writePngFile(file, image);
    m_written = std::move(image);
    return file;
}

void SpannedWallpaper::shown(const std::filesystem::path& file)
{
    m_files.keepOnly({file});
    // Moves the last written image into m_shown; if no write preceded this call, m_shown is
    // emptied.
    m_shown = std::move(m_written);
    m_written.reset();
}

void SpannedWallpaper::show(const std::vector<MonitorPicture>& pictures, const std::string& desktop,
                            const std::function<void(const std::filesystem::path& file)>& handOver)
{
    const auto raise = [&desktop](const OrbiclockError& error) {
        throw DesktopError("Desktop (" + desktop + "): " + error.what());
    };
    std::optional<std::filesystem::path> file;
    try {
        // Only OrbiclockError is rewrapped with the desktop's name; other exceptions pass through
        // unchanged.
        file = write(pictures);
    } catch (const OrbiclockError& error) {
        raise(error);
    }
    if (!file)
        return;
    // If handOver throws, shown() is skipped and m_shown stays empty after write(), so the next
    // show() writes and hands over again.
    handOver(*file);
    try {
        shown(*file);
    } catch (const OrbiclockError& error) {
        raise(error);
    }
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
