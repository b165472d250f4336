#pragma once

#include "picture/Picture.h"
#include "picture/WallpaperModel.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orbiclock {

/// One monitor's picture and where the monitor lies in the desktop's layout.
struct LiveMonitor {
    std::string name;           ///< the output's name, as the display server gives it; may be empty
    std::int32_t x = 0;         ///< top left corner in the layout: device pixels on X11, logical on Wayland
    std::int32_t y = 0;
    std::int32_t widthPx = 0;   ///< device pixels
    std::int32_t heightPx = 0;
    double scale = 1.0;         ///< device pixels per logical pixel
    Picture picture;            ///< at the monitor's logical size
};

/// The live wallpaper file: what each monitor shows at `minute`, for views that draw the wallpaper
/// themselves (the GNOME Shell extension, the Plasma wallpaper plugin). They compute nothing about
/// clocks: every spot, text, colour, tooltip and layer position is here, as the native renderer gets it.
///
/// JSON, UTF-8, one object:
///   "format": "orbiclock-live-wallpaper", "version": 1,
///   "minute": "hh:mm" (the computer's local time the clocks were read at),
///   "monitors": [ { "name", "x", "y", "widthPx", "heightPx", "scale",
///                   "width", "height" (logical pixels: the picture's size),
///                   "background": "#rrggbb",
///                   "items": [ … bottom up, in paint order … ] } ]
/// An item is either an image
///   { "image": "/absolute/file.gif", "x", "y", "width", "height", "slides": true|false }
/// scaled into that rectangle of the monitor's logical pixels ("slides": a day/night layer, which moves
/// with the time of day; the map and sidebars do not), or a label
///   { "label": ["first line", "second line", …], "x", "y", "marker": "/absolute/dot.gif" or "",
///     "bold": true|false, "colour": "#rrggbb", "tooltip": "…" or "", "unbroken": [true|false per line] }
/// laid out as the page lays out a clock: top left corner (x, y); the optional 8 × 8 marker, a space and
/// the first line; further lines below; text 9 pixels high, sans-serif; "unbroken" lines never wrap.
/// The tooltip belongs to the marker.
std::string liveWallpaperText(const std::vector<LiveMonitor>& monitors, LocalMinute minute);

/// Writes liveWallpaperText to `file` under a temporary name and renames it into place (a reader never
/// sees half a file; nothing is rewritten when the contents are the same). Raises FileWriteError.
void writeLiveWallpaper(const std::filesystem::path& file, const std::vector<LiveMonitor>& monitors,
                        LocalMinute minute);

} // namespace orbiclock
