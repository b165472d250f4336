/*
 * Tests UpdatePipeline::run, which drives a fixed series of steps through an UpdateHost (window,
 * status panel, "locations changed" flag), an UpdateSteps object, a DesktopBackend and a
 * LocationCursor over the place rows. The fakes below all append to one shared Journal, so a test
 * can check the order of every status text, window toggle, step and install across a run. The
 * failure tests make one step throw and then check that the window is enabled again, the status is
 * cleared, and files are replaced only if their save was reached. WorkAheadTest runs the pipeline
 * built without a steps object against one given DefaultUpdateSteps and compares the files they
 * write byte for byte.
 */
#include "update/UpdatePipeline.h"

#include "update/DesktopBackend.h"

#include "astro/Clock.h"
#include "astro/DateTime.h"
#include "astro/Location.h"
#include "base/OrbiclockError.h"
#include "places/LocationRow.h"
#include "overlays/DaylightOverlays.h"
#include "page/PageContext.h"
#include "picture/WallpaperModel.h"
#include "picture/WallpaperModelFile.h"
#include "suntable/SunTableFile.h"
#include "support/PlaceRows.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <utility>
#include <unistd.h>
#include <sys/stat.h>

namespace orbiclock {
namespace {

// Records every call of the pipeline in order, so a test can read the run's whole road.
struct Journal {
    // Each entry is a short tag such as "enable", "page" or "status:<text>", appended in call
    // order.
    std::vector<std::string> events;
    void add(std::string e) { events.push_back(std::move(e)); }
    bool has(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
    // Keeps only the text after the 7-character "status:" prefix and skips empty texts. The final
    // setStatusText("") therefore never shows, which is why the expected lists end with
    // status::kDesktop while the host's last text is "".
    std::vector<std::string> statusTexts() const
    {
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e.rfind("status:", 0) == 0 && e.size() > 7)
                out.push_back(e.substr(7));
        return out;
    }
};

// Each override stores the last value in a public field and journals the call. statusText starts
// as "untouched", so an empty text at the end proves the pipeline cleared it.
class FakeHost final : public UpdateHost {
public:
    explicit FakeHost(Journal& j) : m_j(j) {}
    void setWindowEnabled(bool on) override
    {
        enabled = on;
        m_j.add(on ? "enable" : "disable");
    }
    void setStatusText(const std::string& text) override
    {
        statusText = text;
        m_j.add("status:" + text);
    }
    void setStatusVisible(bool on) override
    {
        statusVisible = on;
        m_j.add(on ? "panel:show" : "panel:hide");
    }
    void processMessages() override { m_j.add("messages"); }
    void setLocationsChanged(bool on) override
    {
        locationsChanged = on;
        m_j.add(on ? "changed:true" : "changed:false");
    }
    bool enabled = true;
    bool statusVisible = false;
    // Starts true: the failure test expects it to stay true unless the run got past the page save,
    // where it turns false.
    bool locationsChanged = true;
    std::string statusText = "untouched";

private:
    Journal& m_j;
};

// Names the fake step that throws; Desktop is passed to FakeDesktop rather than FakeSteps.
enum class FailAt { Nothing, SunTable, Page, Overlays, Desktop };

// Records each step call and copies the values the pipeline hands in, so tests can check the page
// context and overlay arguments after the run.
class FakeSteps final : public UpdateSteps {
public:
    FakeSteps(Journal& j, FailAt failAt) : m_j(j), m_failAt(failAt) {}
    void writeSunTable(const std::filesystem::path& file, const Clock&, TLocation& gmt) override
    {
        // The entry carries the file name and the GMT location's name, matching
        // "sunTable:riseset.txt:GMT" in the order test.
        m_j.add("sunTable:" + file.filename().string() + ":" + gmt.Name);
        if (m_failAt == FailAt::SunTable)
            throw FileError("sun table failed");
    }
    void buildPageContents(PageContext& page) override
    {
        m_j.add("page");
        seenCurrentRec = page.currentRec;
        seenOnMap = page.currentPlaceOnMap;
        seenOffsetHours = page.currentOffsetHours;
        seenAppDirUrl = page.appDirUrl;
        seenScreen = page.screen;
        seenVisibleCount = page.visibleCount;
        // The model pointer may be null. When it is set, the fake fills the two fields that
        // WritesTheModelTheStepsFilledBesideThePage reads back from the saved model file.
        if (page.model != nullptr) {
            page.model->visibleCount = page.visibleCount;
            page.model->diffFromGMT = page.currentOffsetHours;
        }
        // Appended after the pipeline has already turned the template's line ends into CRLF, so
        // the saved page ends with this line.
        page.pageText += "<!-- built -->\r\n";
        if (m_failAt == FailAt::Page)
            throw OrbiclockError("page failed");
    }
    void buildDaylightOverlays(const OverlayFiles& files, double mapScale, OverlaySize overlay) override
    {
        // The entry carries the dots file name and the overlay width, 1390 from the fixture's
        // environment().
        m_j.add("overlays:" + files.dots.filename().string() + ":" + std::to_string(overlay.width));
        seenOverlayFiles = files;
        seenMapScale = mapScale;
        if (m_failAt == FailAt::Overlays)
            throw OrbiclockError("overlays failed");
    }
    // The -99 and -1 starting values show when a step was never reached.
    TLocationRec seenCurrentRec;
    bool seenOnMap = false;
    double seenOffsetHours = -99;
    std::string seenAppDirUrl;
    ScreenSize seenScreen;
    std::int32_t seenVisibleCount = -99;
    OverlayFiles seenOverlayFiles;
    double seenMapScale = -1;

private:
    Journal& m_j;
    FailAt m_failAt;
};

/// Our own seam: records the desktop step and can fail it.
class FakeDesktop final : public DesktopBackend {
public:
    // Throws DesktopError from install only when fail is true; remove never throws.
    FakeDesktop(Journal& j, bool fail = false) : m_j(j), m_fail(fail) {}
    void install(const WallpaperOutputs& outputs) override
    {
        m_j.add("install:" + outputs.page.filename().string());
        seen = outputs;
        if (m_fail)
            throw DesktopError("desktop failed");
    }
    // Nothing in the run is expected to call remove; the order test checks it is absent.
    void remove() override { m_j.add("remove"); }
    WallpaperOutputs seen;

private:
    Journal& m_j;
    bool m_fail;
};

// Cursor over an in-memory vector. With open false every call throws the same message as a closed
// dataset, which is how the tests make the page step fail.
class VectorCursor final : public LocationCursor {
public:
    explicit VectorCursor(std::vector<LocationRow> rows, bool open = true) : m_rows(std::move(rows)), m_open(open) {}
    void first() override
    {
        // The first call comes from the page step: a test may look at the files then.
        if (onFirstCall)
            std::exchange(onFirstCall, nullptr)();
        check();
        m_at = 0;
    }
    void next() override
    {
        check();
        ++m_at;
    }
    bool eof() const override
    {
        check();
        return m_at >= m_rows.size();
    }
    const LocationRow& current() const override
    {
        check();
        // at() throws std::out_of_range if read past the end.
        return m_rows.at(m_at);
    }
    // Lets a test see where the pipeline left the cursor.
    std::size_t position() const { return m_at; }
    std::function<void()> onFirstCall;

private:
    void check() const
    {
        if (!m_open)
            throw OrbiclockError("Cannot perform this operation on a closed dataset");
    }
    std::vector<LocationRow> m_rows;
    bool m_open;
    // Starts at 3, not 0, so position() == 0 after a run proves the pipeline called first() again.
    std::size_t m_at = 3;
};

// A mapPosition with 0 in either coordinate makes the place count as off the map (see
// CurrentPlaceValues).
LocationRow place(std::int32_t idx, const char* name, double gmt, std::int32_t posX, std::int32_t posY)
{
    return testsupport::PlaceRow().idx(idx).city(name).gmt(gmt).mapPosition(posX, posY);
}

std::string slurp(const std::filesystem::path& p)
{
    // Binary mode keeps CR bytes, so CRLF checks are exact; a missing file reads as an empty
    // string.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The names and contents of a folder's files, sorted; folders end in "/".
std::vector<std::string> folderListing(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : "=" + slurp(entry.path())));
    // Sorted because directory_iterator gives no set order.
    std::sort(names.begin(), names.end());
    return names;
}

class UpdatePipelineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears what earlier cases left behind; the looped failure tests call SetUp again before
        // each case.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        // The placeholder appears twice; the tests expect only its first occurrence to be
        // replaced.
        std::ofstream(m_paths.pageTemplate(), std::ios::binary)
            << "<html>\n<script>var off = %%VARO%%Clock0GMTOffset; var again = %%VARO%%Clock0GMTOffset;</script>\n"
               "</html>";
    }
    void TearDown() override
    {
        ::chmod(m_dir.c_str(), 0755); // a case may have made it read-only
    }

    // The third value is the overlay size; its width 1390 appears in the overlays journal entry.
    UpdateEnvironment environment(ScreenSize screen = {1920, 1080}) { return {&m_clock, screen, {1390, 1200}}; }

    // Declaration order matters: m_dir is taken from m_temp and m_paths from m_dir, so these
    // members must stay in this order.
    testsupport::TempFolder m_temp{"orbiclock-pipeline"};
    std::filesystem::path m_dir = m_temp.path();
    AppPaths m_paths{m_dir / "Orbiclock", PathEnvironment{}};
    // A fixed clock keeps the real steps' output the same between the two runs that WorkAheadTest
    // compares.
    FixedClock m_clock{encodeDate(2024, 1, 15) + 0.5};
    Journal m_journal;
    FakeHost m_host{m_journal};
    FakeDesktop m_desktop{m_journal};
};

TEST_F(UpdatePipelineTest, RunsTheStepsInOrderWithTheirStatusTexts)
{
    FakeSteps steps(m_journal, FailAt::Nothing);
    UpdatePipeline pipeline(m_paths, environment(), m_host, m_desktop, steps);
    VectorCursor rows({place(0, "Kolkata", 5.5, 1100, 600), place(1, "Lima", -5, 470, 780)});
    pipeline.run(rows, 10);

    // The screen-size text comes first and the desktop text last; the empty text that clears the
    // panel is filtered out by statusTexts().
    const std::vector<std::string> expectedStatus = {status::kScreenSize, status::kLoadingTemplate, status::kSunTable,
                                                     status::kLocations,  status::kSavingPage,      status::kDaylightCurve,
                                                     status::kDesktop};
    EXPECT_EQ(m_journal.statusTexts(), expectedStatus);
    const auto& e = m_journal.events;
    // The window is disabled before anything else and enabled again as the very last call.
    EXPECT_EQ(e.front(), "disable");
    EXPECT_EQ(e.back(), "enable");
    // Index of the first matching event; an event that never happened yields events.size().
    const auto at = [&](const std::string& what) { return std::find(e.begin(), e.end(), what) - e.begin(); };
    EXPECT_LT(at("status:" + std::string(status::kScreenSize)), at("panel:show"));
    EXPECT_LT(at("sunTable:riseset.txt:GMT"), at("page"));
    // The locations-changed flag is cleared only after the page step, before the overlays are
    // built.
    EXPECT_LT(at("page"), at("changed:false"));
    EXPECT_LT(at("changed:false"), at("overlays:1600_background_dots.gif:1390"));
    EXPECT_LT(at("overlays:1600_background_dots.gif:1390"), at("install:Orbiclock.html"));
    EXPECT_LT(at("install:Orbiclock.html"), at("panel:hide"));
    EXPECT_FALSE(m_journal.has("remove"));
    EXPECT_EQ(m_desktop.seen.page, m_paths.page());
    EXPECT_EQ(m_desktop.seen.outputFolder, m_paths.appDir());
    EXPECT_TRUE(m_host.enabled);
    EXPECT_FALSE(m_host.statusVisible);
    EXPECT_EQ(m_host.statusText, "");
    // position() is 0 although VectorCursor starts at 3 and was read to the end of both rows, so
    // the pipeline rewound it.
    EXPECT_EQ(rows.position(), 0u) << "the table is back on its first row";
}

TEST_F(UpdatePipelineTest, FillsTheOffsetPlaceholderOnceAndSavesThePageWithCrLf)
{
    FakeSteps steps(m_journal, FailAt::Nothing);
    UpdatePipeline pipeline(m_paths, environment(), m_host, m_desktop, steps);
    VectorCursor rows({place(0, "Kolkata", 5.5, 1100, 600)});
    pipeline.run(rows, 20);

    const std::string page = slurp(m_paths.page());
    // Every "\n" became "\r\n" and a final CRLF was added after "</html>". Only the first
    // placeholder was filled: Kolkata at +5.5 hours gives "-5", the whole hours with the sign
    // turned.
    EXPECT_EQ(page, "<html>\r\n<script>var off = -5; var again = %%VARO%%Clock0GMTOffset;</script>\r\n</html>\r\n"
                    "<!-- built -->\r\n");
    EXPECT_DOUBLE_EQ(steps.seenOffsetHours, 5.5);
    EXPECT_TRUE(steps.seenOnMap);
    EXPECT_EQ(steps.seenCurrentRec.name_City, "Kolkata");
    // The 5.5-hour offset is split into 5 hours and 30 minutes on the current record.
    EXPECT_EQ(steps.seenCurrentRec.GMTHours, 5);
    EXPECT_EQ(steps.seenCurrentRec.GMTMinutes, 30);
    EXPECT_EQ(steps.seenAppDirUrl, m_paths.appDirUrl());
    // The app folder URL handed to the page step ends in a slash.
    EXPECT_EQ(steps.seenAppDirUrl.back(), '/');
    EXPECT_EQ(steps.seenScreen, (ScreenSize{1920, 1080}));
    EXPECT_EQ(steps.seenVisibleCount, 20);
}

TEST_F(UpdatePipelineTest, CurrentPlaceValues)
{
    struct Case {
        const char* name;
        std::vector<LocationRow> rows;
        const char* placeholder;
        double offsetHours;
        bool onMap;
    };
    // The first row is the current place. More traced values: -4 gives "+4", -3.5 gives "+3" and 0
    // gives "+0". A 0 in posX or posY puts the place off the map but keeps its offset. An empty
    // list gives offset 0, "+0" and off the map.
    const Case cases[] = {
        {"gmt", {place(0, "London", 0, 760, 400)}, "+0", 0.0, true},
        {"behindGmt", {place(0, "Caracas", -4, 500, 700)}, "+4", -4.0, true},
        {"halfHourBehind", {place(0, "St. John's", -3.5, 560, 420)}, "+3", -3.5, true},
        {"noPosX", {place(0, "Nowhere", 2, 0, 500)}, "-2", 2.0, false},
        {"noPosY", {place(0, "Nowhere", 2, 500, 0)}, "-2", 2.0, false},
        {"emptyList", {}, "+0", 0.0, false},
    };
    for (const auto& c : cases) {
        Journal journal;
        FakeHost host(journal);
        FakeSteps steps(journal, FailAt::Nothing);
        // All cases share m_paths, so each run overwrites the page that the next slurp reads.
        UpdatePipeline pipeline(m_paths, environment(), host, m_desktop, steps);
        VectorCursor rows(c.rows);
        pipeline.run(rows, 10);
        const std::string page = slurp(m_paths.page());
        EXPECT_NE(page.find(std::string("var off = ") + c.placeholder + ";"), std::string::npos) << c.name << page;
        EXPECT_DOUBLE_EQ(steps.seenOffsetHours, c.offsetHours) << c.name;
        EXPECT_EQ(steps.seenOnMap, c.onMap) << c.name;
    }
}

TEST_F(UpdatePipelineTest, OverlayFilesAndScaleFollowTheScreensBackground)
{
    struct Case {
        ScreenSize screen;
        std::int32_t backgroundWidth;
        double mapScale;
    };
    // Each screen picks a background width, and the map scale equals that width over 1600: 1600
    // gives 1.0, 1200 gives 0.75 and 640 gives 0.4.
    for (const Case& c : {Case{{1920, 1080}, 1600, 1.0}, Case{{1366, 768}, 1200, 0.75}, Case{{640, 480}, 640, 0.4}}) {
        FakeSteps steps(m_journal, FailAt::Nothing);
        UpdatePipeline pipeline(m_paths, environment(c.screen), m_host, m_desktop, steps);
        VectorCursor rows({place(0, "Paris", 1, 770, 390)});
        pipeline.run(rows, 10);
        EXPECT_EQ(steps.seenOverlayFiles.sunTable, m_paths.sunTable()) << c.screen.width;
        EXPECT_EQ(steps.seenOverlayFiles.dots, m_paths.dotsOverlay(c.backgroundWidth)) << c.screen.width;
        EXPECT_EQ(steps.seenOverlayFiles.solid, m_paths.solidOverlay(c.backgroundWidth)) << c.screen.width;
        EXPECT_DOUBLE_EQ(steps.seenMapScale, c.mapScale) << c.screen.width;
    }
}

// pageWritten says whether the page and model were replaced before the failure. changedAfter is
// the host's locations-changed flag at the end.
struct FailureCase {
    const char* name;
    FailAt failAt;
    bool templateMissing;
    bool tableClosed;
    bool pageWritten;
    bool changedAfter;
};

TEST_F(UpdatePipelineTest, EveryFailureRestoresTheWindowAndKeepsWhatWasWritten)
{
    // Failures up to and including the page step leave the old page and model, and the flag stays
    // true. Overlay and desktop failures come after the save, so both files are new and the flag
    // is false.
    const FailureCase cases[] = {
        {"templateMissing", FailAt::Nothing, true, false, false, true},
        {"sunTable", FailAt::SunTable, false, false, false, true},
        {"closedTable", FailAt::Nothing, false, true, false, true},
        {"page", FailAt::Page, false, false, false, true},
        {"overlays", FailAt::Overlays, false, false, true, false},
        {"desktop", FailAt::Desktop, false, false, true, false},
    };
    for (const auto& c : cases) {
        SetUp();
        // Old contents let the case tell whether the page and model were replaced.
        std::ofstream(m_paths.page(), std::ios::binary) << "old page";
        std::ofstream(m_paths.wallpaperModel(), std::ios::binary) << "old model";
        if (c.templateMissing)
            std::filesystem::remove(m_paths.pageTemplate());
        Journal journal;
        FakeHost host(journal);
        FakeSteps steps(journal, c.failAt);
        FakeDesktop desktop(journal, c.failAt == FailAt::Desktop);
        UpdatePipeline pipeline(m_paths, environment(), host, desktop, steps);
        VectorCursor rows({place(0, "Kolkata", 5.5, 1100, 600)}, !c.tableClosed);
        // Step, file and desktop errors alike reach the caller as OrbiclockError.
        EXPECT_THROW(pipeline.run(rows, 10), OrbiclockError) << c.name;
        EXPECT_TRUE(host.enabled) << c.name;
        EXPECT_FALSE(host.statusVisible) << c.name;
        EXPECT_EQ(host.statusText, "") << c.name;
        EXPECT_EQ(journal.events.back(), "enable") << c.name;
        EXPECT_EQ(host.locationsChanged, c.changedAfter) << c.name;
        // Only in the desktop case does the run get as far as install.
        EXPECT_EQ(journal.has("install:Orbiclock.html"), c.failAt == FailAt::Desktop) << c.name;
        const std::string page = slurp(m_paths.page());
        const std::string model = slurp(m_paths.wallpaperModel());
        if (c.pageWritten) {
            EXPECT_NE(page, "old page") << c.name;
            EXPECT_NE(model, "old model") << c.name << ": the model goes with the page";
        } else {
            EXPECT_EQ(page, "old page") << c.name;
            EXPECT_EQ(model, "old model") << c.name << ": the model stays with the old page";
        }
    }
}

TEST_F(UpdatePipelineTest, WritesTheModelTheStepsFilledBesideThePage)
{
    FakeSteps steps(m_journal, FailAt::Nothing);
    UpdatePipeline pipeline(m_paths, environment(), m_host, m_desktop, steps);
    VectorCursor rows({place(0, "Kolkata", 5.5, 1100, 600)});
    // 17 differs from the 10 used elsewhere, so the saved visibleCount clearly comes from this
    // run.
    pipeline.run(rows, 17);
    EXPECT_EQ(m_paths.wallpaperModel().parent_path(), m_paths.page().parent_path());
    const WallpaperModel model = readWallpaperModel(m_paths.wallpaperModel());
    EXPECT_EQ(model.visibleCount, 17);
    EXPECT_DOUBLE_EQ(model.diffFromGMT, 5.5);
}

TEST_F(UpdatePipelineTest, TemplateErrorNamesTheFileAndTheReason)
{
    std::filesystem::remove(m_paths.pageTemplate());
    FakeSteps steps(m_journal, FailAt::Nothing);
    UpdatePipeline pipeline(m_paths, environment(), m_host, m_desktop, steps);
    VectorCursor rows({});
    try {
        pipeline.run(rows, 10);
        FAIL() << "no error";
    } catch (const FileError& e) {
        // The message names the template path and gives the system reason.
        EXPECT_EQ(std::string(e.what()),
                  "Cannot open file \"" + m_paths.pageTemplate().string() + "\". No such file or directory");
    }
    // The run stops before the sun table step.
    EXPECT_FALSE(m_journal.has("sunTable:riseset.txt:GMT"));
}

TEST_F(UpdatePipelineTest, UnwritablePageKeepsTheOldPage)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root ignores file permissions";
    std::ofstream(m_paths.page(), std::ios::binary) << "old page";
    ::chmod(m_dir.c_str(), 0555);
    FakeSteps steps(m_journal, FailAt::Nothing);
    UpdatePipeline pipeline(m_paths, environment(), m_host, m_desktop, steps);
    VectorCursor rows({place(0, "Kolkata", 5.5, 1100, 600)});
    try {
        pipeline.run(rows, 10);
        FAIL() << "no error";
    } catch (const FileError& e) {
        // Only the start of the message is fixed; the system's reason follows it.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + m_paths.page().string() + "\". ", 0), 0u);
    }
    ::chmod(m_dir.c_str(), 0755);
    EXPECT_EQ(slurp(m_paths.page()), "old page");
    EXPECT_TRUE(m_host.locationsChanged);
}

TEST_F(UpdatePipelineTest, PageThatIsADirectoryIsNotReplaced)
{
    // Works as root too: a directory cannot be renamed over.
    std::filesystem::create_directory(m_paths.page());
    FakeSteps steps(m_journal, FailAt::Nothing);
    UpdatePipeline pipeline(m_paths, environment(), m_host, m_desktop, steps);
    VectorCursor rows({place(0, "Kolkata", 5.5, 1100, 600)});
    EXPECT_THROW(pipeline.run(rows, 10), FileError);
    EXPECT_TRUE(std::filesystem::is_directory(m_paths.page()));
    EXPECT_TRUE(m_host.locationsChanged);
    // No entry named like the page plus a dot may remain, so the save's temporary file is gone
    // after the failure.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
        EXPECT_EQ(entry.path().filename().string().find("Orbiclock.html."), std::string::npos)
            << "temporary file left behind: " << entry.path();
}

/// The real steps, which compute the sun table and the overlays on a worker thread while the page is
/// built, against the same steps run one after the other.
class WorkAheadTest : public UpdatePipelineTest {
protected:
    // Replaces the plain template with one that has the clock tags the real steps fill, and
    // creates the image folder for the overlays.
    void SetUp() override
    {
        UpdatePipelineTest::SetUp();
        std::ofstream(m_paths.pageTemplate(), std::ios::binary)
            << "<html><clock_defs></clock_defs><clock_attribs></attribs><clock_times></clock_times>"
               "<clock_pos></clock_pos>%%VARO%%Clock0GMTOffset</html>";
        std::filesystem::create_directories(m_paths.imageFolder());
    }

    // Kolkata, first, is the current place; the other two become the model's clocks.
    static std::vector<LocationRow> places()
    {
        return {place(0, "Kolkata", 5.5, 1100, 600), place(1, "Lima", -5, 470, 780), place(2, "Oslo", 1, 800, 300)};
    }

    /// The files of an update run one step after the other in a folder of its own, the folder's
    /// name replaced in the page so that the pages compare.
    std::vector<std::string> builtInSeries()
    {
        const std::filesystem::path dir = m_dir / "series";
        // The series run's images are listed from dir/opt, so that folder exists before the run.
        std::filesystem::create_directories(dir / "opt");
        const AppPaths paths(dir / "Orbiclock", PathEnvironment{});
        // The series root starts without a template, so the fixture's one is copied in.
        std::filesystem::copy_file(m_paths.pageTemplate(), paths.pageTemplate());
        Journal journal;
        FakeHost host(journal);
        FakeDesktop desktop(journal);
        // The steps run one after the other, as the reference for the default pipeline.
        DefaultUpdateSteps steps;
        UpdatePipeline pipeline(paths, environment(), host, desktop, steps);
        VectorCursor rows(places());
        pipeline.run(rows, 10);
        std::string page = slurp(paths.page());
        // Replaces every occurrence of the series folder's URL with the main folder's, searching
        // from the start each time, so the two pages can be compared.
        for (auto at = page.find(paths.appDirUrl()); at != std::string::npos; at = page.find(paths.appDirUrl()))
            page.replace(at, paths.appDirUrl().size(), m_paths.appDirUrl());
        // Writes the edited page back, so the listing and the slurp below both see it.
        std::ofstream(paths.page(), std::ios::binary | std::ios::trunc) << page;
        std::vector<std::string> files = folderListing(dir / "opt");
        files.push_back(slurp(paths.page()));
        files.push_back(slurp(paths.sunTable()));
        files.push_back(slurp(paths.wallpaperModel()));
        // Removed before the main run writes into m_dir.
        std::filesystem::remove_all(dir);
        return files;
    }

    // Same order as builtInSeries: image listing, page, sun table, model.
    std::vector<std::string> built() const
    {
        std::vector<std::string> files = folderListing(m_paths.imageFolder());
        files.push_back(slurp(m_paths.page()));
        files.push_back(slurp(m_paths.sunTable()));
        files.push_back(slurp(m_paths.wallpaperModel()));
        return files;
    }
};

TEST_F(WorkAheadTest, WritesByteForByteWhatTheStepsOneAfterTheOtherWrite)
{
    const std::vector<std::string> expected = builtInSeries();
    // Built without a steps object, which per the class comment uses the worker-thread steps.
    UpdatePipeline pipeline(m_paths, environment(), m_host, m_desktop);
    VectorCursor rows(places());
    pipeline.run(rows, 10);
    EXPECT_EQ(built(), expected);
    const WallpaperModel model = readWallpaperModel(m_paths.wallpaperModel());
    // Only two clocks: the current place is stored in model.current, not among the clocks.
    ASSERT_EQ(model.clocks.size(), 2u);
    EXPECT_EQ(model.clocks[0].name, "Lima");
    EXPECT_EQ(model.clocks[1].name, "Oslo");
    ASSERT_TRUE(model.current.has_value());
    EXPECT_EQ(model.current->city, "Kolkata");
    const std::vector<std::string> expectedStatus = {status::kScreenSize, status::kLoadingTemplate, status::kSunTable,
                                                     status::kLocations,  status::kSavingPage,      status::kDaylightCurve,
                                                     status::kDesktop};
    EXPECT_EQ(m_journal.statusTexts(), expectedStatus);
    EXPECT_TRUE(m_journal.has("install:Orbiclock.html"));
}

TEST_F(WorkAheadTest, NothingIsWrittenBeforeItsStep)
{
    // Old contents show whether the table or an image was written early.
    std::ofstream(m_paths.sunTable(), std::ios::binary) << "old table";
    std::ofstream(m_paths.solidOverlay(1600), std::ios::binary) << "old solid";
    const std::vector<std::string> imagesBefore = folderListing(m_paths.imageFolder());

    // While the page is built the table's rows are under way; from the table's step to the page's
    // save the overlay images are.
    std::string tableDuringPage;
    std::vector<std::string> imagesDuringPage;
    std::vector<std::string> imagesWhileSaving;
    VectorCursor rows(places());
    // The page step makes the first cursor call, so this captures the table and images while the
    // page is being built.
    rows.onFirstCall = [&] {
        tableDuringPage = slurp(m_paths.sunTable());
        imagesDuringPage = folderListing(m_paths.imageFolder());
    };
    class PeekingHost final : public UpdateHost {
    public:
        explicit PeekingHost(std::function<void(const std::string&)> onStatus) : m_onStatus(std::move(onStatus)) {}
        void setWindowEnabled(bool) override {}
        void setStatusText(const std::string& text) override { m_onStatus(text); }
        void setStatusVisible(bool) override {}
        void processMessages() override {}
        void setLocationsChanged(bool) override {}

    private:
        std::function<void(const std::string&)> m_onStatus;
    } host([&](const std::string& text) {
        if (text == status::kSavingPage)
            imagesWhileSaving = folderListing(m_paths.imageFolder());
    });
    UpdatePipeline pipeline(m_paths, environment(), host, m_desktop);
    pipeline.run(rows, 10);

    EXPECT_EQ(tableDuringPage, "old table");
    EXPECT_EQ(imagesDuringPage, imagesBefore);
    EXPECT_EQ(imagesWhileSaving, imagesBefore);
    // The overlays did run and changed the images after their step.
    EXPECT_NE(folderListing(m_paths.imageFolder()), imagesBefore) << "the images are saved at their step";
}

TEST_F(WorkAheadTest, EachStepsErrorComesAtItsStepAndLeavesTheLaterFilesAlone)
{
    struct Case {
        const char* name;
        bool pageFails;     ///< the place table is closed
        bool tableBlocked;  ///< a folder stands where the sun table goes
        bool dotsBlocked;   ///< a folder stands where the dots image goes
        const char* error;  ///< how the run's error begins
        const char* lastStatus;
    };
    // In bothFail the sun table step comes first, so its error wins over the closed table. In
    // dotsImageFails the error comes after the page save.
    const Case cases[] = {
        {"pageFails", true, false, false, "Cannot perform this operation on a closed dataset", status::kLocations},
        {"tableFails", false, true, false, "Cannot create file", status::kSunTable},
        {"bothFail", true, true, false, "Cannot create file", status::kSunTable},
        {"dotsImageFails", false, false, true, "Cannot create file", status::kDaylightCurve},
    };
    for (const Case& c : cases) {
        SetUp();
        std::ofstream(m_paths.page(), std::ios::binary) << "old page";
        std::ofstream(m_paths.solidOverlay(1600), std::ios::binary) << "old solid";
        if (c.tableBlocked)
            std::filesystem::create_directory(m_paths.sunTable());
        if (c.dotsBlocked)
            std::filesystem::create_directory(m_paths.dotsOverlay(1600));
        const std::vector<std::string> imagesBefore = folderListing(m_paths.imageFolder());
        Journal journal;
        FakeHost host(journal);
        FakeDesktop desktop(journal);
        UpdatePipeline pipeline(m_paths, environment(), host, desktop);
        VectorCursor rows(places(), !c.pageFails);
        std::string error;
        try {
            pipeline.run(rows, 10);
        } catch (const OrbiclockError& e) {
            error = e.what();
        }

        // Only the start of the message is checked, since the system reason follows it.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.name << ": " << error;
        // The last status shown names the step that failed.
        EXPECT_EQ(journal.statusTexts().back(), c.lastStatus) << c.name;
        EXPECT_TRUE(host.enabled) << c.name;
        EXPECT_FALSE(journal.has("install:Orbiclock.html")) << c.name;
        // Even when the dots image fails, no image is replaced, and the solid overlay keeps "old
        // solid".
        EXPECT_EQ(folderListing(m_paths.imageFolder()), imagesBefore) << c.name << ": no image was replaced";
        // Only dotsImageFails fails after the page save, so only there is the page new.
        EXPECT_EQ(slurp(m_paths.page()) == "old page", !c.dotsBlocked) << c.name;
        if (!c.tableBlocked) {
            const std::string table = slurp(m_paths.sunTable());
            // When its path is free, the table holds its full fixed count of newlines, so it was
            // completely written at its own step even though a later step failed.
            EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 1049)
                << c.name << ": the table is written at its step before a later error";
        }
    }
}

} // namespace
} // namespace orbiclock
