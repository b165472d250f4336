#pragma once

#include "base/OrbiclockError.h"

#include <filesystem>

namespace orbiclock {

/// What one update leaves for the desktop to show.
struct WallpaperOutputs {
    std::filesystem::path page;         ///< the page to show, a full path
    std::filesystem::path outputFolder; ///< the folder of the page and of everything it loads
};

/// The desktop step failed. The message says which desktop, what was tried and why it failed, e.g.
/// "Desktop (X11, desktop host): cannot start /opt/Orbiclock/orbiclock-desktop: No such file or directory".
class DesktopError : public OrbiclockError {
public:
    using OrbiclockError::OrbiclockError;
};

/// The last step of an update: makes its page the desktop's wallpaper. One implementation per kind of
/// desktop; whoever starts the update chooses it and hands it in.
class DesktopBackend {
public:
    virtual ~DesktopBackend() = default;
    /// Shows `outputs.page` as the wallpaper, over the plain desktop colour, at once where the session
    /// allows and from the next session start on. Raises DesktopError.
    virtual void install(const WallpaperOutputs& outputs) = 0;
    /// Takes the wallpaper away and leaves the plain desktop colour. Raises DesktopError.
    virtual void remove() = 0;
};

} // namespace orbiclock
