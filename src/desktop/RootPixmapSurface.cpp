/*
 * Composes one root-sized canvas from the monitor pictures and makes it the X11 root window's
 * background. connect() learns the root's depth, masks and byte order. show() places, converts and
 * uploads the pixels in chunks under the request limit, then names the new pixmap and retains it
 * past the connection before freeing the old one. clear() sets a plain colour and ends the
 * retention. Both public calls first probe the connection and reconnect when another setter has
 * killed it.
 */
#include "desktop/RootPixmapSurface.h"

#include "desktop/X11Connection.h"

#include "update/DesktopBackend.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace orbiclock {
namespace {

/// The page's own background, where no monitor covers the root window.
constexpr std::uint32_t kUncovered = 0xFF141B5Au;

/// Moves the 8-bit channel at `shift` of 0xRRGGBB into the place `mask` gives it.
std::uint32_t channel(std::uint32_t rgb, int shift, std::uint32_t mask)
{
    // For a 10-bit mask 0x3FF00000 and value 0xFF: 0xFF << 2 = 0x3FC, shifted to bit 20. A 5-bit
    // mask instead drops the low 3 bits of the value.
    const std::uint32_t value = (rgb >> shift) & 0xFFu;
    const int low = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    return ((bits >= 8 ? value << (bits - 8) : value >> (8 - bits)) << low) & mask;
}

} // namespace

RootPixmapSurface::RootPixmapSurface(const std::string& display)
    : m_display(display)
{
    connect();
}

void RootPixmapSurface::connect()
{
    const std::string& display = m_display;
    // The old connection's ids mean nothing on a new one. Resetting them keeps show() from freeing
    // or comparing against a pixmap of the old connection, and forces the next show() to upload.
    m_c.reset();
    m_pixmap = XCB_PIXMAP_NONE;
    m_pixmapWidth = 0;
    m_pixmapHeight = 0;
    m_lastPixels.clear();
    X11Connection x11;
    try {
        x11 = connectToX11(display);
    } catch (const OrbiclockError& e) {
        std::string why = e.what();
        // The first letter is lowered so the message reads as a clause after "Desktop (X11, root
        // pixmap): ".
        why.front() = static_cast<char>(std::tolower(static_cast<unsigned char>(why.front())));
        fail(why);
    }
    m_c = std::move(x11.connection);
    const xcb_setup_t* setup = xcb_get_setup(m_c.get());
    const xcb_screen_t* screen = x11.screen;
    m_root = screen->root;
    m_colormap = screen->default_colormap;
    m_depth = screen->root_depth;

    if (m_depth != 24 && m_depth != 32)
        fail("the root window's depth is " + std::to_string(m_depth) + " bits; only 24 and 32 are supported");
    bool thirtyTwoBits = false;
    // The last listed format for the root depth decides. Anything other than 32 bits per pixel is
    // refused, because upload sends one uint32 per pixel.
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f)) {
        if (f.data->depth == m_depth)
            thirtyTwoBits = f.data->bits_per_pixel == 32;
    }
    if (!thirtyTwoBits)
        fail("the X server stores " + std::to_string(m_depth) + "-bit pixels in other than 32 bits");
    const xcb_visualtype_t* visual = nullptr;
    // The search stops at the first depth that holds the root visual.
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem > 0 && visual == nullptr; xcb_depth_next(&d)) {
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v)) {
            if (v.data->visual_id == screen->root_visual) {
                visual = v.data;
                break;
            }
        }
    }
    if (visual == nullptr || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR)
        fail("the root window's visual is not TrueColor");
    // swapBytes is true when the server's byte order differs from this machine's (for example, an
    // MSB-first server and a little-endian host). upload then reverses each 32-bit value.
    m_format = {visual->red_mask, visual->green_mask, visual->blue_mask,
                (setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST) != (std::endian::native == std::endian::big)};

    // Both atoms are looked up once per connection; show, clear and releaseForeignPixmap use them
    // by id.
    m_rootPixmapAtom = atom("_XROOTPMAP_ID");
    m_esetrootAtom = atom("ESETROOT_PMAP_ID");
    m_gc = xcb_generate_id(m_c.get());
    // A graphics context with no values, used only as the drawable context for put_image.
    check(xcb_create_gc_checked(m_c.get(), m_gc, m_root, 0, nullptr).sequence, "create a graphics context");
}

RootPixmapSurface::~RootPixmapSurface() = default;

void RootPixmapSurface::fail(const std::string& whatAndWhy) const
{
    throw DesktopError("Desktop (X11, root pixmap): " + whatAndWhy);
}

void RootPixmapSurface::check(std::uint32_t sequence, const char* what) const
{
    // Each check waits for the server's answer to that request, so every checked call is a round
    // trip. A broken connection is reported even when no X error came back.
    const X11Reply<xcb_generic_error_t> error(xcb_request_check(m_c.get(), xcb_void_cookie_t{sequence}));
    if (error)
        fail(std::string("cannot ") + what + " on \"" + m_display + "\": X error " + std::to_string(error->error_code));
    if (xcb_connection_has_error(m_c.get()) != 0)
        fail(std::string("cannot ") + what + ": the connection to \"" + m_display + "\" broke");
}

std::uint32_t RootPixmapSurface::atom(const char* atomName) const
{
    const xcb_atom_t named = internAtom(m_c.get(), atomName, false);
    if (named == XCB_ATOM_NONE)
        fail(std::string("cannot name the atom ") + atomName + " on \"" + m_display + "\"");
    return named;
}

std::uint32_t RootPixmapSurface::rootProperty(std::uint32_t property) const
{
    const X11Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(m_c.get(), xcb_get_property(m_c.get(), 0, m_root, property, XCB_ATOM_PIXMAP, 0, 1), nullptr));
    // A missing property, or one of another type or format, reads as no pixmap. Only the first
    // 32-bit item is read.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return XCB_PIXMAP_NONE;
    return *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(reply.get()));
}

void RootPixmapSurface::releaseForeignPixmap()
{
    // The setters' convention: a pixmap named by both properties was retained by a setter that has
    // left, and only ending that setter's retained resources frees it.
    const xcb_pixmap_t esetroot = rootProperty(m_esetrootAtom);
    // Nothing is killed when there is no ESETROOT pixmap, when it is ours, or when the two names
    // disagree (a setter outside this convention replaced _XROOTPMAP_ID).
    if (esetroot == XCB_PIXMAP_NONE || esetroot == m_pixmap || rootProperty(m_rootPixmapAtom) != esetroot)
        return;
    // Already gone (the setter freed it itself): the server answers BadValue, which changes nothing.
    std::free(xcb_request_check(m_c.get(), xcb_kill_client_checked(m_c.get(), esetroot)));
}

void RootPixmapSurface::upload(std::uint32_t pixmap, std::int32_t width, std::int32_t height,
                               const std::vector<std::uint32_t>& pixels)
{
    // Example: width 1920 gives 7680 bytes a row. With a maximum of, say, 262140 units (1048560
    // bytes), (1048560 − 24) / 7680 = 136 rows per request, never more than the height.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4u;
    // The request's header is 24 bytes; the maximum length counts 4-byte units.
    const std::size_t maximumBytes = static_cast<std::size_t>(xcb_get_maximum_request_length(m_c.get())) * 4u;
    if (maximumBytes < 24u + rowBytes)
        fail("one row of " + std::to_string(width) + " pixels exceeds the X server's maximum request length");
    const std::size_t rowsPerRequest = std::min<std::size_t>((maximumBytes - 24u) / rowBytes, static_cast<std::size_t>(height));
    // When the masks are already 0xRRGGBB, the per-channel conversion is skipped.
    const bool identity = m_format.redMask == 0xFF0000u && m_format.greenMask == 0xFF00u && m_format.blueMask == 0xFFu;

    std::vector<std::uint32_t> chunk(rowsPerRequest * static_cast<std::size_t>(width));
    for (std::int32_t top = 0; top < height;) {
        const auto rows = static_cast<std::int32_t>(std::min<std::size_t>(rowsPerRequest, static_cast<std::size_t>(height - top)));
        const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(width);
        const std::uint32_t* source = pixels.data() + static_cast<std::size_t>(top) * static_cast<std::size_t>(width);
        for (std::size_t i = 0; i < count; ++i) {
            // The top byte is cleared before conversion, so whatever a caller put there never
            // reaches the server.
            const std::uint32_t rgb = source[i] & 0xFFFFFFu;
            std::uint32_t value = identity ? rgb
                                           : channel(rgb, 16, m_format.redMask) | channel(rgb, 8, m_format.greenMask)
                                                 | channel(rgb, 0, m_format.blueMask);
            if (m_format.swapBytes)
                value = ((value & 0xFFu) << 24) | ((value & 0xFF00u) << 8) | ((value >> 8) & 0xFF00u) | (value >> 24);
            chunk[i] = value;
        }
        // Each chunk starts at x 0 and y = top. The sizes are cast to 16 bits as the protocol's
        // fields are. The check before the next chunk makes an X error stop the upload at the
        // failing chunk.
        check(xcb_put_image_checked(m_c.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, m_gc, static_cast<std::uint16_t>(width),
                                    static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(top), 0, m_depth,
                                    static_cast<std::uint32_t>(count * 4u), reinterpret_cast<const std::uint8_t*>(chunk.data()))
                  .sequence,
              "send the picture");
        top += rows;
    }
}

void RootPixmapSurface::reconnectIfEnded()
{
    // Another setter that finds our pixmap under both names ends our connection, as we end its:
    // what we held is gone then, and a new connection starts afresh. The connection only learns
    // that it was ended when it next hears from the server: one round trip asks.
    std::free(xcb_get_input_focus_reply(m_c.get(), xcb_get_input_focus(m_c.get()), nullptr));
    // connect() raises DesktopError if the server cannot be reached again; the state it reset
    // stays empty.
    if (xcb_connection_has_error(m_c.get()) != 0)
        connect();
}

void RootPixmapSurface::show(const std::vector<MonitorPicture>& pictures)
{
    reconnectIfEnded();
    // The root's size now, not the one at connection: RandR changes it.
    const X11Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(m_c.get(), xcb_get_geometry(m_c.get(), m_root), nullptr));
    if (!geometry)
        fail("cannot read the root window's size on \"" + m_display + "\"");
    const std::int32_t width = geometry->width;
    const std::int32_t height = geometry->height;

    // Areas that no monitor covers keep kUncovered. Where monitors overlap, a later picture in the
    // list overwrites an earlier one.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kUncovered);
    for (const MonitorPicture& picture : pictures) {
        const PixelImage& image = picture.image;
        if (image.width < 0 || image.height < 0
            || image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
            fail("the picture of monitor \"" + picture.monitor.name + "\" has " + std::to_string(image.pixels.size())
                 + " pixels for " + std::to_string(image.width) + " x " + std::to_string(image.height));
        // Monitors may reach past the root window: only the part inside it is drawn.
        const std::int64_t left = std::max<std::int64_t>(picture.monitor.x, 0);
        const std::int64_t right = std::min<std::int64_t>(std::int64_t{picture.monitor.x} + image.width, width);
        const std::int64_t top = std::max<std::int64_t>(picture.monitor.y, 0);
        const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{picture.monitor.y} + image.height, height);
        // The left < right test skips a monitor lying wholly to the left or right of the root; top
        // < bottom does the same vertically.
        for (std::int64_t y = top; y < bottom && left < right; ++y) {
            // Example: a monitor at x = −100 with a 1920-wide picture on a 1920-wide root gives
            // left 0 and right 1820. Each copied row starts 100 pixels into the picture.
            const std::uint32_t* from = image.pixels.data() + (y - picture.monitor.y) * image.width + (left - picture.monitor.x);
            std::copy(from, from + (right - left), pixels.data() + y * width + left);
        }
    }

    // The upload is skipped only when size and pixels match and the root still names our pixmap.
    // If another setter replaced it, ours is set again even though unchanged.
    if (m_pixmap != XCB_PIXMAP_NONE && width == m_pixmapWidth && height == m_pixmapHeight && pixels == m_lastPixels
        && rootProperty(m_rootPixmapAtom) == m_pixmap)
        return;

    // A fresh pixmap is filled completely before anything points at it, so the old background
    // stays up while it is sent.
    const xcb_pixmap_t pixmap = xcb_generate_id(m_c.get());
    check(xcb_create_pixmap_checked(m_c.get(), m_depth, pixmap, m_root, static_cast<std::uint16_t>(width),
                                    static_cast<std::uint16_t>(height))
              .sequence,
          "create a pixmap of the root window's size");
    // On a failed upload the new pixmap is freed and flushed at once. The old pixmap, the
    // properties and m_lastPixels are untouched.
    try {
        upload(pixmap, width, height, pixels);
    } catch (...) {
        xcb_free_pixmap(m_c.get(), pixmap);
        xcb_flush(m_c.get());
        throw;
    }
    ++m_uploads;

    // This runs before the properties are replaced, because afterwards ESETROOT_PMAP_ID names our
    // own pixmap and nothing foreign could be found.
    releaseForeignPixmap();
    const std::uint32_t background = pixmap;
    check(xcb_change_window_attributes_checked(m_c.get(), m_root, XCB_CW_BACK_PIXMAP, &background).sequence,
          "make the pixmap the root window's background");
    // Width and height 0 stretch to the window's edges, so the whole root repaints with the new
    // background.
    xcb_clear_area(m_c.get(), 0, m_root, 0, 0, 0, 0);
    for (const std::uint32_t property : {m_rootPixmapAtom, m_esetrootAtom})
        check(xcb_change_property_checked(m_c.get(), XCB_PROP_MODE_REPLACE, m_root, property, XCB_ATOM_PIXMAP, 32, 1, &pixmap)
                  .sequence,
              "name the root window's pixmap");
    // Our pixmap must outlive this connection, as every setter's does; the next setter frees it.
    check(xcb_set_close_down_mode_checked(m_c.get(), XCB_CLOSE_DOWN_RETAIN_PERMANENT).sequence,
          "keep the pixmap after we leave");
    // The previous pixmap is freed only after the background and both names point at the new one.
    if (m_pixmap != XCB_PIXMAP_NONE)
        xcb_free_pixmap(m_c.get(), m_pixmap);
    xcb_flush(m_c.get());
    // The state is recorded only after every request above succeeded. A failure earlier leaves the
    // old values, so the next show() does not wrongly skip.
    m_pixmap = pixmap;
    m_pixmapWidth = width;
    m_pixmapHeight = height;
    m_lastPixels = std::move(pixels);
}

void RootPixmapSurface::clear(std::uint32_t rgb)
{
    reconnectIfEnded();
    // Widens 8 bits to 16 by × 257: 0xFF becomes 0xFFFF and 0x80 becomes 0x8080.
    const auto wide = [rgb](int shift) { return static_cast<std::uint16_t>(((rgb >> shift) & 0xFFu) * 257u); };
    const X11Reply<xcb_alloc_color_reply_t> colour(xcb_alloc_color_reply(
        m_c.get(), xcb_alloc_color(m_c.get(), m_colormap, wide(16), wide(8), wide(0)), nullptr));
    if (!colour)
        fail("cannot allocate the colour " + std::to_string(rgb) + " in the default colour map of \"" + m_display + "\"");

    releaseForeignPixmap();
    // The pixel the server allocated for the nearest colour it has, which is what the background
    // takes.
    const std::uint32_t pixel = colour->pixel;
    check(xcb_change_window_attributes_checked(m_c.get(), m_root, XCB_CW_BACK_PIXEL, &pixel).sequence,
          "give the root window a plain colour");
    for (const std::uint32_t property : {m_rootPixmapAtom, m_esetrootAtom})
        check(xcb_delete_property_checked(m_c.get(), m_root, property).sequence, "remove the root pixmap's name");
    xcb_clear_area(m_c.get(), 0, m_root, 0, 0, 0, 0);
    // Freed only after the root no longer uses it as its background.
    if (m_pixmap != XCB_PIXMAP_NONE)
        xcb_free_pixmap(m_c.get(), m_pixmap);
    // Nothing of ours needs to outlive the connection any more.
    check(xcb_set_close_down_mode_checked(m_c.get(), XCB_CLOSE_DOWN_DESTROY_ALL).sequence, "end the pixmap's retention");
    m_pixmap = XCB_PIXMAP_NONE;
    m_pixmapWidth = 0;
    m_pixmapHeight = 0;
    m_lastPixels.clear();
}

} // namespace orbiclock
