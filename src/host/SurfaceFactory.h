#pragma once

#include "base/AppPaths.h"
#include "desktop/DesktopChoice.h"
#include "desktop/DesktopSession.h"

#include <memory>

namespace orbiclock {

class DesktopSurface;
class WallpaperRenewal;

/// The surface of `kind` for this session: the desktop's own wallpaper settings (images in the
/// output folder, the user's settings saved beside the desktop state), the root pixmap or the live
/// window. Raises DesktopError when the session cannot have it.
std::unique_ptr<DesktopSurface> makeDesktopSurface(DesktopKind kind, const AppPaths& paths,
                                                   const DesktopSession& session);

/// Lets the live window show the tooltips of what each renewal drew; other surfaces have none.
void connectSurfaceToRenewal(DesktopSurface& surface, WallpaperRenewal& renewal);

} // namespace orbiclock
