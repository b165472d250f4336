/*
 * Drives the GNOME background through gsettings on org.gnome.desktop.background and, when
 * extension places are given, through the live wallpaper extension as well. prepareUpdate installs
 * the extension and records whether the shell runs it. show and wantsPictures ask the shell again
 * on each call, so m_live and m_stillSet follow it: while it runs, one still image is set per
 * update, and otherwise every picture goes through showImage. showImage saves the user's four keys
 * before the first change, then writes the options, colour and both URIs. clear takes the
 * extension away and leaves a plain colour.
 */
#include "desktop/GnomeSurface.h"

#include "base/AppPaths.h"
#include "update/DesktopBackend.h"

#include <cstdio>

namespace orbiclock {

namespace {

constexpr const char* kSchema = "org.gnome.desktop.background";
// The keys a change touches, in the order they are saved and put back.
constexpr const char* kKeys[] = {"picture-uri", "picture-uri-dark", "picture-options", "primary-color"};
} // namespace

// Backslash-escapes each quote and backslash, then wraps the text in single quotes: it's becomes
// 'it\'s'.
std::string gvariantString(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

std::string hexColor(std::uint32_t rgb)
{
    // Eight bytes hold '#', six hex digits and the null; each channel is masked to one byte, so
    // 0x141B5A gives "#141b5a".
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", (rgb >> 16) & 0xFFu, (rgb >> 8) & 0xFFu, rgb & 0xFFu);
    return text;
}

GnomeSurface::GnomeSurface(CommandRunner& runner, std::filesystem::path imageFolder,
                           std::filesystem::path savedSettings, MonitorLayoutUnits units,
                           std::optional<GnomeExtensionPlaces> live)
    : m_runner(runner)
    , m_image(std::move(imageFolder), units)
    , m_saved(std::move(savedSettings))
{
    // Without live places m_extension stays empty, and every method works with images alone.
    if (live)
        m_extension.emplace(runner, std::move(*live));
}

std::string GnomeSurface::prepareUpdate()
{
    // Cleared so the next show sets the still image again for this update, even while the
    // extension runs.
    m_stillSet = false;
    if (!m_extension)
        return {};
    try {
        m_extension->install();
    } catch (const DesktopError& error) {
        // The images show the wallpaper as well; the user learns why it is not live.
        m_live = false;
        return std::string("the live wallpaper is not installed: ") + error.what();
    }
    // An installed extension the shell has not loaded yet gives false here until the next login.
    m_live = m_extension->running();
    if (m_live)
        return {};
    return "GNOME shows the wallpaper as an image for now; from the next login on the Orbiclock extension "
           "shows it live";
}

void GnomeSurface::fail(const std::string& what) const
{
    throw DesktopError("Desktop (" + name() + "): " + what);
}

std::string GnomeSurface::get(const std::string& key)
{
    std::string value = runDesktopTool(m_runner, name(), {"gsettings", "get", kSchema, key}, 4);
    // gsettings ends its printout with a line end; stripping it lets the value go back unchanged
    // into a gsettings set restore command.
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
        value.pop_back();
    return value;
}

void GnomeSurface::set(const std::string& key, const std::string& value)
{
    runDesktopTool(m_runner, name(), {"gsettings", "set", kSchema, key, value}, 4);
}

void GnomeSurface::saveUserSettings()
{
    // Only the first call reads the keys, so the saved values stay the user's and never become
    // ours.
    if (m_saved.saved())
        return;
    std::vector<std::vector<std::string>> restore;
    // One restore command per key, in kKeys order, setting it back to what gsettings prints now.
    for (const char* key : kKeys)
        restore.push_back({"gsettings", "set", kSchema, key, get(key)});
    try {
        m_saved.saveOnce("GNOME", restore);
    } catch (const OrbiclockError& error) {
        fail(std::string("cannot save the user's settings: ") + error.what());
    }
}

void GnomeSurface::show(const std::vector<MonitorPicture>& pictures)
{
    // The extension may have come (a new login) or gone (switched off, the shell restarted without
    // it) since the last minute: the image steps in at once when it is gone.
    m_live = m_extension && m_extension->running();
    // Not live: each picture is shown, and m_stillSet is cleared so a returning extension gets one
    // fresh still image.
    if (!m_live) {
        m_stillSet = false;
        showImage(pictures);
        return;
    }
    // While live, only the first show after prepareUpdate sets the still image; the extension
    // draws the later minutes.
    if (m_stillSet)
        return;
    showImage(pictures);
    m_stillSet = true;
}

bool GnomeSurface::wantsPictures()
{
    // Without the extension, or before this update's still image is set, pictures are always
    // needed.
    if (!m_extension || !m_stillSet)
        return true;
    // Gone since the last minute: show() puts the image back at once.
    m_live = m_extension->running();
    if (!m_live)
        m_stillSet = false;
    return !m_live;
}

void GnomeSurface::showImage(const std::vector<MonitorPicture>& pictures)
{
    m_image.show(pictures, name(), [this](const std::filesystem::path& file) {
        saveUserSettings();
        // picture-options and primary-color are written only once after each clear; the URIs
        // change on each call.
        if (!m_optionsSet) {
            set("picture-options", "'spanned'");
            set("primary-color", "'#141B5A'");
            m_optionsSet = true;
        }
        const std::string uri = gvariantString(fileUrlFromPath(file.string()));
        set("picture-uri", uri);
        set("picture-uri-dark", uri);
    });
}

void GnomeSurface::clear(std::uint32_t rgb)
{
    if (m_extension) {
        // remove raises DesktopError on failure, and then no gsettings key is touched.
        m_extension->remove();
        m_live = false;
        m_stillSet = false;
    }
    saveUserSettings();
    // Reset so the next showImage writes 'spanned' and the colour again.
    m_optionsSet = false;
    set("picture-uri", "''");
    set("picture-uri-dark", "''");
    set("picture-options", "'none'");
    set("primary-color", gvariantString(hexColor(rgb)));
    try {
        m_image.removeAll();
    } catch (const OrbiclockError& error) {
        fail(error.what());
    }
}

} // namespace orbiclock
