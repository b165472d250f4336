#pragma once

#include "base/OrbiclockError.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace orbiclock {

/// The plain desktop colour, red in the lowest byte, green in the next and blue in the third:
/// red 20, green 27, blue 90.
constexpr std::uint32_t DesktopBackgroundColor = 20u + (27u << 8) + (90u << 16);
static_assert(DesktopBackgroundColor == 0x5A1B14u);

/// A colour of the state as 0xRRGGBB, the way the desktops and the pictures write colours.
constexpr std::uint32_t desktopColourRgb(std::uint32_t stateColour) noexcept
{
    return ((stateColour & 0xFFu) << 16) | (stateColour & 0xFF00u) | ((stateColour >> 16) & 0xFFu);
}
static_assert(desktopColourRgb(DesktopBackgroundColor) == 0x141B5Au);

/// What the desktop shows: its background colour and the wallpaper page (empty: none).
/// Saved as a small ini file that the desktop host reads when it starts and whenever it is told to.
struct DesktopState {
    std::uint32_t color = 0;  ///< red in the lowest byte, green in the next, blue in the third
    std::string wallpaper;    ///< full path of the page as the program gave it; empty: plain colour
    friend bool operator==(const DesktopState&, const DesktopState&) = default;
};

/// The state file's text: a "[Desktop]" section with "BackgroundColor=#RRGGBB" and "Wallpaper=<path>",
/// CR LF line ends. Backslash, CR and LF in the path are written as "\\", "\r" and "\n".
std::string formatDesktopState(const DesktopState& state);

/// Reads a state file's text; unknown lines are skipped, and a missing or unreadable colour keeps
/// `defaults.color`, a missing wallpaper key keeps `defaults.wallpaper`.
DesktopState parseDesktopState(std::string_view text, const DesktopState& defaults);

/// Loads the state file into `state`, starting from `defaults`. Returns 0, or the errno of the read;
/// a missing file (ENOENT, also where a part of its folder is a file) leaves `state` at the defaults.
int loadDesktopState(const std::filesystem::path& file, const DesktopState& defaults, DesktopState& state);

/// The desktop state folder cannot be made or written to; the message names the folder and the cause.
class DesktopStateFolderError : public OrbiclockError {
public:
    DesktopStateFolderError(int code, const std::string& message) : OrbiclockError(message), m_code(code) {}
    /// The system's error number.
    int code() const noexcept { return m_code; }

private:
    int m_code;
};

/// Creates the state file's folder when it is missing. Raises DesktopStateFolderError with the system's error code and
/// one line naming the folder and the cause when it cannot be created ("The desktop state folder "…"
/// cannot be created: "…/config" is not a folder") or takes no new file ("… is not writable: permission
/// denied").
void prepareDesktopStateFolder(const std::filesystem::path& file);

/// Saves `state` to the file through a temporary file, after prepareDesktopStateFolder (whose error it
/// raises). Returns 0 or the errno of the failure.
int saveDesktopState(const std::filesystem::path& file, const DesktopState& state);

} // namespace orbiclock
