#pragma once

#include <xcb/xcb.h>

#include <memory>
#include <string>

namespace orbiclock {

struct X11Disconnect {
    void operator()(xcb_connection_t* c) const noexcept { xcb_disconnect(c); }
};
/// A connection to an X server, closed when it goes.
using X11ConnectionPtr = std::unique_ptr<xcb_connection_t, X11Disconnect>;

/// Frees what xcb hands back: replies and errors are malloc'd.
struct X11Free {
    void operator()(void* reply) const noexcept;
};
/// A reply (or error) of the X server, freed when it goes.
template <typename Reply>
using X11Reply = std::unique_ptr<Reply, X11Free>;

/// The atom named `name`; XCB_ATOM_NONE when the server gives no answer or, with `onlyIfExists`,
/// when nobody has named it yet.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name, bool onlyIfExists);

/// A connection to an X display and the screen the display's name chose.
struct X11Connection {
    X11ConnectionPtr connection;
    const xcb_screen_t* screen = nullptr;
};

/// Connects to `display` (":0", ":1.1"). Raises OrbiclockError "Cannot connect to the X server ":0""
/// or "The X server ":0" has no screen 1".
X11Connection connectToX11(const std::string& display);

} // namespace orbiclock
