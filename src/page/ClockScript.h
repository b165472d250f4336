#pragma once

#include "page/ClockOffset.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orbiclock {

/// The four sun events of a clock as the minutes of the day its colour tests compare against, or the
/// markers of events that do not occur (sunEventMinute), in the order dawn, sunrise, sunset, dusk.
using SunEventMinutes = std::array<std::int32_t, 4>;

/// What one place's tick statements are made of. The texts are only read while the statements are
/// appended.
struct ClockTickInput {
    std::int32_t number = 0;      ///< the clock number, the place's IDX (above 0)
    std::string_view cityName;    ///< `name_City` as stored
    ClockOffset offset;
    SunEventMinutes sunMinutes{};
    std::string_view tooltip;     ///< "dawn=hh:nn, sunrise=hh:nn, sunset=hh:nn, dusk=hh:nn"
};

/// Appends the style rule of a clock element to `out`:
/// "#Clock<id> {position:absolute; width:100px; ... z-index:<z>; ...}".
void appendClockStyleRule(std::string& out, std::string_view id, std::int64_t zIndex);

/// Appends the tick statements of one clock to `out`, each line followed by CR LF: the whole-hour lines
/// when the offset has no extra minutes, else the lines that add them (the half-hour layout, with the
/// minutes generalised), then the colour tests against the sun minutes. On every tick the clock shows
/// the computer's time moved by the offset, and its colour and marker: grey "#C0C0C0" before dawn or
/// after dusk, amber "#F0C101" before sunrise or after sunset, else yellow "#FFFF00".
void appendClockTickStatements(std::string& out, const ClockTickInput& clock);

/// The tooltip of a clock's marker from the four treated sun moments, "--:--" for a missing one.
/// Example: "dawn=05:12, sunrise=05:48, sunset=20:31, dusk=21:07".
std::string sunTooltip(const std::array<double, 4>& moments);

/// The location box statements of the current place: the box's colour and its content (the current
/// place's name and country, and the four sun times as "h:nn" or "--:--"), each followed by CR LF.
std::string locationBoxStatements(std::string_view cityName, std::string_view countryName,
                                  const std::array<double, 4>& moments);

} // namespace orbiclock
