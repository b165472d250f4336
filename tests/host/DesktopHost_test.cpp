// The desktop process on a real X server (Xvfb, no window manager: the root pixmap), started and told
// by the real program as a session starts and tells it.

#include "support/X11Session.h"

#include "astro/BackgroundLayout.h"
#include "desktop/DesktopState.h"
#include "desktop/HostLink.h"
#include "places/LocationStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <ostream>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>

namespace orbiclock {

void PrintTo(const DesktopState& state, std::ostream* out)
{
    *out << "{color " << std::hex << state.color << std::dec << ", wallpaper \"" << state.wallpaper << "\"}";
}

namespace {

using namespace testing_x11;
namespace fs = std::filesystem;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
constexpr unsigned kDesktopRgb = 0x141B5A; // the plain colour and the page's own background

/// Share of sampled pixels inside `area` that are not the desktop colour.
double shareNotDesktopColour(const QImage& shot, const QRect& area)
{
    int samples = 0;
    int other = 0;
    for (int y = area.top(); y <= area.bottom(); y += 7)
        for (int x = area.left(); x <= area.right(); x += 7) {
            ++samples;
            other += pixelRgb(shot, x, y) != kDesktopRgb ? 1 : 0;
        }
    return samples == 0 ? 0.0 : static_cast<double>(other) / samples;
}

/// Whether every sampled pixel of the screen outside `map` has the desktop colour.
bool desktopColourAround(const QImage& shot, const QRect& map)
{
    for (int y = 0; y < shot.height(); y += 5)
        for (int x = 0; x < shot.width(); x += 5)
            if (!map.contains(x, y) && pixelRgb(shot, x, y) != kDesktopRgb)
                return false;
    return true;
}

/// A fresh application folder at `app`: the built one without anything an earlier run wrote into it.
void copyFreshAppFolder(const fs::path& app)
{
    fs::copy(ORBICLOCK_APP_DIR, app, fs::copy_options::recursive);
    for (const char* written : {"Orbiclock.html", "Orbiclock.wallpaper", "Orbiclock.ini", "Orbiclock.log", "riseset.txt"})
        fs::remove(app / written);
    for (const auto& entry : fs::directory_iterator(app / "opt")) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with("_background_dots.gif") || name.ends_with("_background_solid.gif"))
            fs::remove(entry.path());
    }
}

/// A fresh session: an application folder, config and runtime folders, and, where the test asks for
/// one, its own X server; the environment names them all as a session would.
class DesktopProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir(m_root.path()).mkpath(QStringLiteral("run")));
        ::chmod(path("run").c_str(), 0700);
        copyFreshAppFolder(path("Orbiclock"));
        m_environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "ORBICLOCK_SCREEN",
                                 "ORBICLOCK_DESKTOP", "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE"})
            m_environment.remove(QString::fromLatin1(name));
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(path("config").string()));
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(path("run").string()));
    }

    void TearDown() override
    {
        stopProcess(hostPid());
        m_x11.reset();
    }

    void startX11()
    {
        m_x11 = std::make_unique<X11Session>(kScreenWidth, kScreenHeight);
        ASSERT_FALSE(m_x11->display().isEmpty()) << "Xvfb did not start";
        m_environment.insert(QStringLiteral("DISPLAY"), m_x11->display());
    }

    fs::path path(const char* relative) const { return fs::path(m_root.path().toStdString()) / relative; }
    fs::path app(const char* file) const { return path("Orbiclock") / file; }
    QString program() const { return QString::fromStdString(app("Orbiclock").string()); }
    ToolRun orbiclock(const char* mode) const { return runTool(program(), {QString::fromLatin1(mode)}, m_environment); }

    /// The desktop process holding the session's lock (one per display), 0 when none.
    qint64 hostPid() const
    {
        for (const auto& entry : fs::directory_iterator(path("run")))
            if (entry.path().extension() == ".lock")
                return lockHolder(QString::fromStdString(entry.path().string()));
        return 0;
    }

    /// The desktop process's own log (one per display), empty when there is none yet.
    std::string hostLogText() const
    {
        for (const auto& entry : fs::directory_iterator(path("run")))
            if (entry.path().extension() == ".log") {
                std::ostringstream text;
                text << std::ifstream(entry.path()).rdbuf();
                return text.str();
            }
        return {};
    }

    std::string fileText(const fs::path& file) const
    {
        std::ostringstream text;
        text << std::ifstream(file).rdbuf();
        return text.str();
    }

    DesktopState savedState() const
    {
        DesktopState state;
        loadDesktopState(path("config") / "orbiclock" / "desktop.ini", DesktopState {0, "<none>"}, state);
        return state;
    }

    /// Waits until the screen shows a map inside `map` with the plain colour around it.
    bool waitForMap(QImage& shot, const QRect& map) const
    {
        return waitUntil([&] {
            shot = m_x11->screenshot();
            return !shot.isNull() && shareNotDesktopColour(shot, map.adjusted(20, 20, -20, -20)) > 0.5
                && desktopColourAround(shot, map);
        });
    }

    QTemporaryDir m_root;
    std::unique_ptr<X11Session> m_x11;
    QProcessEnvironment m_environment;
};

TEST_F(DesktopProcessTest, AutoupdateShowsTheMapKeepsOneProcessAndRemoveEndsIt)
{
    startX11();
    const ToolRun update = orbiclock("-autoupdate");
    ASSERT_EQ(update.exitCode, 0) << update.errors.constData();
    const qint64 pid = hostPid();
    ASSERT_TRUE(processAlive(pid)) << "-autoupdate did not start the desktop process";
    EXPECT_EQ(savedState(), (DesktopState {DesktopBackgroundColor, app("Orbiclock.html").string()}));
    EXPECT_TRUE(fs::exists(path("config") / "autostart" / "orbiclock-desktop.desktop"));

    // The map is centred for the screen; around it the page's colour shows.
    const BackgroundLayout layout = chooseBackground(ScreenSize {kScreenWidth, kScreenHeight});
    const QRect map(layout.left, layout.top, layout.width, layout.height);
    QImage shot;
    EXPECT_TRUE(waitForMap(shot, map)) << "map share " << shareNotDesktopColour(shot, map.adjusted(20, 20, -20, -20));

    const ToolRun again = orbiclock("-autoupdate");
    EXPECT_EQ(again.exitCode, 0) << again.errors.constData();
    EXPECT_EQ(hostPid(), pid) << "a second desktop process took over";

    const ToolRun remove = orbiclock("-remove");
    ASSERT_EQ(remove.exitCode, 0) << remove.errors.constData();
    EXPECT_TRUE(waitUntil([&] {
        shot = m_x11->screenshot();
        return !shot.isNull() && desktopColourAround(shot, QRect());
    })) << "-remove did not leave the plain desktop colour";
    EXPECT_TRUE(waitUntil([&] { return !processAlive(pid); }, std::chrono::seconds(20)))
        << "the desktop process outlived -remove";
    EXPECT_EQ(savedState(), (DesktopState {DesktopBackgroundColor, ""}));
    EXPECT_FALSE(fs::exists(path("config") / "autostart" / "orbiclock-desktop.desktop"));
}

TEST_F(DesktopProcessTest, PlacesEditedThroughTheStoreAreOnTheDesktopWithoutAnUpdateAskedFor)
{
    // A first run without a display writes the settings file; the runs after it leave it as it is,
    // so the only change the desktop process can see below is the test's.
    ASSERT_EQ(orbiclock("-autoupdate").exitCode, 0);
    ASSERT_TRUE(fs::exists(app("Orbiclock.ini")));
    startX11();
    const ToolRun update = orbiclock("-autoupdate");
    ASSERT_EQ(update.exitCode, 0) << update.errors.constData();
    ASSERT_TRUE(processAlive(hostPid()));
    const std::string before = fileText(app("Orbiclock.wallpaper"));
    ASSERT_EQ(before.find("Elsewhereville"), std::string::npos);

    // What the settings window does when a place is renamed.
    {
        LocationStore store;
        store.setFile(path("Orbiclock") / "data" / "UserLocations.db");
        store.open();
        store.first();
        LocationRow row = store.current();
        row.name_City = "Elsewhereville";
        store.overwriteCurrent(row);
        store.close();
    }
    EXPECT_TRUE(waitUntil([&] { return fileText(app("Orbiclock.wallpaper")).find("Elsewhereville") != std::string::npos; }))
        << "the renamed place did not reach the wallpaper\n" << hostLogText();
    EXPECT_NE(hostLogText().find("updating the wallpaper: the places or the settings changed"), std::string::npos)
        << hostLogText();
}

TEST_F(DesktopProcessTest, AResizedScreenIsFollowedAsTheServerTellsIt)
{
    startX11();
    const ToolRun update = orbiclock("-autoupdate");
    ASSERT_EQ(update.exitCode, 0) << update.errors.constData();
    const BackgroundLayout before = chooseBackground(ScreenSize {kScreenWidth, kScreenHeight});
    QImage shot;
    ASSERT_TRUE(waitForMap(shot, QRect(before.left, before.top, before.width, before.height)));

    // The display settings give the screen a smaller mode (one where the old picture, cut to the new
    // size, would not pass for the new one): the map is laid out for it anew.
    const QByteArray failed = m_x11->resize(1100, 1000);
    ASSERT_TRUE(failed.isEmpty()) << failed.constData();
    // Followed from the server's notice, not from the next minute's look at the monitors.
    EXPECT_TRUE(waitUntil([&] { return hostLogText().find("the monitors changed") != std::string::npos; }))
        << hostLogText();
    const BackgroundLayout after = chooseBackground(ScreenSize {1100, 1000});
    EXPECT_TRUE(waitUntil([&] {
        shot = m_x11->screenshot();
        const QRect map(after.left, after.top, after.width, after.height);
        return shot.width() == 1100 && shareNotDesktopColour(shot, map.adjusted(20, 20, -20, -20)) > 0.5
            && desktopColourAround(shot, map);
    })) << hostLogText();
    EXPECT_NE(hostLogText().find("updating the wallpaper: the primary monitor changed size"), std::string::npos)
        << hostLogText();
}

TEST_F(DesktopProcessTest, ACrashedDesktopProcessIsStartedAgainAndShowsTheMap)
{
    startX11();
    const ToolRun update = orbiclock("-autoupdate");
    ASSERT_EQ(update.exitCode, 0) << update.errors.constData();
    const qint64 first = hostPid();
    ASSERT_TRUE(processAlive(first));

    // The screen loses the map (as if another program had painted the root), then the process dies.
    ASSERT_EQ(std::system(("DISPLAY=" + m_x11->display().toStdString() + " xsetroot -solid red").c_str()), 0);
    ::kill(static_cast<pid_t>(first), SIGKILL);
    qint64 second = 0;
    EXPECT_TRUE(waitUntil([&] {
        second = hostPid();
        return second != 0 && second != first && processAlive(second);
    }, std::chrono::seconds(30))) << "no new desktop process after a crash";

    // The new one puts the map back.
    const BackgroundLayout layout = chooseBackground(ScreenSize {kScreenWidth, kScreenHeight});
    QImage shot;
    EXPECT_TRUE(waitForMap(shot, QRect(layout.left, layout.top, layout.width, layout.height)));
}

TEST_F(DesktopProcessTest, WallpaperSavedWithoutDisplayShowsWhenTheSessionStartsTheProcess)
{
    const ToolRun update = orbiclock("-autoupdate");
    ASSERT_EQ(update.exitCode, 0) << update.errors.constData();
    EXPECT_TRUE(update.errors.contains("Orbiclock: no display; the wallpaper is saved in")) << update.errors.constData();
    EXPECT_TRUE(fs::exists(app("Orbiclock.html")));
    EXPECT_TRUE(fs::exists(app("Orbiclock.wallpaper")));
    EXPECT_EQ(hostPid(), 0) << "a desktop process started without a display";

    // What the session's autostart does at the next login: run the entry's program.
    startX11();
    QProcess host;
    host.setProcessEnvironment(m_environment);
    host.setProgram(QString::fromStdString(app("orbiclock-desktop").string()));
    ASSERT_TRUE(host.startDetached());
    const BackgroundLayout layout = chooseBackground(ScreenSize {kScreenWidth, kScreenHeight});
    QImage shot;
    EXPECT_TRUE(waitForMap(shot, QRect(layout.left, layout.top, layout.width, layout.height)))
        << "the saved wallpaper did not show at the session's start";
}

TEST_F(DesktopProcessTest, DesktopThatFailsGivesOneLineExitOneAndKeepsTheOutputs)
{
    startX11();
    struct Case {
        const char* name;
        const char* desktop;  ///< ORBICLOCK_DESKTOP
        const char* expected; ///< what the one line holds
    };
    const Case cases[] = {
        {"GNOME's tool missing", "gnome", "Desktop (GNOME, picture-uri): gsettings: not found"},
        {"XFCE's tool missing", "xfce", "Desktop (XFCE, xfconf backdrop): xfconf-query: not found"},
        {"no such desktop", "bogus", "bogus"},
    };
    // An empty folder as the search path: the desktops' tools cannot be found.
    ASSERT_TRUE(QDir(m_root.path()).mkpath(QStringLiteral("empty")));
    m_environment.insert(QStringLiteral("PATH"), QString::fromStdString(path("empty").string()));
    for (const Case& c : cases) {
        m_environment.insert(QStringLiteral("ORBICLOCK_DESKTOP"), QString::fromLatin1(c.desktop));
        const ToolRun update = orbiclock("-autoupdate");
        const std::string errors = update.errors.toStdString();
        EXPECT_EQ(update.exitCode, 1) << c.name;
        EXPECT_NE(errors.find(c.expected), std::string::npos) << c.name << ": " << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << c.name << ": " << errors;
        EXPECT_TRUE(fs::exists(app("Orbiclock.html"))) << c.name;
        EXPECT_TRUE(fs::exists(app("Orbiclock.wallpaper"))) << c.name;
        stopProcess(hostPid());
    }
}

TEST_F(DesktopProcessTest, DisplayWithoutServerSaysInOneLineWhyTheProcessDidNotStart)
{
    int number = 90;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) || fs::exists("/tmp/.X" + std::to_string(number) + "-lock"))
        ++number;
    const std::string display = ":" + std::to_string(number);
    m_environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display));
    m_environment.insert(QStringLiteral("ORBICLOCK_SCREEN"), QStringLiteral("1920x1080"));

    const ToolRun update = orbiclock("-autoupdate");
    EXPECT_EQ(update.exitCode, 1);
    const std::string errors = update.errors.toStdString();
    EXPECT_EQ(errors.rfind("Orbiclock: Desktop (X11, desktop host): cannot start " + app("orbiclock-desktop").string(), 0), 0u)
        << errors;
    EXPECT_NE(errors.find(display), std::string::npos) << "the line names the display: " << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(savedState().wallpaper, app("Orbiclock.html").string()) << "the wallpaper waits for the session";
}

} // namespace
} // namespace orbiclock
