#pragma once

#include "base/AppPaths.h"
#include "desktop/Monitor.h"
#include "desktop/MinuteSchedule.h"
#include "picture/WallpaperModel.h"
#include "render/ImageCache.h"
#include "render/PictureRenderer.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orbiclock {

class DesktopSurface;

/// Draws the wallpaper of every monitor at one instant and hands it to the desktop: the model the last
/// update wrote, turned into each monitor's picture at the monitor's size and scale.
class WallpaperRenewal {
public:
    /// Called with each monitor's drawing once the desktop shows it (the live window takes its
    /// tooltips from here).
    using ShownHandler = std::function<void(std::size_t monitorIndex, const RenderedPicture& drawing)>;

    WallpaperRenewal(AppPaths paths, DesktopSurface& surface);

    /// Reads the model the last update left (AppPaths::wallpaperModel). Raises OrbiclockError naming
    /// the file when it is missing or damaged; the model read before stays in use then.
    void loadModel();
    bool hasModel() const noexcept { return m_model != nullptr; }
    /// The model in use; null before the first one is read.
    const WallpaperModel* model() const noexcept { return m_model.get(); }
    void setMonitors(std::vector<Monitor> monitors) { m_monitors = std::move(monitors); }
    /// The monitors the pictures are drawn for.
    const std::vector<Monitor>& monitors() const noexcept { return m_monitors; }
    void onShown(ShownHandler handler) { m_onShown = std::move(handler); }

    /// Draws every monitor's picture at `now` and shows them. Raises the desktop's DesktopError, or
    /// OrbiclockError when an image cannot be read; what the desktop showed before stays then. The
    /// memory of the pictures is given back to the system afterwards.
    void renew(WallClock::time_point now);

private:
    void drawAndShow(WallClock::time_point now);

    AppPaths m_paths;
    DesktopSurface& m_surface;
    std::shared_ptr<const WallpaperModel> m_model;
    std::vector<Monitor> m_monitors;
    ImageCache m_images;
    ShownHandler m_onShown;
};

} // namespace orbiclock
