#pragma once

#include "desktop/X11Connection.h"

#include <string>

namespace orbiclock {

/// Tells whether an X server's screen saver is on: the screen blanked, a saver or a locker shown. While
/// it is, nobody sees the wallpaper, and the desktop process draws nothing.
class X11ScreenSaver {
public:
    explicit X11ScreenSaver(std::string display) : m_display(std::move(display)) {}

    /// Whether the screen saver is on now. A server that cannot be asked counts as "not on" (the
    /// picture is drawn as usual) and is asked again, over a new connection, the next time.
    bool on();

private:
    std::string m_display;
    X11ConnectionPtr m_connection;
    xcb_window_t m_root = 0;
};

} // namespace orbiclock
