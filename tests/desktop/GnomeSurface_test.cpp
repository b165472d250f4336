// The GNOME surface against a fake gsettings: the spanned image, the commands, the alternating files,
// the skipped renewal, the user's settings saved once, the plain colour and the errors.

#include "desktop/GnomeSurface.h"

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
using testsupport::FakeDesktopTools;
using testsupport::TempFolder;
using testsupport::filledPicture;
using testsupport::fileText;

// The gsettings schema that every key in these tests belongs to; the fake stores each value under
// "schema key", so the fixture and setting() build that same string.
constexpr const char* kSchema = "org.gnome.desktop.background";

// Builds a Monitor from a position and a size in device pixels. The logical size is the device
// size divided by the scale and truncated, so 4 × 4 at scale 2 gives 2 × 2. The default scale of 1
// keeps the logical size equal to the device size.
Monitor monitorAt(std::string name, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                  double scale = 1.0)
{
    Monitor monitor;
    monitor.name = std::move(name);
    monitor.x = x;
    monitor.y = y;
    monitor.widthPx = width;
    monitor.heightPx = height;
    monitor.scale = scale;
    monitor.logicalWidth = static_cast<std::int32_t>(width / scale);
    monitor.logicalHeight = static_cast<std::int32_t>(height / scale);
    return monitor;
}

// ---- The spanned image -------------------------------------------------------------------------

TEST(SpanPictures, PlacesMonitorsOfADeviceLayoutAtTheirPositionsAndFillsTheGapWithThePageColour)
{
    // A 4 × 2 monitor one pixel lower than the 2 × 3 one on its right: no monitor covers the row above it.
    const PixelImage span = spanPictures({filledPicture(monitorAt("A", 0, 1, 4, 2), 0x112233),
                                          filledPicture(monitorAt("B", 4, 0, 2, 3), 0x445566)},
                                         MonitorLayoutUnits::DevicePixels);
    // The span is the layouts' bounding box. Its width runs from x 0 to 4 + 2 = 6. Its height is
    // the larger of 1 + 2 for A and 0 + 3 for B, which is 3.
    ASSERT_EQ(span.width, 6);
    ASSERT_EQ(span.height, 3);
    // Pixel (0, 0) lies above A, which starts at y 1, and left of B, which starts at x 4, so it
    // keeps the fill colour. The filled colours come back with an opaque 0xFF alpha byte on top.
    EXPECT_EQ(span.at(0, 0), 0xFF141B5Au) << "no monitor covers the top left corner";
    // These are corners of each monitor's rectangle: A covers x 0–3 and y 1–2, and B covers x 4–5
    // and y 0–2.
    EXPECT_EQ(span.at(0, 1), 0xFF112233u);
    EXPECT_EQ(span.at(3, 2), 0xFF112233u);
    EXPECT_EQ(span.at(4, 0), 0xFF445566u);
    EXPECT_EQ(span.at(5, 2), 0xFF445566u);
}

// "left" at x −3 moves the whole layout 3 to the right. It then covers x 0–2 and "right" covers x
// 3–4, for a span 5 wide.
TEST(SpanPictures, ShiftsANegativeLayoutToTheOrigin)
{
    const PixelImage span = spanPictures({filledPicture(monitorAt("right", 0, 0, 2, 2), 0x0000FF),
                                          filledPicture(monitorAt("left", -3, 0, 3, 2), 0xFF0000)},
                                         MonitorLayoutUnits::DevicePixels);
    ASSERT_EQ(span.width, 5);
    EXPECT_EQ(span.at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(span.at(3, 1), 0xFF0000FFu);
}

TEST(SpanPictures, DrawsALogicalLayoutAtTheHighestScaleAndResamplesTheOthers)
{
    // A scale-2 monitor of 4 × 4 device pixels (2 × 2 logical) left of a scale-1 one of 2 × 2 pixels at
    // logical x 2: at scale 2 the second covers 4 × 4 pixels from x 4.
    MonitorPicture sharp = filledPicture(monitorAt("sharp", 0, 0, 4, 4, 2.0), 0x101010);
    // Sharp is already at the highest scale, so each of its pixels maps to exactly one span pixel.
    sharp.image.pixels[0] = 0xFFFFFFFFu; // its own top left pixel, kept as it is
    MonitorPicture plain = filledPicture(monitorAt("plain", 2, 0, 2, 2), 0x202020);
    // Index 1 of a 2-wide picture is pixel (1, 0). At twice the size it covers span x 6–7, y 0–1.
    plain.image.pixels[1] = 0xFFABCDEFu; // top right pixel: becomes a 2 × 2 block
    const PixelImage span = spanPictures({sharp, plain}, MonitorLayoutUnits::LogicalPixels);
    // The width is the logical 2 + 2 = 4 times the highest scale of 2. The height is the logical 2
    // times 2.
    ASSERT_EQ(span.width, 8);
    ASSERT_EQ(span.height, 4);
    EXPECT_EQ(span.at(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(span.at(1, 0), 0xFF101010u);
    // Plain's own pixel (0, 0) lands on span x 4–5, y 0–1, just right of sharp.
    EXPECT_EQ(span.at(4, 0), 0xFF202020u);
    EXPECT_EQ(span.at(5, 1), 0xFF202020u);
    EXPECT_EQ(span.at(6, 0), 0xFFABCDEFu);
    EXPECT_EQ(span.at(7, 1), 0xFFABCDEFu);
    // Span (6, 2) comes from plain's pixel (1, 1), which still holds the fill colour.
    EXPECT_EQ(span.at(6, 2), 0xFF202020u);
}

TEST(SpanPictures, RefusesAPictureOfTheWrongSizeAndNoPictures)
{
    // Only the width is changed after filling, so the picture is 3 × 4 against a 4 × 4 monitor.
    // The message names the monitor and gives both sizes.
    MonitorPicture wrong = filledPicture(monitorAt("HDMI-1", 0, 0, 4, 4), 0);
    wrong.image.width = 3;
    try {
        spanPictures({wrong}, MonitorLayoutUnits::DevicePixels);
        FAIL() << "no error";
    } catch (const DesktopError& error) {
        EXPECT_THAT(error.what(), HasSubstr("\"HDMI-1\" is 3 x 4 pixels, the monitor 4 x 4"));
    }
    // With no picture there is nothing to span, and this also raises a DesktopError.
    EXPECT_THROW(spanPictures({}, MonitorLayoutUnits::DevicePixels), DesktopError);
}

// ---- The surface ----------------------------------------------------------------------------------

class GnomeSurfaceTest : public ::testing::Test {
protected:
    // Seeds the fake with the user's own background, written as quoted gsettings values. The first
    // URI contains a quote sequence of its own, which the saved settings must quote once more, as
    // the save test below checks.
    GnomeSurfaceTest()
    {
        tools.gsettings[std::string(kSchema) + " picture-uri"] = "'file:///usr/share/backgrounds/it'\\''s.webp'";
        tools.gsettings[std::string(kSchema) + " picture-uri-dark"] = "'file:///usr/share/backgrounds/dark.webp'";
        tools.gsettings[std::string(kSchema) + " picture-options"] = "'zoom'";
        tools.gsettings[std::string(kSchema) + " primary-color"] = "'#023c88'";
        // Only the image folder is created here. A surface whose folder is missing fails, as the
        // last test shows.
        std::filesystem::create_directory(images);
    }
    // Reads a key back from the fake, as the most recent "set" left it.
    std::string setting(const std::string& key) { return tools.gsettings[std::string(kSchema) + " " + key]; }
    std::vector<std::string> imageFiles() const { return testsupport::sortedFileNames(images); }
    // Gives the URI in the form gsettings holds it: the file URL wrapped in single quotes, so it
    // compares directly with setting().
    std::string uriOf(const char* name) const
    {
        return "'" + fileUrlFromPath((images / name).string()) + "'";
    }

    TempFolder folder {"gnome-surface"};
    std::filesystem::path images = folder / "out dir";
    std::filesystem::path saved = folder / "config" / "orbiclock" / GnomeSurface::kSavedSettingsName;
    FakeDesktopTools tools;
    // Members are built in declaration order, so tools, images and saved already exist when the
    // surface is constructed from them.
    GnomeSurface surface {tools, images, saved, MonitorLayoutUnits::DevicePixels};
    // Red and blue cover the same 3 × 2 monitor, so the two differ only in their pixels.
    std::vector<MonitorPicture> red {filledPicture(monitorAt("A", 0, 0, 3, 2), 0xFF0000)};
    std::vector<MonitorPicture> blue {filledPicture(monitorAt("A", 0, 0, 3, 2), 0x0000FF)};
};

TEST_F(GnomeSurfaceTest, ShowsTheSpannedPictureThroughBothUrisWithItsOptionsAndColour)
{
    surface.show(red);
    // A fresh surface writes to the "-a" name first.
    const std::string uri = uriOf("Orbiclock-wallpaper-a.png");
    // The space in the folder name appears percent-encoded in the file URL.
    EXPECT_THAT(uri, HasSubstr("out%20dir"));
    // The four changes come in this order: options, colour, then both URIs. Each value is
    // shell-quoted once more for the command line, which turns the GVariant quotes into ''\''
    // sequences. The colour is the page colour in upper-case hex.
    EXPECT_THAT(tools.changes(),
                ElementsAre("gsettings set org.gnome.desktop.background picture-options ''\\''spanned'\\'''",
                            "gsettings set org.gnome.desktop.background primary-color ''\\''#141B5A'\\'''",
                            "gsettings set org.gnome.desktop.background picture-uri " + shellQuoted(uri),
                            "gsettings set org.gnome.desktop.background picture-uri-dark " + shellQuoted(uri)));
    // The folder holds only the file now being shown.
    EXPECT_THAT(imageFiles(), ElementsAre("Orbiclock-wallpaper-a.png"));
    const testing::DecodedPng png = testing::decodePng(images / "Orbiclock-wallpaper-a.png");
    ASSERT_EQ(png.width, 3);
    ASSERT_EQ(png.height, 2);
    // The bottom right pixel (2, 1) has a red channel of 255 and a blue channel of 0.
    EXPECT_EQ(png.channel(2, 1, 0), 255);
    EXPECT_EQ(png.channel(2, 1, 2), 0);
    EXPECT_FALSE(surface.cheapRenewal());
}

TEST_F(GnomeSurfaceTest, AlternatesTheFileNamesAndRemovesTheOldOneAfterTheSwitch)
{
    surface.show(red);
    surface.show(blue);
    // The second picture goes to the "-b" name, and both URIs point at it.
    EXPECT_EQ(setting("picture-uri"), uriOf("Orbiclock-wallpaper-b.png"));
    EXPECT_EQ(setting("picture-uri-dark"), uriOf("Orbiclock-wallpaper-b.png"));
    // The "-a" file is removed once no URI names it.
    EXPECT_THAT(imageFiles(), ElementsAre("Orbiclock-wallpaper-b.png"));
    surface.show(red);
    // A third picture returns to "-a", which leaves "-b" to be removed.
    EXPECT_EQ(setting("picture-uri"), uriOf("Orbiclock-wallpaper-a.png"));
    EXPECT_THAT(imageFiles(), ElementsAre("Orbiclock-wallpaper-a.png"));
    // The options were set once; each later picture only sets the two URIs.
    EXPECT_EQ(tools.changes().size(), 4u + 2u + 2u);
}

TEST_F(GnomeSurfaceTest, ANewRunTakesTheNameTheShellDoesNotShow)
{
    surface.show(red);
    // This surface is new but uses the same fake. The shell still shows "-a", so this run writes
    // "-b" instead of overwriting the file on screen.
    GnomeSurface nextRun(tools, images, saved, MonitorLayoutUnits::DevicePixels);
    nextRun.show(red);
    EXPECT_EQ(setting("picture-uri"), uriOf("Orbiclock-wallpaper-b.png"));
    EXPECT_THAT(imageFiles(), ElementsAre("Orbiclock-wallpaper-b.png"));
}

TEST_F(GnomeSurfaceTest, SkipsTheWriteAndTheCommandsWhenThePixelsEqualTheLastShown)
{
    surface.show(red);
    // The modification time is kept so the test can tell whether the file was written again.
    const auto written = std::filesystem::last_write_time(images / "Orbiclock-wallpaper-a.png");
    const std::size_t commands = tools.commands.size();
    // This is a new vector built the same way, so the skip must come from comparing pixels rather
    // than from reusing the same object.
    std::vector<MonitorPicture> sameRed {filledPicture(monitorAt("A", 0, 0, 3, 2), 0xFF0000)};
    surface.show(sameRed);
    // Not even a "get" ran for the equal picture.
    EXPECT_EQ(tools.commands.size(), commands);
    EXPECT_THAT(imageFiles(), ElementsAre("Orbiclock-wallpaper-a.png"));
    // The write time is unchanged, so the file was not written again.
    EXPECT_EQ(std::filesystem::last_write_time(images / "Orbiclock-wallpaper-a.png"), written);
}

TEST_F(GnomeSurfaceTest, SavesTheUsersSettingsOnceBeforeTheFirstChangeAsCommandsThatReplay)
{
    surface.show(red);
    // The saved file is made of "gsettings set" commands holding the user's values, each
    // shell-quoted. The quote sequence inside the URI is quoted twice over, which is why it grows
    // so long.
    const std::string text = fileText(saved);
    EXPECT_THAT(text, HasSubstr("gsettings set org.gnome.desktop.background picture-uri "
                                "''\\''file:///usr/share/backgrounds/it'\\''\\'\\'''\\''s.webp'\\'''\n"));
    EXPECT_THAT(text, HasSubstr("gsettings set org.gnome.desktop.background picture-options ''\\''zoom'\\'''\n"));
    EXPECT_THAT(text, HasSubstr("picture-uri-dark ''\\''file:///usr/share/backgrounds/dark.webp'\\'''\n"));
    EXPECT_THAT(text, HasSubstr("primary-color ''\\''#023c88'\\'''\n"));
    // The user's values were read before anything was set.
    EXPECT_EQ(tools.commands.front().at(1), "get");

    // A later run, whose "before" is our own picture, leaves the file alone.
    GnomeSurface nextRun(tools, images, saved, MonitorLayoutUnits::DevicePixels);
    // Clear and show both run on the later surface, yet the saved text stays byte for byte the
    // first run's.
    nextRun.clear(0x141B5A);
    nextRun.show(blue);
    EXPECT_EQ(fileText(saved), text);
}

TEST_F(GnomeSurfaceTest, ClearLeavesThePlainColourAndRemovesOurImagesOnly)
{
    surface.show(red);
    // A file in the image folder that is not one of the surface's pictures; clear must leave it
    // alone.
    std::ofstream(images / "Orbiclock.html") << "not ours";
    // Earlier commands are dropped so that changes() lists only what clear does.
    tools.commands.clear();
    surface.clear(0x141B5A);
    // Clear empties both URIs, sets the options to "none" and gives the colour in lower-case hex,
    // unlike show's upper case.
    EXPECT_THAT(tools.changes(),
                ElementsAre("gsettings set org.gnome.desktop.background picture-uri ''\\'''\\'''",
                            "gsettings set org.gnome.desktop.background picture-uri-dark ''\\'''\\'''",
                            "gsettings set org.gnome.desktop.background picture-options ''\\''none'\\'''",
                            "gsettings set org.gnome.desktop.background primary-color ''\\''#141b5a'\\'''"));
    // Only the unrelated file is left.
    EXPECT_THAT(imageFiles(), ElementsAre("Orbiclock.html"));
    // After a clear the same picture is shown again, with its options.
    tools.commands.clear();
    surface.show(red);
    // All four changes run again because clear had changed the options, so this show is not
    // skipped even though it uses the same pixels as before.
    EXPECT_EQ(tools.changes().size(), 4u);
    EXPECT_EQ(setting("picture-options"), "'spanned'");
}

// A failure row holds the test name, the command prefix that the fake makes fail, and the full
// message expected.
struct GnomeFailure {
    const char* name;
    std::vector<std::string> failingPrefix; ///< empty: gsettings is missing
    const char* expected;
};

// Combining the fixture with the parameter gives every row its own fresh fake and surface.
class GnomeSurfaceFailure : public GnomeSurfaceTest, public ::testing::WithParamInterface<GnomeFailure> {};

TEST_P(GnomeSurfaceFailure, RaisesOneLineNamingTheDesktopAndWhatFailed)
{
    if (GetParam().failingPrefix.empty()) {
        tools.missing.insert("gsettings");
    } else {
        tools.failingPrefix = GetParam().failingPrefix;
        // The error text starts with an empty line and has a second line after the first real one.
        // The expected messages keep only the first non-empty line.
        tools.failingErrors = "\nfailed to commit changes to dconf: Could not connect: No such file or directory\nmore\n";
    }
    try {
        surface.show(red);
        FAIL() << "no error";
    } catch (const DesktopError& error) {
        // The message must match exactly. It reads "Desktop (GNOME, picture-uri): ", then either
        // the failing command with "failed:" and the first error line, or the start failure.
        EXPECT_STREQ(error.what(), GetParam().expected);
    }
}

// Each row's context reads "picture-uri", including "GetSaved", whose failing step is reading
// primary-color while saving the user's settings.
INSTANTIATE_TEST_SUITE_P(
    Errors, GnomeSurfaceFailure,
    ::testing::Values(GnomeFailure {"Missing", {}, "Desktop (GNOME, picture-uri): gsettings: not found"},
                      GnomeFailure {"SetUri",
                                    {"gsettings", "set", kSchema, "picture-uri"},
                                    "Desktop (GNOME, picture-uri): gsettings set org.gnome.desktop.background picture-uri "
                                    "failed: failed to commit changes to dconf: Could not connect: No such file or directory"},
                      GnomeFailure {"GetSaved",
                                    {"gsettings", "get", kSchema, "primary-color"},
                                    "Desktop (GNOME, picture-uri): gsettings get org.gnome.desktop.background primary-color "
                                    "failed: failed to commit changes to dconf: Could not connect: No such file or directory"}),
    [](const ::testing::TestParamInfo<GnomeFailure>& row) { return std::string(row.param.name); });

TEST_F(GnomeSurfaceTest, ACommandThatFailsLeavesTheNextShowToTryAgain)
{
    // The last of the four changes fails, after picture-uri has already been set.
    tools.failingPrefix = {"gsettings", "set", kSchema, "picture-uri-dark"};
    tools.failingErrors = "busy\n";
    EXPECT_THROW(surface.show(red), DesktopError);
    tools.failingPrefix.clear();
    // The same pixels are shown again and are not skipped, because the failed show did not count
    // as shown. Both URIs end up equal.
    surface.show(red);
    EXPECT_EQ(setting("picture-uri-dark"), setting("picture-uri"));
}

TEST_F(GnomeSurfaceTest, AnImageFolderThatIsMissingIsAnErrorNamingTheDesktop)
{
    // folder / "missing" is never created, so writing the first image fails.
    GnomeSurface nowhere(tools, folder / "missing", saved, MonitorLayoutUnits::DevicePixels);
    try {
        nowhere.show(red);
        FAIL() << "no error";
    } catch (const DesktopError& error) {
        // The message names the desktop and the file it could not create.
        EXPECT_THAT(error.what(), HasSubstr("Desktop (GNOME, picture-uri): Cannot create file"));
        EXPECT_THAT(error.what(), HasSubstr("Orbiclock-wallpaper-a.png"));
    }
}

} // namespace
} // namespace orbiclock
