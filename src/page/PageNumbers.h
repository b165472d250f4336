#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orbiclock {

// Numbers as the generated page writes them. Every function here is independent of the C and C++
// locales: the page's script needs a decimal point and plain digits whatever the user's locale says.

/// Plain decimal digits with a leading "-" when negative and no sign otherwise. Example: -60 gives "-60".
std::string integerText(std::int64_t value);

/// Appends integerText(value) to `out` without a string of its own: the clocks write many numbers.
void appendInteger(std::string& out, std::int64_t value);

/// integerText(value) held on the stack, for a number a text repeats.
class IntegerDigits {
public:
    explicit IntegerDigits(std::int64_t value) noexcept;
    operator std::string_view() const noexcept { return {m_digits.data(), m_size}; }

private:
    std::array<char, 24> m_digits;
    std::size_t m_size = 0;
};

/// A pixel position computed in floating point: no decimals, a half rounded away from zero
/// (2.5 gives "3", -2.5 gives "-3"). Raises RangeError outside 32 bits or for NaN.
std::string pixelText(long double value);

/// Appends pixelText(value) to `out`; raises as pixelText does.
void appendPixel(std::string& out, long double value);

/// A number with exactly one decimal and a point, a half rounded away from zero
/// (5.5 gives "5.5", -3 gives "-3.0", 5.75 gives "5.8"). Raises RangeError for NaN or huge values.
std::string oneDecimalText(long double value);

/// The width of one hour on an overlay `overlayWidth` pixels wide: overlayWidth / 24 rounded to the
/// nearest integer, halves to even. Example: 1390 gives 58.
std::int32_t overlayHourWidth(std::int32_t overlayWidth);

} // namespace orbiclock
