// The monitor-change notices of a real X server (Xvfb, resized with xrandr as a session's display
// settings would): told once, not before, and a server that goes away is an error, not silence.

#include "desktop/X11MonitorEvents.h"

#include "base/OrbiclockError.h"
#include "support/X11Session.h"

#include <gtest/gtest.h>

#include <poll.h>

namespace orbiclock {
namespace {

/// Waits (at most a minute) until the server has sent something on `fd`.
bool readable(int fd)
{
    pollfd waiting {fd, POLLIN, 0};
    return ::poll(&waiting, 1, 60000) == 1;
}

TEST(X11MonitorEvents, ANewScreenSizeIsToldOnce)
{
    auto server = std::make_unique<testing_x11::X11Session>(1280, 1024);
    ASSERT_FALSE(server->display().isEmpty()) << "Xvfb did not start";
    X11MonitorEvents events(server->display().toStdString());
    EXPECT_FALSE(events.changed()) << "nothing changed yet";

    const QByteArray failed = server->resize(1024, 768);
    ASSERT_TRUE(failed.isEmpty()) << failed.constData();
    ASSERT_TRUE(readable(events.fd())) << "no notice of the new size";
    EXPECT_TRUE(events.changed());
    EXPECT_FALSE(events.changed()) << "what was read is not told again";

    // The session ends: the next read says so rather than waiting for notices that cannot come.
    const int fd = events.fd();
    server.reset();
    ASSERT_TRUE(readable(fd));
    EXPECT_THROW(events.changed(), OrbiclockError);
}

TEST(X11MonitorEvents, NoServerIsAnError)
{
    EXPECT_THROW(X11MonitorEvents(":987654"), OrbiclockError);
}

} // namespace
} // namespace orbiclock
