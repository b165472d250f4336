/*
 * Keeps one X connection between calls and asks the screen-saver extension for the root window's
 * state each time.
 */
#include "desktop/X11ScreenSaver.h"

#include <xcb/screensaver.h>

#include <exception>
#include <memory>

namespace orbiclock {

bool X11ScreenSaver::on()
{
    // A missing or broken connection is replaced first; a failed reconnect drops it, so the next
    // call tries again.
    if (!m_connection || xcb_connection_has_error(m_connection.get()) != 0) {
        try {
            X11Connection x11 = connectToX11(m_display);
            m_root = x11.screen->root;
            m_connection = std::move(x11.connection);
        } catch (const std::exception&) {
            m_connection.reset();
            return false;
        }
    }
    xcb_connection_t* const c = m_connection.get();
    const X11Reply<xcb_screensaver_query_info_reply_t> info(
        xcb_screensaver_query_info_reply(c, xcb_screensaver_query_info(c, m_root), nullptr));
    // No reply counts as off.
    return info && info->state == XCB_SCREENSAVER_STATE_ON;
}

} // namespace orbiclock
