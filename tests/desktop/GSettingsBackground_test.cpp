// The Cinnamon and MATE surfaces against a fake gsettings, as one table of the two desktops: the spanned
// image, the key that names it (a URI or a plain path), the options set once, the alternating files,
// the user's settings saved once, the plain colour and the errors.

#include "desktop/CinnamonSurface.h"
#include "desktop/MateSurface.h"

#include "FakeDesktopTools.h"
#include "support/DecodedPng.h"
#include "support/FileText.h"
#include "support/TempFolder.h"
#include "update/DesktopBackend.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>

namespace orbiclock {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testsupport::FakeDesktopTools;
using testsupport::TempFolder;
using testsupport::filledPicture;
using testsupport::fileText;

// One row per desktop: make builds the surface under test from the command runner, the image
// folder and the file for the saved user settings, so every test runs unchanged against both
// desktops.
struct GSettingsDesktop {
    const char* name;
    const char* schema;
    const char* pictureKey;
    bool uri;                      ///< the key holds a file:// URI, else a plain path
    const char* clearedOptions;    ///< picture-options after clear: 'none', or the spanned ones kept
    const char* surfaceName;
    std::function<std::unique_ptr<DesktopSurface>(CommandRunner&, const std::filesystem::path&,
                                                  const std::filesystem::path&)>
        make;
};

// Lets gtest print a row by its name in failure messages instead of dumping the struct's bytes.
void PrintTo(const GSettingsDesktop& row, std::ostream* out) { *out << row.name; }

// The logical size is set equal to the pixel size, so the two units never disagree in these
// layouts.
Monitor monitorAt(std::string name, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    Monitor monitor;
    monitor.name = std::move(name);
    monitor.x = x;
    monitor.y = y;
    monitor.widthPx = width;
    monitor.heightPx = height;
    monitor.logicalWidth = width;
    monitor.logicalHeight = height;
    return monitor;
}

class GSettingsBackgroundTest : public ::testing::TestWithParam<GSettingsDesktop> {
protected:
    // Seeds the fake gsettings with the user's values as they were before the program ran; the
    // picture value holds a quoted apostrophe, so the save test can check it gets quoted a second
    // time.
    GSettingsBackgroundTest()
    {
        const std::string schema = GetParam().schema;
        tools.gsettings[schema + " " + GetParam().pictureKey] = "'/usr/share/backgrounds/user'\\''s.jpg'";
        tools.gsettings[schema + " picture-options"] = "'zoom'";
        tools.gsettings[schema + " primary-color"] = "'#5891BC'";
        tools.gsettings[schema + " color-shading-type"] = "'vertical-gradient'";
        std::filesystem::create_directory(images);
        // Made last, after the seeding and after the image folder exists, so the surface starts
        // from the user's values.
        surface = GetParam().make(tools, images, saved);
    }
    // Looks the key up as "schema key", as FakeDesktopTools stores it; operator[] inserts an empty
    // string for a key never set, so such a key reads as "".
    std::string setting(const std::string& key) { return tools.gsettings[std::string(GetParam().schema) + " " + key]; }
    // The value the picture key should hold, in single quotes; for a URI desktop the path goes
    // through fileUrlFromPath, which turns the space of "out dir" into %20 (checked in the first
    // test).
    std::string named(const char* file) const
    {
        const std::string path = (images / file).string();
        return "'" + (GetParam().uri ? fileUrlFromPath(path) : path) + "'";
    }
    std::vector<std::string> imageFiles() const { return testsupport::sortedFileNames(images); }

    TempFolder folder {"gsettings-background"};
    // The space in the folder name is there to exercise URI encoding and shell quoting.
    std::filesystem::path images = folder / "out dir";
    // The folders above this file are not created here, so the surface's save has to create them
    // before writing.
    std::filesystem::path saved = folder / "config" / "orbiclock" / "background.saved";
    FakeDesktopTools tools;
    std::unique_ptr<DesktopSurface> surface;
    // Two monitors side by side, the right one shorter: the span is 5 × 3 with a gap under the right one.
    std::vector<MonitorPicture> twoMonitors {filledPicture(monitorAt("left", 0, 0, 3, 3), 0xFF0000),
                                             filledPicture(monitorAt("right", 3, 0, 2, 2), 0x00FF00)};
    // Same layout as twoMonitors but all blue, so its span differs from the first picture.
    std::vector<MonitorPicture> blue {filledPicture(monitorAt("left", 0, 0, 3, 3), 0x0000FF),
                                      filledPicture(monitorAt("right", 3, 0, 2, 2), 0x0000FF)};
};

TEST_P(GSettingsBackgroundTest, ShowsOneSpannedImageThroughItsKeyWithItsOptionsAndColour)
{
    surface->show(twoMonitors);
    const std::string schema = GetParam().schema;
    // Every value passes through shellQuoted in the recorded command: 'spanned' with its GVariant
    // quotes becomes ''\''spanned'\'''. The picture key comes last, after options, shading and
    // colour.
    EXPECT_THAT(tools.changes(),
                ElementsAre("gsettings set " + schema + " picture-options ''\\''spanned'\\'''",
                            "gsettings set " + schema + " color-shading-type ''\\''solid'\\'''",
                            "gsettings set " + schema + " primary-color ''\\''#141B5A'\\'''",
                            "gsettings set " + schema + " " + GetParam().pictureKey + " "
                                + shellQuoted(named("Orbiclock-wallpaper-a.png"))));
    EXPECT_THAT(named("Orbiclock-wallpaper-a.png"), HasSubstr(GetParam().uri ? "out%20dir" : "out dir"));
    const testing::DecodedPng png = testing::decodePng(images / "Orbiclock-wallpaper-a.png");
    ASSERT_EQ(png.width, 5);
    ASSERT_EQ(png.height, 3);
    // (2,2) lies inside the left 3×3 monitor and (4,1) inside the right 2×2 one at x 3–4, y 0–1;
    // (4,2) lies below the right monitor, so its blue byte 0x5A is that of the page colour
    // #141B5A.
    EXPECT_EQ(png.channel(2, 2, 0), 255) << "the left monitor's picture";
    EXPECT_EQ(png.channel(4, 1, 1), 255) << "the right monitor's picture";
    EXPECT_EQ(png.channel(4, 2, 2), 0x5A) << "no monitor below the right one: the page colour";
    EXPECT_EQ(surface->name(), GetParam().surfaceName);
}

TEST_P(GSettingsBackgroundTest, AlternatesFileNamesSetsTheOptionsOnceAndSkipsEqualPixels)
{
    surface->show(twoMonitors);
    surface->show(blue);
    // The second picture gets the b name while a is still shown, and the a file is gone
    // afterwards.
    EXPECT_EQ(setting(GetParam().pictureKey), named("Orbiclock-wallpaper-b.png"));
    EXPECT_THAT(imageFiles(), ElementsAre("Orbiclock-wallpaper-b.png"));
    const std::size_t changes = tools.changes().size();
    // Four sets from the first show (options, shading, colour, picture) plus only the picture key
    // from the second: the options and colour are set once.
    EXPECT_EQ(changes, 4u + 1u);
    surface->show(blue);
    EXPECT_EQ(tools.changes().size(), changes) << "the same pixels again change nothing";
    // A new run takes the name the desktop does not show.
    std::unique_ptr<DesktopSurface> nextRun = GetParam().make(tools, images, saved);
    nextRun->show(blue);
    EXPECT_EQ(setting(GetParam().pictureKey), named("Orbiclock-wallpaper-a.png"));
    EXPECT_THAT(imageFiles(), ElementsAre("Orbiclock-wallpaper-a.png"));
}

// The saved file holds one gsettings set command per key with the user's old value, quoted so that
// running the line sets that value back.
TEST_P(GSettingsBackgroundTest, SavesTheUsersValuesOnceBeforeTheFirstChangeAsCommandsThatReplay)
{
    surface->show(twoMonitors);
    const std::string text = fileText(saved);
    const std::string schema = GetParam().schema;
    EXPECT_THAT(text, HasSubstr("gsettings set " + schema + " " + GetParam().pictureKey
                                + " ''\\''/usr/share/backgrounds/user'\\''\\'\\'''\\''s.jpg'\\'''\n"));
    EXPECT_THAT(text, HasSubstr("gsettings set " + schema + " picture-options ''\\''zoom'\\'''\n"));
    EXPECT_THAT(text, HasSubstr("gsettings set " + schema + " primary-color ''\\''#5891BC'\\'''\n"));
    EXPECT_THAT(text, HasSubstr("gsettings set " + schema + " color-shading-type ''\\''vertical-gradient'\\'''\n"));
    // The first command run was a get, so the user's values are read before anything is set.
    EXPECT_EQ(tools.commands.front().at(1), "get");
    std::unique_ptr<DesktopSurface> nextRun = GetParam().make(tools, images, saved);
    nextRun->clear(0x141B5A);
    nextRun->show(blue);
    // A later run that clears and shows again leaves the saved file byte for byte as it was, so
    // the first saved values are never overwritten with the program's own.
    EXPECT_EQ(fileText(saved), text);
}

TEST_P(GSettingsBackgroundTest, ClearLeavesASolidPlainColourWithoutPictureAndRemovesOurImagesOnly)
{
    surface->show(twoMonitors);
    // A file that the program did not write, in the same folder; it has to survive clear.
    std::ofstream(images / "Orbiclock.html") << "not ours";
    surface->clear(0x141B5A);
    EXPECT_EQ(setting(GetParam().pictureKey), "''");
    // Cinnamon ends with 'none'; MATE keeps 'spanned', as the row comment below says.
    EXPECT_EQ(setting("picture-options"), GetParam().clearedOptions);
    EXPECT_EQ(setting("color-shading-type"), "'solid'");
    // Clear writes the colour in lowercase hex, show in uppercase; the test pins both forms.
    EXPECT_EQ(setting("primary-color"), "'#141b5a'");
    EXPECT_THAT(imageFiles(), ElementsAre("Orbiclock.html"));
    // After a clear the picture comes back with its options.
    surface->show(twoMonitors);
    // After a clear the options are set again, so "once" holds only until the next clear.
    EXPECT_EQ(setting("picture-options"), "'spanned'");
    EXPECT_EQ(setting("primary-color"), "'#141B5A'");
}

TEST_P(GSettingsBackgroundTest, RaisesOneLineNamingTheDesktopWhenGsettingsIsMissingOrFails)
{
    // The fake then reports gsettings as not found; the error is one line: "Desktop (" plus the
    // surface's name, then the tool and the reason.
    tools.missing.insert("gsettings");
    try {
        surface->show(twoMonitors);
        FAIL() << "no error";
    } catch (const DesktopError& error) {
        EXPECT_EQ(std::string(error.what()), "Desktop (" + std::string(GetParam().surfaceName) + "): gsettings: not found");
    }
    tools.missing.clear();
    // The prefix matches only the set of the picture key, so the sets before it succeed and the
    // failure comes at the last step; the fake's trailing newline does not show in the message.
    tools.failingPrefix = {"gsettings", "set", GetParam().schema, GetParam().pictureKey};
    tools.failingErrors = "No such schema “" + std::string(GetParam().schema) + "”\n";
    try {
        surface->show(twoMonitors);
        FAIL() << "no error";
    } catch (const DesktopError& error) {
        EXPECT_EQ(std::string(error.what()), "Desktop (" + std::string(GetParam().surfaceName) + "): gsettings set "
                                                 + GetParam().schema + " " + GetParam().pictureKey
                                                 + " failed: No such schema “" + GetParam().schema + "”");
    }
    // The next renewal tries again.
    tools.failingPrefix.clear();
    // Neither failure sticks: with the fake working again the next show sets the picture.
    surface->show(twoMonitors);
    EXPECT_THAT(setting(GetParam().pictureKey), HasSubstr("Orbiclock-wallpaper-"));
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, GSettingsBackgroundTest,
    ::testing::Values(
        GSettingsDesktop {"Cinnamon", "org.cinnamon.desktop.background", "picture-uri", true, "'none'",
                          "Cinnamon, picture-uri",
                          [](CommandRunner& runner, const std::filesystem::path& images, const std::filesystem::path& saved) {
                              return std::make_unique<CinnamonSurface>(runner, images, saved);
                          }},
        // MATE has no picture-options 'none': the empty file name alone shows the colour.
        GSettingsDesktop {"Mate", "org.mate.background", "picture-filename", false, "'spanned'", "MATE, picture-filename",
                          [](CommandRunner& runner, const std::filesystem::path& images, const std::filesystem::path& saved) {
                              return std::make_unique<MateSurface>(runner, images, saved);
                          }}),
    [](const ::testing::TestParamInfo<GSettingsDesktop>& row) { return std::string(row.param.name); });

} // namespace
} // namespace orbiclock
