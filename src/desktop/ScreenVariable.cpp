/*
 * Reads a screen size given as WIDTHxHEIGHT in the kScreenVariable text. The result is one primary
 * Monitor whose logical size equals its pixel size. Text of any other shape raises OrbiclockError
 * quoting the text with control characters escaped.
 */
#include "desktop/ScreenVariable.h"

#include "base/OrbiclockError.h"

#include <charconv>

namespace orbiclock {
namespace {

/// One side: decimal digits only (from_chars would also take a minus sign), 1 to kMaxScreenSide.
bool parseSide(std::string_view text, std::int32_t& side) noexcept
{
    // Signs, spaces and an empty side are refused before from_chars, so "+5", "-5" and "" all fail
    // here.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), side);
    // Too many digits, as in "99999999999", make from_chars report an overflow. The range check
    // rejects 0.
    return error == std::errc() && end == text.data() + text.size() && side >= 1 && side <= kMaxScreenSide;
}

/// The text as it can stand in one line of a message: control characters as \xNN.
std::string quotedForMessage(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // A newline (0x0A) becomes \x0A, so the message stays on one log line.
        if (byte < 0x20 || byte == 0x7F) {
            quoted += "\\x";
            quoted += kHex[byte >> 4];
            quoted += kHex[byte & 0xF];
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

} // namespace

Monitor monitorFromScreenVariable(const std::string& text)
{
    const std::string_view view(text);
    // The first x or X splits the text, so "1920X1080" reads. "1920x1080x2" fails because "1080x2"
    // contains a non-digit.
    const auto x = view.find_first_of("xX");
    Monitor monitor;
    if (x == std::string_view::npos || !parseSide(view.substr(0, x), monitor.widthPx)
        || !parseSide(view.substr(x + 1), monitor.heightPx))
        throw OrbiclockError(std::string(kScreenVariable) + "=" + quotedForMessage(text) + " is not a screen size: use WIDTHxHEIGHT, each 1 to "
                             + std::to_string(kMaxScreenSide));
    monitor.name = kScreenVariable;
    monitor.logicalWidth = monitor.widthPx;
    monitor.logicalHeight = monitor.heightPx;
    monitor.primary = true;
    return monitor;
}

} // namespace orbiclock
