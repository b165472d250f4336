// The alternating image files: the first name a run takes, the alternation, what is removed; and the
// user's settings file written once.

#include "desktop/DesktopUserSettings.h"
#include "desktop/WallpaperFiles.h"

#include "base/OrbiclockError.h"
#include "support/FileText.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace orbiclock {
namespace {

using testsupport::TempFolder;
using testsupport::fileText;

// Writes the file and sets its modification time secondsAgo into the past, so which file counts as
// newer can be controlled.
void touch(const std::filesystem::path& file, int secondsAgo)
{
    std::ofstream(file) << "x";
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

// One case: whether each of the a and b files exists, how old it is, and the name next() must
// return.
struct FirstNameRow {
    const char* name;
    int aSecondsAgo; ///< -1: no such file
    int bSecondsAgo;
    const char* expected;
};

class WallpaperFilesFirstName : public ::testing::TestWithParam<FirstNameRow> {};

// Across the rows, next() returns the name that does not exist or the older of the two, and "-a"
// when neither exists. The newer file is taken to be the one on show.
TEST_P(WallpaperFilesFirstName, TakesTheNameTheDesktopDoesNotShow)
{
    TempFolder folder("wallpaper-files");
    if (GetParam().aSecondsAgo >= 0)
        touch(folder / "Orbiclock-wallpaper-HDMI-1-a.png", GetParam().aSecondsAgo);
    if (GetParam().bSecondsAgo >= 0)
        touch(folder / "Orbiclock-wallpaper-HDMI-1-b.png", GetParam().bSecondsAgo);
    WallpaperFiles files(folder.path());
    // Only the file name is compared, so the folder's own path does not matter.
    EXPECT_EQ(files.next("HDMI-1").filename(), GetParam().expected);
}

// Each row's name field becomes its test's name through the generator below.
INSTANTIATE_TEST_SUITE_P(Rows, WallpaperFilesFirstName,
                         ::testing::Values(FirstNameRow {"Neither", -1, -1, "Orbiclock-wallpaper-HDMI-1-a.png"},
                                           FirstNameRow {"OnlyA", 10, -1, "Orbiclock-wallpaper-HDMI-1-b.png"},
                                           FirstNameRow {"OnlyB", -1, 10, "Orbiclock-wallpaper-HDMI-1-a.png"},
                                           FirstNameRow {"BothANewer", 5, 100, "Orbiclock-wallpaper-HDMI-1-b.png"},
                                           FirstNameRow {"BothBNewer", 100, 5, "Orbiclock-wallpaper-HDMI-1-a.png"}),
                         [](const ::testing::TestParamInfo<FirstNameRow>& row) { return std::string(row.param.name); });

TEST(WallpaperFiles, AlternatesOnceShownAndRemovesOnlyItsOwnOtherFiles)
{
    TempFolder folder("wallpaper-files");
    std::ofstream(folder / "Orbiclock.html") << "page";
    std::ofstream(folder / "Orbiclock-wallpaper-notes.txt") << "not an image of ours";
    // Has the image-name pattern but belongs to no requested output, so keepOnly removes it.
    touch(folder / "Orbiclock-wallpaper-gone-monitor-b.png", 0);
    WallpaperFiles files(folder.path());
    // An empty output name gives a name with no output part.
    const std::filesystem::path first = files.next("");
    EXPECT_EQ(first.filename(), "Orbiclock-wallpaper-a.png");
    // Touching the file makes it exist and be newest, as a shown image would.
    touch(first, 0);
    // keepOnly removes the object's own image files that are not in the list, including those of
    // other outputs.
    files.keepOnly({first});
    const std::filesystem::path second = files.next("");
    EXPECT_EQ(second.filename(), "Orbiclock-wallpaper-b.png");
    touch(second, 0);
    files.keepOnly({second});
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(folder / "Orbiclock-wallpaper-gone-monitor-b.png"));
    // Files outside the image-name pattern survive, even ones sharing its prefix.
    EXPECT_TRUE(std::filesystem::exists(folder / "Orbiclock.html"));
    EXPECT_TRUE(std::filesystem::exists(folder / "Orbiclock-wallpaper-notes.txt"));
    // The "-a" file was removed by the last keepOnly, so "-a" is free again.
    EXPECT_EQ(files.next("").filename(), "Orbiclock-wallpaper-a.png");
    // A name a file system or a shell would trip over becomes plain.
    EXPECT_EQ(files.next("DP 1/x").filename(), "Orbiclock-wallpaper-DP_1_x-a.png");
    files.removeAll();
    EXPECT_FALSE(std::filesystem::exists(second));
}

TEST(DesktopUserSettings, WritesTheCommandsOnceIntoAFolderItCreates)
{
    TempFolder folder("user-settings");
    // Neither folder on this path exists yet, so saveOnce must create both.
    const std::filesystem::path file = folder / "config" / "orbiclock" / "gnome-background.saved";
    DesktopUserSettings settings(file);
    EXPECT_FALSE(settings.saved());
    // Returns true because this call wrote the file.
    EXPECT_TRUE(settings.saveOnce("GNOME", {{"gsettings", "set", "org.gnome.desktop.background", "picture-options", "'zoom'"},
                                            {"gsettings", "set", "org.gnome.desktop.background", "primary-color", "'#023c88'"}}));
    // Each argument is wrapped in single quotes, with an inner quote written as '\'' so sh reads
    // back the same text: 'zoom' becomes ''\''zoom'\'''.
    EXPECT_EQ(fileText(file), "#!/bin/sh\n"
                              "# The GNOME background settings as they were before Orbiclock first changed them.\n"
                              "# Run this file with sh to put them back.\n"
                              "gsettings set org.gnome.desktop.background picture-options ''\\''zoom'\\'''\n"
                              "gsettings set org.gnome.desktop.background primary-color ''\\''#023c88'\\'''\n");
    // A new object on the same path sees the earlier save.
    DesktopUserSettings later(file);
    EXPECT_TRUE(later.saved());
    // A second save returns false and leaves the first commands as they were.
    EXPECT_FALSE(later.saveOnce("GNOME", {{"gsettings", "set", "x", "y", "'ours'"}}));
    EXPECT_THAT(fileText(file), ::testing::Not(::testing::HasSubstr("ours")));
}

TEST(DesktopUserSettings, AFolderThatCannotBeMadeIsAnError)
{
    TempFolder folder("user-settings");
    // A plain file where a folder must go makes folder creation fail, and that failure is thrown.
    std::ofstream(folder / "config") << "a file where the folder should be";
    DesktopUserSettings settings(folder / "config" / "orbiclock" / "xfce-backdrop.saved");
    EXPECT_THROW(settings.saveOnce("XFCE", {}), OrbiclockError);
}

TEST(DesktopUserSettings, LivesBesideTheDesktopStateFile)
{
    PathEnvironment environment;
    environment.home = "/home/ann";
    // With a config home set, the state file's folder is under it rather than under home.
    environment.xdgConfigHome = "/home/ann/.cfg";
    environment.userId = 1000;
    const AppPaths paths("/opt/Orbiclock/orbiclock", environment);
    EXPECT_EQ(DesktopUserSettings::fileBeside(paths, "xfce-backdrop.saved"),
              paths.desktopStateFile().parent_path() / "xfce-backdrop.saved");
    EXPECT_EQ(paths.desktopStateFile().parent_path(), "/home/ann/.cfg/orbiclock");
}

} // namespace
} // namespace orbiclock
