/*
 * Converts between fixed day numbers, where fixed day 1 is 1 January of year 1, and Gregorian
 * year, month and day using floor-based arithmetic, and names days and months. SetFixed finds the
 * year by splitting days into 400-, 100-, 4- and 1-year cycles. It then derives month and day
 * through FixedFromGregorian, so both directions rest on one day count. Month and day are checked
 * to 16 bits and results narrowed to 32 bits, raising RangeError instead of wrapping.
 */
#include "astro/Gregorian.h"

#include "base/CheckedMath.h"
#include "base/IntegerRange.h"
#include "base/OrbiclockError.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace orbiclock {
namespace {

constexpr std::array<std::string_view, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonthNames = {"January", "February", "March",     "April",
                                                          "May",     "June",     "July",      "August",
                                                          "September", "October", "November", "December"};

// Month and day enter the calendar arithmetic as 16-bit unsigned values; refuse rather than wrap.
std::int64_t asWord(std::int32_t value, const char* what)
{
    if (value < 0 || value > 65535)
        throw RangeError(std::string(what) + " out of range: " + std::to_string(value));
    return value;
}

} // namespace

void TGregorian::SetFixed(std::int32_t fixed)
{
    // Computed into locals first so that a failure leaves the date as it was.
    const std::int32_t year = GregorianYearFromFixed(fixed);
    // prior counts days since 1 January of the found year, 0 … 365.
    const std::int32_t prior = checkedSub(fixed, FixedFromGregorian(year, 1, 1));
    std::int32_t correction = 0;
    if (fixed >= FixedFromGregorian(year, 3, 1))
        correction = IsGregorianLeap(year) ? 1 : 2;
    // Adding 1 or 2 from March on lets one 367-day formula serve: 1 March of a common year has
    // prior 59, corrected to 61, and (12 · 61 + 373) / 367 = 3.01 floors to month 3.
    const std::int32_t month = narrowToInt32(
        Floor((12.0L * static_cast<long double>(checkedAdd(prior, correction)) + 373.0L) / 367.0L));
    const std::int32_t day = checkedAdd(checkedSub(fixed, FixedFromGregorian(year, month, 1)), 1);
    Year = year;
    Month = month;
    Day = day;
}

std::int32_t TGregorian::GetFixed() const
{
    return FixedFromGregorian(Year, Month, Day);
}

std::string TGregorian::ToLongString() const
{
    const std::string dayName = DayName(GetFixed());
    const std::string monthName = MonthName(Month);
    char text[96];
    std::snprintf(text, sizeof text, "%s, %d %s %d", dayName.c_str(), Day, monthName.c_str(), Year);
    return text;
}

bool TGregorian::Equals(const TObject& other) const
{
    const auto* date = dynamic_cast<const TGregorian*>(&other);
    // Any other object type gives false without reaching IsEqual.
    return date != nullptr && IsEqual(*date);
}

std::int32_t TGregorian::FixedFromGregorian(std::int32_t year, std::int32_t month, std::int32_t day)
{
    const std::int64_t m = asWord(month, "Month");
    const std::int64_t d = asWord(day, "Day");
    const std::int64_t priorYears = static_cast<std::int64_t>(year) - 1;
    const auto y = static_cast<long double>(priorYears);
    std::int64_t correction = 0;
    // After February the (367m − 362) / 12 month term counts February as 30 days, so 2 days come
    // off in common years and 1 in leap years.
    if (m > 2)
        correction = IsGregorianLeap(year) ? -1 : -2;
    // Example: 1 January of year 1 gives 0 + floor(5 / 12) + 0 + 1 = 1.
    return narrowToInt32(365 * priorYears + Floor(y / 4.0L) - Floor(y / 100.0L) + Floor(y / 400.0L) +
                         Floor((367.0L * static_cast<long double>(m) - 362.0L) / 12.0L) + correction + d);
}

bool TGregorian::IsGregorianLeap(std::int32_t year)
{
    if (IntModulo(year, 4) != 0)
        return false;
    // Taking the year mod 400 keeps the result non-negative for negative years; years divisible by
    // 4 are leap unless they sit 100, 200 or 300 into a 400-year cycle.
    const std::int32_t century = IntModulo(year, 400);
    return century != 100 && century != 200 && century != 300;
}

std::int32_t TGregorian::GregorianYearFromFixed(std::int32_t fixed)
{
    std::int32_t d = checkedSub(fixed, 1);
    const std::int64_t cycles400 = Floor(static_cast<long double>(d) / 146097.0L);
    d = IntModulo(d, 146097);
    const std::int64_t centuries = Floor(static_cast<long double>(d) / 36524.0L);
    d = IntModulo(d, 36524);
    const std::int64_t cycles4 = Floor(static_cast<long double>(d) / 1461.0L);
    d = IntModulo(d, 1461);
    const std::int64_t years = Floor(static_cast<long double>(d) / 365.0L);
    const std::int64_t year = 400 * cycles400 + 100 * centuries + 4 * cycles4 + years;
    // The last day of a 400-year or of a 4-year cycle still belongs to the year counted so far.
    return narrowToInt32(centuries == 4 || years == 4 ? year : year + 1);
}

std::string TGregorian::DayName(std::int32_t fixed)
{
    // AdjustedModulo yields 1 … 7 with 7 for multiples of 7; fixed day 1, a Monday, gives 2 and so
    // index 1.
    return std::string(kDayNames[static_cast<std::size_t>(AdjustedModulo(checkedAdd(fixed, 1), 7) - 1)]);
}

std::string TGregorian::MonthName(std::int32_t month)
{
    // Month numbers wrap into 1 … 12, so 13 names January and 0 names December.
    return std::string(kMonthNames[static_cast<std::size_t>(AdjustedModulo(month, 12) - 1)]);
}

} // namespace orbiclock
