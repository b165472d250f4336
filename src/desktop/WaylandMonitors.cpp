/*
 * Connects to a Wayland display, binds every wl_output and the first xdg-output manager, and turns
 * what they report into Monitor values. The registry listener fills Globals during the first
 * roundtrip. xdg-output objects can only be requested after that, and the second roundtrip
 * delivers every output and xdg-output event through the listeners into each OutputState. Monitors
 * keep the order in which outputs were announced; those without a current mode are dropped, and
 * the first one left is marked primary.
 */
#include "desktop/WaylandMonitors.h"

#include "base/AtomicFile.h"
#include "base/CheckedMath.h"
#include "base/OrbiclockError.h"

#include <wayland-client.h>
#include <xdg-output-unstable-v1-client-protocol.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace orbiclock {
namespace {

/// What one wl_output and its xdg-output said about themselves.
struct OutputState {
    // The version actually bound, at most 4. The destructor uses it to choose release, when the
    // bound version has that request, or a plain destroy.
    std::uint32_t version = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    std::int32_t x = 0, y = 0, transform = WL_OUTPUT_TRANSFORM_NORMAL;
    std::int32_t modeWidth = 0, modeHeight = 0, scale = 1;
    std::string name;
    bool hasLogicalPosition = false, hasLogicalSize = false;
    std::int32_t logicalX = 0, logicalY = 0, logicalWidth = 0, logicalHeight = 0;
    std::string xdgName;

    OutputState() = default;
    OutputState(const OutputState&) = delete;
    OutputState& operator=(const OutputState&) = delete;
    // The xdg-output is destroyed before the wl_output it was made from.
    ~OutputState()
    {
        if (xdgOutput != nullptr)
            zxdg_output_v1_destroy(xdgOutput);
        if (output != nullptr) {
            if (version >= WL_OUTPUT_RELEASE_SINCE_VERSION)
                wl_output_release(output);
            else
                wl_output_destroy(output);
        }
    }

    Monitor monitor() const
    {
        const bool quarterTurn = (transform & 1) != 0; // 90 and 270, flipped or not
        Monitor m;
        m.name = !xdgName.empty() ? xdgName : name;
        // For example, a 1920×1080 mode turned 90° gives widthPx 1080 and heightPx 1920.
        m.widthPx = quarterTurn ? modeHeight : modeWidth;
        m.heightPx = quarterTurn ? modeWidth : modeHeight;
        m.scale = scale;
        // The xdg-output's logical position is preferred over the position from the wl_output
        // geometry event.
        m.x = hasLogicalPosition ? logicalX : x;
        m.y = hasLogicalPosition ? logicalY : y;
        if (hasLogicalSize && logicalWidth > 0 && logicalHeight > 0) {
            m.logicalWidth = logicalWidth;
            m.logicalHeight = logicalHeight;
        } else {
            // Without a positive xdg-output size, the size is derived from the pixels: 2560×1440
            // at scale 2 gives 1280×720, and a width of 1365 at scale 2 gives 682.5, which rounds
            // to 683.
            m.logicalWidth = roundHalfAwayToInt32(static_cast<long double>(m.widthPx) / scale);
            m.logicalHeight = roundHalfAwayToInt32(static_cast<long double>(m.heightPx) / scale);
        }
        return m;
    }
};

// `data` is the OutputState registered with the listener. It stays alive while Globals owns it
// through its unique_ptr.
OutputState& stateOf(void* data) { return *static_cast<OutputState*>(data); }

// The handlers follow the wl_output event order: geometry, mode, done, scale, name, description.
// The scale handler raises factors below 1 to 1, so the size derivation never divides by zero.
const wl_output_listener kOutputListener = {
    [](void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::int32_t, const char*,
       const char*, std::int32_t transform) {
        stateOf(data).x = x;
        stateOf(data).y = y;
        stateOf(data).transform = transform;
    },
    [](void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
        // Modes that are not current are ignored, so an output that never reports a current mode
        // stays 0×0.
        if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
            stateOf(data).modeWidth = width;
            stateOf(data).modeHeight = height;
        }
    },
    [](void*, wl_output*) {},
    [](void* data, wl_output*, std::int32_t factor) { stateOf(data).scale = std::max(factor, 1); },
    [](void* data, wl_output*, const char* name) { stateOf(data).name = name; },
    [](void*, wl_output*, const char*) {},
};

// The handlers follow the xdg-output event order: logical position, logical size, done, name,
// description.
const zxdg_output_v1_listener kXdgOutputListener = {
    [](void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
        stateOf(data).hasLogicalPosition = true;
        stateOf(data).logicalX = x;
        stateOf(data).logicalY = y;
    },
    [](void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
        stateOf(data).hasLogicalSize = true;
        stateOf(data).logicalWidth = width;
        stateOf(data).logicalHeight = height;
    },
    [](void*, zxdg_output_v1*) {},
    [](void* data, zxdg_output_v1*, const char* name) { stateOf(data).xdgName = name; },
    [](void*, zxdg_output_v1*, const char*) {},
};

/// The globals this source binds, in the order the compositor announced them.
struct Globals {
    std::vector<std::unique_ptr<OutputState>> outputs;
    zxdg_output_manager_v1* xdgOutputManager = nullptr;

    Globals() = default;
    Globals(const Globals&) = delete;
    Globals& operator=(const Globals&) = delete;
    ~Globals()
    {
        // The outputs are cleared first, so every xdg-output is destroyed before the manager that
        // made it.
        outputs.clear();
        if (xdgOutputManager != nullptr)
            zxdg_output_manager_v1_destroy(xdgOutputManager);
    }
};

const wl_registry_listener kRegistryListener = {
    [](void* data, wl_registry* registry, std::uint32_t id, const char* interface, std::uint32_t version) {
        Globals& globals = *static_cast<Globals*>(data);
        if (std::strcmp(interface, wl_output_interface.name) == 0) {
            auto state = std::make_unique<OutputState>();
            // The version is capped at 4, the highest version whose events the output listener
            // handles.
            state->version = std::min<std::uint32_t>(version, 4);
            state->output = static_cast<wl_output*>(wl_registry_bind(registry, id, &wl_output_interface, state->version));
            wl_output_add_listener(state->output, &kOutputListener, state.get());
            globals.outputs.push_back(std::move(state));
        } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 && globals.xdgOutputManager == nullptr) {
            globals.xdgOutputManager = static_cast<zxdg_output_manager_v1*>(
                wl_registry_bind(registry, id, &zxdg_output_manager_v1_interface, std::min<std::uint32_t>(version, 3)));
        }
    },
    [](void*, wl_registry*, std::uint32_t) {},
};

struct DisplayCloser {
    void operator()(wl_display* display) const noexcept { wl_display_disconnect(display); }
};
struct RegistryDestroyer {
    void operator()(wl_registry* registry) const noexcept { wl_registry_destroy(registry); }
};

void roundtrip(wl_display* display, const std::string& name)
{
    if (wl_display_roundtrip(display) < 0) {
        // The error is an errno value, which errnoText turns into words.
        const int error = wl_display_get_error(display);
        throw OrbiclockError("The Wayland display \"" + name + "\" failed: " + errnoText(error));
    }
}

} // namespace

std::vector<Monitor> waylandMonitors(const std::string& display)
{
    const std::unique_ptr<wl_display, DisplayCloser> connection(wl_display_connect(display.c_str()));
    if (!connection) {
        const int error = errno;
        throw OrbiclockError("Cannot connect to the Wayland display \"" + display + "\": " + errnoText(error));
    }
    Globals globals;
    const std::unique_ptr<wl_registry, RegistryDestroyer> registry(wl_display_get_registry(connection.get()));
    wl_registry_add_listener(registry.get(), &kRegistryListener, &globals);
    // The registry events arrive during this roundtrip, so Globals is complete after it.
    roundtrip(connection.get(), display); // the globals
    if (globals.xdgOutputManager != nullptr) {
        for (const auto& state : globals.outputs) {
            state->xdgOutput = zxdg_output_manager_v1_get_xdg_output(globals.xdgOutputManager, state->output);
            zxdg_output_v1_add_listener(state->xdgOutput, &kXdgOutputListener, state.get());
        }
    }
    roundtrip(connection.get(), display); // every output's and xdg-output's description

    std::vector<Monitor> monitors;
    for (const auto& state : globals.outputs) {
        Monitor monitor = state->monitor();
        // Outputs still at 0×0 are skipped; if none are left, the call raises an error instead of
        // returning an empty list.
        if (monitor.widthPx > 0 && monitor.heightPx > 0)
            monitors.push_back(std::move(monitor));
    }
    if (monitors.empty())
        throw OrbiclockError("The Wayland display \"" + display + "\" has no output");
    // The first output announced by the compositor counts as primary.
    monitors.front().primary = true;
    return monitors;
}

} // namespace orbiclock
