#pragma once

#include <cstdint>
#include <vector>

namespace orbiclock {

/// A picture's pixels in device pixels, row after row, each 0xFFRRGGBB (opaque, as the toolkit's
/// RGB32 format keeps them), so the core and the desktops can hand it around without a toolkit.
struct PixelImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels; ///< width × height

    std::uint32_t at(std::int32_t x, std::int32_t y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
    friend bool operator==(const PixelImage&, const PixelImage&) = default;
};

} // namespace orbiclock
