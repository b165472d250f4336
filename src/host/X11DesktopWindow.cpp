/*
 * Tells whether the Qt session can place a window behind the desktop icons and, on X11, writes the
 * window-manager properties that make a window the desktop layer. Both read the running
 * QGuiApplication: the first its platform name, the second its native X11 connection, through
 * which markAsX11DesktopWindow sets the window type, the state list and the workspace by the
 * window's native id, then flushes.
 */
#include "host/X11DesktopWindow.h"

#include <QGuiApplication>
#include <QWindow>

#include "desktop/X11Connection.h"

#include <array>
#include <cstdint>

namespace orbiclock {

QString desktopLayerUnavailableReason()
{
    const QString platform = QGuiApplication::platformName();
    // An empty result means the layer is available; any other platform gets a reason naming it.
    if (platform == QLatin1String("xcb"))
        return QString();
    return QStringLiteral("this desktop session (Qt platform \"%1\") gives programs no layer behind the "
                          "desktop icons; only X11 sessions do")
        .arg(platform);
}

bool markAsX11DesktopWindow(QWindow* window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Off X11 the native interface is null, so nothing is written and the caller learns the window
    // was not marked.
    if (x11 == nullptr || window == nullptr)
        return false;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->winId());

    const xcb_atom_t windowType = internAtom(connection, "_NET_WM_WINDOW_TYPE", false);
    const xcb_atom_t desktopType = internAtom(connection, "_NET_WM_WINDOW_TYPE_DESKTOP", false);
    // Replace mode with format 32 and one element makes the desktop type the window's only type.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, windowType, XCB_ATOM_ATOM, 32, 1, &desktopType);

    // Qt merges its own states into this list when it maps the window, so these stay.
    const std::array<xcb_atom_t, 4> states {
        internAtom(connection, "_NET_WM_STATE_BELOW", false),
        internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR", false),
        internAtom(connection, "_NET_WM_STATE_SKIP_PAGER", false),
        internAtom(connection, "_NET_WM_STATE_STICKY", false),
    };
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, internAtom(connection, "_NET_WM_STATE", false),
                        XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(states.size()), states.data());

    // EWMH reserves this value for a window shown on all workspaces.
    const std::uint32_t allWorkspaces = 0xFFFFFFFFu;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, internAtom(connection, "_NET_WM_DESKTOP", false),
                        XCB_ATOM_CARDINAL, 32, 1, &allWorkspaces);
    // xcb buffers requests; the flush sends the three property changes to the server now.
    xcb_flush(connection);
    return true;
}

} // namespace orbiclock
