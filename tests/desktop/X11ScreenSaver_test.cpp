// The screen saver's state as a real X server (Xvfb) reports it.

#include "desktop/X11ScreenSaver.h"

#include "support/X11RigSession.h"

#include <gtest/gtest.h>

namespace orbiclock {
namespace {

TEST(X11ScreenSaver, FollowsTheServersScreenSaver)
{
    testing_x11::X11RigSession session("none", 640, 480);
    ASSERT_FALSE(session.display().empty()) << session.startError();
    X11ScreenSaver saver(session.display());
    EXPECT_FALSE(saver.on()) << "a fresh server shows its screen";
    ASSERT_EQ(session.run("xset s activate"), 0);
    EXPECT_TRUE(saver.on()) << "blanked";
    ASSERT_EQ(session.run("xset s reset"), 0);
    EXPECT_FALSE(saver.on()) << "shown again";
}

TEST(X11ScreenSaver, AServerThatCannotBeAskedCountsAsSeen)
{
    X11ScreenSaver saver(":987");
    EXPECT_FALSE(saver.on());
}

} // namespace
} // namespace orbiclock
