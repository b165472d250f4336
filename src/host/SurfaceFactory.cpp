#include "host/SurfaceFactory.h"

#include "desktop/CommandRunner.h"
#include "desktop/GnomeSurface.h"
#include "desktop/RootPixmapSurface.h"
#include "desktop/XfceSurface.h"
#include "host/NativeDesktopWindow.h"
#include "host/WallpaperRenewal.h"
#include "update/DesktopBackend.h"

namespace orbiclock {
namespace {

/// A surface that talks to its desktop through tools, together with the runner it needs.
template <typename Surface>
class ToolSurface final : public DesktopSurface {
public:
    template <typename... Arguments>
    explicit ToolSurface(Arguments&&... arguments) : m_surface(m_runner, std::forward<Arguments>(arguments)...)
    {
    }
    std::string name() const override { return m_surface.name(); }
    std::string prepareUpdate() override { return m_surface.prepareUpdate(); }
    void show(const std::vector<MonitorPicture>& pictures) override { m_surface.show(pictures); }
    void clear(std::uint32_t rgb) override { m_surface.clear(rgb); }
    bool cheapRenewal() const override { return m_surface.cheapRenewal(); }

private:
    ProcessCommandRunner m_runner;
    Surface m_surface;
};

/// The live wallpaper extension's builds in the shipped files, and the user's extensions folder of
/// the XDG base directories.
GnomeExtensionPlaces gnomeExtensionPlaces(const AppPaths& paths)
{
    const PathEnvironment environment = PathEnvironment::fromProcess();
    const std::filesystem::path dataHome = !environment.xdgDataHome.empty() && environment.xdgDataHome.front() == '/'
        ? std::filesystem::path(environment.xdgDataHome)
        : std::filesystem::path(environment.home) / ".local" / "share";
    GnomeExtensionPlaces places;
    places.shipped = paths.shippedDir() / GnomeShellExtension::kShippedFolderName;
    places.userFolder = dataHome / "gnome-shell" / "extensions";
    places.savedSettings = paths.desktopStateFile().parent_path() / GnomeShellExtension::kSavedSettingsName;
    places.liveFile = paths.liveWallpaper();
    return places;
}

} // namespace

std::unique_ptr<DesktopSurface> makeDesktopSurface(DesktopKind kind, const AppPaths& paths,
                                                   const DesktopSession& session)
{
    const std::filesystem::path stateFolder = paths.desktopStateFile().parent_path();
    switch (kind) {
    case DesktopKind::Gnome:
        return std::make_unique<ToolSurface<GnomeSurface>>(
            paths.outputDir(), stateFolder / GnomeSurface::kSavedSettingsName,
            session.wayland ? MonitorLayoutUnits::LogicalPixels : MonitorLayoutUnits::DevicePixels,
            gnomeExtensionPlaces(paths));
    case DesktopKind::Xfce:
        return std::make_unique<ToolSurface<XfceSurface>>(paths.outputDir(), stateFolder / XfceSurface::kSavedSettingsName);
    case DesktopKind::DesktopWindow:
        if (session.wayland || session.display.empty())
            throw DesktopError("Desktop (X11, desktop window): needs an X11 session; this one is " + session.kindName());
        return std::make_unique<NativeDesktopWindow>(session.display);
    case DesktopKind::RootPixmap:
        if (session.wayland || session.display.empty())
            throw DesktopError("Desktop (X11, root pixmap): needs an X11 session; this one is " + session.kindName());
        return std::make_unique<RootPixmapSurface>(session.display);
    }
    throw DesktopError("Desktop: no surface of this kind");
}

void connectSurfaceToRenewal(DesktopSurface& surface, WallpaperRenewal& renewal)
{
    auto* window = dynamic_cast<NativeDesktopWindow*>(&surface);
    if (window == nullptr)
        return;
    renewal.onShown([window](std::size_t monitorIndex, const RenderedPicture& drawing) {
        window->setTooltips(monitorIndex, drawing.tooltips);
    });
}

} // namespace orbiclock
