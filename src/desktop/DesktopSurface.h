#pragma once

#include "desktop/Monitor.h"
#include "picture/PixelImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orbiclock {

/// One monitor's finished picture, drawn at the monitor's device pixels.
struct MonitorPicture {
    Monitor monitor;
    PixelImage image; ///< monitor.widthPx × monitor.heightPx
};

/// How one kind of desktop shows our pictures: as its wallpaper image (GNOME, XFCE), as the root
/// window's pixmap, or in a window of ours below every other. The desktop process owns one and hands
/// it the pictures of every monitor at each renewal.
class DesktopSurface {
public:
    virtual ~DesktopSurface() = default;
    /// For messages and the log, e.g. "GNOME, picture-uri" or "X11, root pixmap".
    virtual std::string name() const = 0;
    /// Called when an update hands over a new wallpaper, before its first show. Returns one line for
    /// the update's output (what the user may want to know, e.g. that a new login makes it live), or
    /// nothing. Raises DesktopError.
    virtual std::string prepareUpdate() { return {}; }
    /// Shows the pictures, one per monitor. Before the first change to the desktop's own settings the
    /// user's values are saved (saveUserSettings). Raises DesktopError naming what failed.
    virtual void show(const std::vector<MonitorPicture>& pictures) = 0;
    /// Takes our picture away and leaves the plain colour `rgb` (0xRRGGBB). Raises DesktopError.
    virtual void clear(std::uint32_t rgb) = 0;
    /// Whether the desktop redraws cheaply enough to take a new picture every minute; image surfaces
    /// of costly desktops answer false and are renewed every `[Desktop] RenewMinutes` instead.
    virtual bool cheapRenewal() const { return true; }
    /// Whether the next show() would use the pictures: a desktop whose own view draws each minute from
    /// the live wallpaper file (our GNOME Shell extension, our Plasma package) needs none between
    /// updates, and the renewal then draws nothing. Raises DesktopError.
    virtual bool wantsPictures() { return true; }
    /// What the log should say once about the last show(): a desktop's own live view that could not be
    /// used and why, for instance. Empty when there is nothing (new) to say; each notice is given once.
    virtual std::string takeNotice() { return {}; }
};

} // namespace orbiclock
