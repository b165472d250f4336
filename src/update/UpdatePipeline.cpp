#include "update/UpdatePipeline.h"

#include "base/AtomicFile.h"
#include "base/ExclusiveLock.h"
#include "astro/Clock.h"
#include "astro/Location.h"
#include "astro/LocationOffset.h"
#include "base/OrbiclockError.h"
#include "page/PageTemplate.h"
#include "base/TextFiles.h"
#include "overlays/DaylightOverlays.h"
#include "page/PageContext.h"
#include "places/LocationRecord.h"
#include "places/LocationRow.h"
#include "picture/WallpaperModel.h"
#include "picture/WallpaperModelFile.h"
#include "suntable/SunTableFile.h"
#include "update/DesktopBackend.h"

#include <exception>
#include <optional>

namespace orbiclock {
namespace {

constexpr const char* kOffsetPlaceholder = "%%VARO%%Clock0GMTOffset";

// Restores the window on every way out of a run: from the template step on also the status panel.
class RunCleanup {
public:
    explicit RunCleanup(UpdateHost& host) : m_host(host) {}
    RunCleanup(const RunCleanup&) = delete;
    RunCleanup& operator=(const RunCleanup&) = delete;
    ~RunCleanup()
    {
        // A failure while restoring must not replace the error that ended the run.
        try {
            if (m_panelArmed) {
                m_host.setStatusText("");
                m_host.setStatusVisible(false);
                m_host.processMessages();
            }
        } catch (...) {
        }
        try {
            m_host.setWindowEnabled(true);
        } catch (...) {
        }
    }
    void armPanel() noexcept { m_panelArmed = true; }

private:
    UpdateHost& m_host;
    bool m_panelArmed = false;
};

void replaceFirst(std::string& text, const std::string& what, const std::string& with)
{
    const auto at = text.find(what);
    if (at != std::string::npos)
        text.replace(at, what.size(), with);
}

} // namespace

UpdatePipeline::UpdatePipeline(AppPaths paths, UpdateEnvironment environment, UpdateHost& host,
                               DesktopBackend& desktop)
    : m_paths(std::move(paths)), m_env(environment), m_host(host), m_desktop(desktop), m_steps(m_realSteps),
      m_workAhead(true)
{
    if (m_env.clock == nullptr)
        throw OrbiclockError("The update needs a clock");
}

UpdatePipeline::UpdatePipeline(AppPaths paths, UpdateEnvironment environment, UpdateHost& host,
                               DesktopBackend& desktop, UpdateSteps& steps)
    : m_paths(std::move(paths)), m_env(environment), m_host(host), m_desktop(desktop), m_steps(steps),
      m_workAhead(false)
{
    if (m_env.clock == nullptr)
        throw OrbiclockError("The update needs a clock");
}

void UpdatePipeline::run(LocationCursor& locations, std::int32_t visibleCount)
{
    // One update of an application folder at a time; a run started meanwhile waits here. What a killed
    // run left behind goes (a temporary whose writer still runs is never touched).
    const ExclusiveLock folderLock(m_paths.updateLock());
    removeStaleTemporaries(m_paths.outputDir());
    removeStaleTemporaries(m_paths.imageFolder());

    const auto showStatus = [this](const char* text) {
        m_host.setStatusText(text);
        m_host.processMessages();
    };

    m_host.setWindowEnabled(false);
    RunCleanup cleanup(m_host);

    showStatus(status::kScreenSize);
    m_host.setStatusVisible(true);
    const BackgroundLayout background = chooseBackground(m_env.screen);
    const OverlayFiles overlayFiles{m_paths.sunTable(), m_paths.dotsOverlay(background.width),
                                    m_paths.solidOverlay(background.width)};

    cleanup.armPanel();
    showStatus(status::kLoadingTemplate);
    std::string pageText = readPageTemplate(m_paths.pageTemplate());
    // Images begun ahead; destroying them unsaved, on any way out, waits for the worker and writes nothing.
    std::optional<DaylightOverlayBuild> overlaysAhead;
    {
        showStatus(status::kSunTable);
        TLocation gmtLocation("GMT", 0.0, 0.0, 0.0, 0.0);
        WallpaperModel model;
        std::exception_ptr pageError;
        if (m_workAhead) {
            // The page needs nothing of the sun table, so it is built while the table's rows are
            // computed. It still counts as the next step: the table is written first, its error comes
            // first, and the page's error is raised at the page's step.
            SunTableBuild table(m_paths.sunTable(), *m_env.clock, gmtLocation);
            TLocation pageLocation = gmtLocation; // the page's own; the table's rows have theirs
            try {
                buildPage(locations, visibleCount, background, pageText, pageLocation, model);
            } catch (...) {
                pageError = std::current_exception();
            }
            table.write();
            // The overlays need the sun table and nothing of the page: they are painted meanwhile.
            try {
                overlaysAhead.emplace(overlayFiles, background.mapScale, m_env.overlay);
            } catch (...) {
                // Nothing begun (out of memory): the overlay step builds them whole and meets the failure.
            }
        } else {
            m_steps.writeSunTable(m_paths.sunTable(), *m_env.clock, gmtLocation);
        }

        showStatus(status::kLocations);
        if (!m_workAhead)
            buildPage(locations, visibleCount, background, pageText, gmtLocation, model);
        else if (pageError)
            std::rethrow_exception(pageError);

        showStatus(status::kSavingPage);
        writeFileAtomically(m_paths.page(), pageText);
        // The native desktop draws from the model: it goes with every page.
        writeFileAtomically(m_paths.wallpaperModel(), formatWallpaperModel(model));
        m_host.setLocationsChanged(false);
    } // the GMT location and the page text go here, on success and on failure alike

    locations.first();

    showStatus(status::kDaylightCurve);
    if (overlaysAhead)
        overlaysAhead->save();
    else
        m_steps.buildDaylightOverlays(overlayFiles, background.mapScale, m_env.overlay);

    showStatus(status::kDesktop);
    m_desktop.install(WallpaperOutputs{m_paths.page(), m_paths.outputDir()});
}

void UpdatePipeline::buildPage(LocationCursor& locations, std::int32_t visibleCount,
                               const BackgroundLayout& background, std::string& pageText, TLocation& gmtLocation,
                               WallpaperModel& model)
{
    const TLocationRec gmtRec = GmtReferenceRecord();

    locations.first();
    TLocationRec currentRec;
    bool currentPlaceOnMap = false;
    if (!locations.eof()) {
        const LocationRow& row = locations.current();
        currentRec = locationRecFromRow(row);
        currentPlaceOnMap = row.PosY != 0 && row.PosX != 0;
    }

    const LocationOffset toGmt = ComputeLocationOffset(currentRec, gmtRec, *m_env.clock);
    replaceFirst(pageText, kOffsetPlaceholder, signedWholeHours(toGmt.Hours));
    const auto currentOffsetHours = static_cast<double>(
        -(static_cast<long double>(toGmt.Hours) + static_cast<long double>(toGmt.Minutes) / 60.0L));

    const std::string appDirUrl = m_paths.appDirUrl();
    PageContext page{pageText,   background,         appDirUrl,         m_env.overlay, gmtRec,
                     currentRec, currentOffsetHours, currentPlaceOnMap, gmtLocation,   locations,
                     *m_env.clock};
    page.screen = m_env.screen;
    page.visibleCount = visibleCount;
    page.model = &model;
    m_steps.buildPageContents(page);
}

} // namespace orbiclock
