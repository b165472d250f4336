#pragma once

#include "astro/BackgroundLayout.h"
#include "base/AppPaths.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace orbiclock {

class Clock;
class DesktopBackend;
class LocationCursor;
class TLocation;
struct OverlayFiles;
struct PageContext;
struct WallpaperModel;

/// The status texts of the update, in the order the run shows them.
namespace status {
inline constexpr const char* kScreenSize = "Calculating Screen Size";
inline constexpr const char* kLoadingTemplate = "Loading HTML Template";
inline constexpr const char* kSunTable = "Calculating Sunrise and Sunset Table";
inline constexpr const char* kLocations = "Updating Locations";
inline constexpr const char* kSavingPage = "Saving HTML File";
inline constexpr const char* kDaylightCurve = "Calculating Daylight Curve";
inline constexpr const char* kDesktop = "Updating Windows Desktop";
} // namespace status

/// What the pipeline needs of the window that runs it.
class UpdateHost {
public:
    virtual ~UpdateHost() = default;
    virtual void setWindowEnabled(bool enabled) = 0;
    virtual void setStatusText(const std::string& text) = 0;
    virtual void setStatusVisible(bool visible) = 0;
    /// Lets the user interface process its pending messages.
    virtual void processMessages() = 0;
    virtual void setLocationsChanged(bool changed) = 0;
};

/// The steps whose insides live in their own units; the pipeline calls them in its fixed order.
class UpdateSteps {
public:
    virtual ~UpdateSteps() = default;
    /// Writes the sun table; `gmtLocation` is the "GMT" location the page step uses afterwards.
    virtual void writeSunTable(const std::filesystem::path& file, const Clock& clock, TLocation& gmtLocation) = 0;
    /// Fills the page's placeholders.
    virtual void buildPageContents(PageContext& page) = 0;
    /// Paints the two day/night overlays from the sun table and saves them.
    virtual void buildDaylightOverlays(const OverlayFiles& files, double mapScale, OverlaySize overlay) = 0;
};

/// The real steps, each in one go: the sun table, page and overlay units.
class DefaultUpdateSteps final : public UpdateSteps {
public:
    void writeSunTable(const std::filesystem::path& file, const Clock& clock, TLocation& gmtLocation) override;
    void buildPageContents(PageContext& page) override;
    void buildDaylightOverlays(const OverlayFiles& files, double mapScale, OverlaySize overlay) override;
};

/// Fixed inputs of the update, supplied by whoever runs it.
struct UpdateEnvironment {
    const Clock* clock = nullptr;
    ScreenSize screen;   ///< the primary screen, read once at start-up
    OverlaySize overlay; ///< fixed at start-up from the screen's width
};

/// The wallpaper build: `btnUpdateClick` of the main window runs one `run()` per update. It writes
/// the sun table, the page with its wallpaper model beside it, and the overlays where `paths` says, then
/// hands the page to the desktop.
class UpdatePipeline {
public:
    /// The real steps. The sun table's rows and the overlay images are computed on a worker thread
    /// while the page is built; each is still written, and raises its error, at its own step.
    UpdatePipeline(AppPaths paths, UpdateEnvironment environment, UpdateHost& host, DesktopBackend& desktop);
    /// `steps` instead of the real ones, called one after the other.
    UpdatePipeline(AppPaths paths, UpdateEnvironment environment, UpdateHost& host, DesktopBackend& desktop,
                   UpdateSteps& steps);
    UpdatePipeline(const UpdatePipeline&) = delete;
    UpdatePipeline& operator=(const UpdatePipeline&) = delete;

    /// Runs the whole build in its fixed order over `locations` (the current place first), of which
    /// `visibleCount` are shown besides the current place. Raises the failing step's error after
    /// restoring the window (enabled) and, from the template step on, the status panel (cleared and
    /// hidden).
    void run(LocationCursor& locations, std::int32_t visibleCount);

private:
    void buildPage(LocationCursor& locations, std::int32_t visibleCount, const BackgroundLayout& background,
                   std::string& pageText, TLocation& gmtLocation, WallpaperModel& model);

    AppPaths m_paths;
    UpdateEnvironment m_env;
    UpdateHost& m_host;
    DesktopBackend& m_desktop;
    DefaultUpdateSteps m_realSteps;
    UpdateSteps& m_steps;
    bool m_workAhead; ///< the real steps: begin the sun table and the overlays on a worker thread
};

} // namespace orbiclock
