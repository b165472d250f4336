/*
 * Writes numbers as page text with std::to_chars, which ignores the locale. Every integer path
 * ends in IntegerDigits, and the rounding functions round first and then print the 32-bit result.
 */
#include "page/PageNumbers.h"

#include "base/CheckedMath.h"

#include <array>
#include <charconv>
#include <cstdlib>

namespace orbiclock {

std::string integerText(std::int64_t value)
{
    std::string text;
    appendInteger(text, value);
    return text;
}

void appendInteger(std::string& out, std::int64_t value)
{
    out += std::string_view(IntegerDigits(value));
}

IntegerDigits::IntegerDigits(std::int64_t value) noexcept
{
    // to_chars writes every character it reports, so the rest may stay uninitialised.
    const auto [end, error] = std::to_chars(m_digits.data(), m_digits.data() + m_digits.size(), value);
    static_cast<void>(error); // 24 characters hold every 64-bit integer
    m_size = static_cast<std::size_t>(end - m_digits.data());
}

std::string pixelText(long double value)
{
    return integerText(roundHalfAwayToInt32(value));
}

void appendPixel(std::string& out, long double value)
{
    appendInteger(out, roundHalfAwayToInt32(value));
}

std::string oneDecimalText(long double value)
{
    // Rounding to tenths once avoids a second rounding. For example, 5.75 gives 57.5, then 58,
    // then "5.8"; -0.05 gives -1 and "-0.1"; -0.04 gives 0 and "0.0" with no sign.
    const std::int32_t tenths = roundHalfAwayToInt32(value * 10.0L);
    // The digits come from the magnitude, so % 10 never sees a negative value.
    const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(tenths));
    std::string text = tenths < 0 ? "-" : "";
    text += integerText(magnitude / 10);
    text += '.';
    text += static_cast<char>('0' + magnitude % 10);
    return text;
}

std::int32_t overlayHourWidth(std::int32_t overlayWidth)
{
    return roundHalfEvenToInt32(static_cast<long double>(overlayWidth) / 24.0L);
}

} // namespace orbiclock
