// The LXQt surface against a fake pcmanfm-qt that, like the real one, takes a new wallpaper only from a
// file that exists under a path it does not show already: the spanned image, the alternating names,
// the user's settings read from settings.conf and saved once, the plain colour and the errors.

#include "desktop/LxqtSurface.h"

#include "FakeDesktopTools.h"
#include "support/DecodedPng.h"
#include "support/FileText.h"
#include "support/TempFolder.h"
#include "update/DesktopBackend.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace orbiclock {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::TempFolder;
using testsupport::filledPicture;
using testsupport::fileText;

// The fake records every command. Only the program named pcmanfm-qt exits with 0; any other
// program exits with 127, so a surface that ran something else would fail. It remembers the last
// --wallpaper-mode value it was given.
class FakePcmanfm final : public CommandRunner {
public:
    std::vector<std::vector<std::string>> commands;
    std::string wallpaper;     ///< the file the desktop shows
    std::string mode;          ///< its --wallpaper-mode
    // When set, no command starts, and each reports "<program>: not found".
    bool missing = false;
    std::string failing;       ///< non-empty: exits with status 1 and this stderr

    CommandResult run(const std::vector<std::string>& command) override
    {
        commands.push_back(command);
        CommandResult result;
        if (missing) {
            // "started" keeps its default, so the surface sees a start failure rather than an exit
            // code.
            result.startFailure = command.at(0) + ": not found";
            return result;
        }
        result.started = true;
        result.exitCode = command.at(0) == "pcmanfm-qt" ? 0 : 127;
        // A failure still counts as started, with status 1 and the given stderr. No argument is
        // looked at, so the wallpaper stays as it was.
        if (!failing.empty()) {
            result.exitCode = 1;
            result.errors = failing;
            return result;
        }
        // The scan starts after the program name. at(i + 1) throws std::out_of_range if
        // --set-wallpaper is the last argument.
        for (std::size_t i = 1; i < command.size(); ++i) {
            // A path equal to the shown one is ignored, and so is one that does not exist.
            // Rewriting the same file name therefore never changes what the desktop shows.
            if (command[i] == "--set-wallpaper" && command.at(i + 1) != wallpaper
                && std::filesystem::exists(command.at(i + 1)))
                wallpaper = command[i + 1];
            // Keeps the text after the '=' as the mode.
            if (command[i].starts_with("--wallpaper-mode="))
                mode = command[i].substr(std::string("--wallpaper-mode=").size());
        }
        return result;
    }
};

// Unlike the GNOME test's helper, this one sets no scale or logical size, so those keep Monitor's
// defaults.
Monitor monitorAt(std::string name, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    Monitor monitor;
    monitor.name = std::move(name);
    monitor.x = x;
    monitor.y = y;
    monitor.widthPx = width;
    monitor.heightPx = height;
    return monitor;
}

class LxqtSurfaceTest : public ::testing::Test {
protected:
    // The user's file has a [System] section first, then [Desktop] with a colour, a quoted
    // wallpaper path containing a comma and a space, and the zoom mode. The system file gives
    // different values in every key, so each test can tell which file was read.
    LxqtSurfaceTest()
    {
        std::filesystem::create_directories(images);
        std::filesystem::create_directories(userSettings.parent_path());
        std::filesystem::create_directories(systemSettings.parent_path());
        std::ofstream(userSettings) << "[System]\nIconThemeName=elementary\n\n[Desktop]\nBgColor=#202040\n"
                                       "Wallpaper=\"/home/u/Pictures/sea, blue.png\"\nWallpaperMode=zoom\n";
        std::ofstream(systemSettings) << "[Desktop]\nWallpaperMode=stretch\nWallpaper=/usr/share/lxqt/wallpapers/waves-logo.png\n"
                                         "BgColor=#000000\n";
    }
    std::vector<std::string> imageFiles() const { return testsupport::sortedFileNames(images); }
    std::string image(const char* name) const { return (images / name).string(); }

    TempFolder folder {"lxqt-surface"};
    std::filesystem::path images = folder / "out dir";
    std::filesystem::path saved = folder / "config" / "orbiclock" / LxqtSurface::kSavedSettingsName;
    std::filesystem::path userSettings = folder / "config" / "pcmanfm-qt" / "lxqt" / "settings.conf";
    std::filesystem::path systemSettings = folder / "usr" / "share" / "pcmanfm-qt" / "lxqt" / "settings.conf";
    FakePcmanfm pcmanfm;
    // The settings files are passed in the order they are tried: the user's, then the system's.
    LxqtSurface surface {pcmanfm, images, saved, {userSettings, systemSettings}};
    // The left monitor is taller: the span is 5 × 3, and below the right one lies the page colour.
    std::vector<MonitorPicture> twoMonitors {filledPicture(monitorAt("DP-1", 0, 0, 3, 3), 0xFF0000),
                                             filledPicture(monitorAt("DP-2", 3, 0, 2, 2), 0x00FF00)};
    // Both monitors are blue, so this picture differs from twoMonitors in every pixel.
    std::vector<MonitorPicture> blue {filledPicture(monitorAt("DP-1", 0, 0, 3, 3), 0x0000FF),
                                      filledPicture(monitorAt("DP-2", 3, 0, 2, 2), 0x0000FF)};
};

TEST_F(LxqtSurfaceTest, HandsOverOneImageOfTheMonitorsBoundingBoxToBeStretched)
{
    surface.show(twoMonitors);
    // Two monitors still give one command and a single image.
    ASSERT_EQ(pcmanfm.commands.size(), 1u);
    EXPECT_THAT(pcmanfm.commands[0], ElementsAre("pcmanfm-qt", "--profile=lxqt", "--set-wallpaper",
                                                 image("Orbiclock-wallpaper-a.png"), "--wallpaper-mode=stretch"));
    EXPECT_EQ(pcmanfm.wallpaper, image("Orbiclock-wallpaper-a.png"));
    const testing::DecodedPng png = testing::decodePng(pcmanfm.wallpaper);
    // The image is 5 × 3: widths 3 + 2, and the height of the taller monitor.
    ASSERT_EQ(png.width, 5);
    ASSERT_EQ(png.height, 3);
    // channel(x, y, c) reads channel c, where 0 is red, 1 is green and 2 is blue. Here (0, 2) is
    // DP-1's bottom left corner.
    EXPECT_EQ(png.channel(0, 2, 0), 255) << "the left monitor's picture";
    EXPECT_EQ(png.channel(4, 0, 1), 255) << "the right monitor's picture";
    // Pixel (4, 2) lies below DP-2's two rows, so its blue channel is the page colour's 0x5A.
    EXPECT_EQ(png.channel(4, 2, 2), 0x5A) << "no monitor below the right one: the page colour";
}

TEST_F(LxqtSurfaceTest, AlternatesTheNamesSoTheDesktopReloadsAndSkipsEqualPixels)
{
    surface.show(twoMonitors);
    surface.show(blue);
    // The second picture goes to "-b", because pcmanfm-qt would ignore the shown path.
    EXPECT_EQ(pcmanfm.wallpaper, image("Orbiclock-wallpaper-b.png"));
    EXPECT_THAT(imageFiles(), ElementsAre("Orbiclock-wallpaper-b.png"));
    surface.show(blue);
    // The equal pixels ran no command, so the count is still one per earlier show.
    EXPECT_EQ(pcmanfm.commands.size(), 2u) << "the same pixels again change nothing";
    // A new run over the same folder and fake. The desktop shows "-b", so it takes "-a" and
    // removes "-b".
    LxqtSurface nextRun(pcmanfm, images, saved, {userSettings, systemSettings});
    nextRun.show(twoMonitors);
    EXPECT_EQ(pcmanfm.wallpaper, image("Orbiclock-wallpaper-a.png"));
    EXPECT_THAT(imageFiles(), ElementsAre("Orbiclock-wallpaper-a.png"));
}

TEST_F(LxqtSurfaceTest, SavesTheUsersWallpaperModeAndColourOnceAsCommandsThatReplay)
{
    surface.show(twoMonitors);
    const std::string text = fileText(saved);
    // The user's wallpaper path is shell-quoted for its space and comma, and the mode is the
    // user's zoom.
    EXPECT_THAT(text, HasSubstr("\npcmanfm-qt --profile=lxqt --set-wallpaper '/home/u/Pictures/sea, blue.png' "
                                "--wallpaper-mode=zoom\n"));
    // The colour is restored by a sed command that edits the user's settings.conf in place. That
    // path is shell-quoted too.
    EXPECT_THAT(text, HasSubstr("\nsed -i 's/^BgColor=.*/BgColor=#202040/' " + shellQuoted(userSettings.string()) + "\n"));
    // Nothing from the system file is saved while the user has a file of their own.
    EXPECT_THAT(text, Not(HasSubstr("waves-logo")));
    // The later run's clear and show must leave the saved text exactly as the first run wrote it.
    LxqtSurface nextRun(pcmanfm, images, saved, {userSettings, systemSettings});
    nextRun.clear(0x141B5A);
    nextRun.show(blue);
    EXPECT_EQ(fileText(saved), text);
}

TEST_F(LxqtSurfaceTest, WithoutSettingsOfTheUsersSavesTheSystemDefaultsTheDesktopShows)
{
    // Only the system file is left to read.
    std::filesystem::remove(userSettings);
    surface.show(twoMonitors);
    const std::string text = fileText(saved);
    // The system path needs no quotes, and its mode is stretch.
    EXPECT_THAT(text, HasSubstr("\npcmanfm-qt --profile=lxqt --set-wallpaper /usr/share/lxqt/wallpapers/waves-logo.png "
                                "--wallpaper-mode=stretch\n"));
    EXPECT_THAT(text, Not(HasSubstr("sed"))) << "the system's file is not the user's to edit";
}

TEST_F(LxqtSurfaceTest, ClearHandsOverThePlainColourAndRemovesTheMapsImages)
{
    surface.show(twoMonitors);
    std::ofstream(images / "Orbiclock.html") << "not ours";
    surface.clear(0x141B5A);
    // The plain colour is handed over as an image and stretched like the map.
    EXPECT_EQ(pcmanfm.mode, "stretch");
    // The plain image has its own names, starting with "-plain-a".
    EXPECT_EQ(pcmanfm.wallpaper, image("Orbiclock-wallpaper-plain-a.png"));
    // The map's image is removed and the unrelated file is kept.
    EXPECT_THAT(imageFiles(), ElementsAre("Orbiclock-wallpaper-plain-a.png", "Orbiclock.html"));
    const testing::DecodedPng png = testing::decodePng(pcmanfm.wallpaper);
    ASSERT_FALSE(png.isNull());
    for (const auto& [x, y] : {std::pair {0, 0}, std::pair {png.width - 1, png.height - 1}}) {
        // The channels are the red, green and blue bytes of the colour passed to clear: 0x14, 0x1B
        // and 0x5A.
        EXPECT_EQ(png.channel(x, y, 0), 0x14);
        EXPECT_EQ(png.channel(x, y, 1), 0x1B);
        EXPECT_EQ(png.channel(x, y, 2), 0x5A);
    }
    // The map again: the plain image goes once the desktop shows the map.
    surface.show(twoMonitors);
    // The map returns under "-a", and the plain image is then removed.
    EXPECT_EQ(pcmanfm.wallpaper, image("Orbiclock-wallpaper-a.png"));
    EXPECT_THAT(imageFiles(), ElementsAre("Orbiclock-wallpaper-a.png", "Orbiclock.html"));
}

TEST_F(LxqtSurfaceTest, RaisesOneLineNamingTheDesktopWhenPcmanfmIsMissingOrFails)
{
    pcmanfm.missing = true;
    try {
        surface.show(twoMonitors);
        FAIL() << "no error";
    } catch (const DesktopError& error) {
        EXPECT_STREQ(error.what(), "Desktop (LXQt, pcmanfm-qt): pcmanfm-qt: not found");
    }
    pcmanfm.missing = false;
    // Only the first non-empty line of this error text should reach the message.
    pcmanfm.failing = "\nqt.qpa.xcb: could not connect to display :9\nmore\n";
    try {
        surface.clear(0x141B5A);
        FAIL() << "no error";
    } catch (const DesktopError& error) {
        // The message names the program and its first two arguments but not the image path.
        EXPECT_STREQ(error.what(), "Desktop (LXQt, pcmanfm-qt): pcmanfm-qt --profile=lxqt --set-wallpaper failed: "
                                   "qt.qpa.xcb: could not connect to display :9");
    }
    // The next renewal tries again, and the files of the failed tries go once the map is shown.
    pcmanfm.failing.clear();
    surface.show(twoMonitors);
    EXPECT_THAT(pcmanfm.wallpaper, HasSubstr("Orbiclock-wallpaper-"));
    // Whichever name the retry picked, it is the only file left in the folder.
    EXPECT_THAT(imageFiles(), ElementsAre(std::filesystem::path(pcmanfm.wallpaper).filename().string()));
}

TEST_F(LxqtSurfaceTest, RefusesSeveralMonitorsWhilePcmanfmRepeatsTheWallpaperOnEach)
{
    // The line is appended at the end of the file, which is inside the [Desktop] section.
    std::ofstream(userSettings, std::ios::app) << "PerScreenWallpaper=true\n";
    try {
        surface.show(twoMonitors);
        FAIL() << "no error";
    } catch (const DesktopError& error) {
        EXPECT_THAT(error.what(), HasSubstr("Desktop (LXQt, pcmanfm-qt): pcmanfm-qt shows the wallpaper whole on each "
                                            "monitor (PerScreenWallpaper=true in "));
        EXPECT_THAT(error.what(), HasSubstr("turn off \"Individual wallpaper for each monitor\""));
    }
    // The refusal comes before any command is run.
    EXPECT_TRUE(pcmanfm.commands.empty());
    EXPECT_FALSE(std::filesystem::exists(saved)) << "nothing was changed, so nothing needed saving";
    // One monitor is shown whole either way.
    surface.show({twoMonitors.front()});
    EXPECT_EQ(pcmanfm.wallpaper, image("Orbiclock-wallpaper-a.png"));
}

TEST(PcmanfmModeArgument, NamesEachSettingsModeAsTheCommandLineTakesIt)
{
    // "none" becomes "color", "zoom" and "tile" pass through unchanged, and an unknown or empty
    // mode gives an empty string.
    EXPECT_EQ(pcmanfmModeArgument("none"), "color");
    EXPECT_EQ(pcmanfmModeArgument("zoom"), "zoom");
    EXPECT_EQ(pcmanfmModeArgument("tile"), "tile");
    EXPECT_EQ(pcmanfmModeArgument("transparent"), "");
    EXPECT_EQ(pcmanfmModeArgument(""), "");
}

TEST(LxqtSettingsFiles, TheUsersProfileFirstThenTheSystems)
{
    // From the given config folder, the user's profile file comes first, then the copies under
    // /etc/xdg and /usr/share.
    EXPECT_THAT(LxqtSurface::settingsFiles("/home/u/.config"),
                ElementsAre("/home/u/.config/pcmanfm-qt/lxqt/settings.conf", "/etc/xdg/pcmanfm-qt/lxqt/settings.conf",
                            "/usr/share/pcmanfm-qt/lxqt/settings.conf"));
}

} // namespace
} // namespace orbiclock
