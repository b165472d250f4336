#pragma once

#include "base/AppPaths.h"
#include "places/LocationRow.h"
#include "places/SystemTimeZoneImport.h"
#include "astro/BackgroundLayout.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

class QWidget;

namespace orbiclock {

class Clock;
class DesktopBackend;

/// What the main window is given by the application instead of reaching for globals.
struct MainWindowServices {
    explicit MainWindowServices(AppPaths appPaths, const Clock* clockToUse = nullptr, ScreenSize primaryScreen = {},
                                DesktopBackend* desktopToUse = nullptr)
        : paths(std::move(appPaths)), clock(clockToUse), screen(primaryScreen), desktop(desktopToUse)
    {
    }

    AppPaths paths;                   ///< every file the program reads or writes
    const Clock* clock = nullptr;
    ScreenSize screen;                ///< the primary screen, read once at start-up
    DesktopBackend* desktop = nullptr; ///< the update's last step, -remove and -firstrun; not owned
    /// Reports an error that ended an event handler (the crash reporter).
    std::function<void(std::exception_ptr)> reportError;
    /// The close-time question; returns 6 (Yes), 7 (No) or 2 (Cancel).
    std::function<int()> askUpdateQuestion;
    /// Edits one place in the location properties dialog, shown modally over `parent`: returns the
    /// edited row on OK, nothing on Cancel. The controls of `parent` are disabled meanwhile, the
    /// window itself stays enabled so that a dialog parented to it takes input. Empty: editing is
    /// not available and Modify says so.
    std::function<std::optional<LocationRow>(QWidget* parent, const LocationRow& row)> editPlace;
    /// The system's time zone for ImportSystemTimeZone; empty: the zone local time uses (TZ, /etc/localtime).
    std::function<SystemTimeZoneReading()> systemTimeZone;
};

} // namespace orbiclock
