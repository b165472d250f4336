#pragma once

// A private X11 session with a real window manager for rig tests, started through
// tests/rigs/x11-session.sh so shell tests and these share one way to set it up. No toolkit.

#include "picture/PixelImage.h"

#include <filesystem>
#include <string>
#include <vector>

namespace orbiclock::testing_x11 {

/// Xvfb on a free display with `windowManager` ("none", "openbox" or "i3"), ended with the object,
/// and by the helper itself if this process dies first.
class X11RigSession {
public:
    X11RigSession(const std::string& windowManager, int width, int height);
    ~X11RigSession();
    X11RigSession(const X11RigSession&) = delete;
    X11RigSession& operator=(const X11RigSession&) = delete;

    /// ":N", or empty when the session did not start (startError() says why).
    const std::string& display() const noexcept { return m_display; }
    const std::string& startError() const noexcept { return m_error; }
    /// The root window as the screen shows it; an empty image on failure.
    PixelImage screenshot() const;
    /// Runs `command` (a shell command line) in the session's environment and returns its exit status.
    int run(const std::string& command) const;
    /// Starts `command` in the background in the session and returns its process id (0 on failure);
    /// it ends with the session at the latest.
    long launch(const std::string& command) const;

private:
    std::string helper(const std::string& arguments) const;

    std::filesystem::path m_folder;
    std::string m_display;
    std::string m_error;
};

/// 0xRRGGBB of one pixel.
inline unsigned rgbAt(const PixelImage& image, int x, int y) { return image.at(x, y) & 0xFFFFFFu; }

/// A picture of one colour with a `markSize` square of another in its top left corner, so a test sees
/// where it landed and which way up.
PixelImage markedImage(int width, int height, std::uint32_t rgb, std::uint32_t markRgb, int markSize);

} // namespace orbiclock::testing_x11
