/*
 * Drives MainController through its command-line modes and a few window actions, against a
 * temporary application folder with a tiny page template and a forty-row place database.
 * RecordingDesktop takes the desktop step's place. It logs each install or remove call and can be
 * told to throw DesktopError. This lets the tests see which modes reach the desktop, whether the
 * page exists by then, and what happens when a step fails. Each controller is constructed, then
 * FormCreate opens its table before any mode or action runs.
 */
#include "controller/MainController.h"

#include "astro/Clock.h"
#include "astro/DateTime.h"
#include "astro/PosixTimeZone.h"
#include "astro/SystemTimeZoneInfo.h"
#include "controller/CommandLineModes.h"
#include "update/DesktopBackend.h"
#include "support/QuietUpdateHost.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace orbiclock {
namespace {

namespace fs = std::filesystem;

/// Our own seam: records what the desktop step was asked to do and can be told to fail.
class RecordingDesktop final : public DesktopBackend {
public:
    // Records the page and folder it was given, and whether the page file already existed at that
    // moment, before any failure is thrown.
    void install(const WallpaperOutputs& outputs) override
    {
        calls.push_back("install " + outputs.page.string() + " from " + outputs.outputFolder.string());
        pageSeenAtInstall = fs::exists(outputs.page);
        // failure is both flag and message: null lets the call succeed, and any text is thrown as
        // the error's message.
        if (failure)
            throw DesktopError(failure);
    }
    void remove() override
    {
        calls.push_back("remove");
        if (failure)
            throw DesktopError(failure);
    }
    std::vector<std::string> calls;
    bool pageSeenAtInstall = false;
    const char* failure = nullptr;
};

// Runs one or more SQL statements. On failure the message sqlite3 allocated is copied, then freed,
// then thrown; a null message gets generic text.
void exec(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error != nullptr ? error : "sqlite error";
        sqlite3_free(error);
        throw std::runtime_error(text);
    }
}

/// A place database of `rows` places (IDX 0 …) at `file`, from the shipped schema.
void createPlaces(const fs::path& file, int rows)
{
    fs::create_directories(file.parent_path());
    // The schema comes from the source tree, so the test table has the same columns as the shipped
    // one.
    std::ifstream schemaFile(std::string(ORBICLOCK_SOURCE_DIR) + "/data/UserLocations.schema.sql");
    std::stringstream schema;
    schema << schemaFile.rdbuf();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    exec(db, schema.str());
    exec(db, "BEGIN");
    // All inserts share one transaction. Row i gets IDX i, name "Place i", offset i % 5, latitude
    // 10 + i, longitude 100 - 9i and positions 300 + i and 400 + i; for example, row 2 has offset
    // 2, latitude 12 and longitude 82.
    for (int i = 0; i < rows; ++i)
        exec(db, "INSERT INTO UserLocations (IDX, name_City, GMT, Latitude, Longitude, PosX, PosY) VALUES (" +
                     std::to_string(i) + ", 'Place " + std::to_string(i) + "', " + std::to_string(i % 5) + ", " +
                     std::to_string(10 + i) + ", " + std::to_string(100 - 9 * i) + ", " + std::to_string(300 + i) +
                     ", " + std::to_string(400 + i) + ")");
    exec(db, "COMMIT");
    sqlite3_close(db);
}

/// An application folder with a space in its name: a small template and forty places.
class MainControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Tests call SetUp again inside loops, so the folder is emptied first and every file is
        // rebuilt from scratch.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        std::ofstream(m_paths.pageTemplate(), std::ios::binary)
            << "<html><clock_defs></clock_defs><clock_attribs></attribs><clock_times></clock_times>"
               "<clock_pos></clock_pos>%%VARO%%Clock0GMTOffset</html>";
        createPlaces(m_paths.placeDatabase(), 40);
        fs::create_directories(m_paths.imageFolder());
    }

    MainWindowServices services(DesktopBackend* desktop)
    {
        // Every controller sees the same fixed clock, a 1920x1080 screen and a CET rule as the
        // system zone; desktop may be null to model a system without one.
        MainWindowServices s{m_paths, &m_clock, ScreenSize{1920, 1080}, desktop};
        s.systemTimeZone = [] {
            return timeZoneInformationFromPosix(parsePosixTimeZone("CET-1CEST,M3.5.0,M10.5.0/3"), "TZ=test");
        };
        return s;
    }

    testsupport::TempFolder m_temp{"orbiclock controller"}; // a space in every path
    fs::path m_dir = m_temp.path();
    AppPaths m_paths{m_dir / "Orbiclock", PathEnvironment{}};
    FixedClock m_clock{encodeDate(2024, 6, 1) + 0.5};
    testsupport::QuietUpdateHost m_view; // the command line has nothing to show either
    RecordingDesktop m_desktop;
};

TEST_F(MainControllerTest, EachModeAsksTheDesktopForItsStepsOnly)
{
    struct Case {
        const char* name;
        RunMode mode;
        std::vector<std::string> calls;
        bool builds;
    };
    // Built in the same format RecordingDesktop records, so calls compare as plain strings.
    const std::string install = "install " + m_paths.page().string() + " from " + m_paths.appDir().string();
    // Only update and first run build the page, sun table and overlays and then install. Remove
    // only asks the desktop to remove, and an unrecognised mode does nothing.
    const Case cases[] = {
        {"autoupdate", RunMode::AutoUpdate, {install}, true},
        {"firstrun", RunMode::FirstRun, {install}, true},
        {"remove", RunMode::Remove, {"remove"}, false},
        {"unrecognised", RunMode::Unrecognised, {}, false},
    };
    for (const Case& c : cases) {
        // The previous case's outputs are deleted, so each case's existence checks reflect its own
        // run only.
        for (const fs::path& output : {m_paths.page(), m_paths.sunTable(), m_paths.dotsOverlay(1600),
                                       m_paths.solidOverlay(1600)})
            fs::remove(output);
        RecordingDesktop desktop;
        MainController controller(services(&desktop), m_view);
        controller.FormCreate();
        runCommandLineOperations(c.mode, controller);
        EXPECT_EQ(desktop.calls, c.calls) << c.name;
        EXPECT_EQ(fs::exists(m_paths.page()), c.builds) << c.name;
        EXPECT_EQ(fs::exists(m_paths.sunTable()), c.builds) << c.name;
        EXPECT_EQ(fs::exists(m_paths.dotsOverlay(1600)) && fs::exists(m_paths.solidOverlay(1600)), c.builds)
            << c.name;
        if (c.builds) {
            EXPECT_TRUE(desktop.pageSeenAtInstall) << c.name << ": the page is written before the desktop step";
        }
    }
}

TEST_F(MainControllerTest, FirstRunClearsTheWallpaperWhenTheRebuildFailsBeforeTheDesktop)
{
    struct Case {
        const char* name;
        bool templateMissing;
        const char* desktopFailure;
        std::vector<std::string> calls;
    };
    const std::string install = "install " + m_paths.page().string() + " from " + m_paths.appDir().string();
    // A missing template fails the rebuild before the desktop is reached, after which first run
    // asks for removal. A failing desktop leaves just the install call, and in both cases the mode
    // throws.
    const Case cases[] = {
        {"rebuildFails", true, nullptr, {"remove"}},
        {"desktopFails", false, "Desktop (test): cannot show", {install}},
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.templateMissing)
            fs::remove(m_paths.pageTemplate());
        RecordingDesktop desktop;
        desktop.failure = c.desktopFailure;
        MainController controller(services(&desktop), m_view);
        controller.FormCreate();
        EXPECT_ANY_THROW(runCommandLineOperations(RunMode::FirstRun, controller)) << c.name;
        EXPECT_EQ(desktop.calls, c.calls) << c.name;
        // An offset of 1.0 is the CET rule the services inject, showing that the zone was imported
        // before either failure.
        EXPECT_EQ(controller.tblLocations().current().GMT, 1.0) << c.name << ": the zone is imported first";
    }
}

TEST_F(MainControllerTest, DesktopErrorEndsTheModeWithItsMessageOnOneLine)
{
    m_desktop.failure = "Desktop (X11, desktop host): cannot start /app/orbiclock-desktop: No such file or directory";
    std::vector<std::string> reported;
    // The reporter only counts its calls: the error must be reported exactly once, while its text
    // goes to stderr prefixed with "Orbiclock: ".
    const CommandLineRun run{RunMode::AutoUpdate, [&](std::exception_ptr) { reported.emplace_back("report"); }, {}};
    testing::internal::CaptureStderr();
    const int status = runCommandLineMode(run, services(&m_desktop));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "Orbiclock: " + std::string(m_desktop.failure) + "\n");
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_TRUE(fs::exists(m_paths.page())) << "what the update wrote stays";
}

TEST_F(MainControllerTest, WithoutADesktopTheUpdateFailsAtItsLastStep)
{
    // With a null desktop, the update still writes the page and fails only at the desktop step
    // with a fixed message; removal fails the same way.
    MainController controller(services(nullptr), m_view);
    controller.FormCreate();
    try {
        controller.btnUpdateClick();
        FAIL() << "no error";
    } catch (const DesktopError& error) {
        EXPECT_STREQ(error.what(), "No desktop installation is available on this system");
    }
    EXPECT_TRUE(fs::exists(m_paths.page()));
    EXPECT_THROW(controller.RemoveWallpaper(), DesktopError);
}

TEST_F(MainControllerTest, VisibleCountReopensTheTableOnlyWhenItChanges)
{
    MainController controller(services(&m_desktop), m_view);
    controller.FormCreate();
    // Forty rows give a maximum of 39, the highest IDX.
    ASSERT_EQ(controller.spinNumCities().maximum(), 39);
    struct Step {
        std::int32_t value;
        bool changed;
        std::size_t rows;
    };
    const std::int32_t start = controller.spinNumCities().value();
    // The spinner clamps into [10, 39]; the rows shown are IDX 0 up to its value.
    const Step steps[] = {{12, start != 12, 13}, {12, false, 13}, {100, true, 40}, {-3, true, 11}, {5, false, 11}};
    // The first step changes nothing if the start value was already 12. 100 clamps to 39 and shows
    // 40 rows, -3 clamps to 10 and shows 11, and 5 also clamps to 10, so that step reports no
    // change.
    for (const Step& s : steps) {
        EXPECT_EQ(controller.setVisibleCount(s.value), s.changed) << s.value;
        ASSERT_TRUE(controller.tblLocations().isOpen()) << s.value;
        EXPECT_EQ(controller.tblLocations().rows().size(), s.rows) << s.value;
    }
}

TEST_F(MainControllerTest, SettingsGoWhereThePathsSay)
{
    MainController controller(services(&m_desktop), m_view);
    controller.FormCreate();
    controller.setVisibleCount(17);
    // Closing writes the settings, and the count set above must appear as MaxNumLocs=17 in the
    // file the paths name.
    EXPECT_EQ(controller.FormClose(), CloseDecision::Close);
    std::ifstream ini(m_paths.settingsFile(), std::ios::binary);
    std::stringstream text;
    text << ini.rdbuf();
    EXPECT_NE(text.str().find("MaxNumLocs=17"), std::string::npos) << text.str();
}

} // namespace
} // namespace orbiclock
