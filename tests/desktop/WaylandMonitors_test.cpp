// The Wayland compositor's monitors against a real headless Weston.

#include "desktop/WaylandMonitors.h"

#include "base/OrbiclockError.h"
#include "support/MonitorPrinter.h"
#include "support/WestonSession.h"

#include <gtest/gtest.h>

#include <ostream>

namespace orbiclock {
namespace {

using testing_wayland::WestonOutput;
using testing_wayland::WestonSession;

// One headless Weston output and the single monitor the code must report for it.
struct OutputRow {
    const char* name;
    WestonOutput output;
    Monitor expected;
};

// Failure messages print only the row's name.
void PrintTo(const OutputRow& row, std::ostream* out) { *out << row.name; }

class WaylandMonitorsTest : public testing::TestWithParam<OutputRow> {};

TEST_P(WaylandMonitorsTest, OutputIsDescribedAsTheCompositorSetsItUp)
{
    const OutputRow& row = GetParam();
    const WestonSession weston(row.output);
    // An empty display name means Weston did not start; its log is printed to show why.
    ASSERT_FALSE(weston.display().empty()) << "weston did not start:\n" << weston.log();
    const std::vector<Monitor> monitors = waylandMonitors(weston.display());
    ASSERT_EQ(monitors.size(), 1u);
    // Traced for "turnedAndDoubled": 640 x 480 logical at scale 2 is a 1280 x 960 mode. Turned 270
    // degrees, that gives 960 x 1280 pixels and 480 x 640 logical.
    EXPECT_EQ(monitors.front(), row.expected);
}

// Weston's headless output: --width/--height are the size in logical pixels, the mode is that size
// times the scale, and xdg-output reports the logical size after rotation.
INSTANTIATE_TEST_SUITE_P(
    Rows, WaylandMonitorsTest,
    testing::Values(
        OutputRow{"unscaled", {1600, 900, 1, "normal"}, Monitor{"headless", 0, 0, 1600, 900, 1.0, 1600, 900, true}},
        OutputRow{"doubled", {960, 540, 2, "normal"}, Monitor{"headless", 0, 0, 1920, 1080, 2.0, 960, 540, true}},
        OutputRow{"turned", {1600, 900, 1, "rotate-90"}, Monitor{"headless", 0, 0, 900, 1600, 1.0, 900, 1600, true}},
        OutputRow{"turnedAndDoubled", {640, 480, 2, "rotate-270"},
                  Monitor{"headless", 0, 0, 960, 1280, 2.0, 480, 640, true}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(WaylandMonitors, OutputsComeInTheCompositorsOrderTheFirstPrimaryPlacedInLogicalPixels)
{
    // The parent Weston, with a desktop shell, hosts the nested compositor as a client.
    const WestonSession parent(WestonOutput{3000, 1500, 1, "normal"}, "desktop-shell.so");
    ASSERT_FALSE(parent.display().empty()) << "weston did not start:\n" << parent.log();
    // Two outputs of 1600 x 1200 pixels at scale 2, side by side: the second starts 800 logical pixels in.
    const WestonSession nested(parent, 2, WestonOutput{800, 600, 2, "normal"});
    ASSERT_FALSE(nested.display().empty()) << "nested weston did not start:\n" << nested.log();
    const std::vector<Monitor> monitors = waylandMonitors(nested.display());
    ASSERT_EQ(monitors.size(), 2u) << nested.log();
    // Names are the nested compositor's own output names. Only the first output is primary.
    EXPECT_EQ(monitors[0], (Monitor{"wayland0", 0, 0, 1600, 1200, 2.0, 800, 600, true}));
    // The second x is 800, the first output's logical width, not its 1600 pixels.
    EXPECT_EQ(monitors[1], (Monitor{"wayland1", 800, 0, 1600, 1200, 2.0, 800, 600, false}));
}

TEST(WaylandMonitors, UnreachableCompositorRaisesNamingIt)
{
    try {
        // A socket path that does not exist; the error must quote it.
        waylandMonitors("/nonexistent/wayland-socket");
        FAIL() << "no error";
    } catch (const OrbiclockError& error) {
        // A substring match, so the message may carry more detail after the quoted name.
        EXPECT_NE(std::string(error.what()).find("Cannot connect to the Wayland display \"/nonexistent/wayland-socket\""),
                  std::string::npos)
            << error.what();
    }
}

} // namespace
} // namespace orbiclock
