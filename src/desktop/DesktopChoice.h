#pragma once

#include "desktop/Monitors.h"

#include <functional>
#include <string>
#include <string_view>

namespace orbiclock {

/// The ways we can put the picture on a desktop.
enum class DesktopKind {
    Gnome,         ///< GNOME's wallpaper settings (picture-uri)
    Xfce,          ///< xfdesktop's backdrop settings (last-image)
    Plasma,        ///< KDE Plasma: our wallpaper package in plasmashell (an image where it cannot be used)
    DesktopWindow, ///< a window of ours of the desktop type, below every other (stacking X11 managers)
    RootPixmap,    ///< the X11 root window's pixmap (tiling and other X11 managers)
    Lxqt,          ///< pcmanfm-qt's desktop wallpaper (--set-wallpaper)
    Cinnamon,      ///< Cinnamon's wallpaper settings (org.cinnamon.desktop.background picture-uri)
    Mate,          ///< MATE's wallpaper settings (org.mate.background picture-filename)
    Sway,          ///< sway's own output background (swaymsg output … bg)
    Swaybg,        ///< swaybg programs of ours, one per output (other wlroots compositors)
};

/// The lower-case name used in settings and the environment: "gnome", "xfce", "plasma", "window",
/// "rootpixmap", "lxqt", "cinnamon", "mate", "sway", "swaybg".
std::string_view desktopKindName(DesktopKind kind) noexcept;

/// The kind named `name` (case-insensitive; "wlroots" also names swaybg). Raises OrbiclockError naming
/// the value and the valid names.
DesktopKind parseDesktopKind(std::string_view name);

/// The chosen kind and, for the log, what it was chosen from.
struct DesktopChoice {
    DesktopKind kind = DesktopKind::RootPixmap;
    std::string reason; ///< e.g. "XDG_CURRENT_DESKTOP=ubuntu:GNOME" or "window manager Openbox"
};

/// Chooses how to show the picture, from the first of these that decides: ORBICLOCK_DESKTOP, the
/// `[Desktop] Backend` setting `iniSetting` (empty or "auto" decides nothing), XDG_CURRENT_DESKTOP
/// (GNOME and desktops built on it: gnome; XFCE: xfce; LXQt: lxqt, on any display server, as pcmanfm-qt
/// hides a window of ours below its own; X-Cinnamon or Cinnamon: cinnamon; KDE: plasma; MATE: mate; on Wayland also
/// sway, or SWAYSOCK set: sway, and other wlroots compositors: swaybg), and, on X11, the window manager's name
/// (asked through `x11WindowManagerName` only then): stacking managers that keep a desktop-type window
/// below the others get a window, every other manager, or none, the root pixmap.
/// Raises OrbiclockError for an override that names no kind, and DesktopError when nothing of ours
/// can show there (a Wayland session of another desktop, or no display at all).
DesktopChoice chooseDesktop(const EnvironmentReader& environment, std::string_view iniSetting,
                            const std::function<std::string()>& x11WindowManagerName);

/// Whether a window manager of this name (its _NET_WM_NAME, compared case-insensitively on its first
/// words) keeps a desktop-type window below the others without tiling it.
bool keepsDesktopWindowBelow(std::string_view windowManagerName);

} // namespace orbiclock
