/*
 * Tests the INI form of the desktop state, its colour and wallpaper path: exact formatting,
 * lossless round trips for difficult paths, and tolerant parsing that keeps defaults for anything
 * missing or malformed. A final test covers saving and loading through a state folder that may
 * have to be created or may be blocked by a file.
 */
#include "desktop/DesktopState.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace orbiclock {

// Prints the colour in hex so failed comparisons of DesktopState are readable.
void PrintTo(const DesktopState& state, std::ostream* out)
{
    *out << "{color " << std::hex << state.color << std::dec << ", wallpaper \"" << state.wallpaper << "\"}";
}

namespace {

// The defaults every parse falls back to. Their values differ from the test data so a silently
// kept default is noticed.
const DesktopState kDefaults {0x5A1B14u, "/default.html"};

TEST(DesktopState, FormatsRgbColourAndEscapedPathWithCrLf)
{
    // The colour is held with red in the low byte and written #RRGGBB. So 0x5A1B14 gives red 14,
    // green 1B and blue 5A, which is "#141B5A", and 0xFF gives "#FF0000". Backslash, CR and LF in
    // the path are escaped so the value stays on one CRLF-terminated line.
    EXPECT_EQ(formatDesktopState({0x5A1B14u, "/opt/Orbiclock/Orbiclock.html"}),
              "[Desktop]\r\nBackgroundColor=#141B5A\r\nWallpaper=/opt/Orbiclock/Orbiclock.html\r\n");
    EXPECT_EQ(formatDesktopState({0x000000FFu, "/a\\b\r\nc"}),
              "[Desktop]\r\nBackgroundColor=#FF0000\r\nWallpaper=/a\\\\b\\r\\nc\r\n");
}

TEST(DesktopState, RoundTripsEveryAwkwardPath)
{
    // Covers the empty path, trailing backslashes, a literal backslash-n that must not turn into a
    // newline, INI-special characters and non-ASCII bytes.
    const std::string paths[] = {"", "/plain.html", "/with space/x.html", "/back\\slash\\", "/line\nbreak\r",
                                 "/trailing\\n literal", "/equals=sign#hash[bracket]", "/\xC3\xA9t\xC3\xA9.html"};
    for (const std::string& path : paths) {
        const DesktopState state {0x123456u, path};
        EXPECT_EQ(parseDesktopState(formatDesktopState(state), kDefaults), state) << "path: " << path;
    }
}

TEST(DesktopState, ReadsWhatItCanAndKeepsDefaultsForTheRest)
{
    struct Case {
        const char* name;
        std::string text;
        DesktopState expected;
    };
    // LF line ends and a missing final line end are accepted. A colour must be # followed by
    // exactly six hex digits, or the default is kept. "#010203" reads back as 0x030201. Keys count
    // only inside [Desktop], and unknown keys are skipped.
    const Case cases[] = {
        {"empty", "", kDefaults},
        {"lfLineEnds", "[Desktop]\nBackgroundColor=#010203\nWallpaper=/p.html\n", {0x030201u, "/p.html"}},
        {"noFinalLineEnd", "[Desktop]\r\nWallpaper=/p.html", {kDefaults.color, "/p.html"}},
        {"emptyWallpaper", "[Desktop]\r\nWallpaper=\r\n", {kDefaults.color, ""}},
        {"badColourKept", "[Desktop]\r\nBackgroundColor=blue\r\n", kDefaults},
        {"shortColourKept", "[Desktop]\r\nBackgroundColor=#12345\r\n", kDefaults},
        {"colourWithJunkKept", "[Desktop]\r\nBackgroundColor=#12345G\r\n", kDefaults},
        {"otherSectionIgnored", "[Other]\r\nWallpaper=/no.html\r\n[Desktop]\r\nBackgroundColor=#0A0B0C\r\n",
         {0x0C0B0Au, kDefaults.wallpaper}},
        {"keysOutsideSectionIgnored", "Wallpaper=/no.html\r\n", kDefaults},
        {"unknownKeysSkipped", "[Desktop]\r\nFoo=bar\r\nWallpaper=/p.html\r\n", {kDefaults.color, "/p.html"}},
    };
    for (const Case& row : cases)
        EXPECT_EQ(parseDesktopState(row.text, kDefaults), row.expected) << row.name;
}

TEST(DesktopStateFolder, IsCreatedOrNamedWithWhatStopsIt)
{
    namespace fs = std::filesystem;
    const testsupport::TempFolder temp("orbiclock-state-folder");
    const fs::path dir = temp.path();

    // A missing folder is made, and the state goes into it.
    const fs::path file = dir / "config" / "orbiclock" / "desktop.ini";
    // Saving creates the missing config/orbiclock folders and returns 0.
    EXPECT_EQ(saveDesktopState(file, kDefaults), 0);
    DesktopState loaded;
    // On success the loaded state ignores the defaults passed in and equals what was saved.
    EXPECT_EQ(loadDesktopState(file, DesktopState{}, loaded), 0);
    EXPECT_EQ(loaded, kDefaults);

    // XDG_CONFIG_HOME naming a file: the state reads as the defaults; saving names the folder and the file.
    std::ofstream(dir / "file") << "x";
    const fs::path blocked = dir / "file" / "orbiclock" / "desktop.ini";
    // Loading through a file in the path returns ENOENT and keeps the defaults, rather than
    // throwing.
    EXPECT_EQ(loadDesktopState(blocked, kDefaults, loaded), ENOENT);
    EXPECT_EQ(loaded, kDefaults);
    // Saving throws DesktopStateFolderError with code ENOTDIR. The message names both the folder
    // that could not be made and the path that is not a folder.
    try {
        saveDesktopState(blocked, kDefaults);
        ADD_FAILURE() << "no error";
    } catch (const DesktopStateFolderError& e) {
        EXPECT_EQ(e.code(), ENOTDIR);
        const std::string what = e.what();
        const std::string text = "The desktop state folder \"" + (dir / "file" / "orbiclock").string() +
                                 "\" cannot be created: \"" + (dir / "file").string() + "\" is not a folder";
        EXPECT_EQ(what, text);
    }
    // The blocking file still holds its single byte, which shows the failed save left it
    // untouched.
    EXPECT_EQ(fs::file_size(dir / "file"), 1u) << "the file in the way is left alone";
}

} // namespace
} // namespace orbiclock
