#include "desktop/GnomeSurface.h"

#include "base/AppPaths.h"
#include "desktop/PngFile.h"
#include "update/DesktopBackend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace orbiclock {

namespace {

constexpr const char* kSchema = "org.gnome.desktop.background";
constexpr std::uint32_t kPageColor = 0xFF141B5Au;
// The keys a change touches, in the order they are saved and put back.
constexpr const char* kKeys[] = {"picture-uri", "picture-uri-dark", "picture-options", "primary-color"};
// Larger than any real layout; keeps the image's size within what a vector and a PNG take.
constexpr std::int64_t kMaxSide = 65535;
constexpr std::int64_t kMaxPixels = std::int64_t {1} << 28;

struct Place {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

std::int64_t scaled(std::int64_t value, long double scale)
{
    return static_cast<std::int64_t>(std::llround(static_cast<long double>(value) * scale));
}

Place placeOf(const Monitor& monitor, MonitorLayoutUnits units, long double canvasScale)
{
    if (units == MonitorLayoutUnits::DevicePixels)
        return {monitor.x, monitor.y, monitor.widthPx, monitor.heightPx};
    const long double ownScale = monitor.scale > 0 ? static_cast<long double>(monitor.scale) : 1.0L;
    const std::int64_t logicalWidth = monitor.logicalWidth > 0 ? monitor.logicalWidth : scaled(monitor.widthPx, 1 / ownScale);
    const std::int64_t logicalHeight = monitor.logicalHeight > 0 ? monitor.logicalHeight : scaled(monitor.heightPx, 1 / ownScale);
    return {scaled(monitor.x, canvasScale), scaled(monitor.y, canvasScale), scaled(logicalWidth, canvasScale),
            scaled(logicalHeight, canvasScale)};
}

/// Draws `image` into `canvas` at `place`, resampled to the place's size by the nearest pixel.
void drawAt(PixelImage& canvas, const PixelImage& image, const Place& place, std::int64_t left, std::int64_t top)
{
    const std::int64_t canvasWidth = canvas.width;
    for (std::int64_t row = 0; row < place.height; ++row) {
        const std::int64_t sourceY = row * image.height / place.height;
        const std::uint32_t* source = image.pixels.data() + sourceY * image.width;
        std::uint32_t* target = canvas.pixels.data() + (place.y - top + row) * canvasWidth + (place.x - left);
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
        if (image.width != monitor.widthPx || image.height != monitor.heightPx || image.width <= 0 || image.height <= 0
            || image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
            throw DesktopError("The picture of monitor \"" + monitor.name + "\" is " + std::to_string(image.width) + " x "
                               + std::to_string(image.height) + " pixels, the monitor "
                               + std::to_string(monitor.widthPx) + " x " + std::to_string(monitor.heightPx));
        const Place place = placeOf(monitor, units, canvasScale);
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

std::string gvariantString(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

std::string hexColor(std::uint32_t rgb)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", (rgb >> 16) & 0xFFu, (rgb >> 8) & 0xFFu, rgb & 0xFFu);
    return text;
}

GnomeSurface::GnomeSurface(CommandRunner& runner, std::filesystem::path imageFolder,
                           std::filesystem::path savedSettings, MonitorLayoutUnits units,
                           std::optional<GnomeExtensionPlaces> live)
    : m_runner(runner)
    , m_files(std::move(imageFolder))
    , m_saved(std::move(savedSettings))
    , m_units(units)
{
    if (live)
        m_extension.emplace(runner, std::move(*live));
}

std::string GnomeSurface::prepareUpdate()
{
    m_stillSet = false;
    if (!m_extension)
        return {};
    try {
        m_extension->install();
    } catch (const DesktopError& error) {
        // The images show the wallpaper as well; the user learns why it is not live.
        m_live = false;
        return std::string("the live wallpaper is not installed: ") + error.what();
    }
    m_live = m_extension->running();
    if (m_live)
        return {};
    return "GNOME shows the wallpaper as an image for now; from the next login on the Orbiclock extension "
           "shows it live";
}

void GnomeSurface::fail(const std::string& what) const
{
    throw DesktopError("Desktop (" + name() + "): " + what);
}

std::string GnomeSurface::get(const std::string& key)
{
    std::string value = runDesktopTool(m_runner, name(), {"gsettings", "get", kSchema, key}, 4);
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
        value.pop_back();
    return value;
}

void GnomeSurface::set(const std::string& key, const std::string& value)
{
    runDesktopTool(m_runner, name(), {"gsettings", "set", kSchema, key, value}, 4);
}

void GnomeSurface::saveUserSettings()
{
    if (m_saved.saved())
        return;
    std::vector<std::vector<std::string>> restore;
    for (const char* key : kKeys)
        restore.push_back({"gsettings", "set", kSchema, key, get(key)});
    try {
        m_saved.saveOnce("GNOME", restore);
    } catch (const OrbiclockError& error) {
        fail(std::string("cannot save the user's settings: ") + error.what());
    }
}

void GnomeSurface::show(const std::vector<MonitorPicture>& pictures)
{
    // The extension may have come (a new login) or gone (switched off, the shell restarted without
    // it) since the last minute: the image steps in at once when it is gone.
    m_live = m_extension && m_extension->running();
    if (!m_live) {
        m_stillSet = false;
        showImage(pictures);
        return;
    }
    if (m_stillSet)
        return;
    showImage(pictures);
    m_stillSet = true;
}

bool GnomeSurface::wantsPictures()
{
    if (!m_extension || !m_stillSet)
        return true;
    // Gone since the last minute: show() puts the image back at once.
    m_live = m_extension->running();
    if (!m_live)
        m_stillSet = false;
    return !m_live;
}

void GnomeSurface::showImage(const std::vector<MonitorPicture>& pictures)
{
    PixelImage image;
    try {
        image = spanPictures(pictures, m_units);
    } catch (const DesktopError& error) {
        fail(error.what());
    }
    if (m_shown && *m_shown == image)
        return;
    saveUserSettings();
    const std::filesystem::path file = m_files.next({});
    try {
        writePngFile(file, image);
    } catch (const OrbiclockError& error) {
        fail(error.what());
    }
    m_shown.reset();
    if (!m_optionsSet) {
        set("picture-options", "'spanned'");
        set("primary-color", "'#141B5A'");
        m_optionsSet = true;
    }
    const std::string uri = gvariantString(fileUrlFromPath(file.string()));
    set("picture-uri", uri);
    set("picture-uri-dark", uri);
    try {
        m_files.keepOnly({file});
    } catch (const OrbiclockError& error) {
        fail(error.what());
    }
    m_shown = std::move(image);
}

void GnomeSurface::clear(std::uint32_t rgb)
{
    if (m_extension) {
        m_extension->remove();
        m_live = false;
        m_stillSet = false;
    }
    saveUserSettings();
    m_shown.reset();
    m_optionsSet = false;
    set("picture-uri", "''");
    set("picture-uri-dark", "''");
    set("picture-options", "'none'");
    set("primary-color", gvariantString(hexColor(rgb)));
    try {
        m_files.removeAll();
    } catch (const OrbiclockError& error) {
        fail(error.what());
    }
}

} // namespace orbiclock
