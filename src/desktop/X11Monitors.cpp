/*
 * Builds the X server's monitor list. It reads Xft.dpi from the root's RESOURCE_MANAGER to get one
 * scale for every monitor. It then takes the RandR 1.5 active monitors, or else the whole root
 * window, puts the primary first and leaves only the first marked primary. Logical sizes come from
 * logicalLength, which copies Qt's rounding.
 */
#include "desktop/X11Monitors.h"

#include "base/CheckedMath.h"
#include "base/OrbiclockError.h"
#include "desktop/X11Connection.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace orbiclock {
namespace {

/// The RESOURCE_MANAGER string of the root window (where Xft.dpi lives), empty when there is none.
std::string rootResources(xcb_connection_t* c, xcb_window_t root)
{
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(c, 0, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1u << 20);
    const X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    if (!reply || reply->format != 8)
        return {};
    const auto* text = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return std::string(text, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

std::string atomName(xcb_connection_t* c, xcb_atom_t atom)
{
    // NONE has no name, and a lookup without a reply also gives "", so a monitor may be unnamed.
    if (atom == XCB_ATOM_NONE)
        return {};
    const X11Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    if (!reply)
        return {};
    return std::string(xcb_get_atom_name_name(reply.get()),
                       static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
}

Monitor scaledMonitor(std::string name, std::int32_t x, std::int32_t y, std::int32_t widthPx, std::int32_t heightPx,
                      double scale, bool primary)
{
    // The logical size starts at zero and is filled in right after from the pixel size and the
    // shared scale.
    Monitor monitor{std::move(name), x, y, widthPx, heightPx, scale, 0, 0, primary};
    monitor.logicalWidth = logicalLength(widthPx, scale);
    monitor.logicalHeight = logicalLength(heightPx, scale);
    return monitor;
}

/// The RandR 1.5 monitors in the server's order; empty without the extension or its monitors.
std::vector<Monitor> randrMonitors(xcb_connection_t* c, xcb_window_t root, double scale)
{
    std::vector<Monitor> monitors;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_randr_id);
    if (extension == nullptr || extension->present == 0)
        return monitors;
    const X11Reply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    // GetMonitors needs 1.5; a server that answers an older version takes the root-window
    // fallback.
    if (!version || version->major_version < 1 || (version->major_version == 1 && version->minor_version < 5))
        return monitors;
    const X11Reply<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr));
    if (!reply)
        return monitors;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0; xcb_randr_monitor_info_next(&it)) {
        if (it.data->width == 0 || it.data->height == 0)
            continue;
        monitors.push_back(scaledMonitor(atomName(c, it.data->name), it.data->x, it.data->y, it.data->width,
                                         it.data->height, scale, it.data->primary != 0));
    }
    return monitors;
}

} // namespace

int xftDpiFromResources(const std::string& resources)
{
    // The key must be followed by exactly one tab, so "Xft.dpi: 96" with a space does not count.
    static constexpr std::string_view kKey = "Xft.dpi:\t";
    static constexpr std::string_view kSpace = " \t\r\v\f";
    std::istringstream lines(resources);
    std::string line;
    int dpi = 0;
    while (std::getline(lines, line)) {
        if (line.compare(0, kKey.size(), kKey) != 0)
            continue;
        std::string_view value = std::string_view(line).substr(kKey.size());
        const auto first = value.find_first_not_of(kSpace);
        if (first == std::string_view::npos)
            continue;
        // Trims the surrounding whitespace: "\t 120.5 \r" becomes "120.5", which parses to 120.5,
        // and adding 0.5 then truncating gives 121.
        value = value.substr(first, value.find_last_not_of(kSpace) - first + 1);
        if (value.front() == '+')
            value.remove_prefix(1);
        // A decimal number (no "inf" or "nan"), rounded half up to a whole DPI.
        if (value.empty() || value.find_first_not_of("0123456789.eE+-") != std::string_view::npos)
            continue;
        double parsed = 0.0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
        // The whole value must parse, and magnitudes of 1e6 or more are skipped, so the int cast
        // cannot overflow.
        if (error != std::errc() || end != value.data() + value.size() || !(std::fabs(parsed) < 1e6))
            continue;
        dpi = static_cast<int>(parsed >= 0.0 ? parsed + 0.5 : parsed - 0.5); // the last setting wins
    }
    return dpi;
}

std::int32_t logicalLength(std::int32_t lengthPx, double scale)
{
    // Qt multiplies by the inverse factor in double and rounds half up; the same arithmetic here keeps
    // the page's size equal to what the settings window's screen reports.
    const double logical = static_cast<double>(lengthPx) * (1.0 / scale) + 0.5;
    // 1366 * (1 / 1.5) = 910.67; adding 0.5 gives 911.17, which truncates to 911.
    return truncToInt32(logical);
}

std::vector<Monitor> x11Monitors(const std::string& display)
{
    const X11Connection x11 = connectToX11(display);
    const X11ConnectionPtr& c = x11.connection;
    const xcb_screen_t* screen = x11.screen;

    const int dpi = xftDpiFromResources(rootResources(c.get(), screen->root));
    // A zero or negative DPI leaves the scale at 1; Xft.dpi 144 gives 1.5.
    const double scale = dpi > 0 ? dpi / 96.0 : 1.0;
    std::vector<Monitor> monitors = randrMonitors(c.get(), screen->root, scale);
    if (monitors.empty())
        monitors.push_back(scaledMonitor("screen", 0, 0, screen->width_in_pixels, screen->height_in_pixels, scale, true));
    // The primary first, the rest in the server's order: the toolkit's screen list.
    std::stable_partition(monitors.begin(), monitors.end(), [](const Monitor& m) { return m.primary; });
    // After the partition any primary comes first; this clears extra primaries and makes the first
    // monitor primary when none was marked.
    for (std::size_t i = 0; i < monitors.size(); ++i)
        monitors[i].primary = i == 0;
    return monitors;
}

} // namespace orbiclock
