#pragma once

#include "astro/DateTime.h"
#include "picture/ClockOffset.h"
#include "picture/Picture.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orbiclock {

class AppPaths;

/// One clock of the page besides the current place's (number 0).
struct WallpaperClock {
    std::int32_t number = 0; ///< the place's IDX, above 0: the clock's stacking order
    std::int32_t posX = 0;   ///< the place on the 1600 × 1200 reference map
    std::int32_t posY = 0;
    std::string name;        ///< `name_City` as stored
    ClockOffset offset;      ///< from the computer's time to the place's
    /// The minutes of the day the clock compares against: dawn, sunrise, sunset, dusk; a sunset or
    /// dusk after midnight lies beyond 1440, and a missing event is one of the markers ±4000 / ±5000.
    std::array<std::int32_t, 4> sunMinutes{};
    std::int32_t twilightMargin = 0; ///< minutes the twilight tests widen the sunrise and sunset by
    std::string tooltip;             ///< "dawn=hh:nn, sunrise=hh:nn, sunset=hh:nn, dusk=hh:nn"
    friend bool operator==(const WallpaperClock&, const WallpaperClock&) = default;
};

/// The current place (clock number 0): a marker on the map and, when it lies on the map, its
/// location box.
struct WallpaperCurrentPlace {
    std::int32_t posX = 0; ///< where the page puts its marker, even when it is not on the map
    std::int32_t posY = 0;
    bool onMap = false;    ///< both map coordinates set: the page adds the location box
    std::string city;      ///< as stored
    std::string country;
    std::array<std::string, 4> sunTimes; ///< dawn, sunrise, sunset, dusk as "h:nn", or "--:--"
    /// The page's element order: how many of the model's clocks come before the current place's.
    std::size_t clocksBefore = 0;
    friend bool operator==(const WallpaperCurrentPlace&, const WallpaperCurrentPlace&) = default;
};

/// What an update knows about the wallpaper that does not depend on a monitor or on the minute: every
/// clock with its place on the reference map, its offset from the computer's clock, its sun event
/// minutes and tooltip, the current place and its location box, and the current place's offset from
/// GMT. The update writes it beside the page ("Orbiclock.wallpaper"); the desktop process reads it and
/// turns it into a Picture for each monitor at each minute.
struct WallpaperModel {
    std::vector<WallpaperClock> clocks;           ///< in the page's order
    std::optional<WallpaperCurrentPlace> current; ///< none: no place had a name
    /// The current place's offset from GMT in hours as the page's layer statements write it (one
    /// decimal), i.e. the value of the text read back: the daylight layers slide by it.
    double diffFromGMT = 0.0;
    std::int32_t visibleCount = 0; ///< places shown besides the current one: the current clock's stacking
    /// What the model was built for; a different offset or day calls for a new update.
    std::int32_t builtOffsetMinutes = 0; ///< the current place's offset from GMT, summer time applied
    CivilDate builtDate{1, 1, 1};        ///< the current place's local date at the update; 1-01-01: none
    friend bool operator==(const WallpaperModel&, const WallpaperModel&) = default;
};

/// The computer's local time of day, as the page's script reads it (getHours, getMinutes).
struct LocalMinute {
    std::int32_t hour = 0;   ///< 0..23
    std::int32_t minute = 0; ///< 0..59
    friend bool operator==(const LocalMinute&, const LocalMinute&) = default;
};

/// The picture the page shows on a monitor of logical size `monitor` at `now`, once its clocks have
/// ticked twice (every marker shows its state): the same background, sidebars, day/night layers and
/// their places, clock texts, colours, markers and tooltips as the page built for that size.
/// Image files are named where `paths` puts them (shipped images, the update's overlays).
Picture pictureAt(const WallpaperModel& model, ScreenSize monitor, const AppPaths& paths, LocalMinute now);

} // namespace orbiclock
