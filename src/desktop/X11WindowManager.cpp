#include "desktop/X11WindowManager.h"

#include "desktop/X11Connection.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace orbiclock {
namespace {

X11Reply<xcb_get_property_reply_t> property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    return X11Reply<xcb_get_property_reply_t>(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 4096), nullptr));
}

} // namespace

std::string x11WindowManagerName(const std::string& display)
{
    const X11Connection x11 = connectToX11(display);
    xcb_connection_t* const c = x11.connection.get();

    // Atoms that do not exist yet mean no window manager ever announced itself.
    const xcb_atom_t check = internAtom(c, "_NET_SUPPORTING_WM_CHECK", true);
    const xcb_atom_t wmName = internAtom(c, "_NET_WM_NAME", true);
    const xcb_atom_t utf8 = internAtom(c, "UTF8_STRING", true);
    if (check == XCB_ATOM_NONE || wmName == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE)
        return {};
    const auto checkReply = property(c, x11.screen->root, check, XCB_ATOM_WINDOW);
    if (!checkReply || checkReply->format != 32 || xcb_get_property_value_length(checkReply.get()) < 4)
        return {};
    const xcb_window_t manager = *static_cast<const xcb_window_t*>(xcb_get_property_value(checkReply.get()));
    // A manager that died leaves the root's property naming a window that is gone: no reply then.
    const auto nameReply = property(c, manager, wmName, utf8);
    if (!nameReply || nameReply->format != 8)
        return {};
    std::string name(static_cast<const char*>(xcb_get_property_value(nameReply.get())),
                     static_cast<std::size_t>(xcb_get_property_value_length(nameReply.get())));
    // Some managers count the terminating zero in the property.
    while (!name.empty() && name.back() == '\0')
        name.pop_back();
    return name;
}

} // namespace orbiclock
