/*
 * Turns computed sun-event moments into the minutes or marker numbers the clock scripts compare
 * against, and into clock-time text. sunEventMinute decides between an occurring event and a
 * marker and rewrites Moment in place. The -1.0 it leaves for a missing event makes
 * appendClockTime and twoDigitClockTime print "--:--" afterwards, so it must run before them.
 */
#include "page/SunEventText.h"

#include "base/CheckedMath.h"
#include "astro/SummerTime.h"
#include "page/PageNumbers.h"

#include <cmath>

namespace orbiclock {
namespace {

constexpr double kFarLatitude = 55.0;

void appendTwoDigits(std::string& out, int value)
{
    // value / 10 % 10 keeps a single digit even for a value of 100 or more, so exactly two
    // characters are written.
    out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

} // namespace

void FormatSunEventTime(double& Moment, std::int32_t Marker, bool NextDayRule, double Latitude, DateTime now,
                        std::string& text)
{
    text = integerText(sunEventMinute(Moment, Marker, NextDayRule, Latitude, now));
}

std::int32_t sunEventMinute(double& Moment, std::int32_t Marker, bool NextDayRule, double Latitude, DateTime now)
{
    const long double moment = Moment;
    // NaN and infinities fail isfinite and take the marker path, as does any moment whose
    // whole-day part is 0 or less.
    if (std::isfinite(moment) && std::trunc(moment) > 0.0L) {
        long double fraction = moment - std::trunc(moment);
        if (NextDayRule && fraction < 0.25L)
            fraction += 1.0L;
        Moment = static_cast<double>(fraction);
        // Rounds the stored double rather than the long double fraction, so the minute matches
        // what later formatting of Moment sees.
        return roundHalfEvenToInt32(static_cast<long double>(Moment) * 1440.0L);
    }

    Moment = -1.0;
    const std::int32_t month = MonthFromDate(now);
    const bool northernSummer = month >= 4 && month <= 9;
    const std::int32_t opposite = checkedSub(0, Marker);
    // A latitude of exactly 55 or -55 falls through to the middle case.
    if (Latitude > kFarLatitude)
        return northernSummer ? opposite : Marker;
    if (Latitude < -kFarLatitude)
        return northernSummer ? Marker : opposite;
    return opposite;
}

std::string FormatClockTime(std::string_view Pattern, double Moment)
{
    std::string out;
    appendClockTime(out, Pattern, Moment);
    return out;
}

std::array<char, 5> twoDigitClockTime(double Moment)
{
    if (Moment < 0.0)
        return {'-', '-', ':', '-', '-'};
    const long double whole = std::trunc(static_cast<long double>(Moment));
    const CivilTime time = decodeTime(static_cast<DateTime>(static_cast<long double>(Moment) - whole));
    const auto digit = [](int value) { return static_cast<char>('0' + value % 10); };
    return {digit(time.hour / 10), digit(time.hour), ':', digit(time.minute / 10), digit(time.minute)};
}

void appendClockTime(std::string& out, std::string_view Pattern, double Moment)
{
    if (Moment < 0.0) {
        out += "--:--";
        return;
    }
    const long double whole = std::trunc(static_cast<long double>(Moment));
    const CivilTime time = decodeTime(static_cast<DateTime>(static_cast<long double>(Moment) - whole));

    for (std::size_t i = 0; i < Pattern.size();) {
        const char c = Pattern[i];
        // A pair is consumed as one unit, so "hhh" writes the two-digit hour and then the bare
        // hour.
        const bool doubled = i + 1 < Pattern.size() && Pattern[i + 1] == c;
        if (c == 'h' || c == 'n') {
            const int value = c == 'h' ? time.hour : time.minute;
            if (doubled)
                appendTwoDigits(out, value);
            else
                appendInteger(out, value);
            i += doubled ? 2 : 1;
        } else {
            out += c;
            ++i;
        }
    }
}

} // namespace orbiclock
