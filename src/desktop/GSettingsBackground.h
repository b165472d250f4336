#pragma once

#include "desktop/CommandRunner.h"
#include "desktop/DesktopSurface.h"
#include "desktop/DesktopUserSettings.h"
#include "desktop/SpannedWallpaper.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orbiclock {

/// Where a desktop built on GNOME's background code keeps its wallpaper in gsettings: the schema, the
/// key of the picture and how that key names a file.
struct GSettingsBackgroundKeys {
    std::string desktop;       ///< for messages and the saved settings' header, e.g. "Cinnamon"
    std::string surfaceName;   ///< DesktopSurface::name(), e.g. "Cinnamon, picture-uri"
    std::string schema;        ///< e.g. "org.cinnamon.desktop.background"
    std::string pictureKey;    ///< "picture-uri" or "picture-filename"
    bool pictureIsUri = true;  ///< a file:// URI (true) or a plain path (false)
    /// The picture-options value that shows no picture, when the schema has one ("none"); empty when
    /// an empty picture key alone leaves the plain colour.
    std::string noPictureOption;
};

/// A desktop whose wallpaper is one spanned image named in gsettings, with picture-options,
/// primary-color and color-shading-type beside it (Cinnamon, MATE): the image spans the monitors as
/// GNOME's does, goes to the file name the desktop does not show, and the user's values are saved once
/// as gsettings commands before the first change.
class GSettingsBackground : public DesktopSurface {
public:
    /// The images go to `imageFolder`; the user's settings are saved once to `savedSettings`.
    GSettingsBackground(CommandRunner& runner, GSettingsBackgroundKeys keys, std::filesystem::path imageFolder,
                        std::filesystem::path savedSettings);

    std::string name() const override { return m_keys.surfaceName; }
    /// Writes the spanned image (device pixels: both are X11 desktops) to the name not shown now, sets
    /// picture-options 'spanned', a solid primary-color #141B5A for what no monitor covers, then the
    /// picture key; removes the other name. Does nothing when the pixels equal the last ones shown.
    void show(const std::vector<MonitorPicture>& pictures) override;
    /// Empties the picture key, sets the no-picture option where the schema has one, a solid
    /// primary-color `rgb`, and removes our images.
    void clear(std::uint32_t rgb) override;

private:
    std::string get(const std::string& key);
    void set(const std::string& key, const std::string& value);
    void saveUserSettings();
    std::vector<std::string> savedKeys() const;
    [[noreturn]] void fail(const std::string& what) const;

    CommandRunner& m_runner;
    GSettingsBackgroundKeys m_keys;
    SpannedWallpaper m_image;
    DesktopUserSettings m_saved;
    bool m_optionsSet = false; // picture-options and the colour are ours since the last clear
};

} // namespace orbiclock
