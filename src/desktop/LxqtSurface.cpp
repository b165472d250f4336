/*
 * Drives pcmanfm-qt's desktop wallpaper from the command line: show hands over each spanned image,
 * and clear hands over a small plain-colour PNG. Before the first change, saveUserSettings reads
 * the wallpaper, mode and colour from the first settings.conf that names a wallpaper or mode and
 * saves the commands that put them back. Values from settings.conf are read through IniFile with
 * QSettings quoting removed.
 */
#include "desktop/LxqtSurface.h"

#include "base/IniFile.h"
#include "desktop/GnomeSurface.h"
#include "desktop/PngFile.h"
#include "update/DesktopBackend.h"

#include <regex>

namespace orbiclock {

namespace {

constexpr const char* kSection = "Desktop";
// Large enough that pcmanfm-qt's smooth scaling keeps one colour to the edges.
constexpr std::int32_t kPlainSide = 16;

/// A settings.conf value as QSettings wrote it: a value with commas or leading blanks is quoted.
std::optional<std::string> readValue(const std::filesystem::path& file, const char* key)
{
    std::optional<std::string> value = IniFile(file).readString(kSection, key);
    // Quotes come off only when both ends have one: "a, b" in quotes becomes a, b, and a lone
    // quote character stays.
    if (value && value->size() >= 2 && value->front() == '"' && value->back() == '"')
        value = value->substr(1, value->size() - 2);
    return value;
}

} // namespace

std::string pcmanfmModeArgument(const std::string& settingsMode)
{
    // "none" and "color" both map to color, the five listed modes pass through, and anything else
    // gives empty.
    if (settingsMode == "none" || settingsMode == "color")
        return "color";
    for (const char* mode : {"stretch", "fit", "center", "tile", "zoom"}) {
        if (settingsMode == mode)
            return mode;
    }
    return {};
}

std::vector<std::filesystem::path> LxqtSurface::settingsFiles(const std::filesystem::path& configHome)
{
    const std::filesystem::path profile = std::filesystem::path("pcmanfm-qt") / kProfile / "settings.conf";
    // The user's file comes first; saveUserSettings stops at the first file that names something.
    return {configHome / profile, "/etc/xdg" / profile, "/usr/share" / profile};
}

// DevicePixels: the image is laid out in device pixels to match pcmanfm-qt stretching it over the
// monitors' bounding box.
LxqtSurface::LxqtSurface(CommandRunner& runner, std::filesystem::path imageFolder, std::filesystem::path savedSettings,
                         std::vector<std::filesystem::path> pcmanfmSettings)
    : m_runner(runner)
    , m_image(std::move(imageFolder), MonitorLayoutUnits::DevicePixels)
    , m_saved(std::move(savedSettings))
    , m_settingsFiles(std::move(pcmanfmSettings))
{
}

void LxqtSurface::fail(const std::string& what) const
{
    throw DesktopError("Desktop (" + name() + "): " + what);
}

void LxqtSurface::setWallpaper(const std::filesystem::path& file)
{
    // Always stretch mode, so an image the size of the bounding box lands on each monitor pixel
    // for pixel.
    runDesktopTool(m_runner, name(),
                   {"pcmanfm-qt", std::string("--profile=") + kProfile, "--set-wallpaper", file.string(),
                    "--wallpaper-mode=stretch"},
                   3);
}

void LxqtSurface::saveUserSettings()
{
    if (m_saved.saved())
        return;
    std::vector<std::vector<std::string>> restore;
    for (const std::filesystem::path& file : m_settingsFiles) {
        const std::optional<std::string> wallpaper = readValue(file, "Wallpaper");
        // A mode the command line cannot take gives empty, so no --wallpaper-mode is added.
        const std::string mode = pcmanfmModeArgument(readValue(file, "WallpaperMode").value_or(""));
        if (!wallpaper && mode.empty())
            continue;
        std::vector<std::string> command {"pcmanfm-qt", std::string("--profile=") + kProfile};
        // An empty Wallpaper value adds no --set-wallpaper; only the mode is restored.
        if (wallpaper && !wallpaper->empty())
            command.insert(command.end(), {"--set-wallpaper", *wallpaper});
        if (!mode.empty())
            command.push_back("--wallpaper-mode=" + mode);
        // Two entries mean only the program and profile, e.g. an empty Wallpaper and no usable
        // mode, so nothing is saved.
        if (command.size() > 2)
            restore.push_back(std::move(command));
        // Orbiclock never changes the colour; should pcmanfm-qt have been started with another one,
        // this puts the user's back for its next start.
        static const std::regex colour("^#[0-9A-Fa-f]{6}$");
        const std::optional<std::string> background = readValue(file, "BgColor");
        // Only the user's own file's colour is restored, and only in #rrggbb form, so just six hex
        // digits reach the sed expression.
        if (file == m_settingsFiles.front() && background && std::regex_match(*background, colour))
            restore.push_back({"sed", "-i", "s/^BgColor=.*/BgColor=" + *background + "/", file.string()});
        // The first file naming a wallpaper or mode ends the search, even if it yields no command.
        break;
    }
    try {
        m_saved.saveOnce("LXQt", restore);
    } catch (const OrbiclockError& error) {
        fail(std::string("cannot save the user's settings: ") + error.what());
    }
}

void LxqtSurface::show(const std::vector<MonitorPicture>& pictures)
{
    // With this on, pcmanfm-qt stretches the whole image over each monitor: no image maps the monitors.
    if (pictures.size() > 1 && !m_settingsFiles.empty()
        && readValue(m_settingsFiles.front(), "PerScreenWallpaper").value_or("") == "true")
        fail("pcmanfm-qt shows the wallpaper whole on each monitor (PerScreenWallpaper=true in "
             + m_settingsFiles.front().string()
             + "): turn off \"Individual wallpaper for each monitor\" in its desktop preferences");
    // The callback saves the user's settings before the first setWallpaper, so the restore
    // commands hold the values from before any change.
    m_image.show(pictures, name(), [this](const std::filesystem::path& file) {
        saveUserSettings();
        setWallpaper(file);
    });
}

void LxqtSurface::clear(std::uint32_t rgb)
{
    saveUserSettings();
    m_image.notShown();
    PixelImage plain;
    plain.width = kPlainSide;
    plain.height = kPlainSide;
    // 16×16 = 256 opaque pixels: the alpha byte is forced on, so 0x141B5A becomes 0xFF141B5A.
    plain.pixels.assign(static_cast<std::size_t>(kPlainSide * kPlainSide), 0xFF000000u | (rgb & 0xFFFFFFu));
    const std::filesystem::path file = m_image.files().next("plain");
    try {
        writePngFile(file, plain);
    } catch (const OrbiclockError& error) {
        fail(error.what());
    }
    // Handed over before keepOnly, so pcmanfm-qt shows the plain image before the older images are
    // removed.
    setWallpaper(file);
    try {
        m_image.files().keepOnly({file});
    } catch (const OrbiclockError& error) {
        fail(error.what());
    }
}

} // namespace orbiclock
