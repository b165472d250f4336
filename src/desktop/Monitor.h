#pragma once

#include "astro/BackgroundLayout.h"

#include <cstdint>
#include <string>

namespace orbiclock {

/// One monitor of the session, as the display server describes it.
struct Monitor {
    std::string name;              ///< the output's name ("HDMI-1", "headless"); empty where it has none
    std::int32_t x = 0;            ///< top left corner in the desktop's layout: device pixels on X11,
    std::int32_t y = 0;            ///< logical pixels on Wayland
    std::int32_t widthPx = 0;      ///< size in device pixels, rotation applied
    std::int32_t heightPx = 0;
    double scale = 1.0;            ///< device pixels per logical pixel (X11: Xft.dpi / 96; Wayland: the output's scale)
    std::int32_t logicalWidth = 0; ///< size in logical pixels, as the user interface toolkit reports it
    std::int32_t logicalHeight = 0;
    bool primary = false;          ///< the monitor the page is built for

    /// The logical size: what the page is laid out for.
    ScreenSize logicalSize() const noexcept { return {logicalWidth, logicalHeight}; }
    friend bool operator==(const Monitor&, const Monitor&) = default;
};

} // namespace orbiclock
