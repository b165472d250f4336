// Which surface each session gets, as a table of sessions: what the environment, the setting and the
// X11 window manager say, and what must be chosen and logged.

#include "desktop/DesktopChoice.h"

#include "base/OrbiclockError.h"
#include "update/DesktopBackend.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>

namespace orbiclock {

// Lets gtest print a DesktopKind by its name in failure messages instead of raw bytes.
void PrintTo(DesktopKind kind, std::ostream* out) { *out << desktopKindName(kind); }

namespace {

// One simulated session: its environment variables, the Backend value from the [Desktop] INI
// section, and the X11 window manager's name.
struct Session {
    std::map<std::string, std::string> environment;
    std::string iniSetting;
    std::string windowManager; ///< what the X11 server would answer
};

// Wraps a map as an EnvironmentReader. An unset variable gives nullopt, while one set to "" gives
// an empty string, and rows such as EmptyDisplay rely on that difference.
EnvironmentReader readerOf(const std::map<std::string, std::string>& variables)
{
    // The map is captured by copy, so the reader stays valid after the caller's map is gone.
    return [variables](const char* name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        return found == variables.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
}

// The chosen surface together with a count of how many times chooseDesktop queried the window
// manager.
struct Choice {
    DesktopChoice choice;
    int windowManagerAsked = 0;
};

// Runs chooseDesktop on a session. The window-manager callback counts each call before returning
// the session's name, so a test can check that the X11 server is queried once, or not at all.
Choice choose(const Session& session)
{
    Choice result;
    // The lambda captures by reference. That is sound only because chooseDesktop calls it before
    // choose returns.
    result.choice = chooseDesktop(readerOf(session.environment), session.iniSetting, [&] {
        ++result.windowManagerAsked;
        return session.windowManager;
    });
    return result;
}

// One table row: the session, the expected kind, the exact reason string, and whether the window
// manager must be asked.
struct ChoiceRow {
    const char* name;
    Session session;
    DesktopKind kind;
    const char* reason;
    bool asksWindowManager;
};

// Failure messages name the row rather than dumping its fields.
void PrintTo(const ChoiceRow& row, std::ostream* out) { *out << row.name; }

class DesktopChoiceTable : public ::testing::TestWithParam<ChoiceRow> {};

TEST_P(DesktopChoiceTable, ChoosesTheSurfaceAndSaysWhy)
{
    const ChoiceRow& row = GetParam();
    const Choice result = choose(row.session);
    EXPECT_EQ(result.choice.kind, row.kind);
    EXPECT_EQ(result.choice.reason, row.reason);
    // The server is only asked when nothing before it decided.
    EXPECT_EQ(result.windowManagerAsked, row.asksWindowManager ? 1 : 0);
}

// The minimal X11 session: a display and an x11 session type, with no desktop named.
const std::map<std::string, std::string> kX11{{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}};

// map::insert never overwrites, so any DISPLAY or XDG_SESSION_TYPE already in `more` wins over
// kX11's.
std::map<std::string, std::string> x11With(std::map<std::string, std::string> more)
{
    more.insert(kX11.begin(), kX11.end());
    return more;
}

// The rows fix an order of precedence. ORBICLOCK_DESKTOP comes first, then [Desktop] Backend, then
// XDG_CURRENT_DESKTOP matched as colon-separated names in any case, then SWAYSOCK, and last the
// X11 window manager. The reason string echoes whichever source decided, and a trimmed or empty
// override or a setting of "Auto" passes the choice on. A window-manager name must match in full,
// since "Openboxer" falls to RootPixmap. The sway name only counts on Wayland, so the X11 row asks
// the window manager.
INSTANTIATE_TEST_SUITE_P(
    Sessions, DesktopChoiceTable,
    ::testing::Values(
        // Desktops with their own wallpaper setting, on either display server.
        ChoiceRow{"GnomeOnX11", {x11With({{"XDG_CURRENT_DESKTOP", "GNOME"}}), "", "GNOME Shell"}, DesktopKind::Gnome,
                  "XDG_CURRENT_DESKTOP=GNOME", false},
        ChoiceRow{"GnomeOnWayland",
                  {{{"XDG_CURRENT_DESKTOP", "GNOME"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}, "", ""},
                  DesktopKind::Gnome, "XDG_CURRENT_DESKTOP=GNOME", false},
        ChoiceRow{"Ubuntu", {x11With({{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}}), "", ""}, DesktopKind::Gnome,
                  "XDG_CURRENT_DESKTOP=ubuntu:GNOME", false},
        ChoiceRow{"Budgie", {x11With({{"XDG_CURRENT_DESKTOP", "Budgie:GNOME"}}), "", ""}, DesktopKind::Gnome,
                  "XDG_CURRENT_DESKTOP=Budgie:GNOME", false},
        ChoiceRow{"GnomeFlashbackLowerCase", {x11With({{"XDG_CURRENT_DESKTOP", "GNOME-Flashback:gnome"}}), "", ""},
                  DesktopKind::Gnome, "XDG_CURRENT_DESKTOP=GNOME-Flashback:gnome", false},
        ChoiceRow{"Xfce", {x11With({{"XDG_CURRENT_DESKTOP", "XFCE"}}), "", "Xfwm4"}, DesktopKind::Xfce,
                  "XDG_CURRENT_DESKTOP=XFCE", false},
        // LXQt's pcmanfm-qt hides a desktop window under its own, so the session's name wins over openbox's.
        ChoiceRow{"LxqtOnOpenbox", {x11With({{"XDG_CURRENT_DESKTOP", "LXQt"}}), "", "Openbox"}, DesktopKind::Lxqt,
                  "XDG_CURRENT_DESKTOP=LXQt", false},
        ChoiceRow{"LxqtOnWayland", {{{"XDG_CURRENT_DESKTOP", "LXQt:wayfire"}, {"WAYLAND_DISPLAY", "wayland-0"}}, "", ""},
                  DesktopKind::Lxqt, "XDG_CURRENT_DESKTOP=LXQt:wayfire", false},
        ChoiceRow{"Cinnamon", {x11With({{"XDG_CURRENT_DESKTOP", "X-Cinnamon"}}), "", "Mutter (Muffin)"},
                  DesktopKind::Cinnamon, "XDG_CURRENT_DESKTOP=X-Cinnamon", false},
        ChoiceRow{"CinnamonPlainName", {x11With({{"XDG_CURRENT_DESKTOP", "cinnamon"}}), "", ""}, DesktopKind::Cinnamon,
                  "XDG_CURRENT_DESKTOP=cinnamon", false},
        ChoiceRow{"Mate", {x11With({{"XDG_CURRENT_DESKTOP", "MATE"}}), "", "Metacity (Marco)"}, DesktopKind::Mate,
                  "XDG_CURRENT_DESKTOP=MATE", false},
        ChoiceRow{"MateSettingOverride", {x11With({{"XDG_CURRENT_DESKTOP", "GNOME"}}), "Mate", ""}, DesktopKind::Mate,
                  "[Desktop] Backend=Mate", false},
        // Plasma draws its own desktop over a desktop window of ours, on X11 as on Wayland.
        ChoiceRow{"PlasmaOnX11", {x11With({{"XDG_CURRENT_DESKTOP", "KDE"}}), "", "KWin"}, DesktopKind::Plasma,
                  "XDG_CURRENT_DESKTOP=KDE", false},
        ChoiceRow{"PlasmaOnWayland",
                  {{{"XDG_CURRENT_DESKTOP", "KDE"}, {"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":1"}}, "", "KWin"},
                  DesktopKind::Plasma, "XDG_CURRENT_DESKTOP=KDE", false},
        ChoiceRow{"PlasmaSettingOverride", {kX11, "Plasma", "i3"}, DesktopKind::Plasma, "[Desktop] Backend=Plasma",
                  false},
        // X11 window managers that keep a desktop window below the others.
        ChoiceRow{"Openbox", {kX11, "", "Openbox"}, DesktopKind::DesktopWindow, "window manager Openbox", true},
        ChoiceRow{"Fluxbox", {kX11, "", "Fluxbox"}, DesktopKind::DesktopWindow, "window manager Fluxbox", true},
        ChoiceRow{"IceWmWithVersion", {kX11, "", "IceWM 3.3.1 (Linux 6.1.0/x86_64)"}, DesktopKind::DesktopWindow,
                  "window manager IceWM 3.3.1 (Linux 6.1.0/x86_64)", true},
        ChoiceRow{"WindowMaker", {kX11, "", "Window Maker"}, DesktopKind::DesktopWindow, "window manager Window Maker",
                  true},
        ChoiceRow{"KWinWithoutPlasma", {kX11, "", "KWin"}, DesktopKind::DesktopWindow, "window manager KWin", true},
        ChoiceRow{"MutterWithoutGnomeSession", {kX11, "", "Mutter"}, DesktopKind::DesktopWindow, "window manager Mutter",
                  true},
        // Cinnamon's Muffin is a Mutter, which keeps our window below: without Cinnamon named, the window.
        ChoiceRow{"MuffinWithoutCinnamonSession", {kX11, "", "Mutter (Muffin)"}, DesktopKind::DesktopWindow,
                  "window manager Mutter (Muffin)", true},
        // Tiling and unknown managers, and none at all: the root window's pixmap.
        ChoiceRow{"I3", {kX11, "", "i3"}, DesktopKind::RootPixmap, "window manager i3", true},
        ChoiceRow{"NameOnlyStartsLikeAKnownOne", {kX11, "", "Openboxer"}, DesktopKind::RootPixmap,
                  "window manager Openboxer", true},
        ChoiceRow{"Xfwm4OutsideXfce", {kX11, "", "Xfwm4"}, DesktopKind::RootPixmap, "window manager Xfwm4", true},
        ChoiceRow{"NoWindowManager", {kX11, "", ""}, DesktopKind::RootPixmap,
                  "no XDG_CURRENT_DESKTOP, no window manager named on X11", true},
        // The overrides win over everything after them, and "auto" or nothing leaves the choice open.
        ChoiceRow{"EnvironmentOverride",
                  {x11With({{"ORBICLOCK_DESKTOP", "rootpixmap"}, {"XDG_CURRENT_DESKTOP", "GNOME"}}), "window", "Openbox"},
                  DesktopKind::RootPixmap, "ORBICLOCK_DESKTOP=rootpixmap", false},
        ChoiceRow{"EnvironmentOverrideOnWayland",
                  {{{"ORBICLOCK_DESKTOP", " Window "}, {"WAYLAND_DISPLAY", "wayland-0"}}, "", ""},
                  DesktopKind::DesktopWindow, "ORBICLOCK_DESKTOP=Window", false},
        ChoiceRow{"SettingOverride", {x11With({{"XDG_CURRENT_DESKTOP", "GNOME"}}), "XFCE", "Openbox"},
                  DesktopKind::Xfce, "[Desktop] Backend=XFCE", false},
        ChoiceRow{"EmptyEnvironmentOverrideGivesWayToSetting", {x11With({{"ORBICLOCK_DESKTOP", ""}}), "gnome", "i3"},
                  DesktopKind::Gnome, "[Desktop] Backend=gnome", false},
        // sway and the other wlroots compositors on Wayland; sway also by its socket.
        ChoiceRow{"SwayOnWayland",
                  {{{"XDG_CURRENT_DESKTOP", "sway"}, {"WAYLAND_DISPLAY", "wayland-1"}, {"DISPLAY", ":0"}}, "", ""},
                  DesktopKind::Sway, "XDG_CURRENT_DESKTOP=sway", false},
        ChoiceRow{"SwayBySocketOnly",
                  {{{"SWAYSOCK", "/run/user/1000/sway-ipc.1000.42.sock"}, {"XDG_SESSION_TYPE", "wayland"}}, "", ""},
                  DesktopKind::Sway, "SWAYSOCK set", false},
        ChoiceRow{"SwayNamedAfterAnUnknownDesktop",
                  {{{"XDG_CURRENT_DESKTOP", "Custom:SWAY"}, {"WAYLAND_DISPLAY", "wayland-1"}}, "", ""},
                  DesktopKind::Sway, "XDG_CURRENT_DESKTOP=Custom:SWAY", false},
        ChoiceRow{"Hyprland", {{{"XDG_CURRENT_DESKTOP", "Hyprland"}, {"WAYLAND_DISPLAY", "wayland-1"}}, "", ""},
                  DesktopKind::Swaybg, "XDG_CURRENT_DESKTOP=Hyprland", false},
        ChoiceRow{"LabwcWithWlrootsEntry",
                  {{{"XDG_CURRENT_DESKTOP", "labwc:wlroots"}, {"XDG_SESSION_TYPE", "wayland"}}, "", ""},
                  DesktopKind::Swaybg, "XDG_CURRENT_DESKTOP=labwc:wlroots", false},
        ChoiceRow{"UnknownCompositorNamingWlroots",
                  {{{"XDG_CURRENT_DESKTOP", "mywm:wlroots"}, {"WAYLAND_DISPLAY", "wayland-1"}}, "", ""},
                  DesktopKind::Swaybg, "XDG_CURRENT_DESKTOP=mywm:wlroots", false},
        ChoiceRow{"River", {{{"XDG_CURRENT_DESKTOP", "river"}, {"WAYLAND_DISPLAY", "wayland-1"}}, "", ""},
                  DesktopKind::Swaybg, "XDG_CURRENT_DESKTOP=river", false},
        ChoiceRow{"Wayfire", {{{"XDG_CURRENT_DESKTOP", "Wayfire"}, {"WAYLAND_DISPLAY", "wayland-1"}}, "", ""},
                  DesktopKind::Swaybg, "XDG_CURRENT_DESKTOP=Wayfire", false},
        // GNOME's own setting wins over a socket a sway left in the environment.
        ChoiceRow{"GnomeWithStraySwaySocket",
                  {{{"XDG_CURRENT_DESKTOP", "GNOME"}, {"SWAYSOCK", "/tmp/s.sock"}, {"WAYLAND_DISPLAY", "wayland-0"}}, "", ""},
                  DesktopKind::Gnome, "XDG_CURRENT_DESKTOP=GNOME", false},
        ChoiceRow{"SwayNameOnX11AsksTheWindowManager", {x11With({{"XDG_CURRENT_DESKTOP", "sway"}}), "", "i3"},
                  DesktopKind::RootPixmap, "window manager i3", true},
        ChoiceRow{"WlrootsOverrideUnderSway",
                  {{{"ORBICLOCK_DESKTOP", "wlroots"}, {"XDG_CURRENT_DESKTOP", "sway"}, {"WAYLAND_DISPLAY", "wayland-1"}},
                   "",
                   ""},
                  DesktopKind::Swaybg, "ORBICLOCK_DESKTOP=wlroots", false},
        ChoiceRow{"SwaySetting", {{{"XDG_CURRENT_DESKTOP", "Hyprland"}, {"WAYLAND_DISPLAY", "wayland-1"}}, "Sway", ""},
                  DesktopKind::Sway, "[Desktop] Backend=Sway", false},
        ChoiceRow{"SettingAuto", {x11With({{"XDG_CURRENT_DESKTOP", "XFCE"}}), "Auto", "Openbox"}, DesktopKind::Xfce,
                  "XDG_CURRENT_DESKTOP=XFCE", false}),
    [](const ::testing::TestParamInfo<ChoiceRow>& row) { return std::string(row.param.name); });

// A session that chooseDesktop must refuse, with a fragment its error message must contain.
struct RefusalRow {
    const char* name;
    Session session;
    const char* messagePart;
};

void PrintTo(const RefusalRow& row, std::ostream* out) { *out << row.name; }

class DesktopChoiceRefusal : public ::testing::TestWithParam<RefusalRow> {};

// The test catches the OrbiclockError base, so every refusal in the table, whether a bad name or
// an unsupported session, must derive from it.
TEST_P(DesktopChoiceRefusal, RaisesNamingWhatIsWrong)
{
    const RefusalRow& row = GetParam();
    try {
        choose(row.session);
        FAIL() << "no error";
    } catch (const OrbiclockError& error) {
        // A substring match, so a row can pin just the part of the message that matters.
        EXPECT_NE(std::string(error.what()).find(row.messagePart), std::string::npos) << error.what();
    }
}

// A bad override throws even when the other source holds a valid name, and the message lists the
// valid names in a fixed order. A Wayland session whose desktop matches no Wayland surface is
// refused rather than passed to the window manager. An empty DISPLAY counts as unset.
INSTANTIATE_TEST_SUITE_P(
    Sessions, DesktopChoiceRefusal,
    ::testing::Values(
        RefusalRow{"BadEnvironmentValue", {x11With({{"ORBICLOCK_DESKTOP", "kde"}}), "", "Openbox"},
                   "ORBICLOCK_DESKTOP: \"kde\" names no desktop; valid names: gnome, xfce, plasma, window, rootpixmap, lxqt, cinnamon, mate, sway, swaybg"},
        RefusalRow{"BadSetting", {kX11, "feh", "i3"},
                   "[Desktop] Backend: \"feh\" names no desktop; valid names: gnome, xfce, plasma, window, rootpixmap, lxqt, cinnamon, mate, sway, swaybg"},
        // Bad even when a valid override comes later: a typo must not pass unseen.
        RefusalRow{"BadEnvironmentOverGoodSetting", {x11With({{"ORBICLOCK_DESKTOP", "gnom"}}), "gnome", ""},
                   "\"gnom\" names no desktop"},
        RefusalRow{"WestonOnWayland", {{{"XDG_CURRENT_DESKTOP", "weston"}, {"WAYLAND_DISPLAY", "wayland-1"}, {"DISPLAY", ":0"}}, "", ""},
                   "Wayland session (XDG_CURRENT_DESKTOP=weston)"},
        RefusalRow{"OtherDesktopOnWaylandBySessionType",
                   {{{"XDG_CURRENT_DESKTOP", "Enlightenment"}, {"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":1"}}, "", ""},
                   "set ORBICLOCK_DESKTOP or [Desktop] Backend to one of gnome, xfce, plasma, window, rootpixmap, lxqt, cinnamon, mate, sway, swaybg"},
        RefusalRow{"NoDisplay", {{}, "", ""}, "no display to show a picture on (no XDG_CURRENT_DESKTOP, DISPLAY not set)"},
        RefusalRow{"EmptyDisplay", {{{"DISPLAY", ""}, {"XDG_CURRENT_DESKTOP", "i3"}}, "", ""},
                   "DISPLAY not set"}),
    [](const ::testing::TestParamInfo<RefusalRow>& row) { return std::string(row.param.name); });

// A refusal of the session itself, whether for no display or for Wayland with nothing named, is a
// DesktopError specifically.
TEST(DesktopChoice, RefusalsOfTheSessionAreDesktopErrors)
{
    EXPECT_THROW(choose({{}, "", ""}), DesktopError);
    EXPECT_THROW(choose({{{"WAYLAND_DISPLAY", "w"}}, "", ""}), DesktopError);
}

// Each name must parse back to its kind regardless of case. Upper-casing by subtraction is correct
// only because every name is made of a–z.
TEST(DesktopKindNames, RoundTripInAnyCase)
{
    for (const DesktopKind kind : {DesktopKind::Gnome, DesktopKind::Xfce, DesktopKind::Plasma, DesktopKind::DesktopWindow,
                                   DesktopKind::RootPixmap, DesktopKind::Lxqt, DesktopKind::Cinnamon, DesktopKind::Mate,
                                   DesktopKind::Sway, DesktopKind::Swaybg}) {
        const std::string name(desktopKindName(kind));
        EXPECT_EQ(parseDesktopKind(name), kind) << name;
        std::string upper = name;
        for (char& c : upper)
            c = static_cast<char>(c - 'a' + 'A');
        EXPECT_EQ(parseDesktopKind(upper), kind) << upper;
    }
    // "wlroots" is a second name for Swaybg.
    EXPECT_EQ(parseDesktopKind("WLRoots"), DesktopKind::Swaybg);
    // "auto" and the empty string are rejected here, even though the choice itself reads them as
    // "not set". A name with a blank inside is also rejected.
    EXPECT_THROW(parseDesktopKind(""), OrbiclockError);
    EXPECT_THROW(parseDesktopKind("auto"), OrbiclockError);
    EXPECT_THROW(parseDesktopKind("root pixmap"), OrbiclockError);
}

} // namespace
} // namespace orbiclock
