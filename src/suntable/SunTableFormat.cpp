#include "suntable/SunTableFormat.h"

#include "base/OrbiclockError.h"

#include <bit>
#include <charconv>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace orbiclock {
namespace {

/// 128-bit unsigned integers: a 53-bit mantissa times 10^7 needs 77 bits.
__extension__ typedef unsigned __int128 Wide;

/// Characters of the value fields: positions (from 0) and width of what the reader takes.
constexpr std::size_t kValueColumns[] = {5, 16, 27, 38};
constexpr std::size_t kValueWidth = 6;

/// Copy(text, start, count) with start from 0: as much of the range as the text holds.
std::string_view copyOf(std::string_view text, std::size_t start, std::size_t count)
{
    if (start >= text.size())
        return {};
    return text.substr(start, count);
}

/// True when printf's "%.7f" would meet an exact tie: a double is halfway between two seven-decimal
/// values only when it is an odd multiple of 1/256 (e.g. 0.00390625).
bool isSevenDecimalTie(double value)
{
    if (!std::isfinite(value))
        return false;
    const double scaled = std::ldexp(value, 8);
    return std::trunc(scaled) == scaled && std::fmod(scaled, 2.0) != 0.0;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

[[noreturn]] void throwNotReal(std::string_view text)
{
    throw OrbiclockError("'" + std::string(text) + "' is not a valid floating point value");
}

[[noreturn]] void throwNotInteger(std::string_view text)
{
    throw OrbiclockError("'" + std::string(text) + "' is not a valid integer value");
}

/// A decimal number in the current locale's notation, spaces around it allowed. strtod alone would also
/// take "inf", "nan" and hexadecimal forms, which are no table values.
/// A real in the C library's notation for the current locale, whose decimal point is `point`.
double parseReal(std::string_view text, std::string_view point)
{
    const std::string_view number = trimmed(text);
    bool digits = false;
    for (std::size_t i = 0; i < number.size(); ++i) {
        const char c = number[i];
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c != '+' && c != '-' && c != 'e' && c != 'E' && point.find(c) == std::string_view::npos)
            throwNotReal(text);
    }
    if (!digits)
        throwNotReal(text);
    if (point == ".") {
        // from_chars reads the same decimal notation, rounded the same way, without strtod's locale
        // lookups and without a copy; only the leading plus sign is the caller's to skip.
        std::string_view digitsOnly = number;
        if (digitsOnly.size() > 1 && digitsOnly.front() == '+' && digitsOnly[1] != '-' && digitsOnly[1] != '+')
            digitsOnly.remove_prefix(1);
        double value = 0.0;
        const auto [end, error] = std::from_chars(digitsOnly.data(), digitsOnly.data() + digitsOnly.size(), value);
        if (error != std::errc() || end != digitsOnly.data() + digitsOnly.size() || !std::isfinite(value))
            throwNotReal(text);
        return value;
    }
    const std::string copy(number);
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || errno == ERANGE || !std::isfinite(value))
        throwNotReal(text);
    return value;
}

} // namespace

double SunEventDayFraction(double eventMoment, std::int32_t code, std::int32_t month, double latitudeDeg)
{
    const long double moment = eventMoment;
    const long double wholeDays = std::trunc(moment);
    if (wholeDays > 0.0L)
        return static_cast<double>(moment - wholeDays);

    const bool winterHalf = month < 4 || month > 9; // October to March
    const double codeValue = code;
    if (latitudeDeg > 55.0)
        return winterHalf ? codeValue : -codeValue;
    if (latitudeDeg < -55.0)
        return winterHalf ? -codeValue : codeValue;
    return eventMoment;
}

namespace {

/// Values below this size are formatted by writeSmallValue.
constexpr double kSmallValueLimit = 1048576.0; // 2^20

/// Room writeSmallValue needs besides the decimal point: sign, seven integer digits, seven decimals.
constexpr std::size_t kSmallValueDigits = 15;

/// Writes a finite value of size below 2^20 as formatSunTableValue does, with `decimalPoint` as the
/// separator, to `out` (room for kSmallValueDigits plus the separator); returns the characters written.
/// Table values are small; they are formatted from the exact binary value with integer arithmetic,
/// which gives printf's correctly rounded digits without its cost (four thousand values per update).
/// Below 2^20 a double's step is far below 10^-7, so this agrees with the nudged printf of
/// appendSunTableValue bit for bit.
std::size_t writeSmallValue(char* out, double value, std::string_view decimalPoint) noexcept
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased != 0)
        mantissa |= std::uint64_t{1} << 52;
    // |value| = mantissa · 2^-shift, shift ≥ 33 for |value| < 2^20.
    const int shift = 1075 - (biased != 0 ? biased : 1);
    std::uint64_t units = 0; // |value| in units of 10^-7, rounded with halves away from zero
    if (shift <= 100) {
        const Wide scaled = static_cast<Wide>(mantissa) * 10000000u;
        units = static_cast<std::uint64_t>(scaled >> shift);
        const Wide remainder = scaled & ((static_cast<Wide>(1) << shift) - 1);
        if (remainder >= static_cast<Wide>(1) << (shift - 1))
            ++units;
    } // a smaller shift is a value below 2^-47: it rounds to 0

    char* p = out;
    if (negative && units != 0) // a value that rounds to zero shows no sign
        *p++ = '-';
    // At least one integer digit; below 2^20 there are at most seven.
    std::uint64_t whole = units / 10000000u;
    std::uint64_t fraction = units % 10000000u;
    char reversed[8];
    std::size_t count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    while (count != 0)
        *p++ = reversed[--count];
    std::memcpy(p, decimalPoint.data(), decimalPoint.size());
    p += decimalPoint.size();
    for (std::size_t i = 7; i-- > 0;) {
        p[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    return static_cast<std::size_t>(p + 7 - out);
}

/// Writes `value` as formatSunTableValue does, with `decimalPoint` as the separator.
void appendSunTableValue(std::string& text, double value, std::string_view decimalPoint)
{
    if (std::isfinite(value) && std::fabs(value) < kSmallValueLimit && decimalPoint.size() <= 8) {
        char buf[kSmallValueDigits + 8];
        text.append(buf, writeSmallValue(buf, value, decimalPoint));
        return;
    }
    // printf rounds an exact tie to even; the picture rounds it away from zero. One step away from
    // zero puts the value just past the tie, where printf's correct rounding agrees.
    if (isSevenDecimalTie(value))
        value = std::nextafter(value, value > 0.0 ? std::numeric_limits<double>::infinity()
                                                  : -std::numeric_limits<double>::infinity());
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.7f", value);
    std::string_view printed = buf;
    // A value that rounds to zero shows no sign.
    if (printed.front() == '-' && printed.find_first_of("123456789") == std::string_view::npos)
        printed.remove_prefix(1);
    text.append(printed);
}

} // namespace

std::string formatSunTableValue(double value)
{
    std::string text;
    appendSunTableValue(text, value, std::localeconv()->decimal_point);
    return text;
}

void appendSunTableLine(std::string& text, std::int32_t y, const SunTableLine& values, std::string_view decimalPoint)
{
    if (y >= 0 && y <= 9999) {
        const char row[4] = {static_cast<char>('0' + y / 1000), static_cast<char>('0' + y / 100 % 10),
                             static_cast<char>('0' + y / 10 % 10), static_cast<char>('0' + y % 10)};
        text.append(row, sizeof row);
    } else {
        char row[16];
        std::snprintf(row, sizeof row, "%04d", static_cast<int>(y));
        text.append(row);
    }
    for (double value : {values.dawn, values.sunrise, values.sunset, values.dusk}) {
        // Two spaces before a value; a minus sign takes the second. No other text of a line has two
        // spaces before a minus.
        if (std::isfinite(value) && std::fabs(value) < kSmallValueLimit && decimalPoint.size() <= 8) {
            char buf[2 + kSmallValueDigits + 8] = {' ', ' '};
            const std::size_t length = writeSmallValue(buf + 2, value, decimalPoint);
            const std::size_t skip = buf[2] == '-' ? 1 : 0;
            text.append(buf + skip, 2 + length - skip);
            continue;
        }
        text.append("  ");
        const std::size_t start = text.size();
        appendSunTableValue(text, value, decimalPoint);
        if (text[start] == '-')
            text.erase(start - 1, 1);
    }
}

std::string formatSunTableLine(std::int32_t y, const SunTableLine& values)
{
    std::string line;
    line.reserve(kSunTableLineLength);
    appendSunTableLine(line, y, values, std::localeconv()->decimal_point);
    return line;
}

std::int32_t parseSunTableRow(std::string_view line)
{
    const std::string_view text = copyOf(line, 0, 4);
    std::string_view number = text;
    while (!number.empty() && isBlank(number.front()))
        number.remove_prefix(1);
    bool negative = false;
    if (!number.empty() && (number.front() == '+' || number.front() == '-')) {
        negative = number.front() == '-';
        number.remove_prefix(1);
    }
    if (number.empty())
        throwNotInteger(text);
    std::int32_t value = 0;
    for (char c : number) {
        if (c < '0' || c > '9')
            throwNotInteger(text);
        value = value * 10 + (c - '0'); // at most four digits: no overflow
    }
    return negative ? -value : value;
}

SunTableLine parseSunTableValues(std::string_view line)
{
    const std::string_view point = std::localeconv()->decimal_point;
    double values[4];
    for (std::size_t k = 0; k < 4; ++k)
        values[k] = parseReal(copyOf(line, kValueColumns[k], kValueWidth), point);
    return {values[0], values[1], values[2], values[3]};
}

} // namespace orbiclock
