/*
 * Builds the surface for a chosen desktop kind and links the live window to wallpaper renewals.
 * Tool-driven desktops are wrapped in ToolSurface, which owns a ProcessCommandRunner and forwards
 * every DesktopSurface call to the wrapped surface. The X11 window and the root pixmap are built
 * directly and need an X11 display; swaybg needs Wayland. Each desktop's saved settings are kept
 * in the folder of the desktop state file.
 */
#include "host/SurfaceFactory.h"

#include "desktop/CinnamonSurface.h"
#include "desktop/CommandRunner.h"
#include "desktop/GnomeSurface.h"
#include "desktop/LxqtSurface.h"
#include "desktop/MateSurface.h"
#include "desktop/PlasmaSurface.h"
#include "desktop/RootPixmapSurface.h"
#include "desktop/SwaySurface.h"
#include "desktop/SwaybgSurface.h"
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
    // m_runner is declared before m_surface, so it is constructed first and the surface can be
    // given a reference to it. Swapping the two declarations would hand the surface a runner not
    // yet built.
    template <typename... Arguments>
    explicit ToolSurface(Arguments&&... arguments) : m_surface(m_runner, std::forward<Arguments>(arguments)...)
    {
    }
    std::string name() const override { return m_surface.name(); }
    std::string prepareUpdate() override { return m_surface.prepareUpdate(); }
    void show(const std::vector<MonitorPicture>& pictures) override { m_surface.show(pictures); }
    void clear(std::uint32_t rgb) override { m_surface.clear(rgb); }
    bool cheapRenewal() const override { return m_surface.cheapRenewal(); }
    bool wantsPictures() override { return m_surface.wantsPictures(); }

private:
    ProcessCommandRunner m_runner;
    Surface m_surface;
};

/// The user's data folder, as the XDG rules name it: where Plasma looks for the user's wallpapers.
std::filesystem::path dataHome()
{
    const PathEnvironment environment = PathEnvironment::fromProcess();
    // An empty or relative XDG_DATA_HOME is ignored and HOME/.local/share is used instead. For
    // example, XDG_DATA_HOME "data" with HOME /home/me gives /home/me/.local/share.
    if (!environment.xdgDataHome.empty() && environment.xdgDataHome.front() == '/')
        return environment.xdgDataHome;
    return std::filesystem::path(environment.home) / ".local" / "share";
}

/// The live wallpaper extension's builds in the shipped files, and the user's extensions folder.
GnomeExtensionPlaces gnomeExtensionPlaces(const AppPaths& paths)
{
    GnomeExtensionPlaces places;
    places.shipped = paths.shippedDir() / GnomeShellExtension::kShippedFolderName;
    places.userFolder = dataHome() / "gnome-shell" / "extensions";
    // The extension's saved settings sit in the same folder as the other desktops' saved settings.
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
        // The monitor layout units follow the session: logical pixels under Wayland, device pixels
        // under X11.
        return std::make_unique<ToolSurface<GnomeSurface>>(
            paths.outputDir(), stateFolder / GnomeSurface::kSavedSettingsName,
            session.wayland ? MonitorLayoutUnits::LogicalPixels : MonitorLayoutUnits::DevicePixels,
            gnomeExtensionPlaces(paths));
    case DesktopKind::Xfce:
        return std::make_unique<ToolSurface<XfceSurface>>(paths.outputDir(), stateFolder / XfceSurface::kSavedSettingsName);
    case DesktopKind::Lxqt:
        // pcmanfm-qt's own settings live beside ours, in $XDG_CONFIG_HOME.
        return std::make_unique<ToolSurface<LxqtSurface>>(paths.outputDir(), stateFolder / LxqtSurface::kSavedSettingsName,
                                                          LxqtSurface::settingsFiles(stateFolder.parent_path()));
    case DesktopKind::Cinnamon:
        return std::make_unique<ToolSurface<CinnamonSurface>>(paths.outputDir(),
                                                              stateFolder / CinnamonSurface::kSavedSettingsName);
    case DesktopKind::Mate:
        return std::make_unique<ToolSurface<MateSurface>>(paths.outputDir(), stateFolder / MateSurface::kSavedSettingsName);
    case DesktopKind::Plasma:
        return std::make_unique<ToolSurface<PlasmaSurface>>(PlasmaSurfaceFiles {
            paths.shippedDir() / "plasma-wallpaper", dataHome() / "plasma" / "wallpapers", paths.liveWallpaper(),
            paths.outputDir(), stateFolder / PlasmaSurface::kSavedSettingsName});
    case DesktopKind::DesktopWindow:
        // Both X11 kinds reject a Wayland session or an empty display before building anything. An
        // unusable choice therefore raises DesktopError here, instead of producing a surface that
        // fails later.
        if (session.wayland || session.display.empty())
            throw DesktopError("Desktop (X11, desktop window): needs an X11 session; this one is " + session.kindName());
        return std::make_unique<NativeDesktopWindow>(session.display);
    case DesktopKind::RootPixmap:
        if (session.wayland || session.display.empty())
            throw DesktopError("Desktop (X11, root pixmap): needs an X11 session; this one is " + session.kindName());
        return std::make_unique<RootPixmapSurface>(session.display);
    case DesktopKind::Sway:
        // Built without any check of the session, unlike swaybg below.
        return std::make_unique<ToolSurface<SwaySurface>>(paths.outputDir());
    case DesktopKind::Swaybg:
        if (!session.wayland)
            throw DesktopError("Desktop (wlroots, swaybg): needs a Wayland session; this one is " + session.kindName());
        return makeSwaybgSurface(paths.outputDir());
    }
    // Reached only for a kind value outside the listed cases, since each case returns or throws.
    throw DesktopError("Desktop: no surface of this kind");
}

void connectSurfaceToRenewal(DesktopSurface& surface, WallpaperRenewal& renewal)
{
    // Only the native desktop window takes tooltips; any other surface leaves the renewal without
    // a handler from here.
    auto* window = dynamic_cast<NativeDesktopWindow*>(&surface);
    if (window == nullptr)
        return;
    // The callback keeps a raw pointer, so the surface must outlive every renewal that can still
    // call it.
    renewal.onShown([window](std::size_t monitorIndex, const RenderedPicture& drawing) {
        window->setTooltips(monitorIndex, drawing.tooltips);
    });
}

} // namespace orbiclock
