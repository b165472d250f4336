/*
 * Tests the Plasma wallpaper surface against a fake gdbus that records every evaluated script and
 * replies by rule. The fixture builds a minimal package in a temporary folder and sets default
 * replies for the settings read and the plugin query. Each test builds a PlasmaSurface over those
 * files, calls show or clear, and then checks the recorded scripts, the files on disk, the saved
 * settings and the notices. Parameterised rows require every failure to surface as one
 * DesktopError line, and separate tables cover reply unquoting, JavaScript string literals, the
 * gdbus command and percent decoding.
 */
#include "desktop/PlasmaShellScript.h"
#include "desktop/PlasmaSurface.h"

#include "FakeDesktopTools.h"
#include "support/FileText.h"
#include "support/TempFolder.h"
#include "update/DesktopBackend.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace orbiclock {
namespace {

using testsupport::filledPicture;

/// Plays plasmashell behind gdbus: each script is answered by the first rule whose text it contains,
/// in the form gdbus prints; every script is kept.
class FakePlasmaShell final : public CommandRunner {
public:
    // Each script literal in call order, including ones whose call then fails. Tests count these
    // to tell which calls show made.
    std::vector<std::string> scripts;
    // Rules are tried in order and the first one whose key appears in the script wins. A script
    // that no rule matches prints empty text. Tests change entries 0 and 1 by index, so the order
    // set in SetUp matters.
    std::vector<std::pair<std::string, std::string>> answers; // script part → what the script prints
    // Checked before anything is recorded, so a missing gdbus leaves scripts empty and reports
    // only a start failure.
    bool missing = false;
    std::string failWith; // non-empty: every call fails as gdbus does when plasmashell is not there

    // Besides replying, this checks the command's shape: the program first, the method name second
    // to last and the script literal last.
    CommandResult run(const std::vector<std::string>& command) override
    {
        CommandResult result;
        if (missing) {
            result.startFailure = "gdbus: not found";
            return result;
        }
        result.started = true;
        EXPECT_EQ(command.at(0), "gdbus");
        EXPECT_EQ(command.at(command.size() - 2), "org.kde.PlasmaShell.evaluateScript");
        std::string literal = command.back();
        scripts.push_back(literal);
        // The failure comes after the script is recorded: exit code 1, with the text as the error
        // output.
        if (!failWith.empty()) {
            result.exitCode = 1;
            result.errors = failWith;
            return result;
        }
        result.exitCode = 0;
        std::string printed;
        for (const auto& [part, answer] : answers) {
            if (literal.find(part) != std::string::npos) {
                printed = answer;
                break;
            }
        }
        // Only newlines are turned into the two characters backslash and n, giving the one-line
        // tuple gdbus prints. For example, "chosen\n" comes out as ('chosen' followed by
        // backslash, n, then ',).
        std::string escaped;
        for (const char c : printed) {
            if (c == '\n')
                escaped += "\\n";
            else
                escaped += c;
        }
        result.output = "('" + escaped + "',)\n";
        return result;
    }
};

// The y position is left at its default. With x alone, monitors sit side by side.
Monitor monitorAt(std::string name, std::int32_t x, std::int32_t width, std::int32_t height)
{
    Monitor monitor;
    monitor.name = std::move(name);
    monitor.x = x;
    monitor.widthPx = width;
    monitor.heightPx = height;
    return monitor;
}

class PlasmaSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tree the surface installs: metadata.json plus contents/ui/main.qml. The
        // missing-package test deletes it.
        std::filesystem::create_directories(m_folder.path() / "package" / "contents" / "ui");
        writeFile(m_folder.path() / "package" / "metadata.json", "{}");
        writeFile(m_folder.path() / "package" / "contents" / "ui" / "main.qml", "Item {}");
        // Each settings line holds a screen, a plugin, a percent-escaped image URL, a
        // percent-escaped colour and an end mark, separated by spaces; the double spaces are empty
        // fields. Screen 0 shows an image and screen 1 a colour. The plugin query's reply "chosen"
        // stands for the package being known.
        m_shell.answers = {
            {"readConfig", "0 org.kde.image file%3A%2F%2F%2Fhome%2Fu%2Fit%27s%20mine.png  end\n"
                           "1 org.kde.color  30%2C40%2C50 end\n"},
            {"knownWallpaperPlugins", "chosen\n"},
        };
    }

    static void writeFile(const std::filesystem::path& file, const std::string& text)
    {
        std::ofstream(file) << text;
    }

    PlasmaSurfaceFiles files() const
    {
        // A positional aggregate: the package source, the wallpapers folder it is installed into,
        // the live file, the image folder and the saved settings. Tests reach these as package,
        // liveFile, imageFolder and savedSettings.
        return {m_folder.path() / "package", m_folder.path() / "data" / "plasma" / "wallpapers",
                m_folder.path() / "runtime" / "live.json", m_folder.path() / "images", m_folder.path() / "plasma.saved"};
    }

    std::vector<MonitorPicture> pictures(std::uint32_t rgb) const
    {
        // Two monitors: DP-1 at 4 by 3 at x 0, and HDMI-1 at 2 by 2 at x 4, just right of DP-1.
        // The fallback test looks for that x 4.
        return {filledPicture(monitorAt("DP-1", 0, 4, 3), rgb), filledPicture(monitorAt("HDMI-1", 4, 2, 2), rgb)};
    }

    testsupport::TempFolder m_folder;
    FakePlasmaShell m_shell;
};

TEST_F(PlasmaSurfaceTest, InstallsAndChoosesThePackageOnceThenLeavesRenewalsToIt)
{
    PlasmaSurface surface(m_shell, files());
    // The surface wants pictures only until the package has been chosen.
    EXPECT_TRUE(surface.wantsPictures()) << "the first show chooses the package";
    surface.show(pictures(0x102030));
    EXPECT_FALSE(surface.wantsPictures()) << "the package draws the minutes: no picture is drawn for it";
    EXPECT_TRUE(std::filesystem::exists(surface.installedPackage() / "contents" / "ui" / "main.qml"));
    EXPECT_FALSE(surface.usesFallback());
    EXPECT_EQ(surface.takeNotice(), "") << "nothing to tell when the live wallpaper is used";
    EXPECT_TRUE(surface.cheapRenewal());
    ASSERT_EQ(m_shell.scripts.size(), 2u); // the user's settings, then the choice
    // The first script reads the user's settings and the second chooses the package and points its
    // ModelFile at the live file.
    const std::string& choice = m_shell.scripts[1];
    EXPECT_NE(choice.find("\"io.github.orbiclock.Orbiclock\""), std::string::npos) << choice;
    EXPECT_NE(choice.find("d.writeConfig(\"ModelFile\", \"" + files().liveFile.string() + "\")"), std::string::npos)
        << choice;
    // New pixels must not cause another gdbus call.
    surface.show(pictures(0x405060));
    EXPECT_EQ(m_shell.scripts.size(), 2u) << "a renewal only rewrites the live file";
    EXPECT_FALSE(std::filesystem::exists(files().imageFolder)) << "no image is written while the package draws";
}

TEST_F(PlasmaSurfaceTest, SavesEveryDesktopsPluginImageAndColourOnceAsReplayableCommands)
{
    {
        // Scoped so the surface is destroyed before the saved file is read.
        PlasmaSurface surface(m_shell, files());
        surface.show(pictures(0x102030));
    }
    const std::string saved = testsupport::fileText(files().savedSettings);
    // Decoded from the reply and written back as script literals, per screen.
    EXPECT_NE(saved.find("if (d.screen != 0) continue;"), std::string::npos) << saved;
    // The script is a GVariant literal (its quote escaped) inside a shell word (its quote closed and reopened).
    EXPECT_NE(saved.find("d.writeConfig(\"Image\", \"file:///home/u/it\\'\\''s mine.png\")"), std::string::npos)
        << saved;
    EXPECT_NE(saved.find("d.wallpaperPlugin = \"org.kde.color\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("d.writeConfig(\"Color\", \"30,40,50\")"), std::string::npos) << saved;
    EXPECT_NE(saved.find("gdbus call --session --dest org.kde.plasmashell"), std::string::npos) << saved;

    // A later run (its "before" is our own package) keeps what the user had.
    m_shell.answers[0].second = "0 io.github.orbiclock.Orbiclock   end\n";
    // Its settings read now names the package itself on screen 0, so the saved file must stay byte
    // for byte as the first run wrote it.
    PlasmaSurface later(m_shell, files());
    later.show(pictures(0x102030));
    EXPECT_EQ(testsupport::fileText(files().savedSettings), saved);
}

TEST_F(PlasmaSurfaceTest, FallsBackToAlternatingImagesPerMonitorWhenPlasmashellDoesNotKnowThePackage)
{
    // Any reply other than "chosen" to the plugin query counts as plasmashell not knowing the
    // package.
    m_shell.answers[1].second = "unknown\n";
    m_shell.answers.push_back({"screenGeometry", ""});
    PlasmaSurface surface(m_shell, files());
    surface.show(pictures(0x102030));
    EXPECT_TRUE(surface.usesFallback());
    EXPECT_TRUE(surface.wantsPictures()) << "the images are the minutes";
    EXPECT_FALSE(surface.cheapRenewal());
    EXPECT_NE(surface.fallbackReason().find("does not know"), std::string::npos) << surface.fallbackReason();
    const std::string notice = surface.takeNotice();
    EXPECT_NE(notice.find("instead of our live wallpaper: plasmashell does not know"), std::string::npos) << notice;
    EXPECT_EQ(surface.takeNotice(), "") << "said once";
    // The last script sets an org.kde.image per monitor, and monitors are matched by position.
    // HDMI-1 shows up as x 4, y 0.
    const std::string first = m_shell.scripts.back();
    EXPECT_NE(first.find("org.kde.image"), std::string::npos) << first;
    EXPECT_NE(first.find("{x: 4, y: 0, f: \"file://"), std::string::npos) << "each monitor by its place: " << first;

    surface.show(pictures(0x405060));
    const std::string second = m_shell.scripts.back();
    EXPECT_NE(second, first) << "plasmashell ignores a path it already shows: the file names alternate";
    // Counts only .png files in the image folder, since other files may sit there.
    std::size_t images = 0;
    for (const auto& entry : std::filesystem::directory_iterator(files().imageFolder))
        images += entry.path().extension() == ".png" ? 1 : 0;
    EXPECT_EQ(images, 2u) << "one shown image per monitor, the older ones removed";

    // Showing identical pixels again must produce no script.
    const std::size_t calls = m_shell.scripts.size();
    surface.show(pictures(0x405060));
    EXPECT_EQ(m_shell.scripts.size(), calls) << "the same pictures are not set again";
}

TEST_F(PlasmaSurfaceTest, FallsBackWhenThePackageIsMissing)
{
    // With no source package there is nothing to install, so the surface goes straight to images.
    std::filesystem::remove_all(files().package);
    m_shell.answers.push_back({"screenGeometry", ""});
    PlasmaSurface surface(m_shell, files());
    surface.show(pictures(0x102030));
    EXPECT_TRUE(surface.usesFallback());
    EXPECT_NE(surface.takeNotice().find("the wallpaper package is missing"), std::string::npos);
    for (const std::string& script : m_shell.scripts)
        EXPECT_EQ(script.find("knownWallpaperPlugins"), std::string::npos) << "nothing to choose";
}

TEST_F(PlasmaSurfaceTest, ClearLeavesThePlainColourAndRemovesThePackageAndImages)
{
    PlasmaSurface surface(m_shell, files());
    surface.show(pictures(0x102030));
    // 0x141B5A splits into bytes 0x14, 0x1B and 0x5A, which is 20, 27 and 90: the "20,27,90"
    // expected in the colour script.
    surface.clear(0x141B5A);
    const std::string& last = m_shell.scripts.back();
    EXPECT_NE(last.find("d.wallpaperPlugin = \"org.kde.color\""), std::string::npos) << last;
    EXPECT_NE(last.find("d.writeConfig(\"Color\", \"20,27,90\")"), std::string::npos) << last;
    EXPECT_FALSE(std::filesystem::exists(surface.installedPackage()));
    // Shown again after a clear: chosen again.
    surface.show(pictures(0x102030));
    // Clearing forgets the choice, so the next show queries the plugins again.
    EXPECT_NE(m_shell.scripts.back().find("knownWallpaperPlugins"), std::string::npos);
}

// name labels the test and its printout, arrange changes the fake before the surface is built, and
// messagePart must appear in the error text.
struct FailureRow {
    const char* name;
    std::function<void(FakePlasmaShell&)> arrange;
    const char* messagePart;
};

// gtest cannot print the std::function member, so only the name is printed.
void PrintTo(const FailureRow& row, std::ostream* out) { *out << row.name; }

// Derives from the fixture, so each row starts from the package and the default replies before
// arrange changes them.
class PlasmaSurfaceFailure : public PlasmaSurfaceTest, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(PlasmaSurfaceFailure, IsOneDesktopErrorLine)
{
    GetParam().arrange(m_shell);
    PlasmaSurface surface(m_shell, files());
    try {
        surface.show(pictures(0x102030));
        FAIL() << "no error";
    } catch (const DesktopError& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        // rfind from position 0 matches only at the start, so this checks the prefix.
        EXPECT_EQ(message.rfind("Desktop (KDE Plasma, wallpaper plugin): ", 0), 0u) << message;
        EXPECT_NE(message.find(GetParam().messagePart), std::string::npos) << message;
    }
    // The failing settings read must leave no saved file, including when the reply was garbled.
    EXPECT_FALSE(std::filesystem::exists(files().savedSettings)) << "nothing saved from a failed answer";
}

INSTANTIATE_TEST_SUITE_P(
    Plasma, PlasmaSurfaceFailure,
    ::testing::Values(
        FailureRow{"NoGdbus", [](FakePlasmaShell& shell) { shell.missing = true; }, "gdbus: not found"},
        FailureRow{"NoPlasmashell",
                   [](FakePlasmaShell& shell) {
                       // The text gdbus gives when the session bus has no plasmashell. Only
                       // "ServiceUnknown" is required in the message.
                       shell.failWith = "Error: GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown: The name "
                                        "org.kde.plasmashell was not provided by any .service files\n";
                   },
                   "ServiceUnknown"},
        FailureRow{"NoDesktops", [](FakePlasmaShell& shell) { shell.answers[0].second = ""; }, "no desktop"},
        FailureRow{"GarbledSettings", [](FakePlasmaShell& shell) { shell.answers[0].second = "0 org.kde.image\n"; },
                   "unexpected line"},
        FailureRow{"BrokenEscape", [](FakePlasmaShell& shell) { shell.answers[0].second = "0 org%2 x y end\n"; },
                   "broken %-escape"}),
    [](const ::testing::TestParamInfo<FailureRow>& row) { return std::string(row.param.name); });

// printed is gdbus's raw output, and text is the string expected once the tuple and quotes are
// undone.
struct ReplyRow {
    const char* name;
    const char* printed;
    const char* text;
};

void PrintTo(const ReplyRow& row, std::ostream* out) { *out << row.name; }

class GdbusReply : public ::testing::TestWithParam<ReplyRow> {};

TEST_P(GdbusReply, IsUnquoted)
{
    EXPECT_EQ(gdbusReplyString(GetParam().printed), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, GdbusReply,
    ::testing::Values(ReplyRow{"Empty", "('',)\n", ""}, ReplyRow{"Lines", "('a b\\nc\\n',)\n", "a b\nc\n"},
                      ReplyRow{"DoubleQuotedWithApostrophe", "(\"it's\",)\n", "it's"},
                      ReplyRow{"EscapedQuoteAndBackslash", "('a\\'b\\\\c',)", "a'b\\c"},
                      ReplyRow{"UnicodeEscape", "('\\u00e9t\\u00e9',)", "\xC3\xA9t\xC3\xA9"}),
    [](const ::testing::TestParamInfo<ReplyRow>& row) { return std::string(row.param.name); });

TEST(GdbusReply, OtherShapesAreRefused)
{
    for (const char* printed : {"", "()", "('a')", "('a',", "(true,)", "('a'b',)", "('\\u00',)", "('a\\',)"})
        EXPECT_THROW(gdbusReplyString(printed), DesktopError) << printed;
}

TEST(PlasmaShellScript, JavaScriptStringsStayOneAsciiLine)
{
    EXPECT_EQ(javaScriptString("plain"), "\"plain\"");
    EXPECT_EQ(javaScriptString("a\"b\\c\nd"), "\"a\\u0022b\\u005cc\\u000ad\"");
    EXPECT_EQ(javaScriptString("\xC3\xA9"), "\"\\u00e9\"");
    // A code point above U+FFFF becomes two UTF-16 escapes.
    EXPECT_EQ(javaScriptString("\xF0\x9F\x8C\x8D"), "\"\\ud83c\\udf0d\""); // a surrogate pair
}

TEST(PlasmaShellScript, TheScriptReachesGdbusAsOneQuotedLiteral)
{
    const std::vector<std::string> command = plasmaScriptCommand("print('x\\y')");
    // The script is wrapped in single quotes, with its own quotes and backslashes
    // backslash-escaped.
    EXPECT_EQ(command.back(), "'print(\\'x\\\\y\\')'");
    EXPECT_EQ(command.front(), "gdbus");
}

TEST(PlasmaShellScript, PercentDecoding)
{
    EXPECT_EQ(percentDecoded("file%3A%2F%2F%2Fa%20b"), "file:///a b");
    // A % with fewer than two hex digits after it, or non-hex digits, throws instead of passing
    // through.
    EXPECT_THROW(percentDecoded("50%"), DesktopError);
    EXPECT_THROW(percentDecoded("%zz"), DesktopError);
}

} // namespace
} // namespace orbiclock
