// The native desktop window on a real Xvfb under openbox, a stacking manager: mapped below a normal
// window, painting the picture, showing tooltips under the real pointer, and gone after clear().

#include "host/NativeDesktopWindow.h"

#include "desktop/X11Monitors.h"
#include "support/X11RigSession.h"
#include "update/DesktopBackend.h"

#include <QApplication>
#include <QToolTip>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <thread>

namespace orbiclock {
namespace {

using testing_x11::markedImage;
using testing_x11::rgbAt;

// Size the openbox session is started with in main; the tests expect the single monitor to fill
// it, so the window's geometry is 0,0,1024,768 and its far corner pixel is 1023,767.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr std::uint32_t kRemoved = 0x141B5A; // red 20, green 27, blue 90
// Where the normal window sits, and a point inside it.
constexpr const char* kNormalGeometry = "300x200+400+300";
// Inside the normal window's 300x200+400+300 area, which spans x 400 to 699 and y 300 to 499, so
// 550,420 falls well inside it.
constexpr int kInsideX = 550;
constexpr int kInsideY = 420;

// Set by main before any test runs and pointing at a session that outlives every test; all helpers
// below dereference it.
const testing_x11::X11RigSession* g_session = nullptr;

/// Lets the toolkit work and takes screenshots until `condition` holds for one, for at most half a
/// minute; returns the last one.
PixelImage screenWhen(const std::function<bool(const PixelImage&)>& condition)
{
    // Starts empty, so if the deadline passes the last shot is returned unmatched and the caller's
    // own EXPECT reports the failure.
    PixelImage shot;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
        // Lets Qt map and paint its windows before the server is photographed.
        QApplication::processEvents();
        shot = g_session->screenshot();
        // A failed screenshot has width 0; it is skipped so the condition never reads pixels of an
        // empty image.
        if (shot.width > 0 && condition(shot))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < deadline);
    return shot;
}

/// Keeps the toolkit working until `condition` holds, for at most half a minute.
bool toolkitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The condition is checked before any event processing, so one that already holds returns true
    // at once.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// One picture for the first monitor the server reports, sized to its pixels; at(0) throws if the
// server reports none.
std::vector<MonitorPicture> picture(std::uint32_t rgb, std::uint32_t markRgb)
{
    const std::vector<Monitor> monitors = x11Monitors(g_session->display());
    return {{monitors.at(0), markedImage(monitors.at(0).widthPx, monitors.at(0).heightPx, rgb, markRgb, 40)}};
}

// Formats a window id as 0x-prefixed hex, the form xprop and xwininfo take after -id and print
// after "#".
std::string hex(WId id) { return "0x" + QString::number(id, 16).toStdString(); }

class NativeDesktopWindowUnderOpenbox : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Zero means no window was opened or the test already killed it, so the kill is not
        // repeated.
        if (m_normalWindow != 0)
            g_session->run("kill " + std::to_string(m_normalWindow));
    }

    /// Opens a normal window and waits until it shows.
    void openNormalWindow()
    {
        m_normalWindow = g_session->launch(std::string("xmessage -geometry ") + kNormalGeometry + " 'a normal window'");
        ASSERT_NE(m_normalWindow, 0);
        // The xmessage window is white at the inside point once it is drawn.
        const PixelImage shot = screenWhen([](const PixelImage& s) { return rgbAt(s, kInsideX, kInsideY) == 0xFFFFFFu; });
        ASSERT_EQ(rgbAt(shot, kInsideX, kInsideY), 0xFFFFFFu) << "the normal window did not show";
    }

    long m_normalWindow = 0;
};

TEST_F(NativeDesktopWindowUnderOpenbox, StaysBelowANormalWindowAndClearsToThePlainColour)
{
    openNormalWindow();
    NativeDesktopWindow surface(g_session->display());
    EXPECT_EQ(surface.name(), "X11, desktop window");
    surface.show(picture(0x3060A0, 0xF0E020));
    ASSERT_EQ(surface.windows().size(), 1u);
    QWidget* window = surface.windows().front();
    // 100,600 lies left of and below the normal window, so only the desktop window's picture can
    // colour it.
    PixelImage shot = screenWhen([](const PixelImage& s) { return rgbAt(s, 100, 600) == 0x3060A0u; });
    EXPECT_EQ(rgbAt(shot, 100, 600), 0x3060A0u);
    EXPECT_EQ(rgbAt(shot, 5, 5), 0xF0E020u) << "the picture is not at the monitor's corner";
    EXPECT_EQ(rgbAt(shot, kWidth - 1, kHeight - 1), 0x3060A0u) << "the window does not cover the monitor";
    // Still white here means the desktop window was stacked below the normal window, not over it.
    EXPECT_EQ(rgbAt(shot, kInsideX, kInsideY), 0xFFFFFFu) << "our window covers the normal window";
    EXPECT_EQ(window->geometry(), QRect(0, 0, kWidth, kHeight));

    const std::string id = hex(window->winId());
    // grep -q exits 0 only on a match, so each of these checks one property the window must carry.
    EXPECT_EQ(g_session->run("xprop -id " + id + " _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DESKTOP"), 0);
    EXPECT_EQ(g_session->run("xprop -id " + id + " _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR"), 0);
    EXPECT_EQ(g_session->run("xprop -id " + id + " _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_PAGER"), 0);
    // The window manager stacks it first (lowest) and did not give it the focus.
    EXPECT_EQ(g_session->run("xprop -root _NET_CLIENT_LIST_STACKING | grep -qi '# " + id + ",'"), 0);
    // The trailing $ anchors the id at the end of the line, so an id that merely starts with ours
    // cannot match.
    EXPECT_NE(g_session->run("xprop -root _NET_ACTIVE_WINDOW | grep -qi '# " + id + "$'"), 0);

    // A new picture, still below.
    surface.show(picture(0x208040, 0xE02060));
    // A second show reuses the monitor's existing widget rather than making a new one.
    EXPECT_EQ(surface.windows().front(), window) << "the monitor's window was replaced";
    shot = screenWhen([](const PixelImage& s) { return rgbAt(s, 100, 600) == 0x208040u; });
    EXPECT_EQ(rgbAt(shot, 100, 600), 0x208040u);
    EXPECT_EQ(rgbAt(shot, 5, 5), 0xE02060u);
    EXPECT_EQ(rgbAt(shot, kInsideX, kInsideY), 0xFFFFFFu);

    surface.clear(kRemoved);
    EXPECT_TRUE(surface.windows().empty());
    // Closing the normal window lets the whole screen be sampled for the clear colour; zeroing the
    // id keeps TearDown from killing it twice.
    ASSERT_EQ(g_session->run("kill " + std::to_string(m_normalWindow)), 0);
    m_normalWindow = 0;
    shot = screenWhen([](const PixelImage& s) { return rgbAt(s, kInsideX, kInsideY) == kRemoved; });
    for (const auto& [x, y] : {std::pair{kWidth / 2, kHeight / 2}, std::pair{5, 5}, std::pair{kInsideX, kInsideY},
                               std::pair{kWidth - 1, kHeight - 1}})
        EXPECT_EQ(rgbAt(shot, x, y), kRemoved) << x << ',' << y;
    // xwininfo fails on an id the server no longer knows, so a non-zero exit means the window was
    // destroyed.
    EXPECT_NE(g_session->run("xwininfo -id " + id), 0) << "our window still exists";
}

TEST_F(NativeDesktopWindowUnderOpenbox, ShowsTheTooltipOfTheAreaUnderThePointer)
{
    NativeDesktopWindow surface(g_session->display());
    surface.show(picture(0x3060A0, 0xF0E020));
    // The areas span x 100 to 159 and 300 to 359, both at y 100 to 139; 320,120 hits the second,
    // 120,110 the first, and 700,500 neither.
    surface.setTooltips(0, {{QRect(100, 100, 60, 40), QStringLiteral("Tokyo 09:41")},
                            {QRect(300, 100, 60, 40), QStringLiteral("Lima 19:41")}});
    // The picture must be painted before the pointer moves, or there is no window under it to give
    // tooltips.
    screenWhen([](const PixelImage& s) { return rgbAt(s, 100, 600) == 0x3060A0u; });

    ASSERT_EQ(g_session->run("xdotool mousemove 320 120"), 0);
    EXPECT_TRUE(toolkitUntil([] { return QToolTip::isVisible() && QToolTip::text() == QStringLiteral("Lima 19:41"); }))
        << "tooltip: \"" << QToolTip::text().toStdString() << "\"";
    ASSERT_EQ(g_session->run("xdotool mousemove 120 110"), 0);
    EXPECT_TRUE(toolkitUntil([] { return QToolTip::isVisible() && QToolTip::text() == QStringLiteral("Tokyo 09:41"); }))
        << "tooltip: \"" << QToolTip::text().toStdString() << "\"";
    // Away from every area the tooltip goes.
    ASSERT_EQ(g_session->run("xdotool mousemove 700 500"), 0);
    EXPECT_TRUE(toolkitUntil([] { return !QToolTip::isVisible(); }));

    // Only monitor 0 was shown, so index 1 names no window and must raise.
    EXPECT_THROW(surface.setTooltips(1, {}), DesktopError);
    surface.clear(kRemoved);
}

TEST_F(NativeDesktopWindowUnderOpenbox, BrokenPictureRaisesAndShowsNothing)
{
    NativeDesktopWindow surface(g_session->display());
    std::vector<MonitorPicture> pictures = picture(0x3060A0, 0xF0E020);
    // Ten pixels are fewer than width times height, so the picture no longer fits its own size.
    pictures.front().image.pixels.resize(10);
    EXPECT_THROW(surface.show(pictures), DesktopError);
    EXPECT_TRUE(surface.windows().empty());
}

TEST(PixelImageToQImage, KeepsEveryPixel)
{
    // Every value carries a 0xFF alpha because QImage::pixel returns opaque ARGB for Format_RGB32,
    // so the comparison below is exact.
    const PixelImage pixels{3, 2, {0xFF010203u, 0xFF102030u, 0xFFFFFFFFu, 0xFF000000u, 0xFFABCDEFu, 0xFF7F7F7Fu}};
    const QImage image = toQImage(pixels);
    ASSERT_EQ(image.size(), QSize(3, 2));
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(image.pixel(x, y), pixels.at(x, y)) << x << ',' << y;
}

} // namespace
} // namespace orbiclock

// The session must exist before the toolkit connects to it.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // An empty display name means the X server or openbox failed to start; startError then says
    // why.
    const orbiclock::testing_x11::X11RigSession session("openbox", orbiclock::kWidth, orbiclock::kHeight);
    if (session.display().empty()) {
        std::cerr << "no X11 session: " << session.startError() << '\n';
        return 1;
    }
    ::setenv("DISPLAY", session.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    orbiclock::g_session = &session;
    int result = 0;
    {
        // Scoped so the application is destroyed before the session it is connected to.
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
