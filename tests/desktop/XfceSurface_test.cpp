// The XFCE surface against a fake xfconf-query: one picture per monitor, every listed workspace set,
// backdrops of unknown monitors given the primary's picture, a fresh xfdesktop, the plain colour, the
// user's settings saved once and the errors.

#include "desktop/XfceSurface.h"

#include "FakeDesktopTools.h"
#include "support/DecodedPng.h"
#include "support/FileText.h"
#include "support/TempFolder.h"
#include "update/DesktopBackend.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace orbiclock {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;
using testsupport::FakeDesktopTools;
using testsupport::TempFolder;
using testsupport::filledPicture;
using testsupport::fileText;

// Builds a monitor 2 pixels high, with logical size equal to its pixel size; x places the monitors
// side by side, for example HDMI-1 at 0 with width 3 and DP-2 at 3.
Monitor monitorNamed(std::string name, std::int32_t x, std::int32_t width, bool primary)
{
    Monitor monitor;
    monitor.name = std::move(name);
    monitor.x = x;
    monitor.widthPx = width;
    monitor.heightPx = 2;
    monitor.logicalWidth = width;
    monitor.logicalHeight = 2;
    monitor.primary = primary;
    return monitor;
}

// The first two prefixes need a workspace number appended; kOld is a whole backdrop of a monitor
// that has no picture.
const std::string kHdmi = "/backdrop/screen0/monitorHDMI-1/workspace";
const std::string kDp = "/backdrop/screen0/monitorDP-2/workspace";
const std::string kOld = "/backdrop/screen0/monitorVNC-0/workspace0";

class XfceSurfaceTest : public ::testing::Test {
protected:
    XfceSurfaceTest()
    {
        std::filesystem::create_directory(images);
        // Two workspaces of two monitors, and a monitor that is no longer there.
        for (const std::string& backdrop : {kHdmi + "0", kHdmi + "1", kDp + "0", kDp + "1", kOld}) {
            // Every backdrop starts with the user's image, zoom style 5 and colour style 0; these
            // are the values the saved-settings test expects back.
            tools.xfconf[backdrop + "/last-image"] = {"/usr/share/backgrounds/xfce/xfce-shapes.svg"};
            tools.xfconf[backdrop + "/image-style"] = {"5"};
            tools.xfconf[backdrop + "/color-style"] = {"0"};
        }
        // Only this backdrop has an rgba1, so for every other backdrop the saved settings must
        // remove the property instead of restoring it.
        tools.xfconf[kHdmi + "0/rgba1"] = {"0.1", "0.2", "0.3", "1.0"};
        // A property outside /backdrop that must stay untouched.
        tools.xfconf["/desktop-icons/style"] = {"2"};
    }
    // operator[] inserts an empty list for an unknown property, and at(0) then throws
    // std::out_of_range, so a missing property makes the test fail.
    std::string value(const std::string& property) { return tools.xfconf[property].at(0); }
    std::vector<std::string> imageFiles() const { return testsupport::sortedFileNames(images); }
    std::string imagePath(const char* name) const { return (images / name).string(); }

    // Members are initialised in declaration order: the folder before the paths inside it, and
    // tools before the surface that refers to it.
    TempFolder folder {"xfce-surface"};
    std::filesystem::path images = folder / "out";
    std::filesystem::path saved = folder / "config" / XfceSurface::kSavedSettingsName;
    FakeDesktopTools tools;
    XfceSurface surface {tools, images, saved};
    // DP-2 is the primary though listed second.
    std::vector<MonitorPicture> pictures {filledPicture(monitorNamed("HDMI-1", 0, 3, false), 0xFF0000),
                                          filledPicture(monitorNamed("DP-2", 3, 4, true), 0x00FF00)};
};

TEST_F(XfceSurfaceTest, SetsEveryWorkspaceOfEachMonitorToItsOwnPictureZoomed)
{
    surface.show(pictures);
    const std::string hdmi = imagePath("Orbiclock-wallpaper-HDMI-1-a.png");
    const std::string dp = imagePath("Orbiclock-wallpaper-DP-2-a.png");
    EXPECT_EQ(value(kHdmi + "0/last-image"), hdmi);
    EXPECT_EQ(value(kHdmi + "1/last-image"), hdmi);
    EXPECT_EQ(value(kDp + "0/last-image"), dp);
    EXPECT_EQ(value(kDp + "1/last-image"), dp);
    // kOld has no matching monitor, so it gets the primary's picture; the primary is DP-2 even
    // though it is listed second.
    EXPECT_EQ(value(kOld + "/last-image"), dp) << "an unknown monitor's backdrop gets the primary's picture";
    for (const std::string& backdrop : {kHdmi + "0", kHdmi + "1", kDp + "0", kDp + "1", kOld})
        EXPECT_EQ(value(backdrop + "/image-style"), "5") << backdrop;
    EXPECT_EQ(tools.xfconf["/desktop-icons/style"], std::vector<std::string> {"2"});
    // One file per monitor, named after the monitor with the suffix a; sortedFileNames puts DP-2
    // first.
    EXPECT_THAT(imageFiles(), ElementsAre("Orbiclock-wallpaper-DP-2-a.png", "Orbiclock-wallpaper-HDMI-1-a.png"));
    const testing::DecodedPng png = testing::decodePng(dp);
    // Width 4 is DP-2's width, and a channel value of 255 matches its 0x00FF00 fill.
    EXPECT_EQ(png.width, 4);
    EXPECT_EQ(png.channel(3, 1, 1), 255);
    EXPECT_TRUE(surface.cheapRenewal());
}

TEST_F(XfceSurfaceTest, AlternatesEachMonitorsFileAndRemovesTheOldOnes)
{
    surface.show(pictures);
    pictures[0] = filledPicture(pictures[0].monitor, 0x0000FF);
    // Clearing the command log lets changes() count only the second show: the four workspaces plus
    // kOld give 5 last-image writes and no style writes.
    tools.commands.clear();
    surface.show(pictures);
    EXPECT_EQ(value(kHdmi + "1/last-image"), imagePath("Orbiclock-wallpaper-HDMI-1-b.png"));
    EXPECT_EQ(value(kDp + "1/last-image"), imagePath("Orbiclock-wallpaper-DP-2-b.png"));
    // The b files replace the a files, which are deleted.
    EXPECT_THAT(imageFiles(), ElementsAre("Orbiclock-wallpaper-DP-2-b.png", "Orbiclock-wallpaper-HDMI-1-b.png"));
    // The styles were set by the first picture: the second sets the five images only.
    EXPECT_EQ(tools.changes().size(), 5u);
}

TEST_F(XfceSurfaceTest, SkipsEverythingWhenThePicturesEqualTheLastShown)
{
    surface.show(pictures);
    const std::size_t commands = tools.commands.size();
    surface.show(pictures);
    // Identical pictures cause no commands at all.
    EXPECT_EQ(tools.commands.size(), commands);
    // A monitor that moved is a change, even with the same pixels.
    pictures[1].monitor.x = 10;
    surface.show(pictures);
    EXPECT_GT(tools.commands.size(), commands);
}

TEST_F(XfceSurfaceTest, AFreshXfdesktopGetsTheBackdropsOfTheOutputsCreated)
{
    // An empty xfconf has no backdrops, so the surface creates workspace0 of each pictured monitor
    // with -n, setting last-image and then image-style in picture order.
    tools.xfconf.clear();
    surface.show(pictures);
    EXPECT_THAT(tools.changes(),
                ElementsAre("xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitorHDMI-1/workspace0/last-image -n -t "
                            "string -s " + imagePath("Orbiclock-wallpaper-HDMI-1-a.png"),
                            "xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitorHDMI-1/workspace0/image-style -n -t "
                            "int -s 5",
                            "xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitorDP-2/workspace0/last-image -n -t "
                            "string -s " + imagePath("Orbiclock-wallpaper-DP-2-a.png"),
                            "xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitorDP-2/workspace0/image-style -n -t "
                            "int -s 5"));
}

TEST_F(XfceSurfaceTest, ClearSetsThePlainColourOnEveryBackdropAndRemovesOurImages)
{
    surface.show(pictures);
    // Each colour byte is divided by 255 and printed with six decimals: 0x14 = 20 gives 0.078431,
    // 0x1B = 27 gives 0.105882, 0x5A = 90 gives 0.352941, and alpha is 1.
    surface.clear(0x141B5A);
    for (const std::string& backdrop : {kHdmi + "0", kHdmi + "1", kDp + "0", kDp + "1", kOld}) {
        EXPECT_EQ(value(backdrop + "/image-style"), "0") << backdrop;
        EXPECT_EQ(value(backdrop + "/color-style"), "0") << backdrop;
        EXPECT_EQ(tools.xfconf[backdrop + "/rgba1"],
                  (std::vector<std::string> {"0.078431", "0.105882", "0.352941", "1"})) << backdrop;
    }
    EXPECT_THAT(tools.changes().back(), HasSubstr("rgba1 -n -t double -s 0.078431 -t double -s 0.105882 -t double -s "
                                                  "0.352941 -t double -s 1"));
    // Clearing deletes every image the surface wrote.
    EXPECT_TRUE(imageFiles().empty());
    // Shown again after a clear: the images come back zoomed.
    surface.show(pictures);
    // After a clear, image-style was 0, so the next show must set zoom style 5 again.
    EXPECT_EQ(value(kDp + "1/image-style"), "5");
}

TEST_F(XfceSurfaceTest, SavesTheUsersValuesOnceAsCommandsThatPutThemBack)
{
    surface.show(pictures);
    // The saved file holds one xfconf-query command per backdrop property that puts back the value
    // found before the first change: -n -t <type> -s for values, and -r for properties that did
    // not exist.
    const std::string text = fileText(saved);
    EXPECT_THAT(text, HasSubstr("\nxfconf-query -c xfce4-desktop -p /backdrop/screen0/monitorHDMI-1/workspace0/last-image "
                                "-n -t string -s /usr/share/backgrounds/xfce/xfce-shapes.svg\n"));
    EXPECT_THAT(text, HasSubstr("\nxfconf-query -c xfce4-desktop -p /backdrop/screen0/monitorHDMI-1/workspace0/rgba1 -n -t "
                                "double -s 0.1 -t double -s 0.2 -t double -s 0.3 -t double -s 1.0\n"));
    EXPECT_THAT(text, HasSubstr("\nxfconf-query -c xfce4-desktop -p /backdrop/screen0/monitorDP-2/workspace1/image-style "
                                "-n -t int -s 5\n"));
    // A property the user never had is removed again.
    EXPECT_THAT(text, HasSubstr("\nxfconf-query -c xfce4-desktop -p /backdrop/screen0/monitorDP-2/workspace1/rgba1 -r\n"));

    // Playing the saved commands on the fake puts the user's values back.
    std::istringstream lines(text);
    std::string line;
    // A second surface with the same saved path must not overwrite the file written by the first.
    XfceSurface laterRun(tools, images, saved);
    laterRun.clear(0xFF0000);
    EXPECT_EQ(fileText(saved), text) << "written once";
    // Blank lines and lines starting with '#' are skipped, and the rest is split on whitespace;
    // this only works because none of the saved values contain spaces.
    while (std::getline(lines, line)) {
        if (line.empty() || line.front() == '#')
            continue;
        std::vector<std::string> words;
        std::istringstream split(line);
        for (std::string word; split >> word;)
            words.push_back(word);
        tools.run(words);
    }
    EXPECT_EQ(value(kHdmi + "0/last-image"), "/usr/share/backgrounds/xfce/xfce-shapes.svg");
    EXPECT_EQ(value(kHdmi + "0/image-style"), "5");
    EXPECT_EQ(tools.xfconf[kHdmi + "0/rgba1"], (std::vector<std::string> {"0.1", "0.2", "0.3", "1.0"}));
    // The -r line removed the rgba1 that only our clear had created.
    EXPECT_FALSE(tools.xfconf.contains(kDp + "1/rgba1"));
}

TEST_F(XfceSurfaceTest, ErrorsNameTheDesktopAndWhatFailed)
{
    // With the tool missing, the message is the desktop label followed by "xfconf-query: not
    // found".
    tools.missing.insert("xfconf-query");
    try {
        surface.show(pictures);
        FAIL() << "no error";
    } catch (const DesktopError& error) {
        EXPECT_STREQ(error.what(), "Desktop (XFCE, xfconf backdrop): xfconf-query: not found");
    }
    tools.missing.clear();
    // The fake fails any command starting with these words and prints failingErrors; the message
    // quotes the command only up to the property, then "failed:" and the error text without its
    // trailing newline.
    tools.failingPrefix = {"xfconf-query", "-c", "xfce4-desktop", "-p", kDp + "1/last-image", "-n"};
    tools.failingErrors = "Failed to set property: channel is locked\n";
    try {
        surface.show(pictures);
        FAIL() << "no error";
    } catch (const DesktopError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Desktop (XFCE, xfconf backdrop): xfconf-query -c xfce4-desktop -p " + kDp
                      + "1/last-image failed: Failed to set property: channel is locked");
    }
}

TEST(BackdropMonitorName, TakesTheNameOutOfABackdropPath)
{
    // The name is the text between "monitor" and the next '/', taken only under /backdrop/ and
    // only when a workspace segment follows; the screen number may be anything.
    EXPECT_EQ(backdropMonitorName("/backdrop/screen0/monitorVNC-0/workspace1"), "VNC-0");
    EXPECT_EQ(backdropMonitorName("/backdrop/screen1/monitorscreen/workspace10"), "screen");
    EXPECT_EQ(backdropMonitorName("/backdrop/screen0/monitorHDMI-1"), "");
    EXPECT_EQ(backdropMonitorName("/desktop-icons/monitorX/workspace0"), "");
}

} // namespace
} // namespace orbiclock
