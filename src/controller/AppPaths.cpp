/*
 * Turns "WIDTHxHEIGHT" text into a screen size, accepting only two whole decimal numbers split by
 * one x or X, each from 1 to 100000.
 */
#include "controller/AppPaths.h"

#include <charconv>

namespace orbiclock {

std::optional<ScreenSize> parseScreenSize(const std::string& text) noexcept
{
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos || x == 0 || x + 1 >= text.size())
        return std::nullopt;
    ScreenSize size;
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto [p1, e1] = std::from_chars(begin, begin + x, size.width);
    auto [p2, e2] = std::from_chars(begin + x + 1, end, size.height);
    // Each number must fill its whole side, so "1920x1080px" gives nothing.
    if (e1 != std::errc() || p1 != begin + x || e2 != std::errc() || p2 != end)
        return std::nullopt;
    if (size.width <= 0 || size.height <= 0 || size.width > 100000 || size.height > 100000)
        return std::nullopt;
    return size;
}

} // namespace orbiclock
