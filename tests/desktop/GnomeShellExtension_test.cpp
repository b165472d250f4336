// The live wallpaper's GNOME Shell extension from the desktop process's side, against a fake
// gsettings, gnome-shell --version and gdbus: which build fits which shell, the settings it reads and
// writes, the copy for the user, the question whether the shell runs it, its removal, and the GNOME
// surface that sets the still image once per update while the extension draws the minutes.

#include "desktop/GnomeShellExtension.h"
#include "desktop/GnomeSurface.h"

#include "FakeDesktopTools.h"
#include "base/AtomicFile.h"
#include "support/FileText.h"
#include "support/TempFolder.h"
#include "update/DesktopBackend.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace orbiclock {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testsupport::FakeDesktopTools;
using testsupport::TempFolder;
using testsupport::filledPicture;
using testsupport::fileText;

// FakeShell answers a gdbus command only when its last argument is this uuid.
constexpr const char* kUuid = GnomeShellExtension::kUuid;

/// Writes a file, its folders first.
void put(const std::filesystem::path& file, const std::string& contents)
{
    // replaceFileContents gives 0 on success; as in any void helper, a failed ASSERT returns from
    // put only.
    ASSERT_EQ(replaceFileContents(file, contents), 0) << file;
}

// ---- Texts of the shell's tools ------------------------------------------------------------------

struct BuildCase {
    const char* name;
    const char* versionOutput;
    // The build folder name expected for the version text, or null when gnomeExtensionBuild has to
    // throw DesktopError.
    const char* build; // nullptr: refused
};

class ExtensionBuild : public ::testing::TestWithParam<BuildCase> {};

// From the rows: 43.x and 44.x take build "43", 45 and later (even "47.rc") take "45", and
// anything below 43 or without a number is refused.
TEST_P(ExtensionBuild, FollowsTheShellsModuleSystem)
{
    const BuildCase& row = GetParam();
    if (row.build == nullptr) {
        EXPECT_THROW(gnomeExtensionBuild(row.versionOutput), DesktopError);
        return;
    }
    EXPECT_EQ(gnomeExtensionBuild(row.versionOutput), row.build);
}

INSTANTIATE_TEST_SUITE_P(Versions, ExtensionBuild,
                         ::testing::Values(BuildCase {"Debian12", "GNOME Shell 43.9\n", "43"},
                                           BuildCase {"Last44", "GNOME Shell 44.10", "43"},
                                           BuildCase {"First45", "GNOME Shell 45.0\n", "45"},
                                           BuildCase {"ReleaseCandidate", "GNOME Shell 47.rc", "45"},
                                           BuildCase {"TooOld", "GNOME Shell 42.5", nullptr},
                                           BuildCase {"NoNumber", "gnome-shell: command failed", nullptr}),
                         [](const auto& row) { return std::string(row.param.name); });

struct ListCase {
    const char* name;
    const char* text;
    std::vector<std::string> strings;
    // Defaults to true, so only the rows that must fail to parse say false.
    bool valid = true;
};

class GVariantStrings : public ::testing::TestWithParam<ListCase> {};

TEST_P(GVariantStrings, ReadsWhatGsettingsPrints)
{
    const ListCase& row = GetParam();
    if (!row.valid) {
        EXPECT_THROW(parseGVariantStrings(row.text), DesktopError);
        return;
    }
    EXPECT_EQ(parseGVariantStrings(row.text), row.strings);
    // What is written back reads as the same list.
    EXPECT_EQ(parseGVariantStrings(gvariantStrings(row.strings)), row.strings);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, GVariantStrings,
    ::testing::Values(ListCase {"EmptyTyped", "@as []\n", {}}, ListCase {"Empty", "[]", {}},
                      ListCase {"Two", "['dash@x.org', 'orbiclock@orbiclock.github.io']",
                                {"dash@x.org", "orbiclock@orbiclock.github.io"}},
                      ListCase {"DoubleQuotedWithApostrophe", "[\"it's@me\"]", {"it's@me"}},
                      ListCase {"Escaped", "['a\\'b', 'c\\\\d']", {"a'b", "c\\d"}},
                      ListCase {"Unclosed", "['a'", {}, false}, ListCase {"TrailingComma", "['a',]", {}, false},
                      ListCase {"Unquoted", "[a]", {}, false}, ListCase {"Nothing", "", {}, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(GVariantStrings, WritesAnEmptyListWithItsType)
{
    // gsettings cannot tell the type of a bare [].
    EXPECT_EQ(gvariantStrings({}), "@as []");
    // The writer always uses single quotes and escapes an apostrophe with a backslash, although
    // the reader also accepts double quotes.
    EXPECT_EQ(gvariantStrings({"a", "it's"}), "['a', 'it\\'s']");
}

TEST(ExtensionState, IsReadFromGetExtensionInfo)
{
    // extensionStateIn returns the number in the dictionary's 'state' entry, wherever that entry
    // stands; an empty dictionary gives nullopt.
    EXPECT_EQ(extensionStateIn("({'uuid': <'orbiclock@orbiclock.github.io'>, 'type': <2.0>, 'state': <1.0>, "
                               "'path': <'/x'>},)\n"),
              1.0);
    EXPECT_EQ(extensionStateIn("({'state': <6.0>, 'error': <''>},)"), 6.0);
    EXPECT_EQ(extensionStateIn("(@a{sv} {},)\n"), std::nullopt) << "a shell that does not know it";
}

// ---- The extension's installation ------------------------------------------------------------------

/// gsettings from FakeDesktopTools; gnome-shell --version and gdbus's GetExtensionInfo played here.
class FakeShell final : public CommandRunner {
public:
    FakeDesktopTools settings;
    std::string version = "GNOME Shell 43.9\n";
    std::string extensionInfo = "(@a{sv} {},)\n";
    bool busAnswers = true;
    int questions = 0;

    // Sends gsettings on to the shared fake; plays gnome-shell --version and the GetExtensionInfo
    // question itself; any other command gets exit code 127, the shell's "command not found".
    CommandResult run(const std::vector<std::string>& command) override
    {
        if (command.at(0) == "gsettings")
            return settings.run(command);
        CommandResult result;
        result.started = true;
        result.exitCode = 0;
        if (command[0] == "gnome-shell" && command.at(1) == "--version") {
            result.output = version;
        } else if (command[0] == "gdbus" && command.back() == kUuid) {
            ++questions;
            result.output = extensionInfo;
            // The info stays in the output on failure, so a caller has to trust the exit code, not
            // the text; the last check of the running test depends on that.
            if (!busAnswers) {
                result.exitCode = 1;
                result.errors = "Error connecting: Could not connect: No such file or directory\n";
            }
        } else {
            result.exitCode = 127;
        }
        return result;
    }

    // State 1.0 is the one running() treats as active; 2.0 counts as disabled.
    void runExtension() { extensionInfo = "({'uuid': <'orbiclock@orbiclock.github.io'>, 'state': <1.0>},)\n"; }
};

class GnomeShellExtensionTest : public ::testing::Test {
protected:
    GnomeShellExtensionTest()
    {
        // Each shipped build's files carry a marker naming that build, so the tests can tell which
        // build was copied.
        for (const char* build : {"43", "45"}) {
            put(places.shipped / build / kUuid / "extension.js", std::string("// build ") + build);
            put(places.shipped / build / kUuid / "metadata.json", std::string("{\"b\": ") + build + "}");
        }
        // The user starts with another extension enabled and user extensions switched off; install
        // has to change both and remove has to restore both.
        shell.settings.gsettings["org.gnome.shell enabled-extensions"] = "['dash@x.org']";
        shell.settings.gsettings["org.gnome.shell disable-user-extensions"] = "true";
    }
    std::string setting(const std::string& key) { return shell.settings.gsettings["org.gnome.shell " + key]; }
    std::filesystem::path copy() const { return places.userFolder / kUuid; }

    TempFolder folder {"gnome-extension"};
    GnomeExtensionPlaces places {folder / "app" / "gnome-shell-extension", folder / "data" / "gnome-shell" / "extensions",
                                 folder / "system", folder / "config" / GnomeShellExtension::kSavedSettingsName,
                                 folder / "runtime" / "orbiclock-live-wallpaper.json"};
    // Declared before extension, so the fake exists when the extension is built with it.
    FakeShell shell;
    GnomeShellExtension extension {shell, places};
};

TEST_F(GnomeShellExtensionTest, InstallsTheBuildOfTheRunningShellAndSwitchesItOnOnce)
{
    extension.install();
    EXPECT_EQ(fileText(copy() / "extension.js"), "// build 43");
    EXPECT_EQ(fileText(copy() / "metadata.json"), "{\"b\": 43}");
    // The uuid is appended after the user's own entry, and the switch that turned user extensions
    // off is set to false.
    EXPECT_EQ(setting("enabled-extensions"), "['dash@x.org', 'orbiclock@orbiclock.github.io']");
    EXPECT_EQ(setting("disable-user-extensions"), "false");
    const std::string saved = fileText(places.savedSettings);
    // The saved command carries the whole old list shell-quoted, so replaying it restores the list
    // as it was.
    EXPECT_THAT(saved, HasSubstr("gsettings set org.gnome.shell enabled-extensions '['\\''dash@x.org'\\'']'"));
    EXPECT_THAT(saved, HasSubstr("gsettings set org.gnome.shell disable-user-extensions true"));

    // The next update finds everything in place and changes nothing.
    const std::size_t changes = shell.settings.changes().size();
    extension.install();
    // A second install finds the copy and the settings in place and runs no set, and the saved
    // file is not written again.
    EXPECT_EQ(shell.settings.changes().size(), changes);
    EXPECT_EQ(fileText(places.savedSettings), saved) << "saved once, before the first change";
}

TEST_F(GnomeShellExtensionTest, InstallsTheModuleBuildForANewerShell)
{
    shell.version = "GNOME Shell 46.2\n";
    extension.install();
    EXPECT_EQ(fileText(copy() / "extension.js"), "// build 45");
}

// The system copy is compared by contents: an identical one means no user copy, and any difference
// means the fitting build goes to the user folder.
TEST_F(GnomeShellExtensionTest, LeavesTheCopyToTheSystemsWhenItIsTheSameBuild)
{
    put(places.systemFolder / kUuid / "extension.js", "// build 43");
    put(places.systemFolder / kUuid / "metadata.json", "{\"b\": 43}");
    extension.install();
    EXPECT_FALSE(std::filesystem::exists(copy()));
    EXPECT_THAT(setting("enabled-extensions"), HasSubstr(kUuid));

    // An older system copy is not what this program draws with: the user gets the fitting one.
    put(places.systemFolder / kUuid / "extension.js", "// build 43, older");
    extension.install();
    EXPECT_EQ(fileText(copy() / "extension.js"), "// build 43");
}

TEST_F(GnomeShellExtensionTest, RaisesWhatFailsNamingTheExtension)
{
    // A shell older than 43 makes install throw; an enabled-extensions value that is not a list
    // throws with a message naming the extension's surface.
    shell.version = "GNOME Shell 41.0";
    EXPECT_THROW(extension.install(), DesktopError);
    shell.version = "GNOME Shell 43.9";
    shell.settings.gsettings["org.gnome.shell enabled-extensions"] = "not a list";
    try {
        extension.install();
        FAIL() << "no error";
    } catch (const DesktopError& error) {
        EXPECT_THAT(error.what(), HasSubstr("Desktop (GNOME, live wallpaper extension): not a list of strings"));
    }
}

// The answer follows the shell's current reply on each call, so running() asks again every time
// rather than remembering.
TEST_F(GnomeShellExtensionTest, RunsOnlyWhenTheShellSaysItIsActive)
{
    EXPECT_FALSE(extension.running()) << "unknown to the shell (installed after it started)";
    shell.extensionInfo = "({'uuid': <'orbiclock@orbiclock.github.io'>, 'state': <2.0>},)\n";
    EXPECT_FALSE(extension.running()) << "disabled";
    shell.runExtension();
    EXPECT_TRUE(extension.running());
    shell.busAnswers = false;
    EXPECT_FALSE(extension.running()) << "no shell on the bus";
}

TEST_F(GnomeShellExtensionTest, RemovalPutsTheUsersValuesBackAndKeepsTheirLaterChoices)
{
    extension.install();
    put(places.liveFile, "{}");
    put(copy() / "notes.txt", "the user's");
    // Enabled by the user after ours.
    shell.settings.gsettings["org.gnome.shell enabled-extensions"] =
        "['dash@x.org', 'orbiclock@orbiclock.github.io', 'later@x.org']";
    extension.remove();
    // Only the uuid leaves the list; the entry the user added later stays, and the switch goes
    // back to the saved true.
    EXPECT_EQ(setting("enabled-extensions"), "['dash@x.org', 'later@x.org']");
    EXPECT_EQ(setting("disable-user-extensions"), "true");
    EXPECT_FALSE(std::filesystem::exists(copy() / "extension.js"));
    EXPECT_FALSE(std::filesystem::exists(copy() / "metadata.json"));
    // Only the files that install copied are deleted, so a file of the user's in that folder and
    // the folder itself remain; the live file goes too.
    EXPECT_TRUE(std::filesystem::exists(copy() / "notes.txt")) << "only what was installed goes";
    EXPECT_FALSE(std::filesystem::exists(places.liveFile));

    // Taken away twice (a second -remove): nothing left to change.
    const std::size_t changes = shell.settings.changes().size();
    extension.remove();
    // A second removal finds nothing of ours and runs no set.
    EXPECT_EQ(shell.settings.changes().size(), changes);
}

// ---- The GNOME surface with the extension ---------------------------------------------------------

class GnomeLiveSurfaceTest : public GnomeShellExtensionTest {
protected:
    GnomeLiveSurfaceTest()
    {
        // The background keys start empty, so every value later on comes from the surface.
        for (const char* key : {"picture-uri", "picture-uri-dark", "picture-options", "primary-color"})
            shell.settings.gsettings[std::string("org.gnome.desktop.background ") + key] = "''";
        std::filesystem::create_directories(images);
    }
    // Counts sets of picture-uri alone: the trailing space in the pattern keeps picture-uri-dark
    // lines out of the count.
    std::size_t pictureUriChanges() const
    {
        std::size_t count = 0;
        for (const std::string& line : shell.settings.changes())
            count += line.find("background picture-uri ") != std::string::npos ? 1 : 0;
        return count;
    }
    Monitor monitor() const
    {
        Monitor m;
        m.name = "Virtual-1";
        m.widthPx = m.logicalWidth = 3;
        m.heightPx = m.logicalHeight = 2;
        return m;
    }

    std::filesystem::path images = folder / "images";
    // Built after the base class's shell and places, which it uses; layout in logical pixels.
    GnomeSurface surface {shell, images, folder / "config" / GnomeSurface::kSavedSettingsName,
                          MonitorLayoutUnits::LogicalPixels, places};
    std::vector<MonitorPicture> red {filledPicture(monitor(), 0xFF0000)};
    std::vector<MonitorPicture> blue {filledPicture(monitor(), 0x0000FF)};
};

TEST_F(GnomeLiveSurfaceTest, ShowsImagesAndSaysANewLoginMakesItLiveWhileTheShellDoesNotRunIt)
{
    // With the extension unknown to the shell, prepareUpdate installs it and returns a message
    // about the next login; the surface keeps wanting pictures and sets each one.
    EXPECT_THAT(surface.prepareUpdate(), HasSubstr("next login"));
    EXPECT_THAT(setting("enabled-extensions"), HasSubstr(kUuid));
    EXPECT_TRUE(surface.wantsPictures());
    surface.show(red);
    EXPECT_TRUE(surface.wantsPictures()) << "the images are the minutes until the extension runs";
    surface.show(blue);
    EXPECT_EQ(pictureUriChanges(), 2u) << "each renewal is a new image";
    EXPECT_FALSE(surface.cheapRenewal());
    EXPECT_EQ(surface.name(), "GNOME, picture-uri");
}

TEST_F(GnomeLiveSurfaceTest, SetsTheStillImageOncePerUpdateWhileTheExtensionDrawsTheMinutes)
{
    shell.runExtension();
    // With the extension running, prepareUpdate returns an empty message, and only the first
    // picture after it is set as the still image.
    EXPECT_EQ(surface.prepareUpdate(), "");
    EXPECT_TRUE(surface.wantsPictures()) << "the update's still image";
    surface.show(red);
    EXPECT_EQ(pictureUriChanges(), 1u);
    EXPECT_FALSE(surface.wantsPictures()) << "no picture is drawn for the extension's minutes";
    surface.show(blue);
    surface.show(red);
    EXPECT_EQ(pictureUriChanges(), 1u) << "the minutes are the extension's";
    EXPECT_TRUE(surface.cheapRenewal());
    EXPECT_EQ(surface.name(), "GNOME, live extension");

    // A new update asks for one still image again.
    surface.prepareUpdate();
    EXPECT_TRUE(surface.wantsPictures());
    surface.show(blue);
    EXPECT_EQ(pictureUriChanges(), 2u) << "a new update, a new still image";

    // The extension switched off: the image takes the minutes over at once.
    shell.extensionInfo = "({'state': <2.0>},)\n";
    EXPECT_TRUE(surface.wantsPictures());
    surface.show(red);
    EXPECT_EQ(pictureUriChanges(), 3u);
    EXPECT_FALSE(surface.cheapRenewal());
}

TEST_F(GnomeLiveSurfaceTest, AnExtensionThatCannotBeInstalledLeavesTheImages)
{
    shell.version = "GNOME Shell 40.0";
    // An install that fails (shell too old) is reported in the message, and the surface goes on
    // setting images.
    EXPECT_THAT(surface.prepareUpdate(), HasSubstr("the live wallpaper is not installed"));
    surface.show(red);
    EXPECT_EQ(pictureUriChanges(), 1u);
}

TEST_F(GnomeLiveSurfaceTest, ClearTakesTheExtensionAwayBeforeThePlainColour)
{
    shell.runExtension();
    surface.prepareUpdate();
    surface.show(red);
    // Clear removes the extension and restores the user's extension settings as well as setting
    // the plain colour and emptying the image folder.
    surface.clear(0x141B5A);
    EXPECT_THAT(setting("enabled-extensions"), Not(HasSubstr(kUuid)));
    EXPECT_EQ(setting("disable-user-extensions"), "true");
    EXPECT_FALSE(std::filesystem::exists(copy() / "extension.js"));
    EXPECT_EQ(shell.settings.gsettings["org.gnome.desktop.background picture-uri"], "''");
    EXPECT_THAT(testsupport::sortedFileNames(images), IsEmpty());
    const std::vector<std::string> changes = shell.settings.changes();
    EXPECT_THAT(changes, Contains(HasSubstr("enabled-extensions")));
}

} // namespace
} // namespace orbiclock
