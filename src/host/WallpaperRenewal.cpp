#include "host/WallpaperRenewal.h"

#include "base/OrbiclockError.h"
#include "desktop/DesktopSession.h"
#include "desktop/DesktopSurface.h"
#include "picture/LiveWallpaperFile.h"
#include "picture/WallpaperModelFile.h"

#include <malloc.h>

namespace orbiclock {

WallpaperRenewal::WallpaperRenewal(AppPaths paths, DesktopSurface& surface)
    : m_paths(std::move(paths)), m_surface(surface)
{
}

void WallpaperRenewal::loadModel()
{
    m_model = std::make_shared<const WallpaperModel>(readWallpaperModel(m_paths.wallpaperModel()));
}

void WallpaperRenewal::renew(WallClock::time_point now)
{
    drawAndShow(now);
    // The pictures just drawn are gone: some megabytes the allocator would otherwise keep for the
    // process's whole life, while it waits a minute before it needs any again.
    ::malloc_trim(0);
}

void WallpaperRenewal::drawAndShow(WallClock::time_point now)
{
    if (!m_model)
        throw OrbiclockError("No wallpaper model has been read yet");
    const LocalMinute minute = localMinuteAt(now);
    std::vector<LiveMonitor> live;
    live.reserve(m_monitors.size());
    for (const Monitor& monitor : m_monitors)
        live.push_back(LiveMonitor {monitor.name, monitor.x, monitor.y, monitor.widthPx, monitor.heightPx, monitor.scale,
                                    pictureAt(*m_model, monitor.logicalSize(), m_paths, minute)});
    // The desktops' own live views (a Shell extension, a Plasma package) draw from this each minute. A
    // folder that cannot be made ours is reported by the write that follows.
    (void)ensurePrivateRuntimeDir(m_paths.runtimeFolder());
    writeLiveWallpaper(m_paths.liveWallpaper(), live, minute);
    if (!m_surface.wantsPictures())
        return;

    std::vector<MonitorPicture> pictures;
    std::vector<RenderedPicture> drawings;
    pictures.reserve(m_monitors.size());
    drawings.reserve(m_monitors.size());
    for (std::size_t i = 0; i < m_monitors.size(); ++i) {
        const Monitor& monitor = m_monitors[i];
        drawings.push_back(renderPicture(live[i].picture, monitor.scale, m_images));
        // A logical size times the scale can miss the device size by a rounding; the desktops take
        // exactly the monitor's pixels.
        QImage& image = drawings.back().image;
        const QSize device(monitor.widthPx, monitor.heightPx);
        if (!device.isEmpty() && image.size() != device) {
            const qreal ratio = image.devicePixelRatio();
            image = image.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            image.setDevicePixelRatio(ratio);
        }
        pictures.push_back(MonitorPicture {monitor, toPixelImage(drawings.back().image)});
    }
    m_surface.show(pictures);
    if (m_onShown)
        for (std::size_t i = 0; i < drawings.size(); ++i)
            m_onShown(i, drawings[i]);
}

} // namespace orbiclock
