#pragma once

#include "picture/Picture.h"

#include <filesystem>

namespace orbiclock {

class AppPaths;

/// What an update knows about the wallpaper that does not depend on a monitor or on the minute: every
/// clock with its place on the reference map, its offset from the computer's clock, its sun event
/// minutes and tooltip, the current place and its location box, and the current place's offset from
/// GMT. The update writes it beside the page ("Orbiclock.wallpaper"); the desktop process reads it and
/// turns it into a Picture for each monitor at each minute.
struct WallpaperModel; // defined in WallpaperModelData.h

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
