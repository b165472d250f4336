/*
 * Shows the spanned wallpaper on a desktop that keeps it in gsettings. show hands the pictures to
 * SpannedWallpaper, and the callback it passes saves the user's values once, sets the display
 * options on the first show after a clear, then points the picture key at the image file. clear
 * resets the options flag, writes a plain-colour background and deletes our images. Every read and
 * write goes through runDesktopTool with the gsettings command line.
 */
#include "desktop/GSettingsBackground.h"

#include "base/AppPaths.h"
#include "desktop/GnomeSurface.h"
#include "update/DesktopBackend.h"

namespace orbiclock {

GSettingsBackground::GSettingsBackground(CommandRunner& runner, GSettingsBackgroundKeys keys,
                                         std::filesystem::path imageFolder, std::filesystem::path savedSettings)
    : m_runner(runner)
    , m_keys(std::move(keys))
    , m_image(std::move(imageFolder), MonitorLayoutUnits::DevicePixels)
    , m_saved(std::move(savedSettings))
{
}

void GSettingsBackground::fail(const std::string& what) const
{
    throw DesktopError("Desktop (" + name() + "): " + what);
}

std::vector<std::string> GSettingsBackground::savedKeys() const
{
    // The four values that show and clear change, recorded before their first change.
    return {m_keys.pictureKey, "picture-options", "primary-color", "color-shading-type"};
}

std::string GSettingsBackground::get(const std::string& key)
{
    std::string value = runDesktopTool(m_runner, name(), {"gsettings", "get", m_keys.schema, key}, 4);
    // gsettings prints the value with a line end; without it, the value would not replay as one
    // argument of "gsettings set".
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
        value.pop_back();
    return value;
}

void GSettingsBackground::set(const std::string& key, const std::string& value)
{
    runDesktopTool(m_runner, name(), {"gsettings", "set", m_keys.schema, key, value}, 4);
}

void GSettingsBackground::saveUserSettings()
{
    // Checked first so no gsettings reads run once the file exists.
    if (m_saved.saved())
        return;
    std::vector<std::vector<std::string>> restore;
    for (const std::string& key : savedKeys())
        restore.push_back({"gsettings", "set", m_keys.schema, key, get(key)});
    try {
        m_saved.saveOnce(m_keys.desktop, restore);
    } catch (const OrbiclockError& error) {
        // Folder and write errors come back as a DesktopError naming this surface.
        fail(std::string("cannot save the user's settings: ") + error.what());
    }
}

void GSettingsBackground::show(const std::vector<MonitorPicture>& pictures)
{
    m_image.show(pictures, name(), [this](const std::filesystem::path& file) {
        // Runs before the first set call, so the recorded values are the user's, not ours.
        saveUserSettings();
        // The options are set once after each clear; later shows only change the picture key.
        if (!m_optionsSet) {
            set("picture-options", "'spanned'");
            // MATE's default shading is a gradient towards the secondary colour: the gaps between
            // monitors of different sizes are to be the page's own colour.
            set("color-shading-type", "'solid'");
            set("primary-color", "'#141B5A'");
            m_optionsSet = true;
        }
        set(m_keys.pictureKey, gvariantString(m_keys.pictureIsUri ? fileUrlFromPath(file.string()) : file.string()));
    });
}

void GSettingsBackground::clear(std::uint32_t rgb)
{
    // A clear may be the first change this desktop sees, so the user's values are saved here too.
    saveUserSettings();
    // Reset so the next show sets picture-options and the colour again after clear overwrote them.
    m_optionsSet = false;
    set(m_keys.pictureKey, "''");
    if (!m_keys.noPictureOption.empty())
        set("picture-options", gvariantString(m_keys.noPictureOption));
    set("color-shading-type", "'solid'");
    set("primary-color", gvariantString(hexColor(rgb)));
    // The picture key is already empty when the images go, so the desktop no longer names a file
    // being removed.
    try {
        m_image.removeAll();
    } catch (const OrbiclockError& error) {
        fail(error.what());
    }
}

} // namespace orbiclock
