// The desktop process's own decisions with an injected clock, monitors, zone file and update program:
// when it renews the picture, when it runs the whole update, and what a failed update leaves.

#include "host/DesktopHost.h"

#include "base/AtomicFile.h"
#include "desktop/DesktopState.h"
#include "desktop/DesktopSurface.h"
#include "picture/WallpaperModelFile.h"
#include "support/ScopedTimeZone.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <fstream>
#include <utility>

namespace orbiclock {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

/// Records what it was asked to show.
class RecordingSurface final : public DesktopSurface {
public:
    std::string name() const override { return "test surface"; }
    void show(const std::vector<MonitorPicture>& pictures) override
    {
        ++shows;
        sizes.clear();
        for (const MonitorPicture& picture : pictures)
            sizes.push_back({picture.image.width, picture.image.height});
    }
    void clear(std::uint32_t) override { ++clears; }
    std::string takeNotice() override { return std::exchange(notice, std::string()); }

    std::string notice; ///< given to the host once, at its next renewal
    int shows = 0;
    int clears = 0;
    std::vector<std::pair<int, int>> sizes;
};

Monitor monitor(int width, int height, int x = 0)
{
    Monitor m;
    m.x = x;
    m.widthPx = width;
    m.heightPx = height;
    m.logicalWidth = width;
    m.logicalHeight = height;
    return m;
}

/// Runs the event loop for `ms` milliseconds: what was started meanwhile ends and is reported.
void spinFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

/// Runs the event loop until `done` or ten seconds.
bool spinUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

/// A portable application folder with a small model beside its page, the state naming that page, an
/// update program that writes down each run, and a zone file of its own.
class DesktopHostTriggers : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path app = m_root.path() / "app";
        fs::create_directories(app);
        fs::copy_file(fs::path(ORBICLOCK_APP_DIR) / "Orbiclock_TEMPLATE.html", app / "Orbiclock_TEMPLATE.html");
        fs::copy(fs::path(ORBICLOCK_APP_DIR) / "opt", app / "opt", fs::copy_options::recursive);
        PathEnvironment environment;
        environment.home = m_root.path().string();
        environment.xdgConfigHome = (m_root.path() / "config").string();
        m_paths = std::make_unique<AppPaths>(app / "Orbiclock", environment);

        WallpaperModel model;
        WallpaperClock clock;
        clock.number = 1;
        clock.posX = 800;
        clock.posY = 400;
        clock.name = "Somewhere";
        clock.sunMinutes = {300, 330, 1200, 1230};
        model.clocks.push_back(clock);
        model.builtDate = CivilDate {2026, 6, 1};
        ASSERT_EQ(replaceFileContents(m_paths->wallpaperModel(), formatWallpaperModel(model)), 0);
        ASSERT_EQ(replaceFileContents(m_paths->page(), "<html></html>"), 0);
        ASSERT_EQ(saveDesktopState(m_paths->desktopStateFile(), DesktopState {DesktopBackgroundColor, m_paths->page().string()}),
                  0);
        std::ofstream(m_zoneFile) << "zone";
        setUpdateExit(0);
    }

    /// The update program: appends its arguments to a file, does `also`, then exits with `status`.
    void setUpdateExit(int status, const std::string& also = "")
    {
        std::ofstream(m_update) << "#!/bin/sh\necho \"$@\" >> " << m_runs.string() << "\n" << also << "\nexit " << status << "\n";
        fs::permissions(m_update, fs::perms::owner_all);
    }

    int updateRuns() const
    {
        std::ifstream in(m_runs);
        int lines = 0;
        for (std::string line; std::getline(in, line);)
            lines += line == "-autoupdate" ? 1 : 0;
        return lines;
    }

    std::unique_ptr<DesktopHost> makeHost()
    {
        DesktopHost::Options options;
        options.clock = [this] { return m_now; };
        options.monitors = [this] { return m_monitors; };
        options.zoneFile = m_zoneFile;
        options.updateProgram = m_update;
        options.choice = "test";
        options.screenOff = [this] { return m_screenOff; };
        options.inputsQuiet = m_inputsQuiet;
        return std::make_unique<DesktopHost>(*m_paths, DesktopSession::forDisplay(*m_paths, ""), m_surface, options);
    }

    testsupport::ScopedTimeZone m_zone {"UTC"};
    testsupport::TempFolder m_root;
    std::unique_ptr<AppPaths> m_paths;
    fs::path m_zoneFile = m_root.path() / "localtime";
    fs::path m_update = m_root.path() / "update.sh";
    fs::path m_runs = m_root.path() / "runs.txt";
    WallClock::time_point m_now = WallClock::time_point(sys_days(2026y / 6 / 1)) + hours(23) + minutes(58);
    std::vector<Monitor> m_monitors {monitor(1024, 768)};
    RecordingSurface m_surface;
    bool m_screenOff = false;
    milliseconds m_inputsQuiet {2000};
};

TEST_F(DesktopHostTriggers, MidnightRunsTheUpdateOnceAndTheMinutesRenewThePicture)
{
    auto host = makeHost();
    host->start();
    ASSERT_EQ(m_surface.shows, 1);

    m_now += minutes(1); // 23:59
    host->onMinute(false);
    EXPECT_EQ(m_surface.shows, 2) << "an ordinary minute renews the picture";
    EXPECT_EQ(updateRuns(), 0);

    m_now += minutes(1); // midnight: the sun times are yesterday's
    host->onMinute(false);
    EXPECT_TRUE(spinUntil([&] { return updateRuns() == 1; })) << "the update did not run at midnight";
}

TEST_F(DesktopHostTriggers, ASurfacesNoticeIsLoggedOnce)
{
    auto host = makeHost();
    m_surface.notice = "images instead of the live view: no package";
    ::testing::internal::CaptureStderr();
    host->start();
    m_now += minutes(1);
    host->onMinute(false);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(m_surface.shows, 2);
    const std::string line = "orbiclock-desktop: images instead of the live view: no package\n";
    const std::size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "logged more than once:\n" << log;
}

TEST_F(DesktopHostTriggers, FailedUpdateKeepsThePictureAndIsNotRunEveryMinute)
{
    setUpdateExit(1);
    auto host = makeHost();
    host->start();
    m_now += minutes(2); // past midnight
    host->onMinute(false);
    ASSERT_TRUE(spinUntil([&] { return updateRuns() == 1; }));
    spinFor(500); // let it finish and be reported
    const int shows = m_surface.shows;
    for (int i = 0; i < 5; ++i) {
        m_now += minutes(1);
        host->onMinute(false);
    }
    spinFor(500);
    EXPECT_EQ(updateRuns(), 1) << "a failing update is not run again each minute";
    EXPECT_EQ(m_surface.shows, shows + 5) << "the picture goes on being renewed meanwhile";
    EXPECT_EQ(m_surface.clears, 0) << "nothing was taken off the desktop";

    m_now += minutes(10);
    host->onMinute(false);
    EXPECT_TRUE(spinUntil([&] { return updateRuns() == 2; })) << "tried again after the pause";
}

TEST_F(DesktopHostTriggers, ClockSetZoneChangeAndNewMonitorsAreFollowed)
{
    auto host = makeHost();
    m_now -= hours(2); // 21:58, far from midnight
    host->start();

    host->onMinute(true);
    EXPECT_TRUE(spinUntil([&] { return updateRuns() == 1; })) << "a clock that was set";

    std::ofstream(m_root.path() / "localtime.new") << "other";
    fs::rename(m_root.path() / "localtime.new", m_zoneFile);
    // The watch reports the new zone when the event loop gets to it, which a loaded machine may delay:
    // minutes go by until it has (an ordinary minute runs no update, so only the new zone can).
    bool updated = false;
    EXPECT_TRUE(spinUntil([&] {
        if (!updated) {
            m_now += minutes(1);
            host->onMinute(false);
            spinFor(100);
            updated = updateRuns() == 2;
        }
        return updated;
    })) << "a new system time zone";

    // A second monitor beside the first: both get pictures at the next minute, no update needed.
    m_monitors.push_back(monitor(800, 600, 1024));
    m_now += minutes(1);
    host->onMinute(false);
    EXPECT_EQ(m_surface.sizes, (std::vector<std::pair<int, int>> {{1024, 768}, {800, 600}}));
    spinFor(500);
    EXPECT_EQ(updateRuns(), 2);
    // The primary monitor resized: the page is laid out for it, so the whole update runs.
    m_monitors.front() = monitor(1280, 1024);
    m_now += minutes(1);
    host->onMinute(false);
    EXPECT_TRUE(spinUntil([&] { return updateRuns() == 3; }));
    EXPECT_EQ(m_surface.sizes.front(), (std::pair<int, int> {1280, 1024}));
}

TEST_F(DesktopHostTriggers, NothingIsDrawnWhileTheScreenSaverIsOnAndTheFirstSeenMinuteCatchesUp)
{
    auto host = makeHost();
    m_now -= hours(2);
    host->start();
    const int shows = m_surface.shows;
    m_screenOff = true;
    for (int i = 0; i < 3; ++i) {
        m_now += minutes(1);
        host->onMinute(false);
    }
    EXPECT_EQ(m_surface.shows, shows) << "drawn while nobody could see it";
    m_screenOff = false;
    m_now += seconds(10); // within the same minute as the last unseen wake
    host->onMinute(false);
    EXPECT_EQ(m_surface.shows, shows + 1) << "one catch-up renewal when the screen is seen again";
    EXPECT_EQ(updateRuns(), 0);
}

TEST_F(DesktopHostTriggers, AnUnlockedSessionCatchesUpAtOnceAndOnlyOnce)
{
    auto host = makeHost();
    m_now -= hours(2);
    host->start();
    const int shows = m_surface.shows;
    host->seenAgain();
    EXPECT_EQ(m_surface.shows, shows) << "nothing was missed, nothing to catch up";

    m_screenOff = true; // locked
    for (int i = 0; i < 2; ++i) {
        m_now += minutes(1);
        host->onMinute(false);
    }
    host->seenAgain();
    EXPECT_EQ(m_surface.shows, shows) << "still locked: drawn for nobody";

    m_screenOff = false; // unlocked, between two minutes
    m_now += seconds(20);
    host->seenAgain();
    EXPECT_EQ(m_surface.shows, shows + 1) << "the minutes missed were not caught up when the session was unlocked";
    host->seenAgain();
    EXPECT_EQ(m_surface.shows, shows + 1) << "caught up twice";
}

TEST_F(DesktopHostTriggers, ChangedPlacesOrSettingsRunTheUpdateOnceAndItsOwnWritesAreNotNews)
{
    // The update writes the settings file, as a first run creating it does.
    setUpdateExit(0, "echo MaxNumLocs=5 >> '" + m_paths->settingsFile().string() + "'");
    m_inputsQuiet = milliseconds(3000);
    auto host = makeHost();
    m_now -= hours(2);
    host->start();
    const fs::path places = m_paths->placeDatabase();
    ASSERT_TRUE(fs::is_directory(places.parent_path())) << "the host did not make the folder it watches";

    // A burst of writes, as a settings window saving places and settings: one update after it.
    for (int i = 0; i < 4; ++i) {
        std::ofstream(places, std::ios::app) << "row " << i << "\n";
        std::ofstream(m_paths->settingsFile(), std::ios::app) << "; edit " << i << "\n";
        spinFor(50);
    }
    EXPECT_EQ(updateRuns(), 0) << "ran before the writes were quiet";
    ASSERT_TRUE(spinUntil([&] { return updateRuns() == 1; })) << "the changed places were not followed";
    spinFor(4000); // its own write to the settings has had the time to come back as news, if it did
    EXPECT_EQ(updateRuns(), 1) << "the update's own write ran it again";

    // Places replaced whole, as an atomic writer does: followed too.
    std::ofstream(places.string() + ".tmp") << "new places\n";
    fs::rename(places.string() + ".tmp", places);
    EXPECT_TRUE(spinUntil([&] { return updateRuns() == 2; }));
    EXPECT_EQ(m_surface.clears, 0);
}

} // namespace
} // namespace orbiclock
