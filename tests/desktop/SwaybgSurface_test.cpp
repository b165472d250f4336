// The swaybg surface against a starter that only records its programs: one swaybg per output, the new
// ones started and given their first frame before the old ones stop, never two left on one output, a
// new one that ends at once reported with the old ones kept, and none left after clear() or the
// surface's end.

#include "desktop/SwaybgSurface.h"

#include "support/FileText.h"
#include "support/TempFolder.h"
#include "update/DesktopBackend.h"

#include "FakeDesktopTools.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace orbiclock {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using testsupport::TempFolder;
using testsupport::filledPicture;

/// What the fake programs share with the test: the events in order and which programs still run.
struct ProgramLog {
    // Each start, stop and merged pause in the order they happened. Tests compare whole runs of
    // this list, so a start, stop or pause that moves shows up as a failure.
    std::vector<std::string> events;
    // Keyed by command line. A test that erases a line here makes that program look ended on its
    // own, without a stop event.
    std::set<std::string> alive;
    std::map<std::string, std::string> endedAtOnce; // command line → its problem, ended when started
    std::map<std::string, int> busyLooks;            // command line → looks it is not idle at first
};

// Stands in for one started program. All its state lives in the shared log, so the test can end it
// or inspect it without holding the object.
class FakeProgram final : public BackgroundProgram {
public:
    FakeProgram(std::shared_ptr<ProgramLog> log, std::string line, std::string problem)
        : m_log(std::move(log)), m_line(std::move(line)), m_problem(std::move(problem))
    {
        // Only a program without a preset problem counts as running. One with a problem is ended
        // from its very first look, which is how a swaybg that ends at once is modelled.
        if (m_problem.empty())
            m_log->alive.insert(m_line);
    }
    ~FakeProgram() override
    {
        // "stop" is logged only when the line was still alive. A program the test already erased,
        // or one that ended at once, leaves no stop event.
        if (m_log->alive.erase(m_line) != 0)
            m_log->events.push_back("stop " + m_line);
    }
    bool running() override { return m_log->alive.contains(m_line); }
    bool idle() override
    {
        // An ended program is never idle, so a waiting loop cannot take a dead program for a
        // settled one.
        if (!running())
            return false;
        int& busy = m_log->busyLooks[m_line];
        // Post-decrement compares the old count. With 4 stored, looks see 4, 3, 2, 1 and return
        // false, and the fifth sees 0 and returns true. An unknown line gets 0 from operator[] and
        // is idle from its first look.
        return busy-- <= 0;
    }
    // The problem text shows only once the program is no longer running, matching a real program
    // whose problem is known only after it ends.
    std::string problem() override { return running() ? std::string() : m_problem; }

private:
    std::shared_ptr<ProgramLog> m_log;
    std::string m_line;
    std::string m_problem;
};

class FakeStarter final : public BackgroundProgramStarter {
public:
    // Shared with every program it starts, so a program still reaches the log whichever of them is
    // destroyed last.
    std::shared_ptr<ProgramLog> log = std::make_shared<ProgramLog>();
    bool missing = false;

    std::unique_ptr<BackgroundProgram> start(const std::vector<std::string>& command) override
    {
        // Throws before logging or creating anything, as a missing executable would, so no new
        // program can be left behind.
        if (missing)
            throw DesktopError(command.at(0) + ": not found");
        // This text is the key for alive, endedAtOnce and busyLooks, so tests must build exactly
        // the same text, which swaybg() does.
        const std::string line = commandLineText(command);
        log->events.push_back("start " + line);
        const auto ended = log->endedAtOnce.find(line);
        return std::make_unique<FakeProgram>(log, line, ended == log->endedAtOnce.end() ? "" : ended->second);
    }
};

// Pixel and logical size are equal and the height is 2. The fixture places DP-2 at x 3, right
// after the 3-pixel-wide HDMI-A-1.
Monitor output(std::string name, std::int32_t x, std::int32_t width)
{
    Monitor monitor;
    monitor.name = std::move(name);
    monitor.x = x;
    monitor.widthPx = width;
    monitor.heightPx = 2;
    monitor.logicalWidth = width;
    monitor.logicalHeight = 2;
    return monitor;
}

class SwaybgSurfaceTest : public ::testing::Test {
protected:
    // The surface writes its image files into this folder, so it must exist before the first show.
    SwaybgSurfaceTest() { std::filesystem::create_directories(images); }
    std::vector<std::string> imageFiles() const { return testsupport::sortedFileNames(images); }
    std::string swaybg(const std::string& output, const char* file) const
    {
        // The exact command line expected for one output: its name after -o, its image file after
        // -i, and fill mode.
        return "swaybg -o " + output + " -i " + (images / file).string() + " -m fill";
    }
    std::vector<std::string>& events() { return starter.log->events; }

    TempFolder folder {"swaybg-surface"};
    std::filesystem::path images = folder / "out";
    FakeStarter starter;
    /// Consecutive pauses are one event, "pause N", with their count.
    void pause(std::chrono::milliseconds time)
    {
        // Every pause the surface asks for is 50 ms, so a count of pauses measures waiting time:
        // "pause 60" is three seconds.
        EXPECT_EQ(time, std::chrono::milliseconds(50));
        // Merges consecutive pauses into one event, e.g. "pause 2" becomes "pause 3".
        if (!events().empty() && events().back().starts_with("pause "))
            events().back() = "pause " + std::to_string(std::stoi(events().back().substr(6)) + 1);
        else
            events().push_back("pause 1");
    }
    // Declared after starter and images, which it takes, so it is built after them and destroyed
    // before them. Its end can therefore still stop programs in the live log.
    std::unique_ptr<SwaybgSurface> surface =
        std::make_unique<SwaybgSurface>(starter, images, [this](std::chrono::milliseconds time) { pause(time); });
    std::vector<MonitorPicture> pictures {filledPicture(output("HDMI-A-1", 0, 3), 0xFF0000),
                                          filledPicture(output("DP-2", 3, 4), 0x00FF00)};
};

TEST_F(SwaybgSurfaceTest, StartsOneSwaybgPerOutputWithItsOwnPicture)
{
    surface->show(pictures);
    // Both new programs start in picture order before any waiting. With neither busy, the three
    // pauses are the three quiet looks in a row the surface waits for.
    EXPECT_THAT(events(), ElementsAre("start " + swaybg("HDMI-A-1", "Orbiclock-wallpaper-HDMI-A-1-a.png"),
                                      "start " + swaybg("DP-2", "Orbiclock-wallpaper-DP-2-a.png"),
                                      "pause 3"));
    // Names come back sorted, DP-2 before HDMI-A-1, not in picture order.
    EXPECT_THAT(surface->outputs(), ElementsAre("DP-2", "HDMI-A-1"));
    // The folder starts empty, so each output takes its "-a" name.
    EXPECT_THAT(imageFiles(), ElementsAre("Orbiclock-wallpaper-DP-2-a.png", "Orbiclock-wallpaper-HDMI-A-1-a.png"));
    EXPECT_TRUE(surface->cheapRenewal());
}

TEST_F(SwaybgSurfaceTest, StopsTheOldOnesOnlyAfterTheNewHaveDrawnAndKeepsOnePerOutput)
{
    surface->show(pictures);
    events().clear();
    // Only HDMI-A-1's picture changes, yet both outputs get new "-b" files and new programs, as
    // the events below show.
    pictures[0] = filledPicture(pictures[0].monitor, 0x0000FF);
    surface->show(pictures);
    // Five events: two starts, one merged pause and two stops.
    ASSERT_EQ(events().size(), 5u);
    EXPECT_THAT(std::vector(events().begin(), events().begin() + 3),
                ElementsAre("start " + swaybg("HDMI-A-1", "Orbiclock-wallpaper-HDMI-A-1-b.png"),
                            "start " + swaybg("DP-2", "Orbiclock-wallpaper-DP-2-b.png"), "pause 3"));
    // The old ones stop only after the waiting, in no fixed order between themselves.
    EXPECT_THAT(std::vector(events().begin() + 3, events().end()),
                UnorderedElementsAre("stop " + swaybg("DP-2", "Orbiclock-wallpaper-DP-2-a.png"),
                                     "stop " + swaybg("HDMI-A-1", "Orbiclock-wallpaper-HDMI-A-1-a.png")));
    EXPECT_EQ(starter.log->alive, (std::set<std::string> {swaybg("DP-2", "Orbiclock-wallpaper-DP-2-b.png"),
                                                          swaybg("HDMI-A-1", "Orbiclock-wallpaper-HDMI-A-1-b.png")}));
    // The "-a" files go once their programs have stopped.
    EXPECT_THAT(imageFiles(), ElementsAre("Orbiclock-wallpaper-DP-2-b.png", "Orbiclock-wallpaper-HDMI-A-1-b.png"));
    // Many renewals later still one per output; an output gone loses its swaybg and its file.
    for (std::uint32_t colour = 1; colour <= 5; ++colour)
        surface->show({filledPicture(pictures[0].monitor, colour)});
    // A show with only HDMI-A-1 drops DP-2, leaving one program and one file.
    EXPECT_EQ(starter.log->alive.size(), 1u);
    EXPECT_THAT(surface->outputs(), ElementsAre("HDMI-A-1"));
    EXPECT_EQ(imageFiles().size(), 1u);
}

TEST_F(SwaybgSurfaceTest, WaitsUntilEveryNewOneHasBeenIdleForThreeLooksInARow)
{
    // DP-2 decodes and draws for four looks, HDMI-A-1 is idle from the first: the three quiet looks in
    // a row of both come after DP-2's fourth.
    starter.log->busyLooks[swaybg("DP-2", "Orbiclock-wallpaper-DP-2-a.png")] = 4;
    surface->show(pictures);
    // Traced: DP-2's looks 1 to 4 are busy and looks 5, 6 and 7 are quiet, while HDMI-A-1 is quiet
    // throughout. The third quiet look in a row for both is the seventh.
    EXPECT_EQ(events().back(), "pause 7");
    EXPECT_EQ(starter.log->alive.size(), 2u);
}

TEST_F(SwaybgSurfaceTest, ANewOneThatNeverSettlesReplacesTheOldAfterThreeSeconds)
{
    surface->show(pictures);
    // Set after the first show, so only the new DP-2 "-b" program is busy. A thousand busy looks
    // outlast any wait the surface makes.
    starter.log->busyLooks[swaybg("DP-2", "Orbiclock-wallpaper-DP-2-b.png")] = 1000;
    pictures[1] = filledPicture(pictures[1].monitor, 0x0000FF);
    surface->show(pictures);
    // The last events are start, start, "pause 60", stop and stop. Sixty 50 ms pauses are the
    // three seconds, after which the old two are stopped anyway.
    EXPECT_EQ(events()[events().size() - 3], "pause 60");
    // The busy new program is kept even though it never settled.
    EXPECT_EQ(starter.log->alive, (std::set<std::string> {swaybg("DP-2", "Orbiclock-wallpaper-DP-2-b.png"),
                                                          swaybg("HDMI-A-1", "Orbiclock-wallpaper-HDMI-A-1-b.png")}));
}

TEST_F(SwaybgSurfaceTest, SamePicturesStartNothingUnlessTheirSwaybgHasEnded)
{
    surface->show(pictures);
    const std::size_t count = events().size();
    surface->show(pictures);
    // Same pictures with both programs running add no event at all, not even a pause.
    EXPECT_EQ(events().size(), count);
    // The compositor restarted, or someone ended it: the same pictures come back.
    starter.log->alive.erase(swaybg("DP-2", "Orbiclock-wallpaper-DP-2-a.png"));
    surface->show(pictures);
    // The next show with the same pictures starts a swaybg again, so both outputs are covered once
    // more.
    EXPECT_EQ(starter.log->alive.size(), 2u);
    EXPECT_EQ(surface->outputs().size(), 2u);
}

TEST_F(SwaybgSurfaceTest, ANewOneThatEndsAtOnceIsReportedAndTheOldOnesGoOnShowing)
{
    surface->show(pictures);
    const std::set<std::string> before = starter.log->alive;
    // The new HDMI-A-1 program will be ended from its first look. Only DP-2's picture changes, but
    // both outputs still get new programs.
    starter.log->endedAtOnce[swaybg("HDMI-A-1", "Orbiclock-wallpaper-HDMI-A-1-b.png")] =
        "Failed to load image: Orbiclock-wallpaper-HDMI-A-1-b.png";
    pictures[1] = filledPicture(pictures[1].monitor, 0x0000FF);
    try {
        surface->show(pictures);
        FAIL() << "no error";
    } catch (const DesktopError& error) {
        // The message names the output whose program ended and carries that program's problem
        // text.
        EXPECT_STREQ(error.what(), "Desktop (wlroots, swaybg): swaybg -o HDMI-A-1 ended at once: Failed to load image: "
                                   "Orbiclock-wallpaper-HDMI-A-1-b.png");
    }
    // The old programs keep running. The failed HDMI-A-1 one never entered alive, and the new DP-2
    // one was stopped.
    EXPECT_EQ(starter.log->alive, before) << "the new DP-2 one stopped, the old ones kept";
    EXPECT_EQ(events().back(), "stop " + swaybg("DP-2", "Orbiclock-wallpaper-DP-2-b.png"));
    // A single pause sits just before the stop: the look after it found the ended program, and the
    // surface stopped waiting.
    EXPECT_EQ(events()[events().size() - 2], "pause 1") << "no more looks once one has ended";
}

TEST_F(SwaybgSurfaceTest, AMissingSwaybgIsOneLineAndLeavesNoNewProgram)
{
    starter.missing = true;
    try {
        surface->show(pictures);
        FAIL() << "no error";
    } catch (const DesktopError& error) {
        EXPECT_STREQ(error.what(), "Desktop (wlroots, swaybg): swaybg: not found");
    }
    // Nothing was started, so nothing is alive.
    EXPECT_TRUE(starter.log->alive.empty());
}

TEST_F(SwaybgSurfaceTest, TwoMonitorsOfOneNameAreRefused)
{
    // Both pictures now name one output. The show is refused before any program starts.
    pictures[1].monitor.name = "HDMI-A-1";
    EXPECT_THROW(surface->show(pictures), DesktopError);
    EXPECT_TRUE(starter.log->alive.empty());
}

TEST_F(SwaybgSurfaceTest, ClearAndTheSurfacesEndStopEverySwaybg)
{
    surface->show(pictures);
    surface->clear(0x141B5A);
    EXPECT_TRUE(starter.log->alive.empty());
    EXPECT_TRUE(surface->outputs().empty());
    // clear() also removes the image files, not only the programs.
    EXPECT_TRUE(imageFiles().empty());
    surface->show(pictures);
    EXPECT_EQ(starter.log->alive.size(), 2u) << "shown again after a clear";
    // Destroying the surface stops every swaybg it still holds.
    surface.reset();
    EXPECT_TRUE(starter.log->alive.empty());
}

} // namespace
} // namespace orbiclock
