#include "desktop/X11Connection.h"

#include "base/OrbiclockError.h"

namespace orbiclock {

X11Connection connectToX11(const std::string& display)
{
    int screenNumber = 0;
    X11Connection result;
    result.connection.reset(xcb_connect(display.c_str(), &screenNumber));
    if (!result.connection || xcb_connection_has_error(result.connection.get()) != 0)
        throw OrbiclockError("Cannot connect to the X server \"" + display + "\"");
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(result.connection.get()));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem <= 0)
        throw OrbiclockError("The X server \"" + display + "\" has no screen " + std::to_string(screenNumber));
    result.screen = screens.data;
    return result;
}

} // namespace orbiclock
