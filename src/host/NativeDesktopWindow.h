#pragma once

#include "desktop/DesktopSurface.h"
#include "render/PictureRenderer.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace orbiclock {

class MonitorDesktopWindow;

/// One monitor's picture as the toolkit holds it.
struct MonitorImage {
    Monitor monitor;
    QImage image; ///< RGB32, the monitor's device pixels
};

/// The live desktop of a stacking X11 window manager: one window of the desktop type per monitor,
/// covering it, below every other window, in no task bar or pager, never taking the focus, painting
/// the monitor's picture and showing the tooltip of the area under the pointer.
/// Widgets rather than bare raster windows, because the toolkit's tooltips belong to widgets.
class NativeDesktopWindow final : public DesktopSurface {
public:
    /// `x11Display` (e.g. ":0") is where clear() leaves the plain colour on the root window; the
    /// windows open on the application's own display, which must be the same X11 server.
    explicit NativeDesktopWindow(std::string x11Display);
    ~NativeDesktopWindow() override;
    NativeDesktopWindow(const NativeDesktopWindow&) = delete;
    NativeDesktopWindow& operator=(const NativeDesktopWindow&) = delete;

    std::string name() const override { return "X11, desktop window"; }
    /// Raises DesktopError unless the application runs on X11.
    void show(const std::vector<MonitorPicture>& pictures) override;
    /// The same with the toolkit's images, without a copy through PixelImage.
    void showImages(const std::vector<MonitorImage>& images);
    /// The tooltips of the monitor shown at `monitorIndex` of the last show(), in its logical pixels.
    /// Raises DesktopError for an index past the shown monitors.
    void setTooltips(std::size_t monitorIndex, std::vector<TooltipArea> areas);
    /// Paints the colour, takes the windows away and leaves the colour as the root window's background.
    void clear(std::uint32_t rgb) override;

    /// The windows, one per shown monitor; for tests.
    std::vector<QWidget*> windows() const;

private:
    std::string m_display;
    std::vector<std::unique_ptr<MonitorDesktopWindow>> m_windows;
};

/// The toolkit's copy of a PixelImage (RGB32).
QImage toQImage(const PixelImage& image);

} // namespace orbiclock
