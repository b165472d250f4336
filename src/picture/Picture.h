#pragma once

#include "astro/BackgroundLayout.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace orbiclock {

/// A rectangle in a monitor's logical pixels; it may overhang the monitor on any side.
struct PixelRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

/// An image file (GIF, shipped or written by the update) scaled into `place`.
struct PictureImage {
    std::filesystem::path file;
    PixelRect place;
    /// One of the day/night layers that slide with the time of day; the map and sidebars stay put.
    bool slides = false;
    friend bool operator==(const PictureImage&, const PictureImage&) = default;
};

/// A clock's label, laid out as the page lays out its clock element: its top left corner, then an
/// optional 8 × 8 marker followed by a space and the first line, and the further lines below; text
/// 9 pixels high (the page's "xx-small") in the sans-serif face, bold or not, in one colour.
struct PictureLabel {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::filesystem::path marker;   ///< the marker image in front of the first line; empty: none
    std::vector<std::string> lines; ///< UTF-8, as shown (the page's non-breaking spaces are U+00A0)
    bool bold = false;
    std::uint32_t colour = 0;       ///< 0xRRGGBB
    std::string tooltip;            ///< shown when the pointer rests on the marker; empty: none
    /// Lines kept whole on one row however wide they run (the page's <NOBR>): bit i stands for
    /// lines[i]. Any other line wraps at the element's width where it may break.
    std::uint32_t unbrokenLines = 0;
    friend bool operator==(const PictureLabel&, const PictureLabel&) = default;
};

/// One thing drawn, in paint order.
using PictureItem = std::variant<PictureImage, PictureLabel>;

/// What the wallpaper shows on one monitor at one instant: the plain colour, then every item from the
/// bottom up, in a monitor's logical pixels.
struct Picture {
    ScreenSize size;
    std::uint32_t backgroundColour = 0x141B5A; ///< 0xRRGGBB: the page's own background
    std::vector<PictureItem> items;
    friend bool operator==(const Picture&, const Picture&) = default;
};

} // namespace orbiclock
