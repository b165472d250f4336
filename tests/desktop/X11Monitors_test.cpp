// The X server's monitors against a real Xvfb, and against what Qt's xcb platform reports for the same
// server: the page must be built for the size the settings window would see.

#include "desktop/X11Monitors.h"

#include "base/OrbiclockError.h"
#include "support/MonitorPrinter.h"
#include "support/X11Session.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>

namespace orbiclock {
namespace {

struct Disconnect {
    // Lets unique_ptr close the xcb connection when the control object ends.
    void operator()(xcb_connection_t* c) const noexcept { xcb_disconnect(c); }
};

/// A connection to the test's server for changing it as xrdb or xrandr would.
class ServerControl {
public:
    explicit ServerControl(const std::string& display)
        : m_display(display), m_c(xcb_connect(display.c_str(), nullptr))
    {
        // On a connection error m_root stays XCB_WINDOW_NONE, so ok() is false and SetUp fails the
        // test.
        if (xcb_connection_has_error(m_c.get()) == 0)
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c.get())).data->root;
    }
    bool ok() const { return m_root != XCB_WINDOW_NONE; }

    void setResources(const std::string& resources)
    {
        // Replaces the root window's RESOURCE_MANAGER string, where xrdb keeps resources. The
        // format is 8-bit, so the length is the byte count.
        xcb_change_property(m_c.get(), XCB_PROP_MODE_REPLACE, m_root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(resources.size()), resources.data());
        sync();
    }

    /// Adds a RandR monitor without outputs with xrandr; `primary` marks it the primary one. Returns
    /// xrandr's exit status and errors.
    testing_x11::ToolRun addMonitor(const char* name, int x, int y, int width, int height, bool primary)
    {
        // xrandr --setmonitor geometry: width/mm x height/mm +x+y, with a physical size of 0 mm.
        // E.g. "800/0x768/0+0+0".
        const QString geometry = QStringLiteral("%1/0x%2/0+%3+%4").arg(width).arg(height).arg(x).arg(y);
        return testing_x11::runTool(QStringLiteral("xrandr"),
                                    {QStringLiteral("-d"), QString::fromStdString(m_display), QStringLiteral("--setmonitor"),
                                     QString::fromLatin1(primary ? "*" : "") + QString::fromLatin1(name), geometry,
                                     QStringLiteral("none")});
    }

private:
    // A round trip, so the server has done the change before anyone else asks.
    void sync() { std::free(xcb_get_input_focus_reply(m_c.get(), xcb_get_input_focus(m_c.get()), nullptr)); }

    std::string m_display;
    std::unique_ptr<xcb_connection_t, Disconnect> m_c;
    xcb_window_t m_root = XCB_WINDOW_NONE;
};

/// What Qt's xcb platform reports for the server: the primary screen's size and device pixel ratio, and
/// every screen's name in Qt's order.
struct ToolkitScreens {
    QSize primarySize;
    qreal primaryRatio = 0;
    std::vector<std::string> names;
};

ToolkitScreens toolkitScreens(const std::string& display)
{
    // QGuiApplication takes writable char* arguments that must outlive it, so each is kept in a
    // local string.
    std::string programName = "X11Monitors_test";
    std::string platformOption = "-platform";
    std::string platform = "xcb";
    std::string displayOption = "-display";
    std::string displayValue = display;
    char* argv[] = {programName.data(), platformOption.data(), platform.data(), displayOption.data(),
                    displayValue.data(), nullptr};
    // Five arguments; the trailing null pointer is not counted.
    int argc = 5;
    const QGuiApplication app(argc, argv);
    ToolkitScreens screens;
    // The application ends when this function returns, so every value is copied out before then.
    screens.primarySize = QGuiApplication::primaryScreen()->size();
    screens.primaryRatio = QGuiApplication::primaryScreen()->devicePixelRatio();
    for (const QScreen* screen : QGuiApplication::screens())
        screens.names.push_back(screen->name().toStdString());
    return screens;
}

class X11MonitorsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_session.display().isEmpty()) << "Xvfb did not start";
        // Read again here, after the check above, because the member initialiser may have run
        // before the server was up.
        m_display = m_session.display().toStdString();
        ASSERT_TRUE(m_control.ok());
    }

    // Members are built in declaration order: the session first, then its display name, then the
    // control connection to it.
    testing_x11::X11Session m_session{1366, 768};
    std::string m_display = m_session.display().toStdString();
    ServerControl m_control{m_display};
};

struct ResourceRow {
    const char* name;
    const char* resources;
    double scale;
    std::int32_t logicalWidth;
    std::int32_t logicalHeight;
};

void PrintTo(const ResourceRow& row, std::ostream* out) { *out << row.name; }

class X11MonitorsScale : public X11MonitorsTest, public testing::WithParamInterface<ResourceRow> {};

TEST_P(X11MonitorsScale, LogicalSizeIsTheToolkits)
{
    const ResourceRow& row = GetParam();
    m_control.setResources(row.resources);
    const std::vector<Monitor> monitors = x11Monitors(m_display);
    ASSERT_EQ(monitors.size(), 1u);
    const Monitor& monitor = monitors.front();
    EXPECT_EQ(monitor.widthPx, 1366);
    EXPECT_EQ(monitor.heightPx, 768);
    EXPECT_EQ(monitor.x, 0);
    EXPECT_EQ(monitor.y, 0);
    EXPECT_TRUE(monitor.primary);
    // Scale is the Xft.dpi value over 96, and logical size is pixel size over scale, rounded to
    // nearest: at 144 dpi, 1366 / 1.5 = 910.67 gives 911.
    EXPECT_DOUBLE_EQ(monitor.scale, row.scale);
    EXPECT_EQ(monitor.logicalSize(), (ScreenSize{row.logicalWidth, row.logicalHeight}));

    const ToolkitScreens toolkit = toolkitScreens(m_display);
    // The same server through Qt must give the same primary size and ratio.
    EXPECT_EQ(monitor.logicalSize(), (ScreenSize{toolkit.primarySize.width(), toolkit.primarySize.height()}))
        << "Qt reports " << toolkit.primarySize.width() << 'x' << toolkit.primarySize.height();
    EXPECT_DOUBLE_EQ(monitor.scale, toolkit.primaryRatio);
}

// The rows show the parsing rules. The last Xft.dpi wins, a trailing space is accepted, and a
// space instead of a tab is ignored (scale 1). A fractional dpi is rounded first: 120.5 becomes
// 121, so 1366 * 96 / 121 = 1083.8 gives 1084.
INSTANTIATE_TEST_SUITE_P(
    Rows, X11MonitorsScale,
    testing::Values(ResourceRow{"noResources", "", 1.0, 1366, 768},
                    ResourceRow{"dpi96", "Xft.antialias:\t1\nXft.dpi:\t96\n", 1.0, 1366, 768},
                    ResourceRow{"dpi192", "Xft.dpi:\t192\n", 2.0, 683, 384},
                    ResourceRow{"dpi144", "Xft.dpi:\t144\n", 1.5, 911, 512},
                    ResourceRow{"dpi120", "Xft.dpi:\t120\n", 1.25, 1093, 614},
                    ResourceRow{"lastWins", "Xft.dpi:\t96\nXft.dpi:\t192\n", 2.0, 683, 384},
                    ResourceRow{"trailingSpace", "Xft.dpi:\t144 \n", 1.5, 911, 512},
                    ResourceRow{"spaceNotTab", "Xft.dpi: 144\n", 1.0, 1366, 768},
                    ResourceRow{"fraction", "Xft.dpi:\t120.5\n", 121.0 / 96.0, 1084, 609}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(X11MonitorsTest, PrimaryRandrMonitorComesFirstAndAllAreKept)
{
    // Two monitors side by side over the server's own; the right one is the primary.
    ASSERT_EQ(m_control.addMonitor("LEFT", 0, 0, 800, 768, false).exitCode, 0);
    ASSERT_EQ(m_control.addMonitor("RIGHT", 800, 0, 566, 700, true).exitCode, 0);
    m_control.setResources("Xft.dpi:\t192\n");
    const std::vector<Monitor> monitors = x11Monitors(m_display);
    // At least two, because the server's own monitor may be listed beside the added ones.
    ASSERT_GE(monitors.size(), 2u) << testing::PrintToString(monitors);
    // The primary comes first: 566 x 700 pixels at scale 2 is 283 x 350 logical.
    EXPECT_EQ(monitors[0], (Monitor{"RIGHT", 800, 0, 566, 700, 2.0, 283, 350, true}));
    const auto left = std::find_if(monitors.begin(), monitors.end(), [](const Monitor& m) { return m.name == "LEFT"; });
    ASSERT_NE(left, monitors.end());
    // 800 x 768 at scale 2 is 400 x 384 logical.
    EXPECT_EQ(*left, (Monitor{"LEFT", 0, 0, 800, 768, 2.0, 400, 384, false}));
    for (std::size_t i = 1; i < monitors.size(); ++i)
        EXPECT_FALSE(monitors[i].primary) << i;

    const ToolkitScreens toolkit = toolkitScreens(m_display);
    EXPECT_EQ(monitors[0].logicalSize(), (ScreenSize{toolkit.primarySize.width(), toolkit.primarySize.height()}))
        << "Qt reports " << toolkit.primarySize.width() << 'x' << toolkit.primarySize.height();
    std::vector<std::string> names;
    for (const Monitor& m : monitors)
        names.push_back(m.name);
    // Monitor order must equal Qt's screen order.
    EXPECT_EQ(names, toolkit.names);
}

TEST_F(X11MonitorsTest, WithoutAPrimaryTheFirstMonitorIsIt)
{
    ASSERT_EQ(m_control.addMonitor("ONLY", 0, 0, 1000, 768, false).exitCode, 0);
    const std::vector<Monitor> monitors = x11Monitors(m_display);
    ASSERT_FALSE(monitors.empty());
    // No monitor is marked primary, so the first one listed becomes primary.
    EXPECT_TRUE(monitors[0].primary);
    for (std::size_t i = 1; i < monitors.size(); ++i)
        EXPECT_FALSE(monitors[i].primary) << i;
    const ToolkitScreens toolkit = toolkitScreens(m_display);
    EXPECT_EQ(monitors[0].logicalSize(), (ScreenSize{toolkit.primarySize.width(), toolkit.primarySize.height()}));
}

TEST(X11Monitors, UnreachableServerRaises)
{
    // One display has no server and the other cannot be parsed as a display name; both must throw.
    EXPECT_THROW(x11Monitors(":987"), OrbiclockError);
    EXPECT_THROW(x11Monitors("not a display"), OrbiclockError);
}

} // namespace
} // namespace orbiclock
