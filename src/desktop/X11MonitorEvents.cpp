/*
 * Holds an X connection of its own and asks RandR, on the root window, for screen, CRTC and output
 * notices. fd() is for the caller's loop to watch, and changed() drains every queued event without
 * blocking.
 */
#include "desktop/X11MonitorEvents.h"

#include "base/OrbiclockError.h"

#include <xcb/randr.h>

namespace orbiclock {

X11MonitorEvents::X11MonitorEvents(const std::string& display) : m_x11(connectToX11(display))
{
    xcb_connection_t* const c = m_x11.connection.get();
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_randr_id);
    if (extension == nullptr || extension->present == 0)
        throw OrbiclockError("The X server \"" + display + "\" has no RandR");
    // The notices are sent only to clients that told the server which version they speak.
    const X11Reply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 2), nullptr));
    if (!version)
        throw OrbiclockError("The X server \"" + display + "\" does not answer RandR");
    // RandR event codes are relative: the server gives the extension a base, and each notice type
    // is that base plus its offset.
    m_firstEvent = extension->first_event;
    xcb_randr_select_input(c, m_x11.screen->root,
                           XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE
                               | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    // Sends the selection now, so notices start coming without waiting for a later request.
    xcb_flush(c);
}

int X11MonitorEvents::fd() const noexcept
{
    return xcb_get_file_descriptor(m_x11.connection.get());
}

bool X11MonitorEvents::changed()
{
    xcb_connection_t* const c = m_x11.connection.get();
    bool monitors = false;
    for (;;) {
        const X11Reply<xcb_generic_event_t> event(xcb_poll_for_event(c));
        if (!event)
            break;
        // The top bit marks events another client sent with SendEvent; masking it counts those
        // too. CRTC and output changes both arrive as XCB_RANDR_NOTIFY.
        const std::uint8_t type = event->response_type & 0x7F;
        if (type == m_firstEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == m_firstEvent + XCB_RANDR_NOTIFY)
            monitors = true;
    }
    if (xcb_connection_has_error(c) != 0)
        throw OrbiclockError("The connection to the X server was lost");
    return monitors;
}

} // namespace orbiclock
