#pragma once

#include "desktop/DesktopSurface.h"
#include "desktop/X11Connection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace orbiclock {

/// Shows the pictures as the X11 root window's background: one pixmap of the root's size with each
/// monitor's picture at its place, named in _XROOTPMAP_ID and ESETROOT_PMAP_ID so that other programs
/// (pseudo-transparent terminals, panels) find it, as the common wallpaper setters do. The pixmap
/// outlives our connection; the one we set before is freed at each renewal, and one that another
/// setter left is freed by ending what that setter retained. When another setter ends our connection
/// that way, the next call connects again.
class RootPixmapSurface final : public DesktopSurface {
public:
    /// Connects to `display` (e.g. ":0"). Raises DesktopError when the server cannot be reached or
    /// its root window has a pixel format we cannot write (only 24- and 32-bit TrueColor).
    explicit RootPixmapSurface(const std::string& display);
    ~RootPixmapSurface() override;
    RootPixmapSurface(const RootPixmapSurface&) = delete;
    RootPixmapSurface& operator=(const RootPixmapSurface&) = delete;

    std::string name() const override { return "X11, root pixmap"; }
    /// Uploads the pictures unless they and the root's pixmap are unchanged since the last call.
    void show(const std::vector<MonitorPicture>& pictures) override;
    void clear(std::uint32_t rgb) override;

    /// The pixmap we last set, 0 when none; for tests.
    std::uint32_t pixmap() const noexcept { return m_pixmap; }
    /// How many times show() sent pixels to the server; for tests.
    int uploads() const noexcept { return m_uploads; }

private:
    struct PixelFormat {
        std::uint32_t redMask = 0;
        std::uint32_t greenMask = 0;
        std::uint32_t blueMask = 0;
        bool swapBytes = false;
    };

    void connect();
    void reconnectIfEnded();
    [[noreturn]] void fail(const std::string& whatAndWhy) const;
    void check(std::uint32_t sequence, const char* what) const;
    std::uint32_t atom(const char* atomName) const;
    std::uint32_t rootProperty(std::uint32_t property) const;
    void releaseForeignPixmap();
    void upload(std::uint32_t pixmap, std::int32_t width, std::int32_t height, const std::vector<std::uint32_t>& pixels);

    std::string m_display;
    X11ConnectionPtr m_c;
    std::uint32_t m_root = 0;
    std::uint32_t m_colormap = 0;
    std::uint8_t m_depth = 0;
    PixelFormat m_format;
    std::uint32_t m_gc = 0;
    std::uint32_t m_rootPixmapAtom = 0;
    std::uint32_t m_esetrootAtom = 0;
    std::uint32_t m_pixmap = 0;
    std::int32_t m_pixmapWidth = 0;
    std::int32_t m_pixmapHeight = 0;
    std::vector<std::uint32_t> m_lastPixels;
    int m_uploads = 0;
};

} // namespace orbiclock
