// The window manager's name as a real X server tells it, with real window managers.

#include "desktop/X11WindowManager.h"

#include "base/OrbiclockError.h"
#include "support/X11RigSession.h"

#include <gtest/gtest.h>

namespace orbiclock {
namespace {

struct ManagerRow {
    const char* windowManager; ///< as the session helper names it
    const char* expectedName;  ///< what the manager calls itself
};

class X11WindowManagerName : public ::testing::TestWithParam<ManagerRow> {};

TEST_P(X11WindowManagerName, IsWhatTheManagerAnnounces)
{
    const testing_x11::X11RigSession session(GetParam().windowManager, 640, 480);
    ASSERT_FALSE(session.display().empty()) << session.startError();
    EXPECT_EQ(x11WindowManagerName(session.display()), GetParam().expectedName);
}

INSTANTIATE_TEST_SUITE_P(Managers, X11WindowManagerName,
                         ::testing::Values(ManagerRow{"none", ""}, ManagerRow{"openbox", "Openbox"}, ManagerRow{"i3", "i3"}),
                         [](const ::testing::TestParamInfo<ManagerRow>& row) { return std::string(row.param.windowManager); });

TEST(X11WindowManagerName, ManagerThatLeftLeavesNoName)
{
    const testing_x11::X11RigSession session("none", 640, 480);
    ASSERT_FALSE(session.display().empty()) << session.startError();
    // A manager killed hard leaves the root's property naming a window that is gone.
    ASSERT_EQ(session.run("openbox --sm-disable & pid=$!; "
                          "for i in $(seq 300); do xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' && break; "
                          "sleep 0.1; done; kill -KILL $pid; wait $pid; "
                          "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"),
              0);
    EXPECT_EQ(x11WindowManagerName(session.display()), "");
}

TEST(X11WindowManagerName, UnreachableServerRaises)
{
    EXPECT_THROW(x11WindowManagerName("/nonexistent/socket:0"), OrbiclockError);
}

} // namespace
} // namespace orbiclock
