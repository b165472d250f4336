#include "picture/WallpaperModel.h"

#include "base/AppPaths.h"
#include "base/CheckedMath.h"
#include "base/OrbiclockError.h"
#include "picture/ClockReading.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace orbiclock {
namespace {

constexpr std::int32_t kDaylightLayersMinWidth = 1600;
constexpr std::int32_t kSidebarWidth = 160;
constexpr std::uint32_t kBodyColour = 0xC0C0C0;
constexpr std::uint32_t kLocationBoxColour = 0x00FF00;
constexpr const char* kNoBreakSpace = "\xC2\xA0";

struct StackedItem {
    std::int64_t zIndex;
    PictureItem item;
};

/// The items as the page stacks its elements: by z-index, equal ones in the order they were added,
/// which is the order of the elements in the page.
class Stack {
public:
    void add(std::int64_t zIndex, PictureItem item) { m_items.push_back({zIndex, std::move(item)}); }

    std::vector<PictureItem> paintOrder() &&
    {
        std::stable_sort(m_items.begin(), m_items.end(),
                         [](const StackedItem& a, const StackedItem& b) { return a.zIndex < b.zIndex; });
        std::vector<PictureItem> items;
        items.reserve(m_items.size());
        for (StackedItem& stacked : m_items)
            items.push_back(std::move(stacked.item));
        return items;
    }

private:
    std::vector<StackedItem> m_items;
};

/// A position the page computes and writes as a whole pixel: halves away from zero.
std::int32_t pagePixel(long double value)
{
    return roundHalfAwayToInt32(value);
}

/// A position the script sets as a fraction of a pixel: the browser draws the image at the pixel it
/// snaps to, the nearest one with halves to the right.
std::int32_t snappedPixel(double value)
{
    return truncToInt32(std::floor(static_cast<long double>(value) + 0.5L));
}

/// overlayWidth / 24, halves to even.
std::int32_t overlayHourWidth(std::int32_t overlayWidth)
{
    return roundHalfEvenToInt32(static_cast<long double>(overlayWidth) / 24.0L);
}

/// A name as the page shows it: every space a no-break space, so that the label never wraps.
std::string unbreakable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == ' ')
            out += kNoBreakSpace;
        else
            out += c;
    }
    return out;
}

std::uint32_t colourOf(Daylight light)
{
    switch (light) {
    case Daylight::Night: return 0xC0C0C0;
    case Daylight::Twilight: return 0xF0C101;
    case Daylight::Day: break;
    }
    return 0xFFFF00;
}

const char* markerOf(Daylight light)
{
    switch (light) {
    case Daylight::Night: return "dotNight.gif";
    case Daylight::Twilight: return "dotTwillight.gif";
    case Daylight::Day: break;
    }
    return "dotDay.gif";
}

class PictureBuilder {
public:
    PictureBuilder(const WallpaperModel& model, ScreenSize monitor, const AppPaths& paths, LocalMinute now)
        : m_model(model), m_monitor(monitor), m_paths(paths), m_now(now), m_background(chooseBackground(monitor))
    {
    }

    Picture build() &&
    {
        m_stack.add(1, PictureImage{m_paths.shippedImageFolder() / m_background.file,
                                    {m_background.left, m_background.top, m_background.width, m_background.height}});
        const std::vector<WallpaperClock>& clocks = m_model.clocks;
        for (std::size_t at = 0; at <= clocks.size(); ++at) {
            if (m_model.current && m_model.current->clocksBefore == at)
                addCurrentPlace(*m_model.current);
            if (at < clocks.size())
                addClock(clocks[at]);
        }
        if (m_monitor.width >= kDaylightLayersMinWidth) {
            addDaylightLayers(m_paths.dotsOverlay(m_background.width), 1);
            addDaylightLayers(m_paths.solidOverlay(m_background.width), 0);
        }
        if (m_monitor.width > kDaylightLayersMinWidth)
            addSidebars();

        Picture picture;
        picture.size = m_monitor;
        picture.items = std::move(m_stack).paintOrder();
        return picture;
    }

private:
    /// Where the page puts the element of a place at (posX, posY) on the reference map.
    void placeOnMap(PictureLabel& label, std::int32_t posX, std::int32_t posY) const
    {
        const long double scale = m_background.mapScale;
        label.left = pagePixel((static_cast<long double>(posX) - 4.0L) * scale + m_background.left);
        label.top = pagePixel((static_cast<long double>(posY) - 8.0L) * scale + m_background.top);
    }

    void addClock(const WallpaperClock& clock)
    {
        const ClockReading reading = readClock(clock, m_now);
        PictureLabel label;
        placeOnMap(label, clock.posX, clock.posY);
        label.marker = m_paths.shippedImageFolder() / markerOf(reading.light);
        label.lines = {unbreakable(clock.name),
                       std::string(kNoBreakSpace) + kNoBreakSpace + kNoBreakSpace + kNoBreakSpace +
                           clockTimeText(reading) + kNoBreakSpace};
        label.bold = true;
        label.colour = colourOf(reading.light);
        label.tooltip = clock.tooltip;
        m_stack.add(static_cast<std::int64_t>(clock.number) + 1, std::move(label));
    }

    void addCurrentPlace(const WallpaperCurrentPlace& place)
    {
        // The current place's element holds its marker only; its box holds the text.
        PictureLabel marker;
        placeOnMap(marker, place.posX, place.posY);
        marker.marker = m_paths.shippedImageFolder() / "dot2.gif";
        marker.colour = kBodyColour;
        if (!place.onMap) {
            m_stack.add(1, std::move(marker));
            return;
        }
        m_stack.add(static_cast<std::int64_t>(m_model.visibleCount) + 2, std::move(marker));

        const bool wide = m_monitor.width >= kDaylightLayersMinWidth;
        const long double scale = m_background.mapScale;
        PictureLabel box;
        box.left = pagePixel(m_background.left + (wide ? 531.0L : 111.0L) * scale);
        box.top = pagePixel(m_background.top + (wide ? 202.0L * scale : 992.0L * scale - 60.0L));
        const auto& times = place.sunTimes;
        box.lines = {std::string("Current") + kNoBreakSpace + "location:",
                     unbreakable(place.city + ", " + place.country), "dawn-sunrise-sunset-dusk",
                     times[0] + " - " + times[1] + " - " + times[2] + " - " + times[3]};
        box.unbrokenLines = 0b1100; // the page wraps its two sun lines in <NOBR>
        box.colour = kLocationBoxColour;
        m_stack.add(2, std::move(box));
    }

    /// The two copies of an overlay, where the page's sliding statements put them at this minute:
    /// computed in the script's own doubles, in its order.
    void addDaylightLayers(const std::filesystem::path& image, std::int64_t zIndex)
    {
        const OverlaySize overlay = screenBandFor(m_monitor.width).overlay;
        const double width = overlay.width;
        const double hourWidth = overlayHourWidth(overlay.width);
        const double left = m_background.left;
        const double xpos =
            (static_cast<double>(m_now.hour) + static_cast<double>(m_now.minute) / 60.0 - m_model.diffFromGMT) *
            (width / 24.0);
        const double first = hourWidth - xpos + left;
        const double second = hourWidth - xpos < 0 ? hourWidth - xpos + width + left : hourWidth - xpos - width + left;
        for (const double x : {first, second}) {
            m_stack.add(zIndex,
                        PictureImage{image, {snappedPixel(x), m_background.top, overlay.width, overlay.height}, true});
        }
    }

    void addSidebars()
    {
        const std::int32_t leftEdge = checkedSub(m_monitor.width, 1920) / 2;
        const std::filesystem::path image = m_paths.shippedImageFolder() / "1920_background_sidebars.gif";
        for (const std::int32_t x : {leftEdge, checkedAdd(leftEdge, 1760)})
            m_stack.add(1, PictureImage{image, {x, 0, kSidebarWidth, m_background.height}});
    }

    const WallpaperModel& m_model;
    ScreenSize m_monitor;
    const AppPaths& m_paths;
    LocalMinute m_now;
    BackgroundLayout m_background;
    Stack m_stack;
};

} // namespace

Picture pictureAt(const WallpaperModel& model, ScreenSize monitor, const AppPaths& paths, LocalMinute now)
{
    if (now.hour < 0 || now.hour > 23 || now.minute < 0 || now.minute > 59)
        throw RangeError("No time of day: " + std::to_string(now.hour) + ":" + std::to_string(now.minute));
    return PictureBuilder(model, monitor, paths, now).build();
}

} // namespace orbiclock
