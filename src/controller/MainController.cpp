/*
 * Holds the main window's work without a window: the place store, the count spinner, the settings
 * file and each update run. FormCreate counts all rows to bound the spinner and loads the
 * settings, then reopens the store filtered to the spinner's value. Updates go through a
 * PipelineHost that passes window and status calls to the view but keeps the places-changed flag
 * here for FormClose.
 */
#include "controller/MainController.h"

#include "astro/Clock.h"
#include "base/OrbiclockError.h"
#include "update/DesktopBackend.h"

namespace orbiclock {

/// The pipeline's host: the window and status calls go to the view, the "places changed" flag stays
/// with the controller, which FormClose asks.
class MainController::PipelineHost final : public UpdateHost {
public:
    // Holds references, so it must not outlive the controller that owns both it and the flag.
    PipelineHost(UpdateHost& view, bool& locationsChanged) : m_view(view), m_locationsChanged(locationsChanged) {}
    void setWindowEnabled(bool enabled) override { m_view.setWindowEnabled(enabled); }
    void setStatusText(const std::string& text) override { m_view.setStatusText(text); }
    void setStatusVisible(bool visible) override { m_view.setStatusVisible(visible); }
    void processMessages() override { m_view.processMessages(); }
    void setLocationsChanged(bool changed) override { m_locationsChanged = changed; }

private:
    UpdateHost& m_view;
    bool& m_locationsChanged;
};

// m_services is declared before m_settings and m_host after m_locationsChanged, so the moved
// services and the flag already exist when used here.
MainController::MainController(MainWindowServices services, UpdateHost& view)
    : m_services(std::move(services)),
      m_settings(m_services.paths.settingsFile()),
      m_host(std::make_unique<PipelineHost>(view, m_locationsChanged))
{
    if (m_services.clock == nullptr)
        throw OrbiclockError("The main window needs a clock");
    m_store.setFile(m_services.paths.placeDatabase());
}

MainController::~MainController()
{
    m_store.close();
}

namespace {

/// Where no desktop was given: the update runs all the same and fails at its last step.
class NoDesktop final : public DesktopBackend {
public:
    void install(const WallpaperOutputs&) override { fail(); }
    void remove() override { fail(); }

private:
    [[noreturn]] static void fail() { throw DesktopError("No desktop installation is available on this system"); }
};

} // namespace

DesktopBackend& MainController::desktop() const
{
    // One static NoDesktop serves every controller without a desktop, so install and remove throw
    // DesktopError.
    static NoDesktop none;
    return m_services.desktop != nullptr ? *m_services.desktop : none;
}

void MainController::prepareTable()
{
    m_locationsChanged = false;
    m_store.setFiltered(false);
    m_store.open();
    // Example: 8 rows give a maximum of 7, which also lowers the minimum of 10 to 7; with bounds
    // 7..7 the loaded count is kept unclamped.
    m_spinner.setMaximum(m_store.recordCount() - 1);
    m_store.close();
    // Loaded after the maximum is set, since a stored count of 0 can fall back to that maximum.
    LoadSettings();
}

void MainController::openVisibleRows()
{
    m_store.setFilterMaxIdx(m_spinner.value());
    m_store.setFiltered(true);
    m_store.open();
}

void MainController::FormCreate()
{
    prepareTable();
    openVisibleRows();
}

void MainController::LoadSettings()
{
    m_overlay = applyStartupSettings(m_settings, m_services.screen.width, m_spinner).overlay;
}

bool MainController::setVisibleCount(std::int32_t value)
{
    const std::int32_t before = m_spinner.value();
    m_spinner.setValue(value);
    // An unchanged value, e.g. 70 clamped to an already reached maximum of 55, leaves the open
    // table alone.
    if (m_spinner.value() == before)
        return false;
    m_store.close();
    openVisibleRows();
    return true;
}

CloseDecision MainController::FormClose()
{
    m_settings.writeMaxNumLocs(m_spinner.value());
    if (!m_locationsChanged)
        return CloseDecision::Close;
    // Without a question callback the answer is taken as 7: 6 updates then closes, 7 closes, any
    // other answer keeps the window open.
    const int answer = m_services.askUpdateQuestion ? m_services.askUpdateQuestion() : 7;
    if (answer == 6)
        return CloseDecision::UpdateThenClose;
    return answer == 7 ? CloseDecision::Close : CloseDecision::StayOpen;
}

bool MainController::closeAndUpdateIfAsked()
{
    const CloseDecision decision = FormClose();
    if (decision == CloseDecision::UpdateThenClose)
        btnUpdateClick();
    return decision != CloseDecision::StayOpen;
}

void MainController::btnUpdateClick()
{
    // Built per run: the overlay size is fixed only once the settings are loaded.
    UpdatePipeline pipeline(m_services.paths, UpdateEnvironment{m_services.clock, m_services.screen, m_overlay},
                            *m_host, desktop());
    pipeline.run(m_store, m_spinner.value());
}

void MainController::RemoveWallpaper()
{
    desktop().remove();
}

void MainController::ImportSystemTimeZone()
{
    const SystemTimeZoneReading zone = m_services.systemTimeZone ? m_services.systemTimeZone() : readSystemTimeZone();
    m_store.first();
    const SystemTimeZoneImport imported = importSystemTimeZone(m_store.current(), zone.info);
    // What the row cannot hold is not an error: the import goes on, and the report file says why.
    if (m_services.reportError) {
        for (const std::string& note : zone.notes)
            m_services.reportError(std::make_exception_ptr(SystemTimeZoneNote(note)));
        for (const std::string& note : imported.notes)
            m_services.reportError(std::make_exception_ptr(SystemTimeZoneNote(zone.source + ": " + note)));
    }
    // Notes are reported before the row is overwritten; without reportError they are dropped.
    m_store.overwriteCurrent(imported.row);
}

} // namespace orbiclock
