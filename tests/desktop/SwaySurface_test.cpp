// The sway surface against a fake swaymsg: one picture per output set filled, the files alternated
// and the old ones removed, nothing done for the same pictures, the plain colour, the file names sway
// reads back whole, and the one-line errors of a missing or refusing swaymsg.

#include "desktop/SwaySurface.h"

#include "FakeDesktopTools.h"
#include "support/DecodedPng.h"
#include "support/FileText.h"
#include "support/TempFolder.h"
#include "update/DesktopBackend.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace orbiclock {
namespace {

using ::testing::ElementsAre;
using testsupport::TempFolder;
using testsupport::filledPicture;

/// Plays swaymsg: keeps the background each output command sets, and answers as the real one does
/// when asked to (a refusal on stdout, a log line on stderr, or not installed).
class FakeSwaymsg final : public CommandRunner {
public:
    // Every call is logged here before anything else, so refused and failing runs appear too.
    std::vector<std::string> commands;          // each as one line
    // The key is the output name as given, including "*".
    std::map<std::string, std::string> backgrounds; // output → "FILE fill" or "#rrggbb solid_color"
    bool missing = false;
    // Only a result with started set is used, so the default-constructed value leaves the fake
    // playing commands itself.
    CommandResult answer; // when `started`, given instead of playing the command

    CommandResult run(const std::vector<std::string>& command) override
    {
        commands.push_back(commandLineText(command));
        if (missing) {
            CommandResult notFound;
            // started stays false, so the surface sees a program that could not be run.
            notFound.startFailure = command[0] + ": not found";
            return notFound;
        }
        // A canned answer wins over the command check, so any command fails as the row describes.
        if (answer.started)
            return answer;
        CommandResult result;
        result.started = true;
        result.exitCode = 0;
        // swaymsg -p output NAME bg VALUE MODE
        if (command.size() != 7 || command[0] != "swaymsg" || command[1] != "-p" || command[2] != "output"
            || command[4] != "bg") {
            result.exitCode = 2;
            result.output = "Error: Unknown/invalid command\n";
            return result;
        }
        // A "*" command replaces every output's background, so the per-output entries go and only
        // "*" remains.
        if (command[3] == "*")
            backgrounds.clear();
        // The stored value is the sixth argument and the mode joined by a space, for example
        // "/tmp/x.png fill".
        backgrounds[command[3]] = command[5] + " " + command[6];
        return result;
    }
};

// Device and logical sizes are equal and y stays at its default, so only name, x and size tell
// outputs apart.
Monitor output(std::string name, std::int32_t x, std::int32_t width, std::int32_t height)
{
    Monitor monitor;
    monitor.name = std::move(name);
    monitor.x = x;
    monitor.widthPx = width;
    monitor.heightPx = height;
    monitor.logicalWidth = width;
    monitor.logicalHeight = height;
    return monitor;
}

class SwaySurfaceTest : public ::testing::Test {
protected:
    SwaySurfaceTest() { std::filesystem::create_directories(images); }
    std::vector<std::string> imageFiles() const { return testsupport::sortedFileNames(images); }
    std::string imagePath(const char* name) const { return (images / name).string(); }

    TempFolder folder {"sway-surface"};
    std::filesystem::path images = folder / "out";
    FakeSwaymsg sway;
    SwaySurface surface {sway, images};
    // The two outputs differ in name, x, size and colour: 4x3 red and 2x5 green.
    std::vector<MonitorPicture> pictures {filledPicture(output("HEADLESS-1", 0, 4, 3), 0xFF0000),
                                          filledPicture(output("HEADLESS-2", 4, 2, 5), 0x00FF00)};
};

TEST_F(SwaySurfaceTest, SetsEachOutputToItsOwnPictureFilled)
{
    surface.show(pictures);
    // A first show uses the "-a" file for each output, named after the output.
    const std::string first = imagePath("Orbiclock-wallpaper-HEADLESS-1-a.png");
    const std::string second = imagePath("Orbiclock-wallpaper-HEADLESS-2-a.png");
    EXPECT_THAT(sway.commands, ElementsAre("swaymsg -p output HEADLESS-1 bg " + first + " fill",
                                           "swaymsg -p output HEADLESS-2 bg " + second + " fill"));
    const testing::DecodedPng png = testing::decodePng(second);
    EXPECT_EQ(png.width, 2);
    EXPECT_EQ(png.height, 5);
    // Pixel (1, 4) is the bottom-right corner of the 2x5 picture; channel 1 at 255 with channel 0
    // at 0 shows the green fill.
    EXPECT_EQ(png.channel(1, 4, 1), 255);
    EXPECT_EQ(png.channel(1, 4, 0), 0);
    EXPECT_TRUE(surface.cheapRenewal());
}

TEST_F(SwaySurfaceTest, AlternatesEachOutputsFileAndRemovesTheOldOnes)
{
    surface.show(pictures);
    pictures[0] = filledPicture(pictures[0].monitor, 0x0000FF);
    // Only the first picture changed, yet both outputs move to their "-b" files and both "-a"
    // files are deleted.
    surface.show(pictures);
    EXPECT_EQ(sway.backgrounds["HEADLESS-1"], imagePath("Orbiclock-wallpaper-HEADLESS-1-b.png") + " fill");
    EXPECT_EQ(sway.backgrounds["HEADLESS-2"], imagePath("Orbiclock-wallpaper-HEADLESS-2-b.png") + " fill");
    EXPECT_THAT(imageFiles(), ElementsAre("Orbiclock-wallpaper-HEADLESS-1-b.png", "Orbiclock-wallpaper-HEADLESS-2-b.png"));
    // With one output left, HEADLESS-1 flips back to "-a", and HEADLESS-2's file goes because that
    // output is gone.
    surface.show(pictures = {filledPicture(pictures[0].monitor, 0xFFFFFF)});
    EXPECT_EQ(sway.backgrounds["HEADLESS-1"], imagePath("Orbiclock-wallpaper-HEADLESS-1-a.png") + " fill");
    EXPECT_THAT(imageFiles(), ElementsAre("Orbiclock-wallpaper-HEADLESS-1-a.png")) << "an output gone loses its file";
}

TEST_F(SwaySurfaceTest, SkipsEverythingWhenThePicturesEqualTheLastShown)
{
    surface.show(pictures);
    const std::size_t commands = sway.commands.size();
    surface.show(pictures);
    EXPECT_EQ(sway.commands.size(), commands);
    // The pixels are unchanged, but a changed position must count as a different set of pictures.
    pictures[1].monitor.x = 10;
    surface.show(pictures);
    EXPECT_GT(sway.commands.size(), commands) << "a monitor that moved is a change";
}

TEST_F(SwaySurfaceTest, AMonitorWithoutANameSetsEveryOutput)
{
    // With no output name, the file name carries no output part, and commandLineText shows the "*"
    // argument quoted.
    surface.show({filledPicture(output("", 0, 3, 2), 0x123456)});
    EXPECT_THAT(sway.commands,
                ElementsAre("swaymsg -p output '*' bg " + imagePath("Orbiclock-wallpaper-a.png") + " fill"));
}

TEST_F(SwaySurfaceTest, ClearSetsThePlainColourOnEveryOutputAndRemovesOurImages)
{
    surface.show(pictures);
    surface.clear(0x141B5A);
    // The colour is written as lowercase hex after '#', and the output is "*".
    EXPECT_EQ(sway.commands.back(), "swaymsg -p output '*' bg '#141b5a' solid_color");
    EXPECT_EQ(sway.backgrounds, (std::map<std::string, std::string> {{"*", "#141b5a solid_color"}}));
    EXPECT_TRUE(imageFiles().empty());
    // Shown again after a clear, even with the same pictures.
    surface.show(pictures);
    // Three entries, "*" plus both outputs, prove that the show after a clear was not skipped as a
    // repeat.
    EXPECT_EQ(sway.backgrounds.size(), 3u);
}

TEST_F(SwaySurfaceTest, AFolderWithBlanksAndDollarsReachesSwayAsOneWord)
{
    const std::filesystem::path odd = folder / "my $HOME's pictures";
    std::filesystem::create_directories(odd);
    SwaySurface oddSurface(sway, odd);
    oddSurface.show({pictures[0]});
    const std::string file = (odd / "Orbiclock-wallpaper-HEADLESS-1-a.png").string();
    // The word for sway is a single-quoted path inside double quotes, with the apostrophe written
    // as '\''.
    EXPECT_EQ(sway.backgrounds["HEADLESS-1"], "\"'" + (folder / "my $HOME'\\''s pictures").string()
                                                  + "/Orbiclock-wallpaper-HEADLESS-1-a.png'\" fill");
    EXPECT_TRUE(std::filesystem::exists(file));
}

struct PathWordRow {
    const char* name;
    const char* path;
    const char* word;
};

void PrintTo(const PathWordRow& row, std::ostream* out) { *out << row.name; }

class SwayPathWord : public ::testing::TestWithParam<PathWordRow> {};

TEST_P(SwayPathWord, QuotesWhatSwayWouldSplitOrExpand)
{
    // Each row maps an input path to the exact word expected; the Plain row shows that a path
    // without special characters is passed through unchanged.
    EXPECT_EQ(swayPathWord(GetParam().path), GetParam().word);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SwayPathWord,
    ::testing::Values(PathWordRow {"Plain", "/home/ana/.local/share/orbiclock/a-1_b.png", "/home/ana/.local/share/orbiclock/a-1_b.png"},
                      PathWordRow {"Blank", "/opt/My Apps/a.png", "\"'/opt/My Apps/a.png'\""},
                      PathWordRow {"Dollar", "/srv/$x/a.png", "\"'/srv/$x/a.png'\""},
                      PathWordRow {"Tilde", "~/a.png", "\"'~/a.png'\""},
                      PathWordRow {"SingleQuote", "/srv/ana's/a.png", "\"'/srv/ana'\\''s/a.png'\""},
                      PathWordRow {"Semicolon", "/srv/a;exit/a.png", "\"'/srv/a;exit/a.png'\""}),
    [](const ::testing::TestParamInfo<PathWordRow>& row) { return std::string(row.param.name); });

TEST(SwayPathWordRefusal, ADoubleQuoteOrLineBreakCannotBeOneWord)
{
    // These two characters make swayPathWord throw instead of returning a word.
    EXPECT_THROW(swayPathWord("/srv/\"x\"/a.png"), DesktopError);
    EXPECT_THROW(swayPathWord("/srv/x\n/a.png"), DesktopError);
}

struct FailureRow {
    const char* name;
    bool missing;
    CommandResult answer;
    const char* message;
};

void PrintTo(const FailureRow& row, std::ostream* out) { *out << row.name; }

class SwaySurfaceFailure : public ::testing::TestWithParam<FailureRow> {};

TEST_P(SwaySurfaceFailure, IsOneLineNamingTheCommandAndSwaysReason)
{
    const FailureRow& row = GetParam();
    TempFolder folder {"sway-failure"};
    FakeSwaymsg sway;
    sway.missing = row.missing;
    sway.answer = row.answer;
    SwaySurface surface(sway, folder.path());
    // Each row is tried with show and then with clear, so both paths must report the failure the
    // same way.
    for (const bool clearing : {false, true}) {
        try {
            if (clearing)
                surface.clear(0);
            else
                surface.show({filledPicture(output("DP-1", 0, 2, 2), 0)});
            FAIL() << "no error";
        } catch (const DesktopError& error) {
            std::string expected = row.message;
            // A clear targets every output, so "swaymsg -p output DP-1 bg failed: ..." is expected
            // as "swaymsg -p output '*' bg failed: ..."; the NotInstalled message has no " failed:
            // " and stays as written.
            if (clearing && expected.find(" failed: ") != std::string::npos)
                expected.replace(expected.find("DP-1"), 4, "'*'");
            EXPECT_EQ(error.what(), expected);
        }
    }
}

CommandResult ran(int exitCode, std::string output, std::string errors)
{
    CommandResult result;
    // The result is marked as started, so the fake returns it instead of checking the command.
    result.started = true;
    result.exitCode = exitCode;
    result.output = std::move(output);
    result.errors = std::move(errors);
    return result;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SwaySurfaceFailure,
    ::testing::Values(
        FailureRow {"NotInstalled", true, {}, "Desktop (sway, output background): swaymsg: not found"},
        FailureRow {"Refused", false, ran(2, "Error: Invalid output subcommand: bg.\n", ""),
                    "Desktop (sway, output background): swaymsg -p output DP-1 bg failed: Error: Invalid output "
                    "subcommand: bg."},
        FailureRow {"NoSwayToTalkTo", false,
                    ran(1, "", "00:00:00.000 [ERROR] [common/ipc-client.c:67] Unable to connect to /run/user/1000/sway-ipc.sock\n"),
                    "Desktop (sway, output background): swaymsg -p output DP-1 bg failed: Unable to connect to "
                    "/run/user/1000/sway-ipc.sock"},
        FailureRow {"Silent", false, ran(3, "", "\n"),
                    "Desktop (sway, output background): swaymsg -p output DP-1 bg failed: exit status 3"}),
    [](const ::testing::TestParamInfo<FailureRow>& row) { return std::string(row.param.name); });

} // namespace
} // namespace orbiclock
