#pragma once

#include "astro/LocationOffset.h"
#include "astro/BackgroundLayout.h"

#include <string>

namespace orbiclock {

class Clock;
class LocationCursor;
class TLocation;
struct WallpaperModel;

/// Everything the page builder gets from one run of the update pipeline.
struct PageContext {
    std::string& pageText;            ///< the template's text; placeholders are replaced in place
    const BackgroundLayout& background;
    const std::string& appDirUrl;     ///< file URL of the application folder, ending in "/"
    OverlaySize overlay;              ///< fixed at start-up
    const TLocationRec& gmtRec;
    const TLocationRec& currentRec;
    double currentOffsetHours = 0.0;  ///< the current place's present offset from GMT, summer time applied
    bool currentPlaceOnMap = false;
    TLocation& gmtLocation;           ///< the "GMT" location the sun table step created; reused per clock
    LocationCursor& locations;        ///< the visible rows, walked from the first
    const Clock& clock;
    ScreenSize screen{};              ///< the primary screen
    std::int32_t visibleCount = 0;    ///< places shown besides the current one
    /// Filled with what the page's clocks show, from the same numbers as the page; nullptr: none.
    WallpaperModel* model = nullptr;
};

} // namespace orbiclock
