/*
 * Turns the desktop state into its ini text and back, and loads and saves it. formatDesktopState
 * and parseDesktopState mirror each other: the colour goes between red-in-the-lowest-byte and
 * "#RRGGBB", and the wallpaper path goes through escapeValue and unescapeValue. saveDesktopState
 * first makes sure of the folder through prepareDesktopStateFolder, which throws rather than
 * returning a code, then writes through replaceFileContents. loadDesktopState falls back to the
 * defaults whenever the read fails.
 */
#include "desktop/DesktopState.h"

#include "base/AtomicFile.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <system_error>

namespace orbiclock {

namespace {

constexpr std::string_view kSection = "[Desktop]";
constexpr std::string_view kColorKey = "BackgroundColor=";
constexpr std::string_view kWallpaperKey = "Wallpaper=";

// The backslash is doubled so that unescapeValue can tell an escaped CR or LF from a path that
// really holds a backslash and an "n".
std::string escapeValue(std::string_view value)
{
    std::string text;
    for (const char c : value) {
        switch (c) {
        case '\\': text += "\\\\"; break;
        case '\r': text += "\\r"; break;
        case '\n': text += "\\n"; break;
        default: text += c;
        }
    }
    return text;
}

std::string unescapeValue(std::string_view text)
{
    std::string value;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash that is the last character is kept as it is; a backslash before anything but
        // r or n gives that character, so "\\" gives one backslash.
        if (text[i] != '\\' || i + 1 == text.size()) {
            value += text[i];
            continue;
        }
        const char next = text[++i];
        value += next == 'r' ? '\r' : next == 'n' ? '\n' : next;
    }
    return value;
}

std::string hexByte(std::uint32_t byte)
{
    constexpr char kDigits[] = "0123456789ABCDEF";
    // Only the low eight bits are used, four per digit: 0x5A gives "5A".
    return {kDigits[(byte >> 4) & 0xF], kDigits[byte & 0xF]};
}

/// "#RRGGBB" to a colour value with red in the lowest byte; false when the text is not one.
bool parseColor(std::string_view text, std::uint32_t& color)
{
    if (text.size() != 7 || text[0] != '#')
        return false;
    std::uint32_t rgb = 0;
    // Base 16 takes upper or lower case digits; the end check makes sure all six characters were
    // digits. Example: "#141B5A" gives rgb 0x141B5A.
    const auto [end, error] = std::from_chars(text.data() + 1, text.data() + 7, rgb, 16);
    if (error != std::errc() || end != text.data() + 7)
        return false;
    const std::uint32_t red = (rgb >> 16) & 0xFF;
    const std::uint32_t green = (rgb >> 8) & 0xFF;
    const std::uint32_t blue = rgb & 0xFF;
    // Continuing the example: red 0x14, green 0x1B and blue 0x5A make 0x5A1B14, which is
    // DesktopBackgroundColor.
    color = red + (green << 8) + (blue << 16);
    return true;
}

std::string quotedPath(const std::filesystem::path& path)
{
    return "\"" + path.string() + "\"";
}

/// The system's reason in lower case, to follow a colon: "permission denied".
std::string lowerReason(int error)
{
    std::string text = errnoText(error);
    // Only the first character is lowered, and only an ASCII capital.
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

/// The nearest part of `folder` that exists but is no folder, which is what stops the folder from being
/// made (XDG_CONFIG_HOME naming a file); empty when there is none.
std::filesystem::path fileInTheWay(const std::filesystem::path& folder)
{
    // Climbs from the folder toward the root and stops at the first part that exists. Example:
    // with /h/u/cfg a file, /h/u/cfg/orbiclock does not exist, so the next part /h/u/cfg is the
    // one returned. A failing status only means that part does not exist yet.
    for (std::filesystem::path part = folder; !part.empty() && part != part.root_path(); part = part.parent_path()) {
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(part, error);
        if (std::filesystem::exists(status))
            return std::filesystem::is_directory(status) ? std::filesystem::path() : part;
    }
    return {};
}

} // namespace

void prepareDesktopStateFolder(const std::filesystem::path& file)
{
    const std::filesystem::path folder = file.parent_path();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        const std::filesystem::path blocker = fileInTheWay(folder);
        // When a file is in the way, the code becomes ENOTDIR whatever create_directories
        // reported, and the message names that file.
        const int code = blocker.empty() ? error.value() : ENOTDIR;
        throw DesktopStateFolderError(code, "The desktop state folder " + quotedPath(folder) + " cannot be created: " +
                                    (blocker.empty() ? lowerReason(code) : quotedPath(blocker) + " is not a folder"));
    }
    // A folder that exists or was just made may still refuse new files; writing and searching are
    // both needed to create the state file in it.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        const int code = errno;
        throw DesktopStateFolderError(code, "The desktop state folder " + quotedPath(folder) + " is not writable: " +
                                    lowerReason(code));
    }
}

std::string formatDesktopState(const DesktopState& state)
{
    // Example: 0x5A1B14 splits into red 0x14, green 0x1B and blue 0x5A and is written "#141B5A".
    const std::uint32_t red = state.color & 0xFF;
    const std::uint32_t green = (state.color >> 8) & 0xFF;
    const std::uint32_t blue = (state.color >> 16) & 0xFF;
    std::string text(kSection);
    text += "\r\n";
    text += std::string(kColorKey) + "#" + hexByte(red) + hexByte(green) + hexByte(blue) + "\r\n";
    // The key is written even for an empty wallpaper, so parsing gives an empty wallpaper rather
    // than the default one.
    text += std::string(kWallpaperKey) + escapeValue(state.wallpaper) + "\r\n";
    return text;
}

DesktopState parseDesktopState(std::string_view text, const DesktopState& defaults)
{
    DesktopState state = defaults;
    bool inSection = false;
    // Each pass takes the text up to the next LF and drops one trailing CR, so LF and CR LF files
    // both parse, and a last line with no line end is still read.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Any header switches sections; only an exact "[Desktop]" turns the keys on, so the same
        // keys under another section are ignored.
        if (!line.empty() && line.front() == '[') {
            inSection = line == kSection;
            continue;
        }
        if (!inSection)
            continue;
        // Keys match case by case at the very start of the line, with no spaces around "="; when a
        // key appears twice, the later line wins.
        if (line.starts_with(kColorKey)) {
            std::uint32_t color = 0;
            if (parseColor(line.substr(kColorKey.size()), color))
                state.color = color;
        } else if (line.starts_with(kWallpaperKey)) {
            state.wallpaper = unescapeValue(line.substr(kWallpaperKey.size()));
        }
    }
    return state;
}

int loadDesktopState(const std::filesystem::path& file, const DesktopState& defaults, DesktopState& state)
{
    // Set before reading, so a failed read leaves the state at the defaults.
    state = defaults;
    std::string text;
    const int result = readFileContents(file, text);
    if (result == 0)
        state = parseDesktopState(text, defaults);
    // Where a part of the folder is no folder, no state file can be there: the state is the defaults,
    // and saving says what is in the way.
    return result == ENOTDIR ? ENOENT : result;
}

int saveDesktopState(const std::filesystem::path& file, const DesktopState& state)
{
    // Folder problems leave as DesktopStateFolderError; only a failed allocation during the write
    // is turned into a returned ENOMEM.
    prepareDesktopStateFolder(file);
    try {
        return replaceFileContents(file, formatDesktopState(state));
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
}

} // namespace orbiclock
