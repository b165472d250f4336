#include "desktop/DesktopChoice.h"

#include "base/OrbiclockError.h"
#include "update/DesktopBackend.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace orbiclock {
namespace {

constexpr std::array<DesktopKind, 10> kKinds{
    DesktopKind::Gnome, DesktopKind::Xfce,     DesktopKind::Plasma, DesktopKind::DesktopWindow, DesktopKind::RootPixmap,
    DesktopKind::Lxqt,  DesktopKind::Cinnamon, DesktopKind::Mate,   DesktopKind::Sway,          DesktopKind::Swaybg};

std::string lowerCase(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view kSpace = " \t\r\n";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::string validNames()
{
    std::string names;
    for (const DesktopKind kind : kKinds) {
        if (!names.empty())
            names += ", ";
        names += desktopKindName(kind);
    }
    return names;
}

DesktopKind parseOverride(std::string_view source, std::string_view value)
{
    try {
        return parseDesktopKind(value);
    } catch (const OrbiclockError& error) {
        throw OrbiclockError(std::string(source) + ": " + error.what());
    }
}

/// The first entry of a colon-separated XDG_CURRENT_DESKTOP that is one of ours.
std::optional<DesktopKind> desktopOfSession(std::string_view desktops)
{
    while (!desktops.empty()) {
        const auto colon = desktops.find(':');
        const std::string entry = lowerCase(trimmed(desktops.substr(0, colon)));
        // Ubuntu's, Budgie's and the Flashback sessions name GNOME too: they draw GNOME's wallpaper setting.
        if (entry == "gnome")
            return DesktopKind::Gnome;
        if (entry == "xfce")
            return DesktopKind::Xfce;
        // pcmanfm-qt draws LXQt's desktop over any window of ours, whatever the window manager.
        if (entry == "lxqt")
            return DesktopKind::Lxqt;
        if (entry == "x-cinnamon" || entry == "cinnamon")
            return DesktopKind::Cinnamon;
        if (entry == "mate")
            return DesktopKind::Mate;
        // Plasma sessions say "KDE"; plasmashell draws its own desktop over any window of ours.
        if (entry == "kde")
            return DesktopKind::Plasma;
        desktops = colon == std::string_view::npos ? std::string_view() : desktops.substr(colon + 1);
    }
    return std::nullopt;
}

bool isSet(const EnvironmentReader& environment, const char* name)
{
    const std::optional<std::string> value = environment(name);
    return value && !trimmed(*value).empty();
}

/// On a Wayland session: sway by name or by its socket, other compositors built on wlroots (or
/// otherwise offering wlr-layer-shell to a swaybg) by the first entry of XDG_CURRENT_DESKTOP that is one;
/// "wlroots" is the entry labwc adds and others may.
std::optional<DesktopChoice> wlrootsDesktopOfSession(const EnvironmentReader& environment, std::string_view desktops)
{
    static constexpr std::array<std::string_view, 8> kLayerShell{"hyprland", "labwc", "river", "wayfire",
                                                                 "dwl",      "niri",  "qtile", "wlroots"};
    const std::string all(desktops);
    for (std::string_view rest = desktops; !rest.empty();) {
        const auto colon = rest.find(':');
        const std::string entry = lowerCase(trimmed(rest.substr(0, colon)));
        if (entry == "sway")
            return DesktopChoice{DesktopKind::Sway, "XDG_CURRENT_DESKTOP=" + all};
        if (std::find(kLayerShell.begin(), kLayerShell.end(), entry) != kLayerShell.end())
            return DesktopChoice{DesktopKind::Swaybg, "XDG_CURRENT_DESKTOP=" + all};
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    // sway sets its socket for everything it starts, whatever the session calls itself.
    if (isSet(environment, "SWAYSOCK"))
        return DesktopChoice{DesktopKind::Sway, "SWAYSOCK set"};
    return std::nullopt;
}

} // namespace

std::string_view desktopKindName(DesktopKind kind) noexcept
{
    switch (kind) {
    case DesktopKind::Gnome:
        return "gnome";
    case DesktopKind::Xfce:
        return "xfce";
    case DesktopKind::Plasma:
        return "plasma";
    case DesktopKind::DesktopWindow:
        return "window";
    case DesktopKind::RootPixmap:
        return "rootpixmap";
    case DesktopKind::Lxqt:
        return "lxqt";
    case DesktopKind::Cinnamon:
        return "cinnamon";
    case DesktopKind::Mate:
        return "mate";
    case DesktopKind::Sway:
        return "sway";
    case DesktopKind::Swaybg:
        return "swaybg";
    }
    return "rootpixmap";
}

DesktopKind parseDesktopKind(std::string_view name)
{
    const std::string lower = lowerCase(trimmed(name));
    if (lower == "wlroots")
        return DesktopKind::Swaybg;
    for (const DesktopKind kind : kKinds) {
        if (lower == desktopKindName(kind))
            return kind;
    }
    throw OrbiclockError("\"" + std::string(name) + "\" names no desktop; valid names: " + validNames());
}

bool keepsDesktopWindowBelow(std::string_view windowManagerName)
{
    // Measured or documented to keep a _NET_WM_WINDOW_TYPE_DESKTOP window under every other one and
    // leave it untiled. Xfwm4 is not here: it stacks our window over xfdesktop's (XFCE gets its own
    // surface); tiling managers (i3, sway's Xwayland, bspwm, awesome) float or tile it instead.
    static constexpr std::array<std::string_view, 12> kStacking{
        "openbox", "fluxbox", "blackbox", "icewm",  "jwm",   "fvwm",
        "fvwm3",   "window maker", "metacity", "mutter", "gnome shell", "kwin"};
    const std::string lower = lowerCase(trimmed(windowManagerName));
    return std::any_of(kStacking.begin(), kStacking.end(), [&](std::string_view known) {
        // IceWM adds its version and system, Cinnamon's Muffin calls itself "Mutter (Muffin)".
        if (lower.compare(0, known.size(), known) != 0)
            return false;
        return lower.size() == known.size() || lower[known.size()] == ' ';
    });
}

DesktopChoice chooseDesktop(const EnvironmentReader& environment, std::string_view iniSetting,
                            const std::function<std::string()>& x11WindowManagerName)
{
    if (const std::optional<std::string> forced = environment("ORBICLOCK_DESKTOP"); forced && !trimmed(*forced).empty())
        return {parseOverride("ORBICLOCK_DESKTOP", *forced), "ORBICLOCK_DESKTOP=" + std::string(trimmed(*forced))};
    const std::string setting(trimmed(iniSetting));
    if (!setting.empty() && lowerCase(setting) != "auto")
        return {parseOverride("[Desktop] Backend", setting), "[Desktop] Backend=" + setting};

    const std::string desktops = environment("XDG_CURRENT_DESKTOP").value_or("");
    if (const std::optional<DesktopKind> kind = desktopOfSession(desktops))
        return {*kind, "XDG_CURRENT_DESKTOP=" + desktops};

    const std::string desktopText = desktops.empty() ? "no XDG_CURRENT_DESKTOP" : "XDG_CURRENT_DESKTOP=" + desktops;
    const bool wayland = isSet(environment, "WAYLAND_DISPLAY")
                         || lowerCase(trimmed(environment("XDG_SESSION_TYPE").value_or(""))) == "wayland";
    // On a Wayland session the compositor draws the background: Xwayland's root window and windows
    // of the desktop type are not shown under its other windows.
    if (wayland) {
        if (std::optional<DesktopChoice> choice = wlrootsDesktopOfSession(environment, desktops))
            return std::move(*choice);
        throw DesktopError("Desktop: nothing of ours can show a picture on this Wayland session (" + desktopText
                           + "); set ORBICLOCK_DESKTOP or [Desktop] Backend to one of " + validNames());
    }
    if (!isSet(environment, "DISPLAY"))
        throw DesktopError("Desktop: no display to show a picture on (" + desktopText + ", DISPLAY not set)");

    const std::string manager = x11WindowManagerName();
    if (manager.empty())
        return {DesktopKind::RootPixmap, desktopText + ", no window manager named on X11"};
    if (keepsDesktopWindowBelow(manager))
        return {DesktopKind::DesktopWindow, "window manager " + manager};
    return {DesktopKind::RootPixmap, "window manager " + manager};
}

} // namespace orbiclock
