/*
 * Opens an X connection owned by a pointer that disconnects when it goes, walks the setup's root
 * list to the screen the display name chose, and interns atoms; xcb's malloc'd replies are
 * released through X11Free with std::free.
 */
#include "desktop/X11Connection.h"

#include "base/OrbiclockError.h"

#include <cstdlib>
#include <cstring>

namespace orbiclock {

void X11Free::operator()(void* reply) const noexcept
{
    std::free(reply);
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name, bool onlyIfExists)
{
    const X11Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, onlyIfExists ? 1 : 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t {XCB_ATOM_NONE};
}

X11Connection connectToX11(const std::string& display)
{
    int screenNumber = 0;
    X11Connection result;
    result.connection.reset(xcb_connect(display.c_str(), &screenNumber));
    if (!result.connection || xcb_connection_has_error(result.connection.get()) != 0)
        throw OrbiclockError("Cannot connect to the X server \"" + display + "\"");
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(result.connection.get()));
    // xcb_connect fills in the screen number from the name (":1.1" gives 1). Stepping that many
    // times from the first root reaches that screen, and the rem check stops the walk when the
    // server has fewer screens.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem <= 0)
        throw OrbiclockError("The X server \"" + display + "\" has no screen " + std::to_string(screenNumber));
    result.screen = screens.data;
    return result;
}

} // namespace orbiclock
