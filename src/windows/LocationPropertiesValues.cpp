/*
 * Converts between a stored LocationRow and the values of the location properties dialog. Signed
 * degrees and hours are split into a side, a truncated whole part and whole minutes, and joined
 * back from the controls. Coordinates become clamped map positions, and the preview origin is
 * worked out around a map pixel. All arithmetic runs in long double through the checked integer
 * helpers, so a value beyond 32 bits raises an error rather than wrapping. The functions keep no
 * state and may be called in any order.
 */
#include "windows/LocationPropertiesValues.h"

#include "base/CheckedMath.h"
#include "astro/MapProjection.h"
#include "places/LocationStore.h"

#include <algorithm>
#include <cmath>

namespace orbiclock {
namespace {

// How close below a whole minute the minutes of a stored value may fall and still count as it. A double
// of up to 180 is exact to about 3e-14 degrees, 2e-12 minutes; 1e-9 minutes is far above that noise and
// far below anything a user types (the spinners keep two decimals).
constexpr long double kMinuteTolerance = 1e-9L;

// Keeps a projected position inside the spinners' range 0 … 1600: a projection of −5 becomes 0,
// and 1700 becomes 1600.
std::int32_t clampPosition(std::int32_t value)
{
    return std::clamp(value, kMinMapPosition, kMaxMapPosition);
}

} // namespace

SplitValue splitIntoMinutes(double value)
{
    SplitValue parts;
    parts.side = sidePositionOf(value);
    // The magnitude is taken in long double so the fraction left after truncation keeps more bits
    // than the stored double.
    const long double magnitude = std::fabs(static_cast<long double>(value));
    parts.whole = truncToInt32(magnitude);
    const long double rest = magnitude - static_cast<long double>(parts.whole);
    // The tolerance lifts a fraction stored a few ulps short of a whole minute. For 2.5 stored
    // just below, rest × 60 is 29.9999999999… and adding 1e-9 truncates to 30, not 29.
    std::int32_t minutes = truncToInt32(rest * 60.0L + kMinuteTolerance);
    // A value just below the next whole degree, such as 3.9999999999999996, yields 60 minutes
    // after the tolerance. This carries into the whole part as 4 and 0 rather than showing 3 and
    // 60.
    if (minutes >= 60) {
        parts.whole = checkedAdd(parts.whole, 1);
        minutes = 0;
    }
    parts.minutes = minutes;
    return parts;
}

double joinCoordinate(const SplitValue& parts)
{
    // The minutes keep their decimals here: side 0, whole 3, minutes 30 gives (0.5 + 3) × −1 =
    // −3.5.
    const long double value = (static_cast<long double>(parts.minutes) / 60.0L + parts.whole) * sideFactor(parts.side);
    return static_cast<double>(value);
}

double joinOffset(int side, long double hours, long double minutes)
{
    // Both spinner values are rounded half to even before joining. Minutes 44.5 become 44 and 45.5
    // become 46, so side 1, hours 5, minutes 45 gives 5.75.
    const std::int32_t wholeMinutes = roundHalfEvenToInt32(minutes);
    const std::int32_t wholeHours = roundHalfEvenToInt32(hours);
    const long double value = (static_cast<long double>(wholeMinutes) / 60.0L + wholeHours) * sideFactor(side);
    return static_cast<double>(value);
}

MapPoint mapPositionOf(double latitudeDeg, double longitudeDeg)
{
    // Longitude gives x and latitude gives y; each is clamped on its own.
    return {clampPosition(LongitudeToMapX(longitudeDeg)), clampPosition(LatitudeToMapY(latitudeDeg))};
}

MapPoint previewOrigin(std::int32_t panelWidth, std::int32_t panelHeight, MapPoint position)
{
    // For a 502 × 435 panel the centre is (251, 217.5 → 218). A map pixel (800, 400) then gives
    // the origin (−549, −182), and a negative origin shifts the map left and up.
    const std::int32_t centreX = roundHalfEvenToInt32(static_cast<long double>(panelWidth) / 2.0L);
    const std::int32_t centreY = roundHalfEvenToInt32(static_cast<long double>(panelHeight) / 2.0L);
    return {checkedSub(centreX, position.x), checkedSub(centreY, position.y)};
}

LocationPropertiesValues valuesFromRow(const LocationRow& row)
{
    LocationPropertiesValues v;
    v.cityName = row.name_City;
    v.cityTag = row.id_City;
    v.countryName = row.name_Country;
    v.countryTag = row.id_Country;
    v.zoneTag = row.id_Timezone;
    v.latitude = splitIntoMinutes(row.Latitude);
    v.longitude = splitIntoMinutes(row.Longitude);
    // The offset is split like a coordinate, so its whole part holds hours and its minutes are
    // minutes of time.
    v.offset = splitIntoMinutes(row.GMT);
    // The stored position is taken as it is, not recomputed from the coordinates.
    v.position = {row.PosX, row.PosY};
    v.usesSummerTime = row.UsesSummerTime;
    // The order matches the RuleList enum, so index i pairs each stored code with
    // kRuleListEntries[i]. A stored month code of 12 against 12 entries becomes −1.
    const std::array<std::int32_t, kRuleListCount> stored{row.N_summer, row.J_summer, row.M_summer,
                                                          row.N_winter, row.J_winter, row.M_winter};
    for (int i = 0; i < kRuleListCount; ++i)
        v.rules[i] = rulePosition(stored[i], kRuleListEntries[i]);
    return v;
}

void writeValuesIntoRow(const LocationPropertiesValues& values, LocationRow& row)
{
    row.id_City = values.cityTag;
    row.name_City = cutCityName(values.cityName);
    row.id_Country = values.countryTag;
    row.name_Country = values.countryName;
    row.id_Timezone = values.zoneTag;
    // The offset goes through joinOffset and loses the minutes' decimals, unlike the coordinates
    // below.
    row.GMT = joinOffset(values.offset.side, values.offset.whole, values.offset.minutes);
    row.UsesSummerTime = values.usesSummerTime;
    // List positions are written back as codes, so an unselected list stores −1.
    row.N_summer = values.rules[kN_Summer];
    row.J_summer = values.rules[kJ_Summer];
    row.M_summer = values.rules[kM_Summer];
    // The rule hours are fixed values, whatever the row held before.
    row.H_summer = kSummerStartHour;
    row.N_winter = values.rules[kN_Winter];
    row.J_winter = values.rules[kJ_Winter];
    row.M_winter = values.rules[kM_Winter];
    row.H_winter = kSummerEndHour;
    row.Latitude = joinCoordinate(values.latitude);
    row.Longitude = joinCoordinate(values.longitude);
    row.PosY = values.position.y;
    row.PosX = values.position.x;
}

} // namespace orbiclock
