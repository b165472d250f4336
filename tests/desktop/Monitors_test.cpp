/*
 * Checks how monitors are found. ORBICLOCK_SCREEN is parsed into one monitor, findMonitors tries
 * that variable, then Wayland, then X11, and it leaves a notice when it falls back to a 1920 ×
 * 1080 default. Also checked: Xft.dpi read from X resources, and device lengths rounded into
 * logical ones. The display servers are replaced by FakeServers, whose callbacks record which
 * display each was asked for, and the environment by a map lookup, so no real display is
 * contacted.
 */
#include "desktop/Monitors.h"

#include "base/OrbiclockError.h"
#include "desktop/ScreenVariable.h"
#include "desktop/X11Monitors.h"
#include "support/MonitorPrinter.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>

namespace orbiclock {
namespace {

struct GoodScreenRow {
    const char* name;
    const char* text;
    std::int32_t width;
    std::int32_t height;
};

// On failure gtest prints only the row's name instead of the struct's bytes.
void PrintTo(const GoodScreenRow& row, std::ostream* out) { *out << row.name; }

class ScreenVariableGood : public testing::TestWithParam<GoodScreenRow> {};

TEST_P(ScreenVariableGood, GivesOnePrimaryMonitorOfThatSizeAtScaleOne)
{
    const GoodScreenRow& row = GetParam();
    const Monitor monitor = monitorFromScreenVariable(row.text);
    // The monitor sits at the origin at scale 1, with a logical size equal to its pixel size, and
    // is marked primary.
    EXPECT_EQ(monitor, (Monitor{"ORBICLOCK_SCREEN", 0, 0, row.width, row.height, 1.0, row.width, row.height, true}));
}

// Accepted forms: an X in either case, leading zeros, and each side from 1 to 32767.
INSTANTIATE_TEST_SUITE_P(Rows, ScreenVariableGood,
                         testing::Values(GoodScreenRow{"fullHd", "1920x1080", 1920, 1080},
                                         GoodScreenRow{"capitalX", "640X480", 640, 480},
                                         GoodScreenRow{"smallest", "1x1", 1, 1},
                                         GoodScreenRow{"largest", "32767x32767", 32767, 32767},
                                         GoodScreenRow{"leadingZeros", "0800x0600", 800, 600},
                                         GoodScreenRow{"portrait", "1080x1920", 1080, 1920}),
                         [](const auto& row) { return std::string(row.param.name); });

struct BadScreenRow {
    const char* name;
    // A std::string, so a row can hold an embedded NUL.
    std::string text;
};

void PrintTo(const BadScreenRow& row, std::ostream* out) { *out << row.name; }

class ScreenVariableBad : public testing::TestWithParam<BadScreenRow> {};

TEST_P(ScreenVariableBad, RaisesOneLineNamingTheVariableAndItsForm)
{
    const BadScreenRow& row = GetParam();
    try {
        const Monitor monitor = monitorFromScreenVariable(row.text);
        FAIL() << "accepted as " << testing::PrintToString(monitor);
    } catch (const OrbiclockError& error) {
        const std::string message = error.what();
        // rfind with position 0 checks that the message begins with the quoted variable name.
        EXPECT_EQ(message.rfind("ORBICLOCK_SCREEN=\"", 0), 0u) << message;
        EXPECT_NE(message.find("\" is not a screen size: use WIDTHxHEIGHT, each 1 to 32767"), std::string::npos)
            << message;
        // The message has no raw newline, even for the row whose value contains one.
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

// Rejected forms: zero, a sign, a side above 32767 (including one too big for 32 bits), whitespace
// anywhere, other separators, a third part, and anything after an embedded newline or NUL.
INSTANTIATE_TEST_SUITE_P(Rows, ScreenVariableBad,
                         testing::Values(BadScreenRow{"word", "junk"}, BadScreenRow{"zero", "0x0"},
                                         BadScreenRow{"zeroHeight", "1920x0"}, BadScreenRow{"noHeight", "1920x"},
                                         BadScreenRow{"noWidth", "x1080"}, BadScreenRow{"widthOnly", "1920"},
                                         BadScreenRow{"negative", "-5x10"}, BadScreenRow{"plusSign", "+5x10"},
                                         BadScreenRow{"absurd", "99999x1"}, BadScreenRow{"justTooBig", "32768x10"},
                                         BadScreenRow{"overflow", "99999999999x1"},
                                         BadScreenRow{"leadingSpace", " 1920x1080"},
                                         BadScreenRow{"trailingSpace", "1920x1080 "},
                                         BadScreenRow{"trailingGarbage", "1920x1080px"},
                                         BadScreenRow{"leadingGarbage", "screen1920x1080"},
                                         BadScreenRow{"threeSides", "1920x1080x2"},
                                         BadScreenRow{"spacedX", "1920 x 1080"}, BadScreenRow{"otherSeparator", "1920*1080"},
                                         BadScreenRow{"newline", "1920x1080\nDISPLAY=:0"},
                                         BadScreenRow{"nul", std::string("1920x1080\0", 10)}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ScreenVariable, MessageQuotesTheValueOnOneLine)
{
    // The inner try checks the exact text and then rethrows, so EXPECT_THROW also sees the error's
    // type.
    EXPECT_THROW(
        {
            try {
                monitorFromScreenVariable("junk");
            } catch (const OrbiclockError& error) {
                EXPECT_STREQ(error.what(), "ORBICLOCK_SCREEN=\"junk\" is not a screen size: use WIDTHxHEIGHT, each 1 to 32767");
                throw;
            }
        },
        OrbiclockError);
    EXPECT_THROW(
        {
            try {
                monitorFromScreenVariable("8\n9");
            } catch (const OrbiclockError& error) {
                // The newline is written as \x0A, which keeps the message on one line.
                EXPECT_STREQ(error.what(), "ORBICLOCK_SCREEN=\"8\\x0A9\" is not a screen size: use WIDTHxHEIGHT, each 1 to 32767");
                throw;
            }
        },
        OrbiclockError);
}

// Makes an EnvironmentReader from a map. A name missing from the map reads as unset, while a name
// mapped to "" is set but empty, which the rows expect findMonitors to treat as unset.
EnvironmentReader environmentOf(std::map<std::string, std::string> values)
{
    return [values = std::move(values)](const char* name) -> std::optional<std::string> {
        const auto it = values.find(name);
        if (it == values.end())
            return std::nullopt;
        return it->second;
    };
}

Monitor fakeMonitor(const std::string& name, std::int32_t width)
{
    // Every fake monitor is 1000 pixels high at scale 1 and marked primary. Its width alone tells
    // which server answered.
    return Monitor{name, 0, 0, width, 1000, 1.0, width, 1000, true};
}

/// Display servers that answer with one monitor named after them, or fail where told to; they note
/// which displays were asked.
struct FakeServers {
    bool waylandFails = false;
    bool x11Fails = false;
    bool x11Empty = false;
    // Entries are "wayland <display>" or "x11 <display>", in the order the sources were called.
    std::vector<std::string> asked;

    // The first callback answers for Wayland and the second for X11. Both capture this, so the
    // FakeServers must outlive the sources.
    MonitorSources sources()
    {
        return MonitorSources{
            [this](const std::string& display) {
                asked.push_back("wayland " + display);
                if (waylandFails)
                    throw OrbiclockError("Cannot connect to the Wayland display \"" + display + "\": refused");
                return std::vector<Monitor>{fakeMonitor("wayland", 1111)};
            },
            [this](const std::string& display) {
                asked.push_back("x11 " + display);
                if (x11Fails)
                    throw OrbiclockError("Cannot connect to the X server \"" + display + "\"");
                if (x11Empty)
                    return std::vector<Monitor>{};
                return std::vector<Monitor>{fakeMonitor("x11", 2222), fakeMonitor("x11-second", 3333)};
            }};
    }
};

struct SourceRow {
    const char* name;
    std::map<std::string, std::string> environment;
    bool waylandFails;
    bool x11Fails;
    std::string expectedOrigin;
    std::int32_t expectedWidth;
    std::vector<std::string> expectedAsked;
    std::string expectedNotice;
};

void PrintTo(const SourceRow& row, std::ostream* out) { *out << row.name; }

class MonitorSourceOrder : public testing::TestWithParam<SourceRow> {};

TEST_P(MonitorSourceOrder, FirstSetVariableThatAnswersWins)
{
    const SourceRow& row = GetParam();
    FakeServers servers;
    servers.waylandFails = row.waylandFails;
    servers.x11Fails = row.x11Fails;
    const MonitorLayout layout = findMonitors(environmentOf(row.environment), servers.sources());
    EXPECT_EQ(layout.origin, row.expectedOrigin);
    ASSERT_FALSE(layout.monitors.empty());
    // The primary monitor's logical width tells which source answered: 1111 for Wayland, 2222 for
    // X11, 1280 for the variable, and 1920 for the default.
    EXPECT_EQ(layout.primary().logicalWidth, row.expectedWidth);
    EXPECT_TRUE(layout.primary().primary);
    EXPECT_EQ(servers.asked, row.expectedAsked);
    EXPECT_EQ(layout.notice, row.expectedNotice);
}

// The notice given when no variable names a display.
const std::string kNoDisplay = "no display; building for 1920 x 1080";

// ORBICLOCK_SCREEN wins without asking any server, and empty variables count as unset. Wayland is
// tried before X11, and a failing Wayland falls through to X11. When nothing answers, the origin
// is "none", the width is the 1920 default, and each failed server's error appears in the notice
// in the order asked, joined by "; ".
INSTANTIATE_TEST_SUITE_P(
    Rows, MonitorSourceOrder,
    testing::Values(
        SourceRow{"screenVariableFirst",
                  {{"ORBICLOCK_SCREEN", "1280x720"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
                  false, false, "ORBICLOCK_SCREEN", 1280, {}, ""},
        SourceRow{"emptyScreenVariableIsUnset", {{"ORBICLOCK_SCREEN", ""}, {"DISPLAY", ":0"}}, false, false, "X11 :0",
                  2222, {"x11 :0"}, ""},
        SourceRow{"waylandBeforeX11", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}, false, false,
                  "Wayland wayland-0", 1111, {"wayland wayland-0"}, ""},
        SourceRow{"x11Alone", {{"DISPLAY", ":1"}}, false, false, "X11 :1", 2222, {"x11 :1"}, ""},
        SourceRow{"emptyWaylandIsUnset", {{"WAYLAND_DISPLAY", ""}, {"DISPLAY", ":0"}}, false, false, "X11 :0", 2222,
                  {"x11 :0"}, ""},
        SourceRow{"deadWaylandFallsToX11", {{"WAYLAND_DISPLAY", "gone"}, {"DISPLAY", ":0"}}, true, false, "X11 :0",
                  2222, {"wayland gone", "x11 :0"}, ""},
        SourceRow{"nothingSet", {}, false, false, "none", 1920, {}, kNoDisplay},
        SourceRow{"emptyDisplay", {{"DISPLAY", ""}}, false, false, "none", 1920, {}, kNoDisplay},
        SourceRow{"deadX11SaysWhy", {{"DISPLAY", ":9"}}, false, true, "none", 1920, {"x11 :9"},
                  "no display (Cannot connect to the X server \":9\"); building for 1920 x 1080"},
        SourceRow{"bothDead", {{"WAYLAND_DISPLAY", "w"}, {"DISPLAY", ":9"}}, true, true, "none", 1920,
                  {"wayland w", "x11 :9"},
                  "no display (Cannot connect to the Wayland display \"w\": refused; Cannot connect to the X server "
                  "\":9\"); building for 1920 x 1080"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(MonitorSourceOrder, MalformedScreenVariableRaisesInsteadOfAskingADisplay)
{
    FakeServers servers;
    // A malformed variable throws instead of falling through to DISPLAY, so no server is asked.
    EXPECT_THROW(findMonitors(environmentOf({{"ORBICLOCK_SCREEN", "1920x"}, {"DISPLAY", ":0"}}), servers.sources()),
                 OrbiclockError);
    EXPECT_TRUE(servers.asked.empty());
}

TEST(MonitorSourceOrder, ServerWithoutMonitorsGivesTheDefaultAndSaysSo)
{
    FakeServers servers;
    servers.x11Empty = true;
    const MonitorLayout layout = findMonitors(environmentOf({{"DISPLAY", ":0"}}), servers.sources());
    // An X11 answer with no monitor is treated like no display: the layout gets the default size,
    // and the notice names the server.
    EXPECT_EQ(layout.primary().logicalSize(), kNoDisplayScreen);
    EXPECT_EQ(layout.notice, "no display (X11 :0 has no monitor); building for 1920 x 1080");
}

TEST(MonitorSourceOrder, AllMonitorsOfTheServerAreKept)
{
    FakeServers servers;
    const MonitorLayout layout = findMonitors(environmentOf({{"DISPLAY", ":0"}}), servers.sources());
    // Both X11 monitors are kept, in the order the server listed them.
    ASSERT_EQ(layout.monitors.size(), 2u);
    EXPECT_EQ(layout.monitors[1].name, "x11-second");
}

struct DpiRow {
    const char* name;
    const char* resources;
    int expected;
};

void PrintTo(const DpiRow& row, std::ostream* out) { *out << row.name; }

class XftDpi : public testing::TestWithParam<DpiRow> {};

// Qt's xcb platform reads "Xft.dpi:" followed by a tab and a number it rounds; anything else leaves the
// DPI unset. The X11 test checks the same strings against Qt itself.
TEST_P(XftDpi, IsReadAsTheToolkitReadsIt)
{
    EXPECT_EQ(xftDpiFromResources(GetParam().resources), GetParam().expected);
}

// Only a line beginning "Xft.dpi:" followed by a tab counts. The last valid line wins, and a later
// invalid line keeps the earlier value. Fractions round half up, a trailing space after the number
// is accepted, and "nan", a word or a "*" pattern give 0.
INSTANTIATE_TEST_SUITE_P(Rows, XftDpi,
                         testing::Values(DpiRow{"none", "", 0}, DpiRow{"among", "Xft.antialias:\t1\nXft.dpi:\t96\n", 96},
                                         DpiRow{"double", "Xft.dpi:\t192\n", 192},
                                         DpiRow{"lastWins", "Xft.dpi:\t96\nXft.dpi:\t192\n", 192},
                                         DpiRow{"invalidLaterKeepsEarlier", "Xft.dpi:\t120\nXft.dpi:\tlarge\n", 120},
                                         DpiRow{"spaceNotTab", "Xft.dpi: 144", 0},
                                         DpiRow{"fractionRoundsHalfUp", "Xft.dpi:\t120.5\n", 121},
                                         DpiRow{"fractionRoundsDown", "Xft.dpi:\t143.4\n", 143},
                                         DpiRow{"notANumber", "Xft.dpi:\tnan\n", 0},
                                         DpiRow{"trailingSpace", "Xft.dpi:\t144 \n", 144},
                                         DpiRow{"pattern", "*Xft.dpi:\t120\n", 0},
                                         DpiRow{"word", "Xft.dpi:\tlarge\nXcursor.size:\t24\n", 0}),
                         [](const auto& row) { return std::string(row.param.name); });

struct LogicalRow {
    const char* name;
    std::int32_t lengthPx;
    double scale;
    std::int32_t expected;
};

void PrintTo(const LogicalRow& row, std::ostream* out) { *out << row.name; }

class LogicalLength : public testing::TestWithParam<LogicalRow> {};

TEST_P(LogicalLength, IsThePixelLengthOverTheScaleRoundedHalfUp)
{
    EXPECT_EQ(logicalLength(GetParam().lengthPx, GetParam().scale), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, LogicalLength,
                         testing::Values(LogicalRow{"unscaled", 1366, 1.0, 1366}, LogicalRow{"double", 1920, 2.0, 960},
                                         LogicalRow{"halfUp", 1365, 2.0, 683},
                                         LogicalRow{"oneAndHalf", 1366, 1.5, 911},
                                         LogicalRow{"oneAndQuarter", 1920, 1.25, 1536},
                                         LogicalRow{"belowOne", 1024, 0.75, 1365}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace orbiclock
