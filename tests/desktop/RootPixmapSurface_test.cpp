// The root window's pixmap on a real Xvfb under i3, a tiling manager that draws no desktop of its own:
// what the screen shows after each call, what the properties name, and that no pixmap piles up.

#include "desktop/RootPixmapSurface.h"

#include "desktop/X11Monitors.h"
#include "support/X11RigSession.h"
#include "update/DesktopBackend.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace orbiclock {
namespace {

using testing_x11::markedImage;
using testing_x11::rgbAt;

// The session and every whole-screen picture use this size, so screenshot coordinates map one to
// one onto picture pixels.
constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr std::uint32_t kRemoved = 0x141B5A; // red 20, green 27, blue 90

/// A second client that looks at what the surface left on the server.
class Probe {
public:
    // xcb_connect returns a connection object even when it fails, so ok() reports success only
    // when the root window could be read.
    explicit Probe(const std::string& display)
        : m_c(xcb_connect(display.c_str(), nullptr))
    {
        if (xcb_connection_has_error(m_c.get()) == 0)
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c.get())).data->root;
    }
    bool ok() const { return m_root != XCB_WINDOW_NONE; }

    /// The pixmap a root property names, 0 when it is not set.
    std::uint32_t rootPixmap(const char* property) const
    {
        // The atom is interned without only-if-exists, so asking for an unset property still
        // yields an atom, and the property read then comes back empty.
        auto* atomReply = xcb_intern_atom_reply(
            m_c.get(), xcb_intern_atom(m_c.get(), 0, static_cast<std::uint16_t>(std::strlen(property)), property), nullptr);
        const xcb_atom_t atom = atomReply->atom;
        std::free(atomReply);
        // It reads one 32-bit unit of type PIXMAP; a missing property or one of another type has a
        // value length other than 4, so the result stays 0.
        auto* reply = xcb_get_property_reply(m_c.get(), xcb_get_property(m_c.get(), 0, m_root, atom, XCB_ATOM_PIXMAP, 0, 1),
                                             nullptr);
        std::uint32_t pixmap = 0;
        if (reply != nullptr && xcb_get_property_value_length(reply) == 4)
            pixmap = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        std::free(reply);
        return pixmap;
    }

    /// Whether the server still holds this pixmap (or any drawable of this id).
    bool exists(std::uint32_t drawable) const
    {
        xcb_generic_error_t* error = nullptr;
        // GetGeometry fails with an error reply for an id the server no longer holds; reply and
        // error are freed in either case.
        auto* reply = xcb_get_geometry_reply(m_c.get(), xcb_get_geometry(m_c.get(), drawable), &error);
        const bool found = reply != nullptr;
        std::free(reply);
        std::free(error);
        return found;
    }

private:
    // xcb_disconnect also runs for a connection that reported an error, which xcb still requires
    // to be freed.
    struct Disconnect {
        void operator()(xcb_connection_t* c) const noexcept { xcb_disconnect(c); }
    };
    std::unique_ptr<xcb_connection_t, Disconnect> m_c;
    xcb_window_t m_root = XCB_WINDOW_NONE;
};

MonitorPicture wholeScreen(std::uint32_t rgb, std::uint32_t markRgb)
{
    // The last argument is handed to markedImage; the checks below find the mark colour at (5, 5)
    // and the base colour at (45, 45).
    return {Monitor{"screen", 0, 0, kWidth, kHeight, 1.0, kWidth, kHeight, true}, markedImage(kWidth, kHeight, rgb, markRgb, 40)};
}

/// Screenshots until `condition` holds for one, for at most half a minute; returns the last one.
PixelImage screenWhen(const testing_x11::X11RigSession& session, const std::function<bool(const PixelImage&)>& condition)
{
    PixelImage shot;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The loop is a do-while, so at least one screenshot is taken even if the deadline is already
    // past; a failed capture has width 0 and is never passed to the condition.
    do {
        shot = session.screenshot();
        if (shot.width > 0 && condition(shot))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } while (std::chrono::steady_clock::now() < deadline);
    // The last shot is returned even when the condition never held, so callers assert on it again
    // to report a timeout.
    return shot;
}

class RootPixmapSurfaceUnderI3 : public ::testing::Test {
protected:
    // One Xvfb with i3 serves the whole suite, so each test sees whatever the earlier tests left
    // on the root window and its properties.
    static void SetUpTestSuite() { s_session = new testing_x11::X11RigSession("i3", kWidth, kHeight); }
    static void TearDownTestSuite()
    {
        delete s_session;
        s_session = nullptr;
    }
    // An empty display name means the session did not start; each test then fails here with the
    // start error instead of crashing on a dead connection.
    void SetUp() override { ASSERT_FALSE(s_session->display().empty()) << s_session->startError(); }

    static const testing_x11::X11RigSession& session() { return *s_session; }

private:
    static testing_x11::X11RigSession* s_session;
};

testing_x11::X11RigSession* RootPixmapSurfaceUnderI3::s_session = nullptr;

TEST_F(RootPixmapSurfaceUnderI3, ShowsRenewsStaysUnderWindowsAndClears)
{
    const Probe probe(session().display());
    ASSERT_TRUE(probe.ok());
    RootPixmapSurface surface(session().display());
    EXPECT_EQ(surface.name(), "X11, root pixmap");

    // The first show must paint the screen, create a pixmap and name it in both root properties,
    // which the following checks verify.
    surface.show({wholeScreen(0x3060A0, 0xF0E020)});
    PixelImage shot = session().screenshot();
    ASSERT_EQ(shot.width, kWidth);
    ASSERT_EQ(shot.height, kHeight);
    EXPECT_EQ(rgbAt(shot, 5, 5), 0xF0E020u);
    EXPECT_EQ(rgbAt(shot, 45, 45), 0x3060A0u);
    EXPECT_EQ(rgbAt(shot, kWidth / 2, kHeight / 2), 0x3060A0u);
    EXPECT_EQ(rgbAt(shot, kWidth - 1, kHeight - 1), 0x3060A0u);
    const std::uint32_t first = surface.pixmap();
    EXPECT_NE(first, 0u);
    EXPECT_EQ(probe.rootPixmap("_XROOTPMAP_ID"), first);
    EXPECT_EQ(probe.rootPixmap("ESETROOT_PMAP_ID"), first);

    // The same pixels again are not sent again.
    surface.show({wholeScreen(0x3060A0, 0xF0E020)});
    // The count of uploads stays at 1 and the pixmap id is unchanged, so the identical call
    // reached no server work.
    EXPECT_EQ(surface.uploads(), 1);
    EXPECT_EQ(surface.pixmap(), first);

    surface.show({wholeScreen(0x208040, 0xE02060)});
    shot = session().screenshot();
    EXPECT_EQ(rgbAt(shot, kWidth / 2, kHeight / 2), 0x208040u);
    EXPECT_EQ(rgbAt(shot, 5, 5), 0xE02060u);
    EXPECT_EQ(surface.uploads(), 2);
    EXPECT_EQ(probe.rootPixmap("_XROOTPMAP_ID"), surface.pixmap());
    // The probe's own connection confirms that showing new pixels freed the previous pixmap on the
    // server.
    EXPECT_FALSE(probe.exists(first)) << "the replaced pixmap is still on the server";

    // A tiled window stays on top; i3's outer gaps leave the picture visible around it.
    const long window = session().launch("xmessage -name orbiclock-tiled 'a tiled window'");
    ASSERT_NE(window, 0);
    // The centre pixel turning white is taken as the sign that the tiled window is mapped.
    shot = screenWhen(session(), [](const PixelImage& image) { return rgbAt(image, kWidth / 2, kHeight / 2) == 0xFFFFFFu; });
    ASSERT_EQ(rgbAt(shot, kWidth / 2, kHeight / 2), 0xFFFFFFu) << "the tiled window did not show";
    surface.show({wholeScreen(0x805020, 0x20E0E0)});
    shot = session().screenshot();
    // A show while a window is open must not paint over the window, only the root background.
    EXPECT_EQ(rgbAt(shot, kWidth / 2, kHeight / 2), 0xFFFFFFu) << "the picture covers the tiled window";
    // The pixel at x = 20 lies beside the window and below the mark, so it shows the new base
    // colour.
    EXPECT_EQ(rgbAt(shot, 20, kHeight / 2), 0x805020u);
    EXPECT_EQ(rgbAt(shot, 5, 5), 0x20E0E0u);

    // The value launch returned is passed to kill as a process id.
    ASSERT_EQ(session().run("kill " + std::to_string(window)), 0);
    // After the window goes away, the server repaints the exposed area from the root background;
    // polling waits until that happens.
    shot = screenWhen(session(), [](const PixelImage& image) { return rgbAt(image, kWidth / 2, kHeight / 2) == 0x805020u; });
    EXPECT_EQ(rgbAt(shot, kWidth / 2, kHeight / 2), 0x805020u) << "the picture is not redrawn where the window was";

    const std::uint32_t last = surface.pixmap();
    // The clear must paint the plain colour, unset both properties and free the last pixmap, as
    // the five checks below confirm.
    surface.clear(kRemoved);
    shot = session().screenshot();
    EXPECT_EQ(rgbAt(shot, kWidth / 2, kHeight / 2), kRemoved);
    EXPECT_EQ(rgbAt(shot, 5, 5), kRemoved);
    EXPECT_EQ(probe.rootPixmap("_XROOTPMAP_ID"), 0u);
    EXPECT_EQ(probe.rootPixmap("ESETROOT_PMAP_ID"), 0u);
    EXPECT_FALSE(probe.exists(last));
    EXPECT_EQ(surface.pixmap(), 0u);
}

TEST_F(RootPixmapSurfaceUnderI3, ManyRenewalsKeepOnePixmap)
{
    const Probe probe(session().display());
    ASSERT_TRUE(probe.ok());
    RootPixmapSurface surface(session().display());
    std::vector<std::uint32_t> shown;
    for (std::uint32_t i = 0; i < 30; ++i) {
        // Adding i to the base colour makes every round's pixels differ, so none is skipped as a
        // repeat and all 30 count as uploads.
        surface.show({wholeScreen(0x102030 + i, 0xFFFFFF)});
        shown.push_back(surface.pixmap());
    }
    EXPECT_EQ(surface.uploads(), 30);
    EXPECT_TRUE(probe.exists(shown.back()));
    // Only the newest pixmap may survive; each earlier one must have been freed when it was
    // replaced.
    for (std::size_t i = 0; i + 1 < shown.size(); ++i)
        EXPECT_FALSE(probe.exists(shown[i])) << "pixmap of renewal " << i << " is still on the server";
    // The last round used 0x102030 + 29 = 0x10204D.
    EXPECT_EQ(rgbAt(session().screenshot(), 600, 600), 0x102030u + 29u);
}

TEST_F(RootPixmapSurfaceUnderI3, PixmapOutlivesItsSetterAndTheNextSetterFreesIt)
{
    const Probe probe(session().display());
    ASSERT_TRUE(probe.ok());
    std::uint32_t left = 0;
    {
        // The inner scope destroys the setter and so closes its connection before the probe looks.
        RootPixmapSurface setter(session().display());
        setter.show({wholeScreen(0x405060, 0x000000)});
        left = setter.pixmap();
    }
    // Our connection is gone; the server kept the pixmap and the screen.
    EXPECT_TRUE(probe.exists(left));
    // ESETROOT_PMAP_ID still naming the pixmap is what lets the next setter find and free it.
    EXPECT_EQ(probe.rootPixmap("ESETROOT_PMAP_ID"), left);
    EXPECT_EQ(rgbAt(session().screenshot(), 600, 600), 0x405060u);

    RootPixmapSurface next(session().display());
    next.show({wholeScreen(0x506070, 0x000000)});
    // The second surface frees the pixmap it found through the property, although a different
    // connection created it.
    EXPECT_FALSE(probe.exists(left)) << "the previous setter's retained pixmap is still on the server";
    EXPECT_EQ(rgbAt(session().screenshot(), 600, 600), 0x506070u);
    next.clear(kRemoved);
}

TEST_F(RootPixmapSurfaceUnderI3, ConnectionEndedByAnotherSetterIsOpenedAgain)
{
    const Probe probe(session().display());
    ASSERT_TRUE(probe.ok());
    RootPixmapSurface ours(session().display());
    ours.show({wholeScreen(0x405060, 0x000000)});
    // Another setter (here a second surface) ends the client that holds the pixmap it replaces: us.
    RootPixmapSurface other(session().display());
    // Per the comment above, this show ends the first surface's client, so the first surface's
    // connection is dead from here on.
    other.show({wholeScreen(0x605040, 0x000000)});
    EXPECT_EQ(rgbAt(session().screenshot(), 600, 600), 0x605040u);

    // The first surface must notice the lost connection, connect again and upload, then own the
    // root properties again.
    ours.show({wholeScreen(0x405060, 0x000000)});
    EXPECT_EQ(rgbAt(session().screenshot(), 600, 600), 0x405060u);
    EXPECT_EQ(probe.rootPixmap("_XROOTPMAP_ID"), ours.pixmap());
    ours.clear(kRemoved);
    EXPECT_EQ(rgbAt(session().screenshot(), 600, 600), kRemoved);
}

TEST_F(RootPixmapSurfaceUnderI3, MonitorsOfDifferentSizesEachShowTheirOwnPicture)
{
    // The left one takes the server's only output, so its own monitor gives way.
    ASSERT_EQ(session().run("xrandr --setmonitor left 800/0x800/0+0+0 screen && "
                            "xrandr --setmonitor right 480/0x600/0+800+0 none"),
              0);
    const std::vector<Monitor> monitors = x11Monitors(session().display());
    ASSERT_EQ(monitors.size(), 2u);
    std::vector<MonitorPicture> pictures;
    for (const Monitor& monitor : monitors) {
        // Only the left monitor starts at x = 0, which picks its colours.
        const bool left = monitor.x == 0;
        pictures.push_back({monitor, markedImage(monitor.widthPx, monitor.heightPx, left ? 0xA03030 : 0x30A030,
                                                 left ? 0x101010 : 0xF0F0F0, 30)});
    }
    RootPixmapSurface surface(session().display());
    surface.show(pictures);
    const PixelImage shot = session().screenshot();
    ASSERT_EQ(shot.width, kWidth);
    // With a mark size of 30, (5, 5) and (805, 5) fall inside each monitor's mark, and (835, 35)
    // lies just past the right one's mark.
    EXPECT_EQ(rgbAt(shot, 5, 5), 0x101010u);
    EXPECT_EQ(rgbAt(shot, 400, 400), 0xA03030u);
    // Pixels (799, 799) and (1279, 599) are the last pixels of the left and the right monitor.
    EXPECT_EQ(rgbAt(shot, 799, 799), 0xA03030u);
    EXPECT_EQ(rgbAt(shot, 805, 5), 0xF0F0F0u);
    EXPECT_EQ(rgbAt(shot, 835, 35), 0x30A030u);
    EXPECT_EQ(rgbAt(shot, 1279, 599), 0x30A030u);
    // Below the smaller monitor no picture reaches: the page's plain background.
    EXPECT_EQ(rgbAt(shot, 1000, 700), kRemoved);
    // The clear and the monitor removal give back the whole single screen, which the other tests
    // in this shared session expect.
    surface.clear(kRemoved);
    EXPECT_EQ(session().run("xrandr --delmonitor left && xrandr --delmonitor right"), 0);
}

TEST_F(RootPixmapSurfaceUnderI3, PictureOfTheWrongSizeRaisesAndChangesNothing)
{
    RootPixmapSurface surface(session().display());
    MonitorPicture broken = wholeScreen(0x000000, 0x000000);
    // Dropping one pixel leaves the buffer one short of width times height, which show must
    // reject.
    broken.image.pixels.pop_back();
    try {
        surface.show({broken});
        FAIL() << "no error";
    } catch (const DesktopError& error) {
        EXPECT_NE(std::string(error.what()).find("Desktop (X11, root pixmap): the picture of monitor \"screen\""),
                  std::string::npos)
            << error.what();
    }
    // A pixmap id of 0 shows that the failed call set nothing on the server.
    EXPECT_EQ(surface.pixmap(), 0u);
}

TEST(RootPixmapSurface, UnreachableServerRaises)
{
    try {
        // The display string names no reachable server, so the constructor itself must throw.
        RootPixmapSurface surface("/nonexistent/socket:0");
        FAIL() << "no error";
    } catch (const DesktopError& error) {
        EXPECT_NE(std::string(error.what()).find("Desktop (X11, root pixmap): cannot connect"), std::string::npos)
            << error.what();
    }
}

} // namespace
} // namespace orbiclock
