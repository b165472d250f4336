#pragma once

// Test support for the Wayland code: a private headless Weston compositor, stopped when the object goes.

#include <filesystem>
#include <string>
#include <vector>
#include <sys/types.h>

namespace orbiclock::testing_wayland {

/// How the compositor's one output is set up.
struct WestonOutput {
    int width = 1920;   ///< weston's --width/--height: the output's size before scaling
    int height = 1080;
    int scale = 1;
    const char* transform = "normal"; ///< "normal", "rotate-90", "rotate-270", "flipped", …
};

/// Weston on a socket in a private runtime folder, with the pixman renderer and no clients of its own.
class WestonSession {
public:
    /// `weston --backend=headless-backend.so` with one output. The shell: the default one needs no
    /// clients; a compositor that is to hold a nested one takes "desktop-shell.so", whose windows it needs.
    explicit WestonSession(const WestonOutput& output, const char* shell = "fullscreen-shell.so");
    /// A compositor nested in `parent` (`--backend=wayland-backend.so`) with `count` outputs of `output`'s
    /// size and scale, which it lays out side by side from left to right.
    WestonSession(const WestonSession& parent, int count, const WestonOutput& output);
    ~WestonSession();
    WestonSession(const WestonSession&) = delete;
    WestonSession& operator=(const WestonSession&) = delete;

    /// The compositor's socket as an absolute path (a WAYLAND_DISPLAY value) once it accepts
    /// connections; empty when it did not start. The reason is then in log().
    const std::string& display() const noexcept { return m_display; }
    /// Weston's own log, for failure messages.
    std::string log() const;

private:
    void start(const std::string& backend, const char* shell, std::vector<std::string> options,
               const std::string& parentDisplay);

    std::filesystem::path m_runtimeDir;
    pid_t m_pid = -1;
    std::string m_display;
};

} // namespace orbiclock::testing_wayland
